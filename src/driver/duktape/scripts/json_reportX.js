// Prints the X report.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function validateTask(task) { return v.documentTaskValidation(task); }

function execute(task) {
  var failure = v.invalid(validateTask, task) || items.cancelFirst(false) || items.login(task.operator);
  if (failure) return failure;
  items.queueDocumentItems(task);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_X);
  if (Kvit.report() < 0) return Kvit.error();
  // A post-item that did not print is named, as the shift reports name theirs.
  var warnings = utils.printWarnings();
  return warnings.notPrinted ? Kvit.ok({warnings: warnings}) : Kvit.ok();
}
