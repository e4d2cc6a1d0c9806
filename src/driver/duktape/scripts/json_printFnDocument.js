// Prints a document of the FN archive by its number.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function validateTask(task) {
  return v.validation(function () {
    v.mustWholeNumber(task.fiscalDocumentNumber, 'fiscalDocumentNumber', v.WHOLE_NUMBER_RANGES.documentNumber);
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task) || items.cancelFirst(false);
  if (failure) return failure;
  Kvit.setParam(Kvit.LIBKVIT_PARAM_REPORT_TYPE, Kvit.LIBKVIT_RT_FN_DOC_BY_NUMBER);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_DOCUMENT_NUMBER, task.fiscalDocumentNumber);
  return utils.okOrError(Kvit.report());
}
