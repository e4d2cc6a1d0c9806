// Checks a list of marking codes, each to its end, and accepts or declines each.
var v = require('kvit10_validators');
var marks = require('kvit10_marks');

function validateTask(task) {
  return v.validation(function () {
    v.mustNumberOrMissing(task.timeout, 'timeout');
    v.mustBooleanOrMissing(task.waitForResult, 'waitForResult');
    marks.validateCodeList(task);
  });
}

function execute(task) {
  return v.invalid(validateTask, task) || Kvit.ok(marks.executeValidateMarks(task));
}
