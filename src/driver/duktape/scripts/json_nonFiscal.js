// A non-fiscal document of print items: validated, but this driver opens no such document
// (error 11).
var v = require('kvit10_validators');
var items = require('kvit10_items');

function validateTask(task) {
  return v.validation(function () {
    v.eachObjectOf(task.items, 'items', v.validatePrintItem, true);
    v.mustBooleanOrMissing(task.printFooter, 'printFooter');
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task) || items.cancelFirst(false);
  if (failure) return failure;
  Kvit.beginNonfiscalDocument();
  return Kvit.error();
}
