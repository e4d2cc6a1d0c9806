// The times of the FN's check and of the exchange with the marking server.
var utils = require('kvit10_utils');

function execute(task) {
  utils.fnQuery(Kvit.LIBKVIT_FNDT_CHECK_MARK_TIME);
  return Kvit.ok({
    fmCheckTime: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_FN_CHECK_MARK_TIME),
    sendingTime: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_SENDING_MARK_TIME),
    serverExchangeTime: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_MARKING_SERVER_EXCHANGE_TIME),
    fullTime: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_FULL_SENDING_MARK_TIME)
  });
}
