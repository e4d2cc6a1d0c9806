// The FN: its formats, registrations, validity, identity, life phase and warnings.
var utils = require('kvit10_utils');
var K = Kvit;

var LIFE_PHASES = {0: 'init', 1: 'configured', 3: 'fiscalMode', 7: 'postFiscalMode', 15: 'accessArchive'};

function execute(task) {
  if (!utils.fnQuery(K.LIBKVIT_FNDT_FFD_VERSIONS)) return K.error();
  var info = {
    ffdVersion: utils.ffdText(K.getParamInt(K.LIBKVIT_PARAM_DEVICE_FFD_VERSION)),
    fnFfdVersion: utils.ffdText(K.getParamInt(K.LIBKVIT_PARAM_FN_FFD_VERSION))
  };
  if (!utils.fnQuery(K.LIBKVIT_FNDT_VALIDITY)) return K.error();
  info.numberOfRegistrations = K.getParamInt(K.LIBKVIT_PARAM_REGISTRATIONS_COUNT);
  info.registrationsRemaining = K.getParamInt(K.LIBKVIT_PARAM_REGISTRATIONS_REMAIN);
  info.validityDate = utils.dateToIsoString(K.getParamDateTime(K.LIBKVIT_PARAM_DATE_TIME));
  if (!utils.fnQuery(K.LIBKVIT_FNDT_FN_INFO)) return K.error();
  info.serial = K.getParamString(K.LIBKVIT_PARAM_SERIAL_NUMBER);
  info.version = K.getParamString(K.LIBKVIT_PARAM_FN_VERSION);
  info.execution = K.getParamString(K.LIBKVIT_PARAM_FN_EXECUTION);
  info.fnContainsKeysUpdaterServerUri = K.getParamBool(K.LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI);
  var phase = K.getParamInt(K.LIBKVIT_PARAM_FN_STATE);
  info.livePhase = Object.prototype.hasOwnProperty.call(LIFE_PHASES, phase) ? LIFE_PHASES[phase] : 'unknown';
  info.warnings = utils.fnWarnings();
  return K.ok({fnInfo: info});
}
