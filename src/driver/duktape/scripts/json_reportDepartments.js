// Prints the departments report; the task has no keys of its own.
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function execute(task) {
  var failure = items.cancelFirst(false);
  if (failure) return failure;
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_DEPARTMENTS);
  return utils.okOrError(Kvit.report());
}
