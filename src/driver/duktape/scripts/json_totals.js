// getShiftTotals and getOverallTotals: the register's counters, one query each. A counter
// the register does not keep is left out; any other failure ends the task.
var utils = require('kvit10_utils');
var K = Kvit;

var RECEIPTS = [['sell', K.LIBKVIT_RT_SELL], ['sellReturn', K.LIBKVIT_RT_SELL_RETURN], ['buy', K.LIBKVIT_RT_BUY],
                ['buyReturn', K.LIBKVIT_RT_BUY_RETURN]];
var PAYMENTS = [['cash', 0], ['electronically', 1], ['prepaid', 2], ['credit', 3], ['other', 4]];

function execute(task) {
  var shift = task.type !== 'getOverallTotals';
  var tolerated = [K.LIBKVIT_ERROR_NOT_SUPPORTED, K.LIBKVIT_ERROR_INVALID_RECEIPT_TYPE, K.LIBKVIT_ERROR_INVALID_SCRIPT_NUMBER];
  if (shift) tolerated.push(K.LIBKVIT_ERROR_INVALID_PAYMENT_TYPE);

  K.readModelFlags();
  var paymentsCount = K.getParamInt(K.LIBKVIT_PARAM_CAP_PAYMENTS_COUNT);
  var payments = PAYMENTS.slice();
  for (var i = 5; i < paymentsCount; i++) payments.push(['userPaymentType-' + i, i]);

  // Reads one counter: true with the value given to `store`, true when left out, false (with
  // the answer in `failed`) when the collection ends.
  var failed = null;
  function counter(dataType, set, read, store) {
    set();
    K.setParam(K.LIBKVIT_PARAM_DATA_TYPE, dataType);
    if (K.queryData() < 0) {
      if (tolerated.indexOf(K.errorCode()) >= 0) return true;
      failed = K.error();
      return false;
    }
    store(read());
    return true;
  }
  function sum() { return K.getParamDouble(K.LIBKVIT_PARAM_SUM); }
  function count() { return K.getParamInt(K.LIBKVIT_PARAM_DOCUMENTS_COUNT); }
  function none() {}

  var receipts = {};
  for (var r = 0; r < RECEIPTS.length; r++) {
    var key = RECEIPTS[r][0], type = RECEIPTS[r][1];
    var entry = {}, paid = {};
    var setType = function () { K.setParam(K.LIBKVIT_PARAM_RECEIPT_TYPE, type); };
    if (shift && !counter(K.LIBKVIT_DT_RECEIPT_COUNT, setType, count, function (x) { entry.count = x; })) return failed;
    if (!counter(shift ? K.LIBKVIT_DT_SHIFT_TOTALS : K.LIBKVIT_DT_NON_NULLABLE_SUM, setType, sum,
                 function (x) { entry.sum = x; }))
      return failed;
    var read = 0;
    for (var p = 0; p < payments.length; p++) {
      var name = payments[p][0], value = payments[p][1];
      var setBoth = function () {
        setType();
        K.setParam(K.LIBKVIT_PARAM_PAYMENT_TYPE, value);
      };
      if (!counter(shift ? K.LIBKVIT_DT_PAYMENT_SUM : K.LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS, setBoth, sum,
                   function (x) { paid[name] = x; read++; }))
        return failed;
    }
    if (shift || read > 0) entry.payments = paid;
    receipts[key] = entry;
  }
  if (!shift) {
    K.resetError();
    return K.ok({overallTotals: {receipts: receipts}});
  }

  var totals = {receipts: receipts, income: {}, outcome: {}, cashDrawer: {}};
  var steps = [
    [K.LIBKVIT_DT_CASHIN_SUM, sum, function (x) { totals.income.sum = x; }],
    [K.LIBKVIT_DT_CASHIN_COUNT, count, function (x) { totals.income.count = x; }],
    [K.LIBKVIT_DT_CASHOUT_SUM, sum, function (x) { totals.outcome.sum = x; }],
    [K.LIBKVIT_DT_CASHOUT_COUNT, count, function (x) { totals.outcome.count = x; }],
    [K.LIBKVIT_DT_CASH_SUM, sum, function (x) { totals.cashDrawer.sum = x; }],
    [K.LIBKVIT_DT_SHIFT_STATE, function () { return K.getParamInt(K.LIBKVIT_PARAM_SHIFT_NUMBER); },
     function (x) { totals.shiftNumber = x; }]
  ];
  for (var s = 0; s < steps.length; s++) {
    if (!counter(steps[s][0], none, steps[s][1], steps[s][2])) return failed;
  }
  K.resetError();
  return K.ok({shiftTotals: totals});
}
