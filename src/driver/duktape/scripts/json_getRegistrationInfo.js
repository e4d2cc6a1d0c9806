// The registration data of the FN and the register's OFD and marking-server settings.
var utils = require('kvit10_utils');
var K = Kvit;

var OFD_CHANNELS = {2: 'Ethernet', 5: 'EthernetOverTransport'};
var FLAG_BITS = [['machineInstallation', 1], ['bso', 2], ['internet', 5], ['excise', 6], ['marking', 8], ['service', 9],
                 ['gambling', 10], ['lottery', 11], ['pawnShop', 12], ['insurance', 13], ['vendingMachine', 14],
                 ['catering', 15], ['wholesale', 16]];
var FLAG_TAGS = [['machineInstallation', 1221], ['bso', 1110], ['internet', 1108], ['excise', 1207], ['service', 1109],
                 ['gambling', 1193], ['lottery', 1126]];

function setting(id) {
  K.setParam(K.LIBKVIT_PARAM_SETTING_ID, id);
  K.readDeviceSetting();
}

function execute(task) {
  if (!utils.fnQuery(K.LIBKVIT_FNDT_REG_INFO)) return K.error();
  var text = function (tag) { return K.getParamString(tag); };
  var flag = function (tag) { return K.getParamBool(tag); };
  var organization = {
    name: text(1048),
    vatin: text(1018),
    email: text(1117),
    taxationTypes: utils.namesOfMask(utils.TAXATION_BITS, K.getParamInt(1062)),
    agents: utils.namesOfMask(utils.AGENT_BITS, K.getParamInt(1057)),
    address: text(1009)
  };
  var version = utils.convertVersionFFD(K.getParamInt(1209));
  var device = {
    paymentsAddress: text(1187),
    fnsUrl: text(1060),
    registrationNumber: text(1037),
    offlineMode: flag(1002),
    encryption: flag(1056),
    autoMode: flag(1001),
    machineNumber: text(1036),
    ffdVersion: utils.ffdText(version)
  };
  var ofd = {name: text(1046), vatin: text(1017)};
  if (version >= K.LIBKVIT_FFD_1_2) {
    if (!utils.fnQuery(K.LIBKVIT_FNDT_LAST_REGISTRATION)) return K.error();
    var n = K.getParamInt(K.LIBKVIT_PARAM_REGISTRATIONS_COUNT);
    K.setParam(K.LIBKVIT_PARAM_REGISTRATION_NUMBER, n);
    K.setParam(K.LIBKVIT_PARAM_TAG_NUMBER, 1290);
    if (!utils.fnQuery(K.LIBKVIT_FNDT_REGISTRATION_TLV)) return K.error();
    var bits = K.getParamInt(K.LIBKVIT_PARAM_TAG_VALUE);
    FLAG_BITS.forEach(function (f) { device[f[0]] = (bits & (1 << f[1])) !== 0; });
  } else {
    FLAG_TAGS.forEach(function (f) { device[f[0]] = flag(f[1]); });
  }

  setting(273);
  ofd.host = K.getParamString(K.LIBKVIT_PARAM_SETTING_VALUE);
  setting(274);
  ofd.port = K.getParamInt(K.LIBKVIT_PARAM_SETTING_VALUE);
  setting(275);
  ofd.dns = K.getParamString(K.LIBKVIT_PARAM_SETTING_VALUE);
  setting(50);
  device.defaultTaxationType = utils.nameOfBit(utils.TAXATION_BITS, K.getParamInt(K.LIBKVIT_PARAM_SETTING_VALUE));
  setting(276);
  device.ofdChannel = OFD_CHANNELS[K.getParamInt(K.LIBKVIT_PARAM_SETTING_VALUE)];
  var answer = {organization: organization, device: device, ofd: ofd};
  if (version >= K.LIBKVIT_FFD_1_2) {
    var ism = {};
    setting(1000);
    ism.host = K.getParamString(K.LIBKVIT_PARAM_SETTING_VALUE);
    setting(1001);
    ism.port = K.getParamInt(K.LIBKVIT_PARAM_SETTING_VALUE);
    answer.ism = ism;
  }
  return K.ok(answer);
}
