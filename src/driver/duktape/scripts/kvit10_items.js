// One item of a task as the driver calls that print or register it. Items arrive validated.
// Every command takes the parameters set before it and clears them, so each routine sets the
// parameters of its one command just before calling it; a position forms its TLV blocks first.
'use strict';

var utils = require('kvit10_utils');
var validators = require('kvit10_validators');

var K = Kvit;
var isMissing = validators.isMissing;
var IGNORE = K.IGNORE_IF_EMPTY;
var call = utils.timedCalls('items::', ['setParam', 'setUserParam', 'setNonPrintableParam', 'registration']);

var ALIGNMENTS = {left: K.LIBKVIT_ALIGNMENT_LEFT, center: K.LIBKVIT_ALIGNMENT_CENTER, right: K.LIBKVIT_ALIGNMENT_RIGHT};
var WRAPS = {none: K.LIBKVIT_TW_NONE, chars: K.LIBKVIT_TW_CHARS, words: K.LIBKVIT_TW_WORDS};
var BARCODE_TYPES = {
  EAN8: K.LIBKVIT_BT_EAN_8,
  EAN13: K.LIBKVIT_BT_EAN_13,
  UPCA: K.LIBKVIT_BT_UPC_A,
  UPCE: K.LIBKVIT_BT_UPC_E,
  CODE39: K.LIBKVIT_BT_CODE_39,
  CODE93: K.LIBKVIT_BT_CODE_93,
  CODE128: K.LIBKVIT_BT_CODE_128,
  CODABAR: K.LIBKVIT_BT_CODABAR,
  ITF: K.LIBKVIT_BT_ITF,
  ITF14: K.LIBKVIT_BT_ITF_14,
  GS1_128: K.LIBKVIT_BT_GS1_128,
  PDF417: K.LIBKVIT_BT_PDF417,
  QR: K.LIBKVIT_BT_QR,
  CODE39_EXTENDED: K.LIBKVIT_BT_CODE_39_EXTENDED
};
var NOMENCLATURE_TYPES = {
  furs: K.LIBKVIT_NT_FURS,
  medicines: K.LIBKVIT_NT_MEDICINES,
  tobacco: K.LIBKVIT_NT_TOBACCO,
  shoes: K.LIBKVIT_NT_SHOES
};
var PRODUCT_CODE_TAGS = {
  undefined: 1300, ean8: 1301, ean13: 1302, itf14: 1303, gs10: 1304, gs1m: 1305, short: 1306, furs: 1307,
  egais20: 1308, egais30: 1309, f1: 1320, f2: 1321, f3: 1322, f4: 1323, f5: 1324, f6: 1325
};

function has(table, key) { return typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key); }

function setAlignment(alignment, fallback) {
  var started = Date.now();
  if (alignment === undefined || alignment === null) K.setParam(K.LIBKVIT_PARAM_ALIGNMENT, fallback);
  else if (has(ALIGNMENTS, alignment)) K.setParam(K.LIBKVIT_PARAM_ALIGNMENT, ALIGNMENTS[alignment]);
  new Duktape.Logger('items::').info('items::setAlignment', Date.now() - started, 'ms');
}

function setDefer(defer) {
  if (defer !== undefined && defer !== K.LIBKVIT_DEFER_NONE) call.setParam(K.LIBKVIT_PARAM_DEFER, defer);
}

function bytesOf(base64) { return new Uint8Array(Duktape.dec('base64', base64)); }

// The bytes of LIBKVIT_PARAM_TAG_VALUE after utilFormTlv; null when forming failed.
function formTlv() {
  if (K.utilFormTlv() < 0) return null;
  return K.getParamByteArray(K.LIBKVIT_PARAM_TAG_VALUE);
}

function setEach(tag, values) {
  if (validators.isArray(values)) values.forEach(function (v) { call.setParam(tag, v, IGNORE); });
}

// Agent data of a receipt or a position: tags of the transfer and paying operators.
function setAgentTags(agentInfo) {
  var m = agentInfo.moneyTransferOperator;
  if (!isMissing(m)) {
    call.setParam(1005, m.address, IGNORE);
    call.setParam(1016, m.vatin, IGNORE);
    call.setParam(1026, m.name, IGNORE);
    setEach(1075, m.phones);
  }
  var p = agentInfo.payingAgent;
  if (!isMissing(p)) {
    call.setParam(1044, p.operation, IGNORE);
    setEach(1073, p.phones);
  }
  var r = agentInfo.receivePaymentsOperator;
  if (!isMissing(r)) setEach(1074, r.phones);
}

function agentMask(agents) {
  var mask = 0;
  if (validators.isArray(agents))
    agents.forEach(function (a) { if (has(utils.AGENT_TYPES, a)) mask |= utils.AGENT_TYPES[a]; });
  return mask;
}

// One industry block per entry (tag 1261 of a receipt, 1260 of a position); null when a block
// could not be formed.
function industryBlocks(list) {
  var blocks = [];
  for (var i = 0; i < list.length; i++) {
    var e = list[i];
    call.setParam(1262, e.fois, IGNORE);
    call.setParam(1263, e.date, IGNORE);
    call.setParam(1264, e.number, IGNORE);
    call.setParam(1265, e.industryAttribute, IGNORE);
    var block = formTlv();
    if (block === null) return null;
    blocks.push(block);
  }
  return blocks;
}

function itemInfoCheckBits(r) {
  return (r.imcCheckFlag ? 1 : 0) | (r.imcCheckResult ? 2 : 0) | (r.imcStatusInfo ? 4 : 0) |
         (r.imcEstimatedStatusCorrect ? 8 : 0) | (r.ecrStandAloneFlag ? 16 : 0);
}

function executeText(text, defer) {
  return utils.timed('items::executeText', function () {
    setDefer(defer);
    call.setParam(K.LIBKVIT_PARAM_TEXT, text.text, IGNORE);
    setAlignment(text.alignment, K.LIBKVIT_ALIGNMENT_LEFT);
    if (has(WRAPS, text.wrap)) call.setParam(K.LIBKVIT_PARAM_TEXT_WRAP, WRAPS[text.wrap]);
    call.setParam(K.LIBKVIT_PARAM_FONT, text.font, IGNORE);
    call.setParam(K.LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, text.doubleWidth, IGNORE);
    call.setParam(K.LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT, text.doubleHeight, IGNORE);
    K.printText();
    return K.error();
  });
}

function executeBarcode(barcode, defer) {
  return utils.timed('items::executeBarcode', function () {
    var overlay = validators.isArray(barcode.overlay) ? barcode.overlay : [];
    for (var i = 0; i < overlay.length; i++) {
      var r = executeText(overlay[i], K.LIBKVIT_DEFER_OVERLAY);
      if (r.isError) return r;
    }
    setDefer(defer);
    call.setParam(K.LIBKVIT_PARAM_BARCODE, barcode.barcode);
    if (has(BARCODE_TYPES, barcode.barcodeType)) call.setParam(K.LIBKVIT_PARAM_BARCODE_TYPE, BARCODE_TYPES[barcode.barcodeType]);
    setAlignment(barcode.alignment, K.LIBKVIT_ALIGNMENT_CENTER);
    call.setParam(K.LIBKVIT_PARAM_SCALE, barcode.scale, IGNORE);
    call.setParam(K.LIBKVIT_PARAM_HEIGHT, barcode.height, IGNORE);
    call.setParam(K.LIBKVIT_PARAM_BARCODE_PRINT_TEXT, barcode.printText, IGNORE);
    K.printBarcode();
    return K.error();
  });
}

function executePictureFromMemory(picture, defer) {
  return utils.timed('items::executePictureFromMemory', function () {
    call.setParam(K.LIBKVIT_PARAM_PICTURE_NUMBER, picture.pictureNumber);
    setAlignment(picture.alignment, K.LIBKVIT_ALIGNMENT_CENTER);
    setDefer(defer);
    K.printPictureByNumber();
    return K.error();
  });
}

function executePixelsBuffer(pixelBuffer, defer) {
  return utils.timed('items::executePixelsBuffer', function () {
    call.setParam(K.LIBKVIT_PARAM_PIXEL_BUFFER, bytesOf(pixelBuffer.pixels));
    call.setParam(K.LIBKVIT_PARAM_WIDTH, pixelBuffer.width);
    call.setParam(K.LIBKVIT_PARAM_SCALE_PERCENT, pixelBuffer.scale, IGNORE);
    setAlignment(pixelBuffer.alignment, K.LIBKVIT_ALIGNMENT_CENTER);
    setDefer(defer);
    K.printPixelBuffer();
    return K.error();
  });
}

// A printable or, with print false, a non-printable requisite.
function setPrintable(tag, value, print) {
  if (print === false) call.setNonPrintableParam(tag, value);
  else call.setParam(tag, value);
}

function executeUserAttribute(userAttribute) {
  return utils.timed('items::executeUserAttribute', function () {
    call.setParam(1085, userAttribute.name);
    call.setParam(1086, userAttribute.value);
    K.utilFormTlv();
    setPrintable(1084, K.getParamByteArray(K.LIBKVIT_PARAM_TAG_VALUE), userAttribute.print);
    K.fnWriteAttributes();
    return K.error();
  });
}

function executeAdditionalAttribute(additionalAttribute) {
  return utils.timed('items::executeAdditionalAttribute', function () {
    setPrintable(1192, additionalAttribute.value, additionalAttribute.print);
    K.fnWriteAttributes();
    return K.error();
  });
}

// A text field of the position's own object when it holds one, else what the receipt gives.
function ownOrReceipt(own, key, fromReceipt) {
  if (!isMissing(own) && typeof own[key] === 'string' && own[key] !== '') return own[key];
  return fromReceipt;
}

// `fromReceipt`: what the receipt gives a position that names none of its own: its supplier
// and, from FFD 1.2, its agents' sign, {supplierName, supplierVatin, agentMask}.
function executePosition(position, fromReceipt) {
  return utils.timed('items::executePosition', function () {
    K.setParam(K.LIBKVIT_PARAM_FN_DATA_TYPE, K.LIBKVIT_FNDT_FFD_VERSIONS);
    if (K.fnQueryData() < 0) return K.error();
    var ffd = K.getParamInt(K.LIBKVIT_PARAM_FFD_VERSION);

    var agentBlock = null, supplierBlock = null, industry = [];
    if (!isMissing(position.agentInfo)) {
      setAgentTags(position.agentInfo);
      agentBlock = formTlv();
    }
    var supplier = position.supplierInfo;
    var supplierName = ownOrReceipt(supplier, 'name', fromReceipt && fromReceipt.supplierName);
    if (!isMissing(supplier) || supplierName !== undefined) {
      call.setParam(1225, supplierName, IGNORE);
      if (!isMissing(supplier)) setEach(1171, supplier.phones);
      supplierBlock = formTlv();
    }
    if (ffd >= K.LIBKVIT_FFD_1_2 && validators.isArray(position.industryInfo)) {
      industry = industryBlocks(position.industryInfo);
      if (industry === null) return K.error();
    }
    var codes = position.productCodes;
    if (ffd >= K.LIBKVIT_FFD_1_2 && !isMissing(codes)) {
      if (validators.isArray(codes.codes)) {
        codes.codes.forEach(function (c) { call.setParam(K.LIBKVIT_PARAM_PRODUCT_CODE, c, IGNORE); });
      } else {
        for (var name in PRODUCT_CODE_TAGS) call.setParam(PRODUCT_CODE_TAGS[name], codes[name], IGNORE);
      }
    }

    var imc = position.imcParams;
    if (!isMissing(position.markingCode)) {
      call.setParam(K.LIBKVIT_PARAM_MARKING_CODE, bytesOf(position.markingCode.mark));
      call.setParam(K.LIBKVIT_PARAM_MARKING_CODE_TYPE, utils.MARKING_CODE_TYPES[position.markingCode.type], IGNORE);
    } else if (!isMissing(imc)) {
      call.setParam(K.LIBKVIT_PARAM_MARKING_CODE, utils.base64Text(imc.imc));
      // The type by its name or, as the validation lets it be given, by its number.
      if (imc.imcType !== undefined && imc.imcType !== null)
        call.setParam(K.LIBKVIT_PARAM_MARKING_CODE_TYPE, utils.parseMarkingCodeTypeFfd_1_2(imc.imcType), IGNORE);
      call.setParam(K.LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, imc.itemFractionalAmount, IGNORE);
      if (imc.itemEstimatedStatus !== undefined && imc.itemEstimatedStatus !== null)
        call.setParam(K.LIBKVIT_PARAM_MARKING_CODE_STATUS, utils.parseMarkingEstimatedStatus(imc.itemEstimatedStatus), IGNORE);
      call.setParam(K.LIBKVIT_PARAM_MARKING_PROCESSING_MODE, imc.imcModeProcessing, IGNORE);
      if (!isMissing(imc.itemInfoCheckResult))
        call.setParam(K.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, itemInfoCheckBits(imc.itemInfoCheckResult));
    } else if (typeof position.nomenclatureCode === 'string') {
      call.setParam(1162, bytesOf(position.nomenclatureCode));
    } else if (!isMissing(position.nomenclatureCode)) {
      var n = position.nomenclatureCode;
      call.setParam(K.LIBKVIT_PARAM_NOMENCLATURE_TYPE, NOMENCLATURE_TYPES[n.type], IGNORE);
      call.setParam(K.LIBKVIT_PARAM_GTIN, n.gtin, IGNORE);
      call.setParam(K.LIBKVIT_PARAM_SERIAL_NUMBER, n.serial);
      if (K.utilFormNomenclature() < 0) return K.error();
      call.setParam(1162, K.getParamByteArray(K.LIBKVIT_PARAM_TAG_VALUE));
    }

    var mask = isMissing(position.agentInfo) ? 0 : agentMask(position.agentInfo.agents);
    if (mask === 0 && fromReceipt && fromReceipt.agentMask !== undefined) mask = fromReceipt.agentMask;
    if (mask > 0) call.setParam(1222, mask);
    call.setParam(1226, ownOrReceipt(supplier, 'vatin', fromReceipt && fromReceipt.supplierVatin), IGNORE);
    if (agentBlock !== null) call.setParam(1223, agentBlock, IGNORE);
    if (supplierBlock !== null) call.setParam(1224, supplierBlock, IGNORE);

    if (position.measurementUnit !== undefined && position.measurementUnit !== null) {
      if (ffd >= K.LIBKVIT_FFD_1_2) call.setParam(2108, utils.parseItemUnits(position.measurementUnit), IGNORE);
      else call.setParam(1197, String(position.measurementUnit), IGNORE);
    }

    industry.forEach(function (block) { call.setParam(1260, block, IGNORE); });
    call.setParam(1229, position.exciseSum, IGNORE);
    call.setParam(1230, position.countryCode, IGNORE);
    call.setParam(1231, position.customsDeclaration, IGNORE);

    [3, 4, 5, 6].forEach(function (n) {
      var v = position['ucUserParam' + n];
      if (v !== undefined && v !== null) call.setUserParam(n, v);
    });

    if (typeof position.additionalAttribute === 'string')
      setPrintable(1191, position.additionalAttribute, position.additionalAttributePrint);

    call.setParam(K.LIBKVIT_PARAM_COMMODITY_NAME, position.name);
    call.setParam(K.LIBKVIT_PARAM_PRICE, position.price);
    call.setParam(K.LIBKVIT_PARAM_QUANTITY, position.quantity);
    call.setParam(K.LIBKVIT_PARAM_POSITION_SUM, position.amount);
    call.setParam(K.LIBKVIT_PARAM_INFO_DISCOUNT_SUM, position.infoDiscountAmount, IGNORE);
    call.setParam(K.LIBKVIT_PARAM_DEPARTMENT, position.department, IGNORE);

    if (!isMissing(position.tax)) {
      call.setParam(K.LIBKVIT_PARAM_TAX_TYPE, utils.parseTaxType(position.tax.type));
      var onlyType = position.tax.sum === undefined || position.tax.sum === null;
      call.setParam(K.LIBKVIT_PARAM_USE_ONLY_TAX_TYPE, onlyType);
      if (!onlyType) call.setParam(K.LIBKVIT_PARAM_TAX_SUM, position.tax.sum);
    }

    call.setParam(K.LIBKVIT_PARAM_COMMODITY_PIECE, position.piece, IGNORE);
    call.setParam(1214, utils.parsePaymentMethod(position.paymentMethod), IGNORE);
    call.setParam(1212, utils.parsePaymentObject(position.paymentObject), IGNORE);
    call.registration();
    return K.error();
  });
}

var printers = {
  text: executeText,
  barcode: executeBarcode,
  pictureFromMemory: executePictureFromMemory,
  pixels: executePixelsBuffer
};

var PLACES = {pre: 'перед документом', post: 'после документа'};

// Notes an item of the list `name` that will not print, for the answer's warnings.
function noteUnprinted(name, i, defer, why) {
  var place = defer === K.LIBKVIT_DEFER_PRE ? PLACES.pre : PLACES.post;
  utils.noteUnprinted('Не напечатано ' + place + ': ' + name + '[' + i + '] — ' + why);
}

// The print items of the list `name`, each deferred, also after one the driver refused (each
// refusal noted); {kept: how many were, failure: the first refusal or null}.
function deferItems(items, defer, name) {
  var kept = 0, failure = null;
  for (var i = 0; i < items.length; i++) {
    var item = items[i];
    if (!has(printers, item.type)) continue;
    var r = printers[item.type](item, defer);
    if (!r.isError) {
      kept++;
      continue;
    }
    noteUnprinted(name, i, defer, r.errorDescription);
    if (failure === null) failure = r;
  }
  return {kept: kept, failure: failure};
}

function executePreItems(preItems) {
  return utils.timed('items::executePreItems', function () {
    var list = validators.isArray(preItems) ? preItems : [];
    return deferItems(list, K.LIBKVIT_DEFER_PRE, 'preItems').failure || K.ok();
  });
}

function executePostItems(postItems) {
  return utils.timed('items::executePostItems', function () {
    var items = validators.isArray(postItems) ? postItems : [];
    K.readModelFlags();
    if (!K.getParamBool(K.LIBKVIT_PARAM_CAP_MANUAL_CLICHE_CONTROL)) {
      // The register prints its cliché after each document itself: nothing goes after it.
      for (var i = 0; i < items.length; i++)
        if (has(printers, items[i].type))
          noteUnprinted('postItems', i, K.LIBKVIT_DEFER_POST, 'ККТ не печатает после документа');
      return K.ok();
    }
    var deferred = deferItems(items, K.LIBKVIT_DEFER_POST, 'postItems');
    if (deferred.kept === 0) K.enableAutoCliche();
    else K.disableAutoCliche();
    return deferred.failure || K.ok();
  });
}

// --- steps that the document tasks share ---------------------------------------------------

// Clears the document the register has open: the failure's answer, else null. A failure that
// only says nothing was open is none. `calls` makes the register calls (Kvit when not given).
function cancelFirst(clearMarks, calls) {
  var c = calls || K;
  // A task's document begins here: nothing of an earlier task's is noted any more.
  utils.clearUnprinted();
  if (clearMarks) c.setParam(K.LIBKVIT_PARAM_MARKING_CODE_CLEAR, false);
  if (c.cancelReceipt() < 0 && !utils.isNormalCancelError(K.errorCode())) return K.error();
  return null;
}

// Logs the cashier in when the task names one: the failure's answer, else null.
function login(operator, calls) {
  var c = calls || K;
  if (isMissing(operator) || typeof operator.name !== 'string' || operator.name === '') return null;
  c.setParam(1021, operator.name);
  c.setParam(1203, operator.vatin, IGNORE);
  return c.operatorLogin() < 0 ? K.error() : null;
}

// Queues the task's pre- and post-items; their outcome is not looked at.
function queueDocumentItems(task) {
  if (!isMissing(task.preItems)) executePreItems(task.preItems);
  if (!isMissing(task.postItems)) executePostItems(task.postItems);
}

exports.cancelFirst = cancelFirst;
exports.login = login;
exports.queueDocumentItems = queueDocumentItems;
exports.executeText = executeText;
exports.executeBarcode = executeBarcode;
exports.executePictureFromMemory = executePictureFromMemory;
exports.executePixelsBuffer = executePixelsBuffer;
exports.executeUserAttribute = executeUserAttribute;
exports.executeAdditionalAttribute = executeAdditionalAttribute;
exports.executePosition = executePosition;
exports.executePreItems = executePreItems;
exports.executePostItems = executePostItems;
exports.setAgentTags = setAgentTags;
exports.agentMask = agentMask;
exports.industryBlocks = industryBlocks;
exports.formTlv = formTlv;
exports.setEach = setEach;
