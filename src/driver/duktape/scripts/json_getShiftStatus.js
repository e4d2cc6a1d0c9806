// The shift's state and number; a closed shift also its FN receipt count.
var utils = require('kvit10_utils');
var K = Kvit;

function execute(task) {
  if (!utils.query(K.LIBKVIT_DT_SHIFT_STATE)) return K.error();
  var expiredTime = utils.dateToIsoString(K.getParamDateTime(K.LIBKVIT_PARAM_DATE_TIME));
  var stateValue = K.getParamInt(K.LIBKVIT_PARAM_SHIFT_STATE);
  if (!utils.fnQuery(K.LIBKVIT_FNDT_SHIFT)) return K.error();
  var status = {number: K.getParamInt(K.LIBKVIT_PARAM_SHIFT_NUMBER), expiredTime: expiredTime, state: utils.shiftStateText(stateValue)};
  if (status.state === 'closed') status.documentsCount = K.getParamInt(K.LIBKVIT_PARAM_RECEIPT_NUMBER);
  return K.ok({shiftStatus: status});
}
