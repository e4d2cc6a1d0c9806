// Closes the FN archive.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function validateTask(task) {
  return v.validation(function () {
    v.validateOperator(task.operator);
    v.mustBooleanOrMissing(task.electronically, 'electronically');
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task) || items.cancelFirst(false) || items.login(task.operator);
  if (failure) return failure;
  Kvit.setParam(Kvit.LIBKVIT_PARAM_FN_OPERATION_TYPE, Kvit.LIBKVIT_FNOP_CLOSE_ARCHIVE);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_ELECTRONICALLY, task.electronically, Kvit.IGNORE_IF_EMPTY);
  if (Kvit.fnOperation() < 0) return Kvit.error();
  return utils.getFiscalDocumentResult();
}
