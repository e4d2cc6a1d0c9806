// The drawer's cash and whether it is open.
var utils = require('kvit10_utils');
var K = Kvit;

function execute(task) {
  if (!utils.query(K.LIBKVIT_DT_CASH_SUM)) return K.error();
  var cashSum = K.getParamDouble(K.LIBKVIT_PARAM_SUM);
  if (!utils.query(K.LIBKVIT_DT_SHORT_STATUS)) return K.error();
  return K.ok({
    counters: {cashSum: cashSum},
    cashDrawerStatus: {cashDrawerOpened: K.getParamBool(K.LIBKVIT_PARAM_CASHDRAWER_OPENED)}
  });
}
