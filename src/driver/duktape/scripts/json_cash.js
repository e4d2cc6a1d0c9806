// cashIn and cashOut: cash into or out of the drawer, answering the drawer's sum.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');

function validateTask(task) {
  return v.validation(function () {
    v.mustSumOfMoney(task.cashSum, 'cashSum');
    v.validateOperator(task.operator);
    v.validateDocumentItems(task);
  });
}

// A sum the register refused after it had opened the shift for it: the answer says so, since
// the shift's opening report stays in the FN.
function refusedAfterOpening(answer) {
  if (Kvit.getParamBool(Kvit.LIBKVIT_PARAM_SHIFT_AUTO_OPENED) && utils.query(Kvit.LIBKVIT_DT_SHIFT_STATE) &&
      Kvit.getParamInt(Kvit.LIBKVIT_PARAM_SHIFT_STATE) === Kvit.LIBKVIT_SS_OPENED)
    answer.result = {warnings: {shiftAutoOpened: true}};
  return answer;
}

function execute(task) {
  var failure = v.invalid(validateTask, task) || items.cancelFirst(false) || items.login(task.operator);
  if (failure) return failure;
  items.queueDocumentItems(task);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_SUM, task.cashSum);
  if ((task.type === 'cashOut' ? Kvit.cashOutcome() : Kvit.cashIncome()) < 0) return refusedAfterOpening(Kvit.error());
  var shiftAutoOpened = Kvit.getParamBool(Kvit.LIBKVIT_PARAM_SHIFT_AUTO_OPENED);
  Kvit.setParam(Kvit.LIBKVIT_PARAM_DATA_TYPE, Kvit.LIBKVIT_DT_CASH_SUM);
  if (Kvit.queryData() < 0) return Kvit.error();
  return Kvit.ok({counters: {cashSum: Kvit.getParamDouble(Kvit.LIBKVIT_PARAM_SUM)}}, {shiftAutoOpened: shiftAutoOpened});
}
