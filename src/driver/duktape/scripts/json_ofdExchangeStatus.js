// The state of the exchange with the OFD and its errors.
var utils = require('kvit10_utils');
var K = Kvit;

function execute(task) {
  if (!utils.fnQuery(K.LIBKVIT_FNDT_OFD_EXCHANGE_STATUS)) return K.error();
  var status = utils.exchangeStatus();
  if (!utils.fnQuery(K.LIBKVIT_FNDT_ERRORS)) return K.error();
  return K.ok({errors: utils.ofdExchangeErrors(), status: status});
}
