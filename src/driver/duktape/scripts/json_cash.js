// cashIn and cashOut: cash into or out of the drawer, answering the drawer's sum.
var v = require('kvit10_validators');
var items = require('kvit10_items');

function validateTask(task) {
  return v.validation(function () {
    v.mustNumber(task.cashSum, 'cashSum');
    v.validateOperator(task.operator);
    v.validateDocumentItems(task);
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task) || items.cancelFirst(false) || items.login(task.operator);
  if (failure) return failure;
  items.queueDocumentItems(task);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_SUM, task.cashSum);
  if ((task.type === 'cashOut' ? Kvit.cashOutcome() : Kvit.cashIncome()) < 0) return Kvit.error();
  var shiftAutoOpened = Kvit.getParamBool(Kvit.LIBKVIT_PARAM_SHIFT_AUTO_OPENED);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_DATA_TYPE, Kvit.LIBKVIT_DT_CASH_SUM);
  if (Kvit.queryData() < 0) return Kvit.error();
  return Kvit.ok({counters: {cashSum: Kvit.getParamDouble(Kvit.LIBKVIT_PARAM_SUM)}}, {shiftAutoOpened: shiftAutoOpened});
}
