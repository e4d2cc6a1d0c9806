// openShift and closeShift. Closing reads the shift's receipt number first, since the FN may
// reset it when the shift closes, and answers it as receiptsCount.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function validateTask(task) {
  return v.validation(function () {
    v.validateOperator(task.operator);
    v.mustBooleanOrMissing(task.electronically, 'electronically');
    v.validateDocumentItems(task);
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  // A shift document whose closing's answer was lost is not made twice: the same task again
  // answers the document the FN holds.
  var kind = task.type === 'closeShift' ? 'closeShift' : 'openShift';
  var begun = Kvit.beginDocument(kind);
  if (begun < 0) return Kvit.error();
  if (begun > 0) return utils.getFiscalDocumentResult(Kvit.getParamInt(Kvit.LIBKVIT_PARAM_DOCUMENT_NUMBER), true);
  failure = items.cancelFirst(false) || items.login(task.operator);
  if (failure) return failure;
  Kvit.readModelFlags();
  var noPaperReports = Kvit.getParamBool(Kvit.LIBKVIT_PARAM_CAP_DISABLE_PRINT_REPORTS);
  // The items go with a paper report only.
  if (task.electronically !== true || !noPaperReports) items.queueDocumentItems(task);
  if (task.type !== 'closeShift') {
    Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_ELECTRONICALLY, task.electronically, Kvit.IGNORE_IF_EMPTY);
    var opened = Kvit.closeDocument(kind);
    if (opened < 0) return Kvit.error();
    return utils.getFiscalDocumentResult(undefined, opened > 0 ? true : undefined);
  }
  Kvit.setParam(Kvit.LIBKVIT_PARAM_FN_DATA_TYPE, Kvit.LIBKVIT_FNDT_SHIFT);
  if (Kvit.fnQueryData() < 0) return Kvit.error();
  var receipts = Kvit.getParamInt(Kvit.LIBKVIT_PARAM_RECEIPT_NUMBER);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_ELECTRONICALLY, task.electronically, Kvit.IGNORE_IF_EMPTY);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_CLOSE_SHIFT);
  var closed = Kvit.closeDocument(kind);
  if (closed < 0) return Kvit.error();
  var answer = utils.getFiscalDocumentResult(undefined, closed > 0 ? true : undefined);
  if (!answer.isError) answer.result.fiscalParams.receiptsCount = receipts;
  return answer;
}
