// Checks a list of marking codes and accepts each one whose check ends.
var v = require('kvit10_validators');
var marks = require('kvit10_marks');

function validateTask(task) {
  return v.validation(function () { marks.validateCodeList(task); });
}

function execute(task) {
  return v.invalid(validateTask, task) || Kvit.ok(marks.executeAddMarksToBuffer(task));
}
