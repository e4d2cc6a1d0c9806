// Sets the register's clock. A date or time that does not exist is refused, never rolled over
// into another one: the clock stamps the fiscal documents.
var v = require('kvit10_validators');
var utils = require('kvit10_utils');
var K = Kvit;
var PATTERN = /^\d{4}.\d{2}.\d{2} \d{2}.\d{2}.\d{2}$/;

function validateTask(task) {
  return v.validation(function () {
    v.mustString(task.dateTime, 'dateTime');
    v.mustDateText(task.dateTime, 'dateTime', PATTERN, true);
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  var f = v.mustDateText(task.dateTime, 'dateTime', PATTERN, true);
  // The wall-clock fields are the date's UTC fields, as the register's date-times read.
  K.setParam(K.LIBKVIT_PARAM_DATE_TIME, new Date(Date.UTC(f[0], f[1] - 1, f[2], f[3], f[4], f[5], 0)));
  return utils.okOrError(K.writeDateTime());
}
