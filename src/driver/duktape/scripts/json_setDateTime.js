// Sets the register's clock.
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
  // The wall-clock fields become the date's UTC fields, as the register's date-times read; the
  // validation let only a day and time that exist through.
  var date = new Date();
  date.setUTCFullYear(f[0]);
  date.setUTCMonth(f[1] - 1, f[2]);
  date.setUTCHours(f[3], f[4], f[5], 0);
  K.setParam(K.LIBKVIT_PARAM_DATE_TIME, date);
  return utils.okOrError(K.writeDateTime());
}
