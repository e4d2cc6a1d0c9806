// The register's state.
var utils = require('kvit10_utils');
var K = Kvit;

function execute(task) {
  if (!utils.query(K.LIBKVIT_DT_STATUS)) return K.error();
  return K.ok({
    deviceStatus: {
      coverOpened: K.getParamBool(K.LIBKVIT_PARAM_COVER_OPENED),
      currentDateTime: utils.dateToIsoString(K.getParamDateTime(K.LIBKVIT_PARAM_DATE_TIME)),
      fiscal: K.getParamBool(K.LIBKVIT_PARAM_FISCAL),
      fnFiscal: K.getParamBool(K.LIBKVIT_PARAM_FN_FISCAL),
      fnPresent: K.getParamBool(K.LIBKVIT_PARAM_FN_PRESENT),
      paperPresent: K.getParamBool(K.LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT),
      cashDrawerOpened: K.getParamBool(K.LIBKVIT_PARAM_CASHDRAWER_OPENED),
      shift: utils.shiftStateText(K.getParamInt(K.LIBKVIT_PARAM_SHIFT_STATE))
    }
  });
}
