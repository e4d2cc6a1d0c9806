// Prints a copy of the last document; the task has no keys of its own.
var utils = require('kvit10_utils');

function execute(task) {
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_LAST_DOCUMENT);
  return utils.okOrError(Kvit.report());
}
