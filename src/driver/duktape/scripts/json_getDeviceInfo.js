// The register's identity and its FFD versions.
var utils = require('kvit10_utils');
var K = Kvit;

function execute(task) {
  if (!utils.query(K.LIBKVIT_DT_STATUS)) return K.error();
  var info = {
    firmwareVersion: K.getParamString(K.LIBKVIT_PARAM_UNIT_VERSION),
    model: K.getParamInt(K.LIBKVIT_PARAM_MODEL),
    modelName: K.getParamString(K.LIBKVIT_PARAM_MODEL_NAME),
    receiptLineLength: K.getParamInt(K.LIBKVIT_PARAM_RECEIPT_LINE_LENGTH),
    receiptLineLengthPix: K.getParamInt(K.LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX),
    serial: K.getParamString(K.LIBKVIT_PARAM_SERIAL_NUMBER)
  };
  K.setParam(K.LIBKVIT_PARAM_UNIT_TYPE, K.LIBKVIT_UT_CONFIGURATION);
  if (!utils.query(K.LIBKVIT_DT_UNIT_VERSION)) return K.error();
  info.configurationVersion = K.getParamString(K.LIBKVIT_PARAM_UNIT_VERSION);
  if (!utils.fnQuery(K.LIBKVIT_FNDT_FFD_VERSIONS)) return K.error();
  info.ffdVersion = utils.ffdText(K.getParamInt(K.LIBKVIT_PARAM_DEVICE_FFD_VERSION));
  info.fnFfdVersion = utils.ffdText(K.getParamInt(K.LIBKVIT_PARAM_FN_FFD_VERSION));
  return K.ok({deviceInfo: info});
}
