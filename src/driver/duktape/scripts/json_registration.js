// registration, fnChange and changeRegistrationParameters: the register settings the
// registration needs, the registration tags and the FN operation.
var v = require('kvit10_validators');
var items = require('kvit10_items');
var utils = require('kvit10_utils');
var K = Kvit;
var IGNORE = K.IGNORE_IF_EMPTY;

var OPERATIONS = {
  registration: K.LIBKVIT_FNOP_REGISTRATION,
  fnChange: K.LIBKVIT_FNOP_CHANGE_FN,
  changeRegistrationParameters: K.LIBKVIT_FNOP_CHANGE_PARAMETERS
};
var OFD_CHANNELS = {Ethernet: 2, EthernetOverTransport: 5};
var REASONS = {fnChange: 1, ofdChange: 2, attributesChange: 3, settingsChange: 4};
var ORGANIZATION_TAGS = [['name', 1048], ['vatin', 1018], ['email', 1117], ['address', 1009]];
var DEVICE_TEXT_TAGS = [['registrationNumber', 1037], ['fnsUrl', 1060], ['machineNumber', 1036], ['paymentsAddress', 1187]];
var DEVICE_FLAG_TAGS = [['offlineMode', 1002], ['encryption', 1056], ['autoMode', 1001], ['machineInstallation', 1221],
                        ['bso', 1110], ['internet', 1108], ['service', 1109], ['excise', 1207], ['gambling', 1193],
                        ['lottery', 1126]];
var ACTIVITIES = [['pawnShop', K.LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY], ['insurance', K.LIBKVIT_PARAM_INSURANCE_ACTIVITY],
                  ['marking', K.LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS],
                  ['vendingMachine', K.LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY],
                  ['catering', K.LIBKVIT_PARAM_CATERING_ACTIVITY], ['wholesale', K.LIBKVIT_PARAM_WHOLESALE_ACTIVITY]];

function names(bits) { return bits.map(function (b) { return b[1]; }); }

// The types and values of the task's fields.
function validateFields(task) {
  return v.validation(function () {
    v.validateOperator(task.operator);
    v.mustBooleanOrMissing(task.electronically, 'electronically');
    v.mustObjectValidator(task.organization, 'organization', function (o) {
      ORGANIZATION_TAGS.forEach(function (t) { v.mustStringOrMissing(o[t[0]], t[0]); });
      v.eachOf(o.taxationTypes, 'taxationTypes', function (name) {
        v.mustStringValues(name, '', names(utils.TAXATION_BITS));
      }, false);
      v.eachOf(o.agents, 'agents', function (name) { v.mustStringValues(name, '', names(utils.AGENT_BITS)); }, false);
    });
    v.mustObjectValidator(task.device, 'device', function (d) {
      DEVICE_TEXT_TAGS.forEach(function (t) { v.mustStringOrMissing(d[t[0]], t[0]); });
      DEVICE_FLAG_TAGS.concat(ACTIVITIES).forEach(function (t) { v.mustBooleanOrMissing(d[t[0]], t[0]); });
      v.mustStringOrMissingValues(d.defaultTaxationType, 'defaultTaxationType', names(utils.TAXATION_BITS));
      if (typeof d.defaultTaxationType === 'string' && d.defaultTaxationType !== '') {
        // Without a list of the organisation's taxation types no default can be one of them.
        var list = task.organization.taxationTypes;
        if (!v.isArray(list) || list.indexOf(d.defaultTaxationType) < 0)
          throw new v.InvalidJsonValueError('defaultTaxationType', d.defaultTaxationType);
      }
      v.mustStringOrMissingValues(d.ofdChannel, 'ofdChannel', Object.keys(OFD_CHANNELS));
      v.mustStringOrMissingValues(d.ffdVersion, 'ffdVersion', Object.keys(utils.FFD_VERSIONS));
    });
    v.mustObjectValidator(task.ofd, 'ofd', function (o) {
      v.mustStringOrMissing(o.name, 'name');
      v.mustStringOrMissing(o.vatin, 'vatin');
      v.mustStringOrMissing(o.host, 'host');
      v.mustStringOrMissing(o.dns, 'dns');
      v.mustWholeNumberOrMissing(o.port, 'port', v.WHOLE_NUMBER_RANGES.uint16);
    });
    v.mustObjectOrMissingValidator(task.ism, 'ism', function (o) {
      v.mustStringOrMissing(o.host, 'host');
      v.mustWholeNumberOrMissing(o.port, 'port', v.WHOLE_NUMBER_RANGES.uint16);
    });
    // A reason is one of the four, in any format: one of neither would be dropped unsaid.
    if (task.type === 'changeRegistrationParameters' && task.reason !== undefined && task.reason !== null) {
      if (typeof task.reason !== 'string') throw new v.InvalidJsonTypeError('reason', 'string|undefined');
      if (task.reason !== '' && !Object.prototype.hasOwnProperty.call(REASONS, task.reason))
        throw new v.InvalidJsonValueError('reason', task.reason);
    }
    if (task.type !== 'registration')
      // The number of a bit of tag 1205, which has 32: JavaScript shifts by the count modulo
      // 32, so 32 would set bit 0 and a fraction or a negative number some other bit.
      v.eachOf(task.changeInfoReasons, 'changeInfoReasons', function (n) { v.mustWholeNumber(n, '', [0, 31]); }, false);
  });
}

// What the registration's report must hold and only the task can give, each a text that is not
// empty: the organisation, the place and the register's number; outside the offline mode the
// sender's e-mail, the FNS's site and the OFD's name and INN (offline the INN is twelve zeros);
// an automatic register's number. Flags need nothing: one left out is false.
function validateNeeds(task, offline) {
  var o = task.organization, d = task.device, ofd = task.ofd;
  v.within('organization', function () {
    v.mustText(o.name, 'name');
    v.mustText(o.vatin, 'vatin');
    v.mustText(o.address, 'address');
    if (!offline) v.mustText(o.email, 'email');
  });
  v.within('device', function () {
    v.mustText(d.registrationNumber, 'registrationNumber');
    v.mustText(d.paymentsAddress, 'paymentsAddress');
    if (!offline) v.mustText(d.fnsUrl, 'fnsUrl');
    if (d.autoMode === true) v.mustText(d.machineNumber, 'machineNumber');
  });
  if (!offline) {
    v.within('ofd', function () {
      v.mustText(ofd.name, 'name');
      v.mustText(ofd.vatin, 'vatin');
    });
  }
}

// The FN's own offline flag (tag 1002): {offline} or {failure}.
function fnOffline() {
  K.setParam(K.LIBKVIT_PARAM_FN_DATA_TYPE, K.LIBKVIT_FNDT_TAG_VALUE);
  K.setParam(K.LIBKVIT_PARAM_TAG_NUMBER, 1002);
  if (K.fnQueryData() < 0) return {failure: K.error()};
  return {offline: K.getParamBool(K.LIBKVIT_PARAM_TAG_VALUE)};
}

// The format the task registers in: the device's ffdVersion, else the FN's: {version} or
// {failure}.
function ffdVersion(device) {
  var version = utils.FFD_VERSIONS[device.ffdVersion];
  if (version !== undefined) return {version: version};
  if (!utils.fnQuery(K.LIBKVIT_FNDT_FFD_VERSIONS)) return {failure: K.error()};
  return {version: K.getParamInt(K.LIBKVIT_PARAM_FFD_VERSION) || K.LIBKVIT_FFD_1_0_5};
}

// The whole task before anything is written: a change of the parameters that gives no offline
// flag keeps the FN's, which decides what the report needs; a change in format 1.05 needs a
// reason of the format's (tag 1101), which only a change that gives none asks the FFD for.
function validateTask(task) {
  var valid = validateFields(task);
  if (valid.isError) return valid;
  var offline = {offline: task.device.offlineMode === true};
  if (task.type === 'changeRegistrationParameters' && typeof task.device.offlineMode !== 'boolean') offline = fnOffline();
  if (offline.failure) return offline.failure;
  var format = {};
  if (task.type === 'changeRegistrationParameters' && !Object.prototype.hasOwnProperty.call(REASONS, task.reason))
    format = ffdVersion(task.device);
  if (format.failure) return format.failure;
  return v.validation(function () {
    validateNeeds(task, offline.offline);
    if (format.version === K.LIBKVIT_FFD_1_0_5) {
      if (v.isMissing(task.reason)) throw new v.JsonValueNotFoundError('reason');
      throw new v.InvalidJsonValueError('reason', task.reason);
    }
  });
}

// Writes one register setting: the answer of a failure that ends the task, else null.
function writeSetting(id, value, tolerated, offline) {
  K.setParam(K.LIBKVIT_PARAM_SETTING_ID, id);
  K.setParam(K.LIBKVIT_PARAM_SETTING_VALUE, value);
  if (K.writeDeviceSetting() >= 0) return null;
  var code = K.errorCode();
  if (offline || tolerated.indexOf(code) >= 0) return null;
  return K.error();
}

function writeSettings(task, version, offline) {
  var ofd = task.ofd, device = task.device, ism = task.ism;
  var nonEmpty = function (s) { return typeof s === 'string' && s !== ''; };
  var port = function (p) { return typeof p === 'number' && p >= 0; };
  var writes = [];
  if (nonEmpty(ofd.host)) writes.push([273, ofd.host]);
  if (port(ofd.port)) writes.push([274, ofd.port]);
  if (nonEmpty(ofd.dns)) writes.push([275, ofd.dns]);
  if (nonEmpty(device.ofdChannel)) writes.push([276, OFD_CHANNELS[device.ofdChannel]]);
  if (version >= K.LIBKVIT_FFD_1_2 && ism !== null && typeof ism === 'object') {
    if (nonEmpty(ism.host)) writes.push([1000, ism.host]);
    if (port(ism.port)) writes.push([1001, ism.port]);
  }
  for (var i = 0; i < writes.length; i++) {
    var failed = writeSetting(writes[i][0], writes[i][1], [K.LIBKVIT_ERROR_NOT_SUPPORTED], offline);
    if (failed) return failed;
  }
  if (nonEmpty(device.defaultTaxationType)) {
    return writeSetting(50, utils.bitOfName(utils.TAXATION_BITS, device.defaultTaxationType),
                        [K.LIBKVIT_ERROR_NOT_SUPPORTED, K.LIBKVIT_ERROR_INVALID_SCRIPT_NUMBER], false);
  }
  return null;
}

// The value of tag 1101 (format 1.05) or 1205 (the validation refused a reason of neither).
function reasonValue(task, version) {
  if (version === K.LIBKVIT_FFD_1_0_5) {
    if (task.type === 'registration') return 0;
    if (task.type === 'fnChange') return 1;
    return Object.prototype.hasOwnProperty.call(REASONS, task.reason) ? REASONS[task.reason] : undefined;
  }
  if (task.type === 'registration') return 0;
  var mask = task.type === 'fnChange' ? 1 : 0;
  (v.isArray(task.changeInfoReasons) ? task.changeInfoReasons : []).forEach(function (n) { mask |= 1 << n; });
  // The mask as the unsigned number it is: bit 31 would make it negative.
  return mask >>> 0;
}

function execute(task) {
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  // A change whose answer was lost is not made twice (each counts against the FN's
  // registrations): the same task again answers the report the FN holds.
  var once = task.type === 'changeRegistrationParameters';
  if (once) {
    var begun = K.beginDocument('registration');
    if (begun < 0) return K.error();
    if (begun > 0) return utils.getFiscalDocumentResult(K.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER), true);
  }
  failure = items.cancelFirst(false);
  if (failure) return failure;
  var device = task.device;

  if (!utils.query(K.LIBKVIT_DT_STATUS)) return K.error();
  if (task.type === 'changeRegistrationParameters' && !K.getParamBool(K.LIBKVIT_PARAM_FISCAL))
    return K.result(K.LIBKVIT_ERROR_FISCAL_PRINTER_NOT_ACTIVATED);
  if (K.getParamInt(K.LIBKVIT_PARAM_SHIFT_STATE) !== K.LIBKVIT_SS_CLOSED) return K.result(K.LIBKVIT_ERROR_DENIED_IN_OPENED_SHIFT);

  var offline = device.offlineMode === true;
  if (task.type === 'changeRegistrationParameters') {
    var fn = fnOffline();
    if (fn.failure) return fn.failure;
    offline = typeof device.offlineMode === 'boolean' ? device.offlineMode : fn.offline;
  }

  var format = ffdVersion(device);
  if (format.failure) return format.failure;
  var version = format.version;
  failure = items.login(task.operator) || writeSettings(task, version, offline);
  if (failure) return failure;
  if (task.type === 'registration' && K.commitSettings() < 0) return K.error();
  var reason = reasonValue(task, version);

  K.setParam(K.LIBKVIT_PARAM_FN_OPERATION_TYPE, OPERATIONS[task.type]);
  K.setParam(K.LIBKVIT_PARAM_REPORT_ELECTRONICALLY, task.electronically, IGNORE);
  // A first registration gives the FN no reason.
  if (task.type !== 'registration') K.setParam(version === K.LIBKVIT_FFD_1_0_5 ? 1101 : 1205, reason);

  var organization = task.organization, ofd = task.ofd;
  ORGANIZATION_TAGS.forEach(function (t) { K.setParam(t[1], organization[t[0]], IGNORE); });
  DEVICE_TEXT_TAGS.forEach(function (t) { K.setParam(t[1], device[t[0]], IGNORE); });
  // A flag left out is false; the offline flag of a change that gives none is the FN's.
  DEVICE_FLAG_TAGS.forEach(function (t) { K.setParam(t[1], t[1] === 1002 ? offline : device[t[0]] === true); });
  K.setParam(1046, ofd.name, IGNORE);
  K.setParam(1017, offline ? '000000000000' : ofd.vatin, IGNORE);
  K.setParam(1209, version);
  K.setParam(1062, utils.maskOfNames(utils.TAXATION_BITS, organization.taxationTypes));
  if (version < K.LIBKVIT_FFD_1_2) K.setParam(1057, utils.maskOfNames(utils.AGENT_BITS, organization.agents));
  else ACTIVITIES.forEach(function (a) { K.setParam(a[1], device[a[0]] === true); });

  var made = once ? K.closeDocument('registration') : K.fnOperation();
  if (made < 0) return K.error();
  return utils.getFiscalDocumentResult(undefined, made > 0 ? true : undefined);
}
