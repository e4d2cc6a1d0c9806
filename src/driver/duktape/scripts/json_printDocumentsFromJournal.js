// Prints documents of the register's journal by a range of document or shift numbers.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function validateTask(task) {
  return v.validation(function () {
    v.mustStringValues(task.filter, 'filter', ['fiscalDocumentNumber', 'shiftNumber']);
    // Document numbers or shift numbers, both counted by the FN from 1.
    v.mustWholeNumber(task.from, 'from', v.WHOLE_NUMBER_RANGES.documentNumber);
    v.mustWholeNumber(task.to, 'to', v.WHOLE_NUMBER_RANGES.documentNumber);
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task) || items.cancelFirst(false);
  if (failure) return failure;
  if (task.filter === 'fiscalDocumentNumber') {
    Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_JOURNAL_DOCUMENT_BY_NUMBERS);
    Kvit.setParam(Kvit.LIBKVIT_PARAM_DOCUMENT_NUMBER, task.from);
    Kvit.setParam(Kvit.LIBKVIT_PARAM_DOCUMENT_NUMBER_END, task.to);
  } else {
    Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_JOURNAL_DOCUMENT_BY_SHIFTS);
    Kvit.setParam(Kvit.LIBKVIT_PARAM_SHIFT_NUMBER, task.from);
    Kvit.setParam(Kvit.LIBKVIT_PARAM_SHIFT_NUMBER_END, task.to);
  }
  return utils.okOrError(Kvit.report());
}
