// Prints the report of the exchange with the OFD and answers it as a fiscal document.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function validateTask(task) { return v.documentTaskValidation(task); }

function execute(task) {
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  // A report whose answer was lost is not printed twice: the same task again answers the
  // report the FN holds.
  var begun = Kvit.beginDocument('ofdExchangeReport');
  if (begun < 0) return Kvit.error();
  if (begun > 0) return utils.getFiscalDocumentResult(Kvit.getParamInt(Kvit.LIBKVIT_PARAM_DOCUMENT_NUMBER), true);
  failure = items.cancelFirst(false) || items.login(task.operator);
  if (failure) return failure;
  if (!utils.fnQuery(Kvit.LIBKVIT_FNDT_OFD_EXCHANGE_STATUS)) return Kvit.error();
  if (!utils.fnQuery(Kvit.LIBKVIT_FNDT_ERRORS)) return Kvit.error();
  items.queueDocumentItems(task);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_OFD_EXCHANGE_STATUS);
  var made = Kvit.closeDocument('ofdExchangeReport');
  if (made < 0) return Kvit.error();
  utils.query(Kvit.LIBKVIT_DT_CASH_SUM);
  return utils.getFiscalDocumentResult(undefined, made > 0 ? true : undefined);
}
