// Receipts from one JSON task: validate the whole task, clear what the register has open, log
// the cashier in, form the receipt-level blocks, open, check marking codes, register the items,
// taxes and payments, close and answer the new document's fiscal data. The correction module
// uses the same steps.
'use strict';

var utils = require('kvit10_utils');
var v = require('kvit10_validators');
var items = require('kvit10_items');
var marks = require('kvit10_marks');

var K = Kvit;
var IGNORE = K.IGNORE_IF_EMPTY;
// The register calls of a receipt, each writing its time to the log.
var TIMED = utils.timedCalls('', [
  'setParam', 'cancelReceipt', 'fnQueryData', 'cancelMarkingCodeValidation', 'clearMarkingCodeValidationResult',
  'operatorLogin', 'utilFormTlv', 'getParamByteArray', 'openReceipt', 'getParamBool', 'getParamInt', 'closeReceipt',
  'checkDocumentClosed', 'writeSalesNotice', 'receiptTotal', 'payment', 'enableAutoCliche', 'beginDocument',
  'closeDocument'
]);

var DATE = /^\d{4}.\d{2}.\d{2}$/;
var DATE_TIME = /^\d{4}.\d{2}.\d{2} \d{2}:\d{2}:\d{2}$/;
var CLIENT_FIELDS = ['emailOrPhone', 'vatin', 'name', 'birthDate', 'citizenship', 'identityDocumentCode',
                     'identityDocumentData', 'address'];

function given(x) { return !v.isMissing(x); }

// A sum as the whole number of kopecks the driver sends (kvit10_utils).
var kopecks = utils.kopecks;

// --- validation ----------------------------------------------------------------------------

var itemValidators = {
  text: v.validateTextItem,
  barcode: v.validateBarcodeItem,
  pictureFromMemory: v.validatePictureFromMemoryItem,
  userAttribute: v.validateUserAttributeItem,
  additionalAttribute: v.validateAdditionalAttributeItem,
  pixels: v.validatePixelsItem
};

// A payment type by its number: the register takes the number plus one in two decimal digits.
var PAYMENT_TYPE_NUMBERS = [0, 98];

function validatePayment(payment) {
  v.mustString(payment.type, 'type');
  if (!Object.prototype.hasOwnProperty.call(utils.PAYMENT_TYPES, payment.type))
    v.wholeNumberText(payment.type, 'type', PAYMENT_TYPE_NUMBERS);
  v.mustNumber(payment.sum, 'sum');
  v.eachObjectOf(payment.printItems, 'printItems', v.validatePrintItem, false);
}

function validatePayments(task) {
  v.eachObjectOf(task.payments, 'payments', validatePayment, true);
}

function validateTaxes(task) {
  v.eachObjectOf(task.taxes, 'taxes', function (tax) {
    v.mustStringValues(tax.type, 'type', Object.keys(utils.TAX_TYPES));
    v.mustNumber(tax.sum, 'sum');
  }, false);
}

// The register's rate 1 is VAT 20 %: it has no rate of 18 % to compute a position's tax at.
function validateUseVat18(task) {
  v.mustBooleanOrMissing(task.useVAT18, 'useVAT18');
  if (task.useVAT18 === true) throw new v.InvalidJsonValueError('useVAT18', 'ставки НДС 18% у ККТ нет');
}

// The name of an FFD version as the tasks write it.
function ffdName(ffd) {
  for (var name in utils.FFD_VERSIONS)
    if (utils.FFD_VERSIONS[name] === ffd) return name;
  return String(ffd);
}

// The buyer's fields that only FFD 1.2's buyer block (1256) holds; below it the buyer is his
// name (1227), INN (1228) and contact (1008) alone.
var BUYER_BLOCK_FIELDS = ['birthDate', 'citizenship', 'identityDocumentCode', 'identityDocumentData', 'address'];

function refuseBuyerBlockFields(task, name) {
  var c = task.clientInfo;
  if (!given(c) || typeof c !== 'object') return;
  v.within('clientInfo', function () {
    BUYER_BLOCK_FIELDS.forEach(function (key) {
      if (typeof c[key] === 'string' && c[key] !== '') v.notInFfd(c[key], key, name);
    });
  });
}

// What a receipt's FFD has no place for: below FFD 1.2 the operational and industry requisites
// of the receipt and its positions, the positions' product codes (1163) and marking codes
// checked by the FN (imcParams; these versions carry a code as markingCode), and the buyer's
// fields of the buyer block.
function validateForFfd(task, ffd) {
  if (ffd >= K.LIBKVIT_FFD_1_2) {
    // A unit of measure is a code from FFD 1.2 on; below it a text of the register's (1197).
    v.eachOf(task.items, 'items', function (item) {
      if (item.type === 'position') v.mustUnitCode(item.measurementUnit, 'measurementUnit');
    }, true);
    return;
  }
  var name = ffdName(ffd);
  v.notInFfd(task.operationInfo, 'operationInfo', name);
  v.notInFfd(task.industryInfo, 'industryInfo', name);
  refuseBuyerBlockFields(task, name);
  v.eachOf(task.items, 'items', function (item) {
    if (item.type !== 'position') return;
    v.notInFfd(item.industryInfo, 'industryInfo', name);
    v.notInFfd(item.productCodes, 'productCodes', name);
    v.notInFfd(item.imcParams, 'imcParams', name);
  }, true);
}

// An electronic receipt is neither printed nor sent anywhere without the buyer's e-mail or phone
// (tag 1008): the register would fiscalise a receipt nobody receives.
function validateElectronicContact(task) {
  if (task.electronically !== true) return;
  var c = task.clientInfo;
  if (!given(c) || typeof c.emailOrPhone !== 'string' || c.emailOrPhone === '')
    throw new v.JsonValueNotFoundError('clientInfo.emailOrPhone');
}

// The steps after the operator; `needCheckResult`: a marked position must carry its check
// result when the codes are not checked here.
function validateBody(task, needCheckResult) {
  v.mustBooleanOrMissing(task.ignoreNonFiscalPrintErrors, 'ignoreNonFiscalPrintErrors');
  v.mustBooleanOrMissing(task.electronically, 'electronically');
  validateUseVat18(task);
  v.mustStringOrMissingValues(task.taxationType, 'taxationType', Object.keys(utils.TAXATION_TYPES));
  v.mustStringOrMissing(task.paymentsPlace, 'paymentsPlace');
  v.mustStringOrMissing(task.paymentsAddress, 'paymentsAddress');
  v.mustStringOrMissing(task.machineNumber, 'machineNumber');
  v.mustNumberOrMissing(task.total, 'total');
  v.mustBooleanOrMissing(task.validateMarkingCodes, 'validateMarkingCodes');

  v.mustObjectOrMissingValidator(task.clientInfo, 'clientInfo', function (c) {
    CLIENT_FIELDS.forEach(function (key) { v.mustStringOrMissing(c[key], key); });
  });
  v.mustObjectOrMissingValidator(task.operationInfo, 'operationInfo', function (o) {
    v.mustWholeNumberOrMissing(o.id, 'id', v.WHOLE_NUMBER_RANGES.byte);
    v.mustStringOrMissing(o.data, 'data');
    v.mustStringOrMissing(o.dateTime, 'dateTime');
    if (typeof o.dateTime === 'string') v.mustDateText(o.dateTime, 'dateTime', DATE_TIME, true);
  });
  v.validateIndustryInfo(task.industryInfo, 'industryInfo');
  v.mustObjectOrMissingValidator(task.companyInfo, 'companyInfo', function (c) { v.mustStringOrMissing(c.email, 'email'); });
  v.mustObjectOrMissing(task.agentInfo, 'agentInfo');
  if (given(task.agentInfo)) v.validateAgentInfo(task.agentInfo);
  v.mustObjectOrMissing(task.supplierInfo, 'supplierInfo');
  if (given(task.supplierInfo)) v.validateSupplierInfo(task.supplierInfo);

  v.eachObjectOf(task.items, 'items', function (item) {
    v.mustString(item.type, 'type');
    if (item.type === 'position') {
      if (needCheckResult && task.validateMarkingCodes !== true && given(item.imcParams))
        v.within('imcParams', function () { v.mustObject(item.imcParams.itemInfoCheckResult, 'itemInfoCheckResult'); });
      v.validatePositionItem(item);
    } else if (Object.prototype.hasOwnProperty.call(itemValidators, item.type)) {
      itemValidators[item.type](item);
    } else {
      // Skipped, an item of an unknown kind ("Position") would be paid for and never registered.
      throw new v.InvalidJsonValueError('type', item.type);
    }
  }, true);
  // The register closes no receipt without a position.
  if (!task.items.some(function (item) { return item.type === 'position'; }))
    throw new v.InvalidJsonValueError('items', 'нет ни одной позиции');

  validatePayments(task);
  validateTaxes(task);
  v.validateDocumentItems(task);
  validateElectronicContact(task);
}

function validate(task) {
  return v.validation(function () {
    v.validateOperator(task.operator);
    validateBody(task, true);
  });
}

// Whether a validated task's fields fit the places of the register's FFD: Kvit.ok() or 501.
function fitsFfd(task, ffd) {
  return v.validation(function () { validateForFfd(task, ffd); });
}

// --- execution steps -----------------------------------------------------------------------

// The steps of a receipt, each making its register calls through `C`: the timing wrappers for a
// receipt, Kvit itself for the correction module, which times nothing.
function stepsCalling(C) {
  function cancel(answer) {
    C.cancelReceipt();
    C.enableAutoCliche();
    return answer;
  }

  // The FFD version of the register, or the failed query's answer.
  function queryFfd() {
    C.setParam(K.LIBKVIT_PARAM_FN_DATA_TYPE, K.LIBKVIT_FNDT_FFD_VERSIONS);
    if (C.fnQueryData() < 0) return {failure: K.error()};
    return {ffd: C.getParamInt(K.LIBKVIT_PARAM_FFD_VERSION)};
  }

  function documentItems(task) {
    if (task.electronically !== true) items.queueDocumentItems(task);
  }

  // A date whose UTC fields are those of the text (time 00:00:00 without one).
  function dateTimeOf(text, withTime) {
    var f = v.mustDateText(text, '', withTime ? DATE_TIME : DATE, withTime);
    var date = new Date(0);
    date.setUTCFullYear(f[0], f[1] - 1, f[2]);
    if (withTime) date.setUTCHours(f[3], f[4], f[5], 0);
    return date;
  }

  function formBlock() {
    if (C.utilFormTlv() < 0) return null;
    return C.getParamByteArray(K.LIBKVIT_PARAM_TAG_VALUE);
  }

  // The receipt-level blocks of FFD 1.2: buyer, operation and industry; `failure` when forming
  // one failed.
  function formBlocks(task, ffd) {
    var blocks = {buyer: null, operation: null, industry: []};
    if (ffd < K.LIBKVIT_FFD_1_2) return blocks;
    var c = task.clientInfo;
    if (given(c)) {
      C.setParam(1227, c.name, IGNORE);
      C.setParam(1228, c.vatin, IGNORE);
      C.setParam(1243, c.birthDate, IGNORE);
      C.setParam(1244, c.citizenship, IGNORE);
      C.setParam(1245, c.identityDocumentCode, IGNORE);
      C.setParam(1246, c.identityDocumentData, IGNORE);
      C.setParam(1254, c.address, IGNORE);
      C.utilFormTlv();
      blocks.buyer = C.getParamByteArray(K.LIBKVIT_PARAM_TAG_VALUE);
    }
    var o = task.operationInfo;
    if (given(o)) {
      // Without a date-time the operation goes without tag 1273.
      if (typeof o.dateTime === 'string') C.setParam(1273, dateTimeOf(o.dateTime, true));
      C.setParam(1271, o.id, IGNORE);
      C.setParam(1272, o.data, IGNORE);
      blocks.operation = formBlock();
      if (blocks.operation === null) return {failure: K.error()};
    }
    if (v.isArray(task.industryInfo)) {
      blocks.industry = items.industryBlocks(task.industryInfo);
      if (blocks.industry === null) return {failure: K.error()};
    }
    return blocks;
  }

  function setClientTags(task, ffd, blocks) {
    var c = task.clientInfo;
    if (!given(c)) return;
    C.setParam(1008, c.emailOrPhone, IGNORE);
    if (ffd < K.LIBKVIT_FFD_1_2) {
      C.setParam(1227, c.name, IGNORE);
      C.setParam(1228, c.vatin, IGNORE);
    } else if (blocks.buyer !== null) {
      C.setParam(1256, blocks.buyer, IGNORE);
    }
  }

  function setBlockTags(blocks) {
    if (blocks.operation !== null) C.setParam(1270, blocks.operation, IGNORE);
    blocks.industry.forEach(function (block) { C.setParam(1261, block, IGNORE); });
  }

  function setPlaceTags(task) {
    C.setParam(1009, task.paymentsAddress, IGNORE);
    C.setParam(1187, task.paymentsPlace, IGNORE);
    C.setParam(1036, task.machineNumber, IGNORE);
  }

  function setAgentInfo(task, ffd) {
    var a = task.agentInfo;
    if (!given(a)) return;
    if (ffd < K.LIBKVIT_FFD_1_2 && v.isArray(a.agents)) {
      var mask = items.agentMask(a.agents);
      if (mask > 0) C.setParam(1057, mask);
    }
    items.setAgentTags(a);
  }

  function setSupplierPhones(task) {
    if (given(task.supplierInfo)) items.setEach(1171, task.supplierInfo.phones);
  }

  function setCompanyTags(task) {
    if (given(task.companyInfo)) C.setParam(1117, task.companyInfo.email, IGNORE);
  }

  // What the receipt gives its positions: the FN keeps a supplier's name (1225,
  // in 1224) and INN (1226) with the positions it supplies, never with the receipt, so each
  // position that names none of its own takes the receipt's. Its phones stay with the receipt.
  // From FFD 1.2 the FN keeps the agent's sign with the positions too (1222): the receipt's
  // agents go with each position that names none of its own.
  function positionDefaults(task, ffd) {
    var s = task.supplierInfo;
    var text = function (key) { return given(s) && typeof s[key] === 'string' && s[key] !== '' ? s[key] : undefined; };
    var a = task.agentInfo;
    var agents = ffd >= K.LIBKVIT_FFD_1_2 && given(a) ? items.agentMask(a.agents) : 0;
    return {supplierName: text('name'), supplierVatin: text('vatin'), agentMask: agents > 0 ? agents : undefined};
  }

  // Opens the receipt: {shiftAutoOpened} or {failure} (the receipt cancelled).
  function open() {
    if (C.openReceipt() < 0) return {failure: cancel(K.error())};
    return {shiftAutoOpened: C.getParamBool(K.LIBKVIT_PARAM_SHIFT_AUTO_OPENED)};
  }

  function allPassed(r) {
    return r.imcCheckFlag === true && r.imcCheckResult === true && r.imcStatusInfo === true &&
           r.imcEstimatedStatusCorrect === true;
  }

  // The answer to a failed check: the failing code's own error, else "not checked"; the result
  // keeps the list of answers.
  function failedCheck(entry, list) {
    var e = entry.driverError;
    var r = e && e.code ? (typeof e.description === 'string' && e.description !== '' ? K.result(e.code, e.description)
                                                                                   : K.result(e.code))
                        : K.result(K.LIBKVIT_ERROR_MARK_NOT_CHECKED);
    r.result = {validateMarks: list};
    return r;
  }

  // Checks the codes of the marked positions online. {list} with each passed result copied into
  // its position, or {list, failure} (the check cancelled, not yet the receipt).
  function checkMarks(task) {
    var positions = (task.items || []).filter(function (item) { return item.type === 'position' && given(item.imcParams); });
    var params = positions.map(function (p) {
      var imc = p.imcParams;
      if (imc.itemEstimatedStatus === 'itemDryForSale' || imc.itemEstimatedStatus === 'itemDryReturn') {
        if (p.quantity !== undefined) imc.itemQuantity = p.quantity;
        if (p.measurementUnit !== undefined) imc.itemUnits = p.measurementUnit;
      }
      return imc;
    });
    var list = marks.executeValidateMarks({waitForResult: true, timeout: 60000, params: params});
    for (var c = 0; c < positions.length; c++) {
      var online = list[c].onlineValidation;
      if (!online || !online.itemInfoCheckResult || !allPassed(online.itemInfoCheckResult)) {
        C.cancelMarkingCodeValidation();
        C.clearMarkingCodeValidationResult();
        return {list: list, failure: failedCheck(list[c], list)};
      }
      positions[c].imcParams.itemInfoCheckResult = online.itemInfoCheckResult;
      if (online.imcType !== undefined) positions[c].imcParams.imcType = online.imcType;
    }
    return {list: list};
  }

  var printers = {
    text: items.executeText,
    barcode: items.executeBarcode,
    pictureFromMemory: items.executePictureFromMemory
  };
  var attributes = {
    userAttribute: items.executeUserAttribute,
    additionalAttribute: items.executeAdditionalAttribute,
    pixels: items.executePixelsBuffer
  };

  // Registers the items: {total} in kopecks, or {failure} (the receipt cancelled). An
  // electronic receipt prints none of its texts, barcodes and pictures: they would be a strip of
  // paper without a receipt.
  function registerItems(task, ffd) {
    var total = 0;
    var list = task.items || [];
    var defaults = positionDefaults(task, ffd);
    for (var i = 0; i < list.length; i++) {
      var item = list[i], r;
      if (item.type === 'position') {
        r = items.executePosition(item, defaults);
        if (r.isError) return {failure: cancel(r)};
        total += kopecks(item.amount);
      } else if (task.electronically === true &&
                 (item.type === 'pixels' || Object.prototype.hasOwnProperty.call(printers, item.type))) {
        continue;
      } else if (Object.prototype.hasOwnProperty.call(printers, item.type)) {
        r = printers[item.type](item);
        if (r.isError && task.ignoreNonFiscalPrintErrors !== true) return {failure: cancel(r)};
      } else if (Object.prototype.hasOwnProperty.call(attributes, item.type)) {
        r = attributes[item.type](item);
        if (r.isError) return {failure: cancel(r)};
      }
    }
    return {total: total};
  }

  function registerTaxes(task) {
    var taxes = v.isArray(task.taxes) ? task.taxes : [];
    for (var i = 0; i < taxes.length; i++) {
      if (taxes[i].sum === 0) continue;
      C.setParam(K.LIBKVIT_PARAM_TAX_TYPE, utils.parseTaxType(taxes[i].type));
      C.setParam(K.LIBKVIT_PARAM_TAX_SUM, taxes[i].sum);
      if (K.receiptTax() < 0) return cancel(K.error());
    }
    return null;
  }

  // `total` in kopecks, as the payments are counted.
  function checkPaid(task, total) {
    var paid = 0;
    task.payments.forEach(function (p) { paid += kopecks(p.sum); });
    if (paid < total) return cancel(K.result(K.LIBKVIT_ERROR_NOT_FULLY_PAID));
    return null;
  }

  // Non-cash payments first, then cash; zero sums skipped; each payment's texts after it, on a
  // receipt on paper.
  function registerPayments(task) {
    var cash = K.LIBKVIT_PT_CASH;
    var order = task.payments.filter(function (p) { return utils.parsePaymentType(p.type) !== cash; })
                    .concat(task.payments.filter(function (p) { return utils.parsePaymentType(p.type) === cash; }));
    for (var i = 0; i < order.length; i++) {
      var p = order[i];
      if (p.sum === 0) continue;
      C.setParam(K.LIBKVIT_PARAM_PAYMENT_TYPE, utils.parsePaymentType(p.type));
      C.setParam(K.LIBKVIT_PARAM_PAYMENT_SUM, p.sum);
      if (C.payment() < 0) return cancel(K.error());
      var texts = v.isArray(p.printItems) && task.electronically !== true ? p.printItems : [];
      for (var j = 0; j < texts.length; j++) {
        if (texts[j].type !== 'text') continue;
        var r = items.executeText(texts[j]);
        if (r.isError && task.ignoreNonFiscalPrintErrors !== true) return cancel(r);
      }
    }
    return null;
  }

  // Taxes, the payment check (when checkTotal, against `total` in kopecks), payments and closing:
  // {failure} when one failed, else {recovered}: the closing's answer was lost and the register
  // was asked.
  function finish(task, total, checkTotal) {
    var failure = registerTaxes(task);
    if (!failure && checkTotal) failure = checkPaid(task, total);
    if (!failure) failure = registerPayments(task);
    if (failure) return {failure: failure};
    // A receipt the register refused to close is left as it holds it: it may yet be closed. One
    // whose closing's answer was lost the driver asks about, and cancels when it stayed open.
    var closed = C.closeDocument('receipt');
    if (closed < 0) return {failure: K.error()};
    return {recovered: closed > 0};
  }

  // Before the receipt sends anything: the answer when the register made the receipt of this
  // same task before (its closing's answer lost), or the failure to ask; null to go on.
  function held() {
    var begun = C.beginDocument('receipt');
    if (begun < 0) return K.error();
    if (begun === 0) return null;
    return answer(undefined, false, true, C.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER));
  }

  // The answer of a closed document; the receipt is done even when its data cannot be read.
  // `recovered`: its closing's answer was lost (warnings.recovered); `number`: the FN document,
  // the last when not given.
  function answer(list, shiftAutoOpened, recovered, number) {
    var doc = utils.getFiscalDocumentResult(number, recovered ? true : undefined);
    var result = doc.isError ? {} : doc.result;
    if (list !== undefined) result.validateMarks = list;
    return K.ok(result, {shiftAutoOpened: shiftAutoOpened});
  }

  // The first industry requisite that has all four fields, else null.
  function fullIndustryEntry(list) {
    var full = function (e) {
      return ['fois', 'date', 'number', 'industryAttribute'].every(function (k) {
        return typeof e[k] === 'string' && e[k] !== '';
      });
    };
    var found = v.isArray(list) ? list.filter(full) : [];
    return found.length > 0 ? found[0] : null;
  }

  // The notice of a sale of marked goods (FFD 1.2) carries the buyer's INN and one industry
  // requisite whole; with either missing it is not sent, and both are in the receipt already.
  // A refused notice cancels the receipt with its reason; null when it went or was not due.
  function salesNotice(task, ffd) {
    var marked = (task.items || []).some(function (item) { return item.type === 'position' && given(item.imcParams); });
    var c = task.clientInfo;
    var vatin = given(c) && typeof c.vatin === 'string' && c.vatin !== '' ? c.vatin : null;
    var entry = fullIndustryEntry(task.industryInfo);
    if (!marked || ffd < K.LIBKVIT_FFD_1_2 || vatin === null || entry === null) return null;
    C.setParam(1228, vatin);
    C.setParam(1262, entry.fois);
    C.setParam(1263, entry.date);
    C.setParam(1264, entry.number);
    C.setParam(1265, entry.industryAttribute);
    if (C.writeSalesNotice() < 0) return cancel(K.error());
    return null;
  }

  function executeReceipt(task) {
    return utils.timed('executeReceipt', function () {
      var valid = validate(task);
      if (valid.isError) return valid;
      // The FFD decides where each requisite goes: what it has no place for is refused before
      // anything is sent.
      var version = queryFfd();
      if (version.failure) return version.failure;
      var ffd = version.ffd;
      valid = fitsFfd(task, ffd);
      if (valid.isError) return valid;
      var repeated = held();
      if (repeated) return repeated;
      var failure = items.cancelFirst(true, C);
      if (failure) return failure;
      failure = items.login(task.operator, C);
      if (failure) return failure;
      documentItems(task);

      var blocks = formBlocks(task, ffd);
      if (blocks.failure) return blocks.failure;
      C.setParam(K.LIBKVIT_PARAM_RECEIPT_TYPE, utils.RECEIPT_TYPES[task.type]);
      C.setParam(K.LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, task.electronically, IGNORE);
      C.setParam(1055, utils.TAXATION_TYPES[task.taxationType], IGNORE);
      setClientTags(task, ffd, blocks);
      setBlockTags(blocks);
      setCompanyTags(task);
      setPlaceTags(task);
      setAgentInfo(task, ffd);
      setSupplierPhones(task);

      var opened = open();
      if (opened.failure) return opened.failure;

      var checked;
      if (task.validateMarkingCodes === true) {
        checked = checkMarks(task);
        if (checked.failure) return cancel(checked.failure);
      }
      var registered = registerItems(task, ffd);
      if (registered.failure) return registered.failure;

      failure = salesNotice(task, ffd);
      if (failure) return failure;

      var total = typeof task.total === 'number' ? kopecks(task.total) : registered.total;
      var finished = finish(task, total, true);
      if (finished.failure) return finished.failure;
      return answer(checked && checked.list, opened.shiftAutoOpened, finished.recovered);
    });
  }

  return {
    executeReceipt: executeReceipt,
    cancel: cancel,
    queryFfd: queryFfd,
    documentItems: documentItems,
    dateTimeOf: dateTimeOf,
    formBlocks: formBlocks,
    setClientTags: setClientTags,
    setBlockTags: setBlockTags,
    setPlaceTags: setPlaceTags,
    setAgentInfo: setAgentInfo,
    setSupplierPhones: setSupplierPhones,
    setCompanyTags: setCompanyTags,
    open: open,
    checkMarks: checkMarks,
    registerItems: registerItems,
    registerTaxes: registerTaxes,
    registerPayments: registerPayments,
    finish: finish,
    held: held,
    answer: answer
  };
}

exports.executeReceipt = stepsCalling(TIMED).executeReceipt;
exports.validate = validate;
exports.fitsFfd = fitsFfd;
// The steps the correction receipts share, calling Kvit directly.
exports.steps = stepsCalling(K);
exports.steps.validateBody = validateBody;
exports.steps.fitsFfd = fitsFfd;
exports.steps.validateUseVat18 = validateUseVat18;
exports.steps.validateElectronicContact = validateElectronicContact;
exports.steps.ffdName = ffdName;
exports.steps.refuseBuyerBlockFields = refuseBuyerBlockFields;
exports.steps.validatePayments = validatePayments;
exports.steps.validateTaxes = validateTaxes;
exports.steps.kopecks = kopecks;
