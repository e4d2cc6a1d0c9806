// Field checks for JSON tasks. A failing check throws one of three error objects carrying the
// field's dotted path; each enclosing level puts its own prefix in front, and the task answers
// 501 with a text naming the path.
'use strict';

var utils = require('kvit10_utils');

function InvalidJsonValueError(path, value) {
  this.name = 'InvalidJsonValueError';
  this.path = path;
  this.value = value;
}

function InvalidJsonTypeError(path, expectedType) {
  this.name = 'InvalidJsonTypeError';
  this.path = path;
  this.expectedType = expectedType;
}

function JsonValueNotFoundError(path) {
  this.name = 'JsonValueNotFoundError';
  this.path = path;
}

function isValidationError(e) {
  return e !== null && typeof e === 'object' &&
         (e.name === 'InvalidJsonValueError' || e.name === 'InvalidJsonTypeError' || e.name === 'JsonValueNotFoundError');
}

// Runs fn; a validation error thrown inside gets the prefix in front of its path.
function within(prefix, fn) {
  try {
    return fn();
  } catch (e) {
    if (!isValidationError(e)) throw e;
    var path = utils.makeDotPath(prefix, e.path);
    if (e.name === 'InvalidJsonValueError') throw new InvalidJsonValueError(path, e.value);
    if (e.name === 'InvalidJsonTypeError') throw new InvalidJsonTypeError(path, e.expectedType);
    throw new JsonValueNotFoundError(path);
  }
}

// The answer to a validation error; anything else is thrown on.
function validationResult(e) {
  if (!isValidationError(e)) throw e;
  var q = '"';
  var text;
  if (e.name === 'InvalidJsonValueError') text = 'Некорректное значение поля ' + q + e.path + q + ' (' + String(e.value) + ')';
  else if (e.name === 'InvalidJsonTypeError') text = 'Поле ' + q + e.path + q + ' имеет неверный тип (ожидается ' + q + e.expectedType + q + ')';
  else text = 'Поле ' + q + e.path + q + ' отсутствует';
  return Kvit.result(Kvit.LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, text);
}

// Kvit.ok() when fn passes, else the answer to its validation error.
function validation(fn) {
  try {
    fn();
    return Kvit.ok();
  } catch (e) {
    return validationResult(e);
  }
}

// A field the register's FFD has no place for: it would never reach the FN.
function notInFfd(field, name, ffdName) {
  if (!isMissing(field)) throw new InvalidJsonValueError(name, 'реквизита нет в ФФД ' + ffdName);
}

function isMissing(field) {
  if (field === null || field === undefined) return true;
  if (typeof field === 'object' && Object.getPrototypeOf(field) !== null && field.constructor === Object &&
      Object.keys(field).length === 0)
    return true;
  return false;
}

function mustValue(field, name) {
  if (isMissing(field)) throw new JsonValueNotFoundError(name);
  return field;
}

function mustTypes(field, name, types) {
  mustValue(field, name);
  if (types.indexOf(typeof field) < 0) throw new InvalidJsonTypeError(name, types.join('|'));
  return field;
}

function mustTypesOrMissing(field, name, types) {
  var allowed = types.concat(['undefined']);
  if (field === null) return field;
  if (allowed.indexOf(typeof field) < 0) throw new InvalidJsonTypeError(name, allowed.join('|'));
  return field;
}

function one(type, orMissing) {
  return function (field, name) {
    return orMissing ? mustTypesOrMissing(field, name, [type]) : mustTypes(field, name, [type]);
  };
}

var mustNumber = one('number', false), mustBoolean = one('boolean', false), mustString = one('string', false),
    mustObject = one('object', false);
var mustNumberOrMissing = one('number', true), mustBooleanOrMissing = one('boolean', true),
    mustStringOrMissing = one('string', true), mustObjectOrMissing = one('object', true);

function isArray(field) { return Object.prototype.toString.call(field) === '[object Array]'; }

function mustArray(field, name) {
  mustValue(field, name);
  if (!isArray(field)) throw new InvalidJsonTypeError(name, 'array');
  return field;
}

function mustByteArray(field, name) {
  mustValue(field, name);
  if (!(field instanceof Uint8Array)) throw new InvalidJsonTypeError(name, 'array');
  return field;
}

function mustArrayOrMissing(field, name) {
  if (!isMissing(field) && !isArray(field)) throw new InvalidJsonTypeError(name, 'array|undefined');
  return field;
}

// Whole numbers. A field that the register takes as a whole number is refused with its value
// when it is not whole or lies outside what its place holds: the setters and the register's
// fields would otherwise cut a fraction off (document 1.5 read as document 1) or wrap a number
// that does not fit. Each range is [lowest, highest].
var WHOLE_NUMBER_RANGES = {
  byte: [0, 255],
  bcdByte: [0, 99],  // a register field of two decimal digits
  uint16: [0, 65535],
  uint32: [0, 4294967295],
  int32: [0, 2147483647],  // read as a signed 32-bit number: its positive half
  documentNumber: [1, 4294967295]  // the FN numbers its documents from 1
};

// The range of the values of a table of codes, for a code given by its number.
function rangeOfTable(table) {
  var values = Object.keys(table).map(function (key) { return table[key]; });
  return [Math.min.apply(null, values), Math.max.apply(null, values)];
}

// The one test of the rule; NaN and the infinities are not whole.
function isWholeIn(n, range) { return n % 1 === 0 && n >= range[0] && n <= range[1]; }

function wholeNumber(field, name, range) {
  if (!isWholeIn(field, range)) throw new InvalidJsonValueError(name, field);
  return field;
}

function mustWholeNumber(field, name, range) { return wholeNumber(mustNumber(field, name), name, range); }

function mustWholeNumberOrMissing(field, name, range) {
  mustNumberOrMissing(field, name);
  return typeof field === 'number' ? wholeNumber(field, name, range) : field;
}

// A sum the register takes as five BCD bytes of kopecks, 0.01 to 99999999.99 once the driver
// has rounded it to whole kopecks: 0.001 is no sum, and a sum past the field cannot be sent.
var SUM_KOPECKS = [1, 9999999999];

function mustSumOfMoney(field, name) {
  mustNumber(field, name);
  if (!isWholeIn(utils.kopecks(field), SUM_KOPECKS)) throw new InvalidJsonValueError(name, field);
  return field;
}

// A whole number written in decimal digits (a code that its table has no name for): digits
// only, so that "4.5" or "4abc" are not read as 4.
function wholeNumberText(text, name, range) {
  if (!/^[0-9]+$/.test(text) || !isWholeIn(Number(text), range)) throw new InvalidJsonValueError(name, text);
  return text;
}

function mustStringValues(field, name, values) {
  mustString(field, name);
  if (values.indexOf(field) < 0) throw new InvalidJsonValueError(name, field);
  return field;
}

function mustStringOrMissingValues(field, name, values) {
  mustStringOrMissing(field, name);
  if (typeof field === 'string' && field !== '' && values.indexOf(field) < 0) throw new InvalidJsonValueError(name, field);
  return field;
}

// A key of the table, or a code given by its number: the register takes these codes as bytes,
// and a larger value of the table itself (the automatic marking-code type, 256) is one too.
function dictValue(field, name, table) {
  if (typeof field === 'string' && field !== '' && !Object.prototype.hasOwnProperty.call(table, field))
    throw new InvalidJsonValueError(name, field);
  if (typeof field === 'number')
    wholeNumber(field, name, [0, Math.max(WHOLE_NUMBER_RANGES.byte[1], rangeOfTable(table)[1])]);
  return field;
}

function mustDictValue(field, name, table) {
  return dictValue(mustTypes(field, name, ['string', 'number']), name, table);
}

function mustDictValueOrMissing(field, name, table) {
  return dictValue(mustTypesOrMissing(field, name, ['string', 'number']), name, table);
}

function mustObjectValidator(field, name, validator) {
  mustObject(field, name);
  within(name, function () { validator(field); });
  return field;
}

function mustObjectOrMissingValidator(field, name, validator) {
  mustObjectOrMissing(field, name);
  if (!isMissing(field)) within(name, function () { validator(field); });
  return field;
}

// Each element of an array (or missing) field through check(element, index), under name[i].
function eachOf(field, name, check, required) {
  if (required) mustArray(field, name);
  else mustArrayOrMissing(field, name);
  if (!isArray(field)) return;
  field.forEach(function (element, i) {
    within(name + '[' + i + ']', function () { check(element, i); });
  });
}

// An element of a list that holds objects: a null one is missing, a number, a text or a list is
// of the wrong type, so that no check reads a field of what is no object.
function mustElementObject(element, name) {
  if (element === null || element === undefined) throw new JsonValueNotFoundError(name);
  if (typeof element !== 'object' || isArray(element)) throw new InvalidJsonTypeError(name, 'object');
  return element;
}

// eachOf over a list of objects: each element is one before check(element, index) reads it.
function eachObjectOf(field, name, check, required) {
  eachOf(field, name, function (element, i) {
    mustElementObject(element, '');
    check(element, i);
  }, required);
}

// A text the document needs: given and not empty (an empty text sets nothing).
function mustText(field, name) {
  mustString(field, name);
  if (field === '') throw new JsonValueNotFoundError(name);
  return field;
}

function mustStringArrayOrMissing(field, name) {
  eachOf(field, name, function (element) { mustString(element, ''); }, false);
}

// The numbers of a date text: [year, month, day] or with the time [.., hours, minutes,
// seconds].
function dateFields(text, withTime) {
  var f = withTime ? [0, 5, 8, 11, 14, 17] : [0, 5, 8];
  return f.map(function (at, i) { return parseInt(text.substr(at, i === 0 ? 4 : 2), 10); });
}

// Whether the fields name a moment of the calendar: a script Date would roll 30 February over
// to 1 March and hour 25 to the next day, a date nobody wrote.
function isCalendarDate(f) {
  var leap = (f[0] % 4 === 0 && f[0] % 100 !== 0) || f[0] % 400 === 0;
  var days = f[1] === 2 ? (leap ? 29 : 28) : [4, 6, 9, 11].indexOf(f[1]) >= 0 ? 30 : 31;
  if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > days) return false;
  return f.length < 6 || (f[3] <= 23 && f[4] <= 59 && f[5] <= 59);
}

// A date text matching the pattern, of a day (and time) that exists; its fields are returned.
function mustDateText(field, name, pattern, withTime) {
  if (!pattern.test(field)) throw new InvalidJsonValueError(name, field);
  var f = dateFields(field, withTime);
  if (!isCalendarDate(f)) throw new InvalidJsonValueError(name, field);
  return f;
}

var ALIGNMENTS = ['left', 'center', 'right'];
var WRAPS = ['none', 'chars', 'words'];
var BARCODE_TYPES = ['EAN8', 'EAN13', 'UPCA', 'UPCE', 'CODE39', 'CODE93', 'CODE128', 'CODABAR', 'ITF', 'ITF14',
                     'GS1_128', 'PDF417', 'QR', 'CODE39_EXTENDED'];

function validateTextItem(item) {
  mustStringOrMissing(item.text, 'text');
  mustStringOrMissingValues(item.alignment, 'alignment', ALIGNMENTS);
  mustStringOrMissingValues(item.wrap, 'wrap', WRAPS);
  mustWholeNumberOrMissing(item.font, 'font', WHOLE_NUMBER_RANGES.byte);
  mustBooleanOrMissing(item.doubleWidth, 'doubleWidth');
  mustBooleanOrMissing(item.doubleHeight, 'doubleHeight');
}

function validateBarcodeItem(item) {
  mustString(item.barcode, 'barcode');
  mustStringValues(item.barcodeType, 'barcodeType', BARCODE_TYPES);
  mustStringOrMissingValues(item.alignment, 'alignment', ALIGNMENTS);
  mustWholeNumberOrMissing(item.scale, 'scale', WHOLE_NUMBER_RANGES.byte);
  mustWholeNumberOrMissing(item.height, 'height', WHOLE_NUMBER_RANGES.uint32);
  mustBooleanOrMissing(item.printText, 'printText');
  eachObjectOf(item.overlay, 'overlay', function (entry) {
    mustString(entry.type, 'type');
    if (entry.type === 'text') validateTextItem(entry);
  }, false);
}

function validatePictureFromMemoryItem(item) {
  mustWholeNumber(item.pictureNumber, 'pictureNumber', WHOLE_NUMBER_RANGES.byte);
  mustStringOrMissingValues(item.alignment, 'alignment', ALIGNMENTS);
}

function isBase64(text) { return utils.decodeBase64(text) !== null; }

function validatePixelsItem(item) {
  mustString(item.pixels, 'pixels');
  if (!isBase64(item.pixels)) throw new InvalidJsonValueError('pixels', 'not-base64-string');
  mustWholeNumber(item.width, 'width', WHOLE_NUMBER_RANGES.uint32);
  mustWholeNumberOrMissing(item.scale, 'scale', WHOLE_NUMBER_RANGES.int32);
  mustStringOrMissingValues(item.alignment, 'alignment', ALIGNMENTS);
}

function validateUserAttributeItem(item) {
  mustString(item.name, 'name');
  mustString(item.value, 'value');
  mustBooleanOrMissing(item.print, 'print');
}

function validateAdditionalAttributeItem(item) {
  mustString(item.value, 'value');
  mustBooleanOrMissing(item.print, 'print');
}

var printItemValidators = {
  text: validateTextItem,
  barcode: validateBarcodeItem,
  pictureFromMemory: validatePictureFromMemoryItem,
  pixels: validatePixelsItem
};

// An element of a list of printed items: its type, then its kind's checks.
function validatePrintItem(item) {
  mustString(item.type, 'type');
  if (Object.prototype.hasOwnProperty.call(printItemValidators, item.type)) printItemValidators[item.type](item);
}

function validatePrePostItems(items, name) {
  eachObjectOf(items, name, validatePrintItem, true);
}

function validatePreItems(items) { validatePrePostItems(items, 'preItems'); }
function validatePostItems(items) { validatePrePostItems(items, 'postItems'); }

function validatePhones(owner) {
  mustStringArrayOrMissing(owner.phones, 'phones');
}

function validateAgentInfo(info) {
  within('agentInfo', function () {
    eachOf(info.agents, 'agents', function (agent) {
      mustString(agent, '');
      if (!Object.prototype.hasOwnProperty.call(utils.AGENT_TYPES, agent)) throw new InvalidJsonValueError('', agent);
    }, false);
    mustObjectOrMissingValidator(info.payingAgent, 'payingAgent', function (p) {
      mustStringOrMissing(p.operation, 'operation');
      validatePhones(p);
    });
    mustObjectOrMissingValidator(info.receivePaymentsOperator, 'receivePaymentsOperator', validatePhones);
    mustObjectOrMissingValidator(info.moneyTransferOperator, 'moneyTransferOperator', function (m) {
      mustStringOrMissing(m.name, 'name');
      mustStringOrMissing(m.address, 'address');
      mustStringOrMissing(m.vatin, 'vatin');
      validatePhones(m);
    });
  });
}

function validateSupplierInfo(info) {
  within('supplierInfo', function () {
    mustStringOrMissing(info.name, 'name');
    mustStringOrMissing(info.vatin, 'vatin');
    validatePhones(info);
  });
}

// A string key of the table or a code of the table's range in decimal digits; a number is a
// type error.
function mustKeyOrNumberText(field, name, table) {
  mustStringOrMissing(field, name);
  if (typeof field === 'string' && field !== '' && !Object.prototype.hasOwnProperty.call(table, field))
    wholeNumberText(field, name, rangeOfTable(table));
}

// The industry requisites; a date 2023.01.31 is rewritten as 31.01.2023 for the register.
function validateIndustryInfo(list, name) {
  mustArrayOrMissing(list, name);
  if (!isArray(list)) return;
  list.forEach(function (entry, i) {
    mustElementObject(entry, name + '[' + i + ']');
    mustStringOrMissing(entry.fois, name + '.fois');
    mustStringOrMissing(entry.number, name + '.number');
    mustStringOrMissing(entry.industryAttribute, name + '.industryAttribute');
    mustStringOrMissing(entry.date, name + '.date');
    if (typeof entry.date === 'string') {
      if (!/^\d{4}.\d{2}.\d{2}$/.test(entry.date)) throw new InvalidJsonValueError(name + '.date', entry.date);
      var parts = entry.date.split('.');
      if (parts.length === 3) entry.date = parts.reverse().join('.');
    }
  });
}

var NOMENCLATURE_TYPES = ['furs', 'medicines', 'tobacco', 'shoes'];
var PRODUCT_CODE_NAMES = ['undefined', 'ean8', 'ean13', 'itf14', 'gs10', 'gs1m', 'short', 'furs', 'egais20', 'egais30',
                          'f1', 'f2', 'f3', 'f4', 'f5', 'f6'];

function validateProductCodes(codes) {
  var named = false;
  PRODUCT_CODE_NAMES.forEach(function (key) {
    mustStringOrMissing(codes[key], 'productCodes.' + key);
    if (typeof codes[key] === 'string') named = true;
  });
  mustArrayOrMissing(codes.codes, 'productCodes.codes');
  var listed = isArray(codes.codes);
  if (listed) {
    codes.codes.forEach(function (code, i) { mustString(code, 'productCodes.codes[' + i + ']'); });
  }
  if (named === listed) throw new InvalidJsonValueError('productCodes.codes[]', 'collision of array and tags');
}

function validatePositionItem(p) {
  mustString(p.name, 'name');
  mustNumber(p.price, 'price');
  mustNumber(p.quantity, 'quantity');
  mustNumber(p.amount, 'amount');

  mustNumberOrMissing(p.infoDiscountAmount, 'infoDiscountAmount');
  mustWholeNumberOrMissing(p.department, 'department', WHOLE_NUMBER_RANGES.bcdByte);
  mustTypesOrMissing(p.measurementUnit, 'measurementUnit', ['number', 'string']);
  if (typeof p.measurementUnit === 'number')
    wholeNumber(p.measurementUnit, 'measurementUnit', WHOLE_NUMBER_RANGES.byte);
  mustBooleanOrMissing(p.piece, 'piece');

  mustKeyOrNumberText(p.paymentMethod, 'paymentMethod', utils.PAYMENT_METHODS);
  mustKeyOrNumberText(p.paymentObject, 'paymentObject', utils.PAYMENT_OBJECTS);

  mustTypesOrMissing(p.nomenclatureCode, 'nomenclatureCode', ['object', 'string']);
  if (typeof p.nomenclatureCode === 'object' && !isMissing(p.nomenclatureCode)) {
    mustStringValues(p.nomenclatureCode.type, 'nomenclatureCode.type', NOMENCLATURE_TYPES);
    mustStringOrMissing(p.nomenclatureCode.gtin, 'nomenclatureCode.gtin');
    mustString(p.nomenclatureCode.serial, 'nomenclatureCode.serial');
  }

  mustObjectOrMissingValidator(p.markingCode, 'markingCode', function (m) {
    mustString(m.mark, 'mark');
    mustStringOrMissingValues(m.type, 'type', Object.keys(utils.MARKING_CODE_TYPES));
  });

  mustObjectOrMissingValidator(p.imcParams, 'imcParams', function (imc) {
    mustString(imc.imc, 'imc');
    mustDictValueOrMissing(imc.imcType, 'imcType', utils.MARKING_CODE_TYPES_1_2);
    mustStringOrMissing(imc.itemFractionalAmount, 'itemFractionalAmount');
    // Without its status and processing mode the code makes no marking block: the good would
    // be sold as one that carries no code.
    mustDictValue(imc.itemEstimatedStatus, 'itemEstimatedStatus', utils.MARKING_ESTIMATED_STATUS);
    mustWholeNumber(imc.imcModeProcessing, 'imcModeProcessing', WHOLE_NUMBER_RANGES.byte);
    mustObjectOrMissingValidator(imc.itemInfoCheckResult, 'itemInfoCheckResult', function (r) {
      mustBoolean(r.imcCheckFlag, 'imcCheckFlag');
      mustBoolean(r.imcCheckResult, 'imcCheckResult');
      mustBoolean(r.imcStatusInfo, 'imcStatusInfo');
      mustBoolean(r.imcEstimatedStatusCorrect, 'imcEstimatedStatusCorrect');
      mustBoolean(r.ecrStandAloneFlag, 'ecrStandAloneFlag');
    });
  });

  // The register registers no position without its VAT rate.
  mustObjectValidator(p.tax, 'tax', function (tax) {
    mustStringValues(tax.type, 'type', Object.keys(utils.TAX_TYPES));
    mustNumberOrMissing(tax.sum, 'sum');
  });

  mustObjectOrMissing(p.agentInfo, 'agentInfo');
  if (!isMissing(p.agentInfo)) validateAgentInfo(p.agentInfo);
  mustObjectOrMissing(p.supplierInfo, 'supplierInfo');
  if (!isMissing(p.supplierInfo)) validateSupplierInfo(p.supplierInfo);

  mustStringOrMissing(p.additionalAttribute, 'additionalAttribute');
  mustBooleanOrMissing(p.additionalAttributePrint, 'additionalAttributePrint');

  mustNumberOrMissing(p.exciseSum, 'exciseSum');
  if (typeof p.exciseSum === 'number' && p.exciseSum < 0) throw new InvalidJsonValueError('exciseSum', p.exciseSum);

  mustStringOrMissing(p.countryCode, 'countryCode');
  mustStringOrMissing(p.customsDeclaration, 'customsDeclaration');

  validateIndustryInfo(p.industryInfo, 'industryInfo');

  mustObjectOrMissing(p.productCodes, 'productCodes');
  if (!isMissing(p.productCodes)) validateProductCodes(p.productCodes);

  ['ucUserParam3', 'ucUserParam4', 'ucUserParam5', 'ucUserParam6'].forEach(function (key) {
    mustNumberOrMissing(p[key], key);
  });
}

// A unit of measure as FFD 1.2 codes it (tag 2108): a name of ITEM_UNITS or a code of 0 to 255,
// a number or its decimal digits. A text that names no unit ("кг", "Kilogram", "11 кг", an empty
// one) would sell the good in pieces.
function mustUnitCode(field, name) {
  if (typeof field === 'string' && !Object.prototype.hasOwnProperty.call(utils.ITEM_UNITS, field))
    wholeNumberText(field, name, WHOLE_NUMBER_RANGES.byte);
  return field;
}

// The cashier of a document: operator {name, vatin} or missing.
function validateOperator(operator) {
  mustObjectOrMissingValidator(operator, 'operator', function (o) {
    mustString(o.name, 'name');
    mustStringOrMissing(o.vatin, 'vatin');
  });
}

// preItems and postItems, each an array or missing.
function validateDocumentItems(task) {
  mustArrayOrMissing(task.preItems, 'preItems');
  if (!isMissing(task.preItems)) validatePreItems(task.preItems);
  mustArrayOrMissing(task.postItems, 'postItems');
  if (!isMissing(task.postItems)) validatePostItems(task.postItems);
}

// The checks of a document task that reads only the operator and the pre- and post-items.
function documentTaskValidation(task) {
  return validation(function () {
    validateOperator(task.operator);
    validateDocumentItems(task);
  });
}

exports.documentTaskValidation = documentTaskValidation;
exports.InvalidJsonValueError = InvalidJsonValueError;
exports.InvalidJsonTypeError = InvalidJsonTypeError;
exports.JsonValueNotFoundError = JsonValueNotFoundError;
exports.within = within;
exports.validationResult = validationResult;
exports.validation = validation;
exports.isMissing = isMissing;
exports.notInFfd = notInFfd;
exports.isArray = isArray;
exports.mustValue = mustValue;
exports.mustTypes = mustTypes;
exports.mustTypesOrMissing = mustTypesOrMissing;
exports.mustNumber = mustNumber;
exports.mustBoolean = mustBoolean;
exports.mustString = mustString;
exports.mustObject = mustObject;
exports.mustNumberOrMissing = mustNumberOrMissing;
exports.mustBooleanOrMissing = mustBooleanOrMissing;
exports.mustStringOrMissing = mustStringOrMissing;
exports.mustObjectOrMissing = mustObjectOrMissing;
exports.mustArray = mustArray;
exports.mustByteArray = mustByteArray;
exports.mustArrayOrMissing = mustArrayOrMissing;
exports.WHOLE_NUMBER_RANGES = WHOLE_NUMBER_RANGES;
exports.wholeNumber = wholeNumber;
exports.mustWholeNumber = mustWholeNumber;
exports.mustWholeNumberOrMissing = mustWholeNumberOrMissing;
exports.wholeNumberText = wholeNumberText;
exports.mustStringValues = mustStringValues;
exports.mustStringOrMissingValues = mustStringOrMissingValues;
exports.mustDictValue = mustDictValue;
exports.mustDictValueOrMissing = mustDictValueOrMissing;
exports.mustObjectValidator = mustObjectValidator;
exports.mustObjectOrMissingValidator = mustObjectOrMissingValidator;
exports.mustDateText = mustDateText;
exports.eachOf = eachOf;
exports.eachObjectOf = eachObjectOf;
exports.mustElementObject = mustElementObject;
exports.mustText = mustText;
exports.mustUnitCode = mustUnitCode;
exports.mustSumOfMoney = mustSumOfMoney;
exports.isBase64 = isBase64;
exports.validateTextItem = validateTextItem;
exports.validateBarcodeItem = validateBarcodeItem;
exports.validatePictureFromMemoryItem = validatePictureFromMemoryItem;
exports.validatePixelsItem = validatePixelsItem;
exports.validateUserAttributeItem = validateUserAttributeItem;
exports.validateAdditionalAttributeItem = validateAdditionalAttributeItem;
exports.validatePrintItem = validatePrintItem;
exports.validateAgentInfo = validateAgentInfo;
exports.validateSupplierInfo = validateSupplierInfo;
exports.validateIndustryInfo = validateIndustryInfo;
exports.validatePositionItem = validatePositionItem;
exports.validatePrePostItems = validatePrePostItems;
exports.validatePreItems = validatePreItems;
exports.validatePostItems = validatePostItems;
exports.validateOperator = validateOperator;
exports.validateDocumentItems = validateDocumentItems;

// What `execute` answers when its task does not pass validateTask; null when it passes.
exports.invalid = function (validateTask, task) {
  var r = validateTask(task);
  return r.isError ? r : null;
};
