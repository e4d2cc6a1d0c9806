// The state of the notice exchange with the marking server and its errors.
var utils = require('kvit10_utils');

function execute(task) {
  if (!utils.fnQuery(Kvit.LIBKVIT_FNDT_ISM_EXCHANGE_STATUS)) return Kvit.error();
  var status = {
    notSentCount: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_DOCUMENTS_COUNT),
    notSentFirstNoticeDateTime: utils.dateToIsoString(Kvit.getParamDateTime(Kvit.LIBKVIT_PARAM_DATE_TIME)),
    notSentFirstNoticeNumber: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_DOCUMENT_NUMBER)
  };
  if (!utils.fnQuery(Kvit.LIBKVIT_FNDT_ISM_ERRORS)) return Kvit.error();
  return Kvit.ok({errors: utils.ismExchangeErrors(), status: status});
}
