// Prints the report of the exchange with the OFD and answers it as a fiscal document.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function validateTask(task) { return v.documentTaskValidation(task); }

function execute(task) {
  var failure = v.invalid(validateTask, task) || items.cancelFirst(false) || items.login(task.operator);
  if (failure) return failure;
  if (!utils.fnQuery(Kvit.LIBKVIT_FNDT_OFD_EXCHANGE_STATUS)) return Kvit.error();
  if (!utils.fnQuery(Kvit.LIBKVIT_FNDT_ERRORS)) return Kvit.error();
  items.queueDocumentItems(task);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_OFD_EXCHANGE_STATUS);
  if (Kvit.report() < 0) return Kvit.error();
  if (!utils.query(Kvit.LIBKVIT_DT_CASH_SUM)) return Kvit.error();
  return utils.getFiscalDocumentResult();
}
