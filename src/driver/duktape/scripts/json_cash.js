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
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  // A cash move whose answer was lost is not made twice: the same task again answers the move
  // the register made.
  var kind = task.type === 'cashOut' ? 'cashOut' : 'cashIn';
  var begun = Kvit.beginDocument(kind);
  if (begun < 0) return Kvit.error();
  var recovered = begun > 0;
  var shiftAutoOpened = false;
  if (!recovered) {
    failure = items.cancelFirst(false) || items.login(task.operator);
    if (failure) return failure;
    items.queueDocumentItems(task);
    Kvit.setParam(Kvit.LIBKVIT_PARAM_SUM, task.cashSum);
    var closed = Kvit.closeDocument(kind);
    if (closed < 0) return refusedAfterOpening(Kvit.error());
    recovered = closed > 0;
    if (!recovered) shiftAutoOpened = Kvit.getParamBool(Kvit.LIBKVIT_PARAM_SHIFT_AUTO_OPENED);
  }
  // The move is made: a drawer's sum the link kept from being read is said in the answer
  // (warnings.notRead), never a failure the till would repeat with a second move. A post-item
  // that did not print is named; a move answered again printed nothing new.
  var result = {counters: {}, warnings: recovered ? {recovered: true} : utils.printWarnings()};
  Kvit.setParam(Kvit.LIBKVIT_PARAM_DATA_TYPE, Kvit.LIBKVIT_DT_CASH_SUM);
  if (Kvit.queryData() === 0) result.counters.cashSum = Kvit.getParamDouble(Kvit.LIBKVIT_PARAM_SUM);
  else result.warnings.notRead = ['cashSum'];
  if (Object.keys(result.warnings).length === 0) delete result.warnings;
  return Kvit.ok(result, {shiftAutoOpened: shiftAutoOpened});
}
