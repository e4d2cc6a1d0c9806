// The JSON vocabulary of tasks as driver constants, converters, and the readers that build a
// document's answer from what the FN reports about it.
'use strict';

var K = Kvit;

exports.TAXATION_TYPES = {
  osn: K.LIBKVIT_TT_OSN,
  usnIncome: K.LIBKVIT_TT_USN_INCOME,
  usnIncomeOutcome: K.LIBKVIT_TT_USN_INCOME_OUTCOME,
  envd: K.LIBKVIT_TT_ENVD,
  esn: K.LIBKVIT_TT_ESN,
  patent: K.LIBKVIT_TT_PATENT
};

exports.AGENT_TYPES = {
  bankPayingAgent: K.LIBKVIT_AT_BANK_PAYING_AGENT,
  bankPayingSubagent: K.LIBKVIT_AT_BANK_PAYING_SUBAGENT,
  payingAgent: K.LIBKVIT_AT_PAYING_AGENT,
  payingSubagent: K.LIBKVIT_AT_PAYING_SUBAGENT,
  attorney: K.LIBKVIT_AT_ATTORNEY,
  commissionAgent: K.LIBKVIT_AT_COMMISSION_AGENT,
  another: K.LIBKVIT_AT_ANOTHER
};

exports.TAX_TYPES = {
  none: K.LIBKVIT_TAX_NO,
  vat0: K.LIBKVIT_TAX_VAT0,
  '0': K.LIBKVIT_TAX_VAT0,
  vat10: K.LIBKVIT_TAX_VAT10,
  '10': K.LIBKVIT_TAX_VAT10,
  vat110: K.LIBKVIT_TAX_VAT110,
  '110': K.LIBKVIT_TAX_VAT110,
  vat18: K.LIBKVIT_TAX_VAT18,
  '18': K.LIBKVIT_TAX_VAT18,
  vat118: K.LIBKVIT_TAX_VAT118,
  '118': K.LIBKVIT_TAX_VAT118,
  vat20: K.LIBKVIT_TAX_VAT20,
  '20': K.LIBKVIT_TAX_VAT20,
  vat120: K.LIBKVIT_TAX_VAT120,
  '120': K.LIBKVIT_TAX_VAT120
};

exports.RECEIPT_TYPES = {
  sell: K.LIBKVIT_RT_SELL,
  sellReturn: K.LIBKVIT_RT_SELL_RETURN,
  buy: K.LIBKVIT_RT_BUY,
  buyReturn: K.LIBKVIT_RT_BUY_RETURN
};

exports.CORRECTION_TYPES = {
  sellCorrection: K.LIBKVIT_RT_SELL_CORRECTION,
  sellReturnCorrection: K.LIBKVIT_RT_SELL_RETURN_CORRECTION,
  buyCorrection: K.LIBKVIT_RT_BUY_CORRECTION,
  buyReturnCorrection: K.LIBKVIT_RT_BUY_RETURN_CORRECTION
};

exports.PAYMENT_TYPES = {
  cash: K.LIBKVIT_PT_CASH,
  electronically: K.LIBKVIT_PT_ELECTRONICALLY,
  prepaid: K.LIBKVIT_PT_PREPAID,
  credit: K.LIBKVIT_PT_CREDIT,
  other: K.LIBKVIT_PT_OTHER
};

// Values of tag 1214.
exports.PAYMENT_METHODS = {
  fullPrepayment: 1,
  prepayment: 2,
  advance: 3,
  fullPayment: 4,
  partialPayment: 5,
  credit: 6,
  creditPayment: 7
};

// Values of tag 1212.
exports.PAYMENT_OBJECTS = {
  commodity: 1,
  excise: 2,
  job: 3,
  service: 4,
  gamblingBet: 5,
  gamblingPrize: 6,
  lottery: 7,
  lotteryPrize: 8,
  intellectualActivity: 9,
  payment: 10,
  agentCommission: 11,
  composite: 12,
  pay: 12,
  another: 13,
  proprietaryLaw: 14,
  nonOperatingIncome: 15,
  insuranceContributions: 16,
  otherContributions: 16,
  merchantTax: 17,
  resortFee: 18,
  deposit: 19,
  consumption: 20,
  soleProprietorCPIContributions: 21,
  cpiContributions: 22,
  soleProprietorCMIContributions: 23,
  cmiContributions: 24,
  csiContributions: 25,
  casinoPayment: 26,
  fundsIssuance: 27,
  exciseWithoutMarking: 30,
  exciseWithMarking: 31,
  commodityWithoutMarking: 32,
  commodityWithMarking: 33
};

exports.FFD_VERSIONS = {
  '1.05': K.LIBKVIT_FFD_1_0_5,
  '1.1': K.LIBKVIT_FFD_1_1,
  '1.2': K.LIBKVIT_FFD_1_2
};

exports.MARKING_CODE_TYPES = {
  other: K.LIBKVIT_MCT_OTHER,
  egais20: K.LIBKVIT_MCT_EGAIS_20,
  egais30: K.LIBKVIT_MCT_EGAIS_30
};

exports.MARKING_CODE_TYPES_1_2 = {
  auto: K.LIBKVIT_MCT12_AUTO,
  imcUnrecognized: K.LIBKVIT_MCT12_UNKNOWN,
  imcShort: K.LIBKVIT_MCT12_SHORT,
  imcFmVerifyCode88: K.LIBKVIT_MCT12_88_CHECK,
  imcVerifyCode44: K.LIBKVIT_MCT12_44_NO_CHECK,
  imcFmVerifyCode44: K.LIBKVIT_MCT12_44_CHECK,
  imcVerifyCode4: K.LIBKVIT_MCT12_4_NO_CHECK
};

exports.MARKING_ESTIMATED_STATUS = {
  itemPieceSold: K.LIBKVIT_MES_PIECE_SOLD,
  itemDryForSale: K.LIBKVIT_MES_DRY_FOR_SALE,
  itemPieceReturn: K.LIBKVIT_MES_PIECE_RETURN,
  itemDryReturn: K.LIBKVIT_MES_DRY_RETURN,
  itemStatusUnchanged: K.LIBKVIT_MES_UNCHANGED
};

exports.ITEM_UNITS = {
  piece: K.LIBKVIT_IU_PIECE,
  gram: K.LIBKVIT_IU_GRAM,
  kilogram: K.LIBKVIT_IU_KILOGRAM,
  ton: K.LIBKVIT_IU_TON,
  centimeter: K.LIBKVIT_IU_CENTIMETER,
  decimeter: K.LIBKVIT_IU_DECIMETER,
  meter: K.LIBKVIT_IU_METER,
  squareCentimeter: K.LIBKVIT_IU_SQUARE_CENTIMETER,
  squareDecimeter: K.LIBKVIT_IU_SQUARE_DECIMETER,
  squareMeter: K.LIBKVIT_IU_SQUARE_METER,
  milliliter: K.LIBKVIT_IU_MILLILITER,
  liter: K.LIBKVIT_IU_LITER,
  cubicMeter: K.LIBKVIT_IU_CUBIC_METER,
  kilowattHour: K.LIBKVIT_IU_KILOWATT_HOUR,
  gkal: K.LIBKVIT_IU_GKAL,
  day: K.LIBKVIT_IU_DAY,
  hour: K.LIBKVIT_IU_HOUR,
  minute: K.LIBKVIT_IU_MINUTE,
  second: K.LIBKVIT_IU_SECOND,
  kilobyte: K.LIBKVIT_IU_KILOBYTE,
  megabyte: K.LIBKVIT_IU_MEGABYTE,
  gigabyte: K.LIBKVIT_IU_GIGABYTE,
  terabyte: K.LIBKVIT_IU_TERABYTE,
  otherUnits: K.LIBKVIT_IU_OTHER
};

exports.MARKING_OPERATOR_ITEM_STATUS = {
  itemEstimatedStatusCorrect: K.LIBKVIT_OIS_ESTIMATED_STATUS_CORRECT,
  itemEstimatedStatusIncorrect: K.LIBKVIT_OIS_ESTIMATED_STATUS_INCORRECT,
  itemSaleStopped: K.LIBKVIT_OIS_SALE_STOPPED
};

exports.MARKING_FN_CHECK_ERROR_REASON = {
  checked: K.LIBKVIT_CER_CHECKED,
  typeIncorrect: K.LIBKVIT_CER_TYPE_INCORRECT,
  noKeys: K.LIBKVIT_CER_NO_KEYS,
  noGS1: K.LIBKVIT_CER_NO_GS1,
  other: K.LIBKVIT_CER_OTHER
};

exports.MARKING_OPERATOR_RESPONSE_RESULT = {
  correct: K.LIBKVIT_ORR_CORRECT,
  incorrect: K.LIBKVIT_ORR_INCORRECT,
  unrecognized: K.LIBKVIT_ORR_UNRECOGNIZED
};

exports.MARKING_MODE_CHECKING_STATUS = {
  blocked: K.LIBKVIT_MCS_BLOCK,
  noImcForCheck: K.LIBKVIT_MCS_NO_MARK_FOR_CHECK,
  receivedImc: K.LIBKVIT_MCS_MARK_RECEIVE_B1,
  requestedImcStatus: K.LIBKVIT_MCS_MARK_STATE_QUERY_B5,
  receivedImcStatus: K.LIBKVIT_MCS_MARK_STATE_ANSWER_B6
};

exports.NOTICE_FREE_MEMORY = {
  less50: K.LIBKVIT_NFM_LESS_50_PERCENT,
  '50to80': K.LIBKVIT_NFM_FROM_50_TO_80_PERCENT,
  '80to90': K.LIBKVIT_NFM_FROM_80_TO_90_PERCENT,
  more90: K.LIBKVIT_NFM_MORE_90_PERCENT
};

exports.MARK_CHECKING_STATUS_IN_CASH = {
  notExecuted: K.LIBKVIT_MCS_NOT_EXECUTED,
  executed: K.LIBKVIT_MCS_EXECUTED,
  completed: K.LIBKVIT_MCS_IS_OVER,
  recievedResult: K.LIBKVIT_MCS_RESULT_IS_RECIEVED
};

exports.MARK_CHECKING_TYPE_IN_CASH = {
  modeStandAlone: K.LIBKVIT_MCT_AUTONOMOUS,
  waitForResult: K.LIBKVIT_MCT_WAIT_FOR_RESULT,
  notWaitForResult: K.LIBKVIT_MCT_RESULT_NOT_WAIT,
  notSendToServer: K.LIBKVIT_MCT_QUERY_NOT_SEND
};

exports.MARK_CHECKING_STAGE_IN_CASH = {
  waitForTask: K.LIBKVIT_MCST_WAITING_FOR_TASK,
  openConnection: K.LIBKVIT_MCST_OPENING_CONNECTION,
  send: K.LIBKVIT_MCST_SENDING,
  waitForResult: K.LIBKVIT_MCST_WAITING_FOR_RESULT,
  getResult: K.LIBKVIT_MCST_GETTING_RESULT,
  decodeResult: K.LIBKVIT_MCST_DECODE_RESULT,
  completed: K.LIBKVIT_MCST_TASK_IS_OVER,
  waitForRepeat: K.LIBKVIT_MCST_WAITING_FOR_REPEAT
};

// --- converters --------------------------------------------------------------------------

function pad(n, width) {
  var s = String(n);
  while (s.length < (width || 2)) s = '0' + s;
  return s;
}

// The date's UTC fields are the register's wall clock; the offset is the host's at that date.
function dateToIsoString(date) {
  var offset = -date.getTimezoneOffset();
  var sign = offset >= 0 ? '+' : '-';
  offset = Math.abs(offset);
  return pad(date.getUTCFullYear(), 4) + '-' + pad(date.getUTCMonth() + 1) + '-' + pad(date.getUTCDate()) + 'T' +
         pad(date.getUTCHours()) + ':' + pad(date.getUTCMinutes()) + ':' + pad(date.getUTCSeconds()) + sign +
         pad(Math.floor(offset / 60)) + ':' + pad(offset % 60);
}

function convertCP866toUTF8(bytes) {
  var out = [];
  for (var i = 0; i < bytes.length; i++) {
    var b = bytes[i];
    if (b >= 128 && b <= 175) out.push(208, b + 16);
    else if (b >= 224 && b <= 239) out.push(209, b - 96);
    else if (b === 240) out.push(208, 129);
    else if (b === 241) out.push(209, 145);
    else out.push(b);
  }
  return new Uint8Array(out);
}

function deserializeIntLE(bytes) {
  var hex = '';
  for (var i = bytes.length - 1; i >= 0; i--) hex += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16).toUpperCase();
  return hex.length ? parseInt(hex, 16) : 0;
}

function deserializeVLN(bytes) { return deserializeIntLE(bytes) / 100; }

function deserializeFVLN(bytes) {
  if (!bytes.length) return 0;
  return deserializeIntLE(bytes.subarray(1)) / Math.pow(10, bytes[0]);
}

function deserializeUInt32BE(bytes) {
  return bytes[0] * 16777216 + bytes[1] * 65536 + bytes[2] * 256 + bytes[3];
}

function convertVersionFFD(value) {
  switch (value) {
    case 1: return K.LIBKVIT_FFD_1_0;
    case 2: return K.LIBKVIT_FFD_1_0_5;
    case 3: return K.LIBKVIT_FFD_1_1;
    case 4: return K.LIBKVIT_FFD_1_2;
    default: return K.LIBKVIT_FFD_UNKNOWN;
  }
}

// The bytes of Base64 text as the interpreter's decoder reads it (padding may be left out,
// blanks and line breaks are skipped); null for a text it does not read.
function decodeBase64(text) {
  if (typeof text !== 'string') return null;
  try {
    return new Uint8Array(Duktape.dec('base64', text));
  } catch (e) {
    return null;
  }
}

// The UTF-8 text that Base64 text encodes; the text itself when it is no Base64.
function base64Text(text) {
  var bytes = decodeBase64(text);
  return bytes === null ? text : new TextDecoder().decode(bytes);
}

exports.decodeBase64 = decodeBase64;
exports.base64Text = base64Text;
exports.dateToIsoString = dateToIsoString;
exports.convertCP866toUTF8 = convertCP866toUTF8;
exports.deserializeIntLE = deserializeIntLE;
exports.deserializeVLN = deserializeVLN;
exports.deserializeFVLN = deserializeFVLN;
exports.deserializeUInt32BE = deserializeUInt32BE;
exports.convertVersionFFD = convertVersionFFD;

// --- look-ups ------------------------------------------------------------------------------

// A key of the table gives its value (a number reads as its text: the tax type 20 is "20");
// anything else the leading decimal digits, or undefined.
function lookup(table) {
  return function (value) {
    if (Object.prototype.hasOwnProperty.call(table, value)) return table[value];
    var n = parseInt(value, 10);
    return isNaN(n) ? undefined : n;
  };
}

exports.parseTaxType = lookup(exports.TAX_TYPES);
exports.parsePaymentType = lookup(exports.PAYMENT_TYPES);
exports.parsePaymentMethod = lookup(exports.PAYMENT_METHODS);
exports.parsePaymentObject = lookup(exports.PAYMENT_OBJECTS);
exports.parseMarkingCodeType = lookup(exports.MARKING_CODE_TYPES);
exports.parseMarkingCodeTypeFfd_1_2 = lookup(exports.MARKING_CODE_TYPES_1_2);
exports.parseMarkingEstimatedStatus = lookup(exports.MARKING_ESTIMATED_STATUS);
exports.parseItemUnits = lookup(exports.ITEM_UNITS);

exports.extractKeyValue = function (table, value) {
  for (var key in table) {
    if (table[key] === value) return key;
  }
  return '';
};

exports.makeDotPath = function (path, section) {
  return section !== undefined && section !== null && section !== '' ? path + '.' + section : path;
};

exports.sleep = function (ms) {
  var until = Date.now() + ms;
  while (Date.now() < until) {
  }
};

var normalCancelErrors = [
  K.LIBKVIT_ERROR_DENIED_IN_CLOSED_RECEIPT, K.LIBKVIT_ERROR_INVALID_MODE, K.LIBKVIT_ERROR_MODE_BLOCKED,
  K.LIBKVIT_ERROR_SHIFT_EXPIRED, K.LIBKVIT_ERROR_OPEN_SHIFT_REPORT_INTERRUPTED,
  K.LIBKVIT_ERROR_CLOSE_FN_REPORT_INTERRUPTED, K.LIBKVIT_ERROR_BLOCKED_BY_REPORT_INTERRUPTION,
  K.LIBKVIT_ERROR_OFD_EXCHANGE_REPORT_INTERRUPTED, K.LIBKVIT_ERROR_CLOSE_RECEIPT_INTERRUPTED,
  K.LIBKVIT_ERROR_REGISTRATION_REPORT_INTERRUPTED, K.LIBKVIT_ERROR_REPORT_INTERRUPTED
];

exports.isNormalCancelError = function (code) { return normalCancelErrors.indexOf(code) >= 0; };

var errorNames = {};
errorNames[K.LIBKVIT_ERROR_MARKING_CODE_VALIDATION_IN_PROGRESS] = 'imcCheckIsRun';
errorNames[K.LIBKVIT_ERROR_OFD_EXCHANGE] = 'serverNoConnect';
errorNames[K.LIBKVIT_ERROR_MARKING_CODE_VALIDATION_CANCELED] = 'imcCheckBreak';
errorNames[K.LIBKVIT_ERROR_INVALID_STATE] = 'imcCheckWrongState';
errorNames[K.LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED] = 'responseTimeout';

exports.driverErrorObject = function (code, description) {
  var o = {};
  if (code === undefined) {
    o.code = K.errorCode();
    o.description = K.errorDescription();
  } else {
    o.code = code;
    if (description !== undefined) o.description = description;
  }
  if (Object.prototype.hasOwnProperty.call(errorNames, o.code)) o.error = errorNames[o.code];
  return o;
};

// Wrappers of Kvit methods that write each call's time to the log at info level.
exports.timedCalls = function (prefix, names) {
  var log = new Duktape.Logger(prefix);
  var calls = {};
  names.forEach(function (name) {
    calls[name] = function () {
      var started = Date.now();
      var r = K[name].apply(K, arguments);
      log.info(prefix + name, Date.now() - started, 'ms');
      return r;
    };
  });
  return calls;
};

// A sum as a whole number of kopecks, taken as its decimal text reads, halves away from zero,
// as the driver sends it: String(1.005) is "1.005", 101 kopecks, where Math.round(1.005 * 100)
// rounds 100.49999999999999 to 100. A position's sum holds at most 14 digits of kopecks and a
// payment 10, so what a receipt adds up stays a whole number far below 2^53, which doubles hold
// exactly.
exports.kopecks = function (x) {
  var m = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(Math.abs(x)));
  if (!m) return x;
  var digits = m[1] + (m[2] || '');
  var point = m[1].length + (m[3] ? parseInt(m[3], 10) : 0) + 2;  // the digits before the point, in kopecks
  var whole = 0;
  for (var i = 0; i < point; i++) whole = whole * 10 + (i < digits.length ? digits.charCodeAt(i) - 48 : 0);
  if (point >= 0 && point < digits.length && digits.charAt(point) >= '5') whole += 1;
  return x < 0 ? -whole : whole;
};

// Runs fn and writes its time under the name; returns what fn returns.
exports.timed = function (name, fn) {
  var started = Date.now();
  try {
    return fn();
  } finally {
    new Duktape.Logger(name).info(name, Date.now() - started, 'ms');
  }
};

// --- readers -------------------------------------------------------------------------------

function fnQuery(type) {
  K.setParam(K.LIBKVIT_PARAM_FN_DATA_TYPE, type);
  return K.fnQueryData() === 0;
}

function query(type) {
  K.setParam(K.LIBKVIT_PARAM_DATA_TYPE, type);
  return K.queryData() === 0;
}

function fnTag(number) {
  K.setParam(K.LIBKVIT_PARAM_FN_DATA_TYPE, K.LIBKVIT_FNDT_TAG_VALUE);
  K.setParam(K.LIBKVIT_PARAM_TAG_NUMBER, number);
  return K.fnQueryData() === 0;
}

function isoOf(id) { return dateToIsoString(K.getParamDateTime(id)); }

// fnNumber, registrationNumber and fnsUrl into the object.
// Whether the read that failed last failed for the link (lost, or the handle closed by the loss):
// what it would have read is unknown, not absent.
function linkFailed() {
  var code = K.errorCode();
  return code === K.LIBKVIT_ERROR_CONNECTION_LOST || code === K.LIBKVIT_ERROR_NO_CONNECTION ||
         code === K.LIBKVIT_ERROR_CONNECTION_DISABLED;
}

// `read` succeeded, or notes the answer's `keys` it would have read in `unread` when the link
// failed it.
function readOrNote(read, unread, keys) {
  if (!read && unread !== undefined && linkFailed()) Array.prototype.push.apply(unread, keys);
  return read;
}

function registerIdentity(params, unread) {
  if (readOrNote(fnQuery(K.LIBKVIT_FNDT_FN_INFO), unread, ['fnNumber']))
    params.fnNumber = K.getParamString(K.LIBKVIT_PARAM_SERIAL_NUMBER);
  if (readOrNote(fnTag(1037), unread, ['registrationNumber']))
    params.registrationNumber = K.getParamString(K.LIBKVIT_PARAM_TAG_VALUE).trim();
  if (readOrNote(fnTag(1060), unread, ['fnsUrl'])) params.fnsUrl = K.getParamString(K.LIBKVIT_PARAM_TAG_VALUE);
}

exports.fnQuery = fnQuery;
exports.query = query;

exports.getFiscalParams = function (forReceipt) {
  var params = {};
  if (fnQuery(forReceipt ? K.LIBKVIT_FNDT_LAST_RECEIPT : K.LIBKVIT_FNDT_LAST_DOCUMENT)) {
    if (forReceipt) params.total = K.getParamDouble(K.LIBKVIT_PARAM_RECEIPT_SUM);
    params.fiscalDocumentNumber = K.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER);
    params.fiscalDocumentDateTime = isoOf(K.LIBKVIT_PARAM_DATE_TIME);
    params.fiscalDocumentSign = K.getParamString(K.LIBKVIT_PARAM_FISCAL_SIGN);
  }
  if (fnQuery(K.LIBKVIT_FNDT_FN_INFO)) params.fnNumber = K.getParamString(K.LIBKVIT_PARAM_SERIAL_NUMBER);
  if (fnTag(1037)) params.registrationNumber = K.getParamString(K.LIBKVIT_PARAM_TAG_VALUE).trim();
  if (fnQuery(K.LIBKVIT_FNDT_SHIFT)) {
    params.shiftNumber = K.getParamInt(K.LIBKVIT_PARAM_SHIFT_NUMBER);
    if (forReceipt) params.fiscalReceiptNumber = K.getParamInt(K.LIBKVIT_PARAM_RECEIPT_NUMBER);
  }
  if (fnTag(1060)) params.fnsUrl = K.getParamString(K.LIBKVIT_PARAM_TAG_VALUE);
  return params;
};

// The prints of the task's document that will not print, a line each: those the driver refused
// to keep, as the items module notes them, and those the register did not print.
var unprinted = [];
exports.clearUnprinted = function () { unprinted = []; };
exports.noteUnprinted = function (line) { unprinted.push(line); };

// After the check of the last document (`checked`: it answered): notPrinted when something of it
// did not print, and notPrintedItems naming each print, the notes taken. A check that did not
// answer tells nothing of the paper.
function printWarnings(warnings, checked) {
  var lines = unprinted;
  unprinted = [];
  if (checked && !K.getParamBool(K.LIBKVIT_PARAM_DOCUMENT_PRINTED)) {
    warnings.notPrinted = true;
    var named = K.getParamString(K.LIBKVIT_PARAM_TEXT);
    if (named !== '') lines = lines.concat(named.split('\n'));
  }
  if (lines.length === 0) return;
  warnings.notPrinted = true;
  warnings.notPrintedItems = lines;
}

// The print warnings alone, for a document that answers no fiscal result (an X report, a cash
// move): {} when everything printed.
exports.printWarnings = function () {
  var warnings = {};
  printWarnings(warnings, K.checkDocumentClosed() === 0);
  return warnings;
};

exports.getWarnings = function () {
  var warnings = {};
  if (query(K.LIBKVIT_DT_STATUS) && !K.getParamBool(K.LIBKVIT_PARAM_FISCAL)) warnings.nonFiscal = true;
  printWarnings(warnings, K.checkDocumentClosed() === 0);
  return warnings;
};

// The FN's exchange errors; `third` names the peer ("ofd" or "ism") and its parameters.
function exchangeErrors(third, code, text) {
  var errors = {
    fnCommandCode: K.getParamInt(K.LIBKVIT_PARAM_COMMAND_CODE),
    documentNumber: K.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER),
    fn: {code: K.getParamInt(K.LIBKVIT_PARAM_FN_ERROR), description: K.getParamString(K.LIBKVIT_PARAM_FN_ERROR_TEXT)},
    network: {
      code: K.getParamInt(K.LIBKVIT_PARAM_NETWORK_ERROR),
      description: K.getParamString(K.LIBKVIT_PARAM_NETWORK_ERROR_TEXT)
    }
  };
  errors[third] = {code: K.getParamInt(code), description: K.getParamString(text)};
  errors.lastSuccessConnectionDateTime = isoOf(K.LIBKVIT_PARAM_DATE_TIME);
  return errors;
}

exports.ofdExchangeErrors = function () {
  return exchangeErrors('ofd', K.LIBKVIT_PARAM_OFD_ERROR, K.LIBKVIT_PARAM_OFD_ERROR_TEXT);
};
exports.ismExchangeErrors = function () {
  return exchangeErrors('ism', K.LIBKVIT_PARAM_ISM_ERROR, K.LIBKVIT_PARAM_ISM_ERROR_TEXT);
};

exports.getOfdExchangeErrors = function () {
  return fnQuery(K.LIBKVIT_FNDT_ERRORS) ? exports.ofdExchangeErrors() : {};
};

function exchangeStatus() {
  return {
    notSentCount: K.getParamInt(K.LIBKVIT_PARAM_DOCUMENTS_COUNT),
    notSentFirstDocDateTime: isoOf(K.LIBKVIT_PARAM_DATE_TIME),
    notSentFirstDocNumber: K.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER)
  };
}
exports.exchangeStatus = exchangeStatus;

var DOC_RECEIPT = 1, DOC_CLOSE_SHIFT = 2, DOC_EXCHANGE = 3, DOC_OTHER = 0;

function documentKind(type) {
  switch (type) {
    case K.LIBKVIT_FN_DOC_RECEIPT:
    case K.LIBKVIT_FN_DOC_BSO:
    case K.LIBKVIT_FN_DOC_CORRECTION:
    case K.LIBKVIT_FN_DOC_BSO_CORRECTION:
      return DOC_RECEIPT;
    case K.LIBKVIT_FN_DOC_CLOSE_SHIFT:
      return DOC_CLOSE_SHIFT;
    case K.LIBKVIT_FN_DOC_EXCHANGE_STATUS:
      return DOC_EXCHANGE;
    default:
      return DOC_OTHER;
  }
}

// The values of an older document, read from its TLVs; up to three attempts.
function readOlderDocument(number, kind, params, status) {
  for (var attempt = 0; attempt < 3; attempt++) {
    K.setParam(K.LIBKVIT_PARAM_RECORDS_TYPE, K.LIBKVIT_RT_FN_DOCUMENT_TLVS);
    K.setParam(K.LIBKVIT_PARAM_DOCUMENT_NUMBER, number);
    if (K.beginReadRecords() < 0) {
      if (K.errorCode() === K.LIBKVIT_ERROR_FN_QUERY_INTERRUPTED) exports.sleep(300);
      continue;
    }
    var id = K.getParamString(K.LIBKVIT_PARAM_RECORDS_ID);
    for (;;) {
      K.setParam(K.LIBKVIT_PARAM_RECORDS_ID, id);
      if (K.readNextRecord() !== K.LIBKVIT_OK) break;
      var tag = K.getParamInt(K.LIBKVIT_PARAM_TAG_NUMBER);
      switch (tag) {
        case 1038: params.shiftNumber = K.getParamInt(K.LIBKVIT_PARAM_TAG_VALUE); break;
        case 1042:
          if (kind === DOC_RECEIPT) params.fiscalReceiptNumber = K.getParamInt(K.LIBKVIT_PARAM_TAG_VALUE);
          break;
        case 1097: status.notSentCount = K.getParamInt(K.LIBKVIT_PARAM_TAG_VALUE) + 1; break;
        case 1116: status.notSentFirstDocNumber = K.getParamInt(K.LIBKVIT_PARAM_TAG_VALUE); break;
        case 1098: status.notSentFirstDocDateTime = isoOf(K.LIBKVIT_PARAM_TAG_VALUE); break;
        case 1118:
          if (kind === DOC_CLOSE_SHIFT) params.receiptsCount = K.getParamInt(K.LIBKVIT_PARAM_TAG_VALUE);
          break;
      }
    }
    K.setParam(K.LIBKVIT_PARAM_RECORDS_ID, id);
    K.endReadRecords();
    return;
  }
}

exports.getFiscalDocumentResult = function (number, recovery) {
  var warnings = {};
  if (recovery !== undefined) warnings.recovered = recovery;
  var nonFiscal = query(K.LIBKVIT_DT_STATUS) && !K.getParamBool(K.LIBKVIT_PARAM_FISCAL);
  if (nonFiscal) warnings.nonFiscal = true;

  // What the link kept this answer from reading: the document is made all the same, and the
  // answer says what it lacks (warnings.notRead) instead of failing a task the till would repeat.
  var unread = [];
  var answered = function (answer) {
    if (unread.length > 0) answer.warnings.notRead = unread;
    return K.ok(answer);
  };
  if (!fnQuery(K.LIBKVIT_FNDT_LAST_DOCUMENT)) {
    if (nonFiscal) return K.ok({fiscalParams: {}, warnings: warnings});
    if (!linkFailed()) return K.error();
    unread.push('fiscalParams');
    printWarnings(warnings, false);
    return answered({fiscalParams: {}, warnings: warnings});
  }
  var last = K.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER);
  var isLast = number === undefined || number < 0 || number === last;
  if (isLast) number = last;
  else if (number > last) return K.result(K.LIBKVIT_ERROR_FN_NO_MORE_DATA);

  var params = {fiscalDocumentNumber: number};
  registerIdentity(params, unread);

  var kind = DOC_OTHER;
  K.setParam(K.LIBKVIT_PARAM_FN_DATA_TYPE, K.LIBKVIT_FNDT_DOCUMENT_BY_NUMBER);
  K.setParam(K.LIBKVIT_PARAM_DOCUMENT_NUMBER, number);
  if (readOrNote(K.fnQueryData() === 0, unread, ['fiscalDocumentDateTime', 'fiscalDocumentSign'])) {
    params.fiscalDocumentNumber = K.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER);
    params.fiscalDocumentDateTime = isoOf(K.LIBKVIT_PARAM_DATE_TIME);
    params.fiscalDocumentSign = K.getParamString(K.LIBKVIT_PARAM_FISCAL_SIGN);
    var type = K.getParamInt(K.LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
    kind = documentKind(type);
    if (kind === DOC_RECEIPT) params.total = K.getParamDouble(1020);
    else if (kind === DOC_CLOSE_SHIFT || type === K.LIBKVIT_FN_DOC_OPEN_SHIFT)
      params.shiftNumber = K.getParamInt(K.LIBKVIT_PARAM_SHIFT_NUMBER);
  }

  var answer = {};
  if (isLast) {
    var checked = K.checkDocumentClosed() === 0;
    readOrNote(checked, unread, ['notPrinted']);
    printWarnings(warnings, checked);
    if (readOrNote(fnQuery(K.LIBKVIT_FNDT_SHIFT), unread, ['shiftNumber'])) {
      params.shiftNumber = K.getParamInt(K.LIBKVIT_PARAM_SHIFT_NUMBER);
      if (kind === DOC_RECEIPT) params.fiscalReceiptNumber = K.getParamInt(K.LIBKVIT_PARAM_RECEIPT_NUMBER);
    }
    if (kind === DOC_CLOSE_SHIFT && fnQuery(K.LIBKVIT_FNDT_SHIFT))
      params.receiptsCount = K.getParamInt(K.LIBKVIT_PARAM_RECEIPT_NUMBER);
    if (kind === DOC_EXCHANGE) {
      if (fnQuery(K.LIBKVIT_FNDT_OFD_EXCHANGE_STATUS)) answer.status = exchangeStatus();
      answer.errors = exports.getOfdExchangeErrors();
    }
  } else {
    var status = {};
    if (kind === DOC_RECEIPT) {
      params.shiftNumber = 0;
      params.fiscalReceiptNumber = 0;
    } else if (kind === DOC_CLOSE_SHIFT) {
      params.receiptsCount = 0;
    } else if (kind === DOC_EXCHANGE) {
      params.shiftNumber = 0;
      status = {notSentCount: 0, notSentFirstDocNumber: 0, notSentFirstDocDateTime: dateToIsoString(new Date(0))};
    } else {
      params.shiftNumber = 0;
    }
    readOlderDocument(number, kind, params, status);
    if (kind === DOC_EXCHANGE) {
      answer.errors = exports.getOfdExchangeErrors();
      answer.status = status;
    }
  }

  if (kind === DOC_EXCHANGE) {
    var totals = exports.getFnTotals();
    if (totals !== null) answer.fnTotals = totals;
    var quantities = exports.getFnQuantityCounters();
    if (quantities !== null) answer.fnQuantityCounters = quantities;
    var unsent = exports.getFnUnsentDocsCounters();
    if (unsent !== null) answer.fnUnsentDocsCounters = unsent;
  }
  answer.fiscalParams = params;
  answer.warnings = warnings;
  return answered(answer);
};

var receiptTypeKeys = ['sell', 'sellReturn', 'buy', 'buyReturn'];

function counterKey(type) {
  for (var i = 0; i < receiptTypeKeys.length; i++) {
    if (exports.RECEIPT_TYPES[receiptTypeKeys[i]] === type) return receiptTypeKeys[i];
  }
  return undefined;
}

function ffdAtLeast11() {
  return fnQuery(K.LIBKVIT_FNDT_FFD_VERSIONS) && K.getParamInt(K.LIBKVIT_PARAM_DEVICE_FFD_VERSION) >= K.LIBKVIT_FFD_1_1;
}

exports.getFnTotals = function () {
  if (!ffdAtLeast11()) return null;
  if (!query(K.LIBKVIT_DT_SHIFT_STATE)) return K.error();
  var opened = K.getParamInt(K.LIBKVIT_PARAM_SHIFT_STATE) === K.LIBKVIT_SS_OPENED;
  var totals = {};
  receiptTypeKeys.forEach(function (key) {
    K.setParam(K.LIBKVIT_PARAM_RECEIPT_TYPE, exports.RECEIPT_TYPES[key]);
    K.setParam(K.LIBKVIT_PARAM_FN_DATA_TYPE, K.LIBKVIT_FNDT_TOTALS);
    K.setParam(K.LIBKVIT_PARAM_FN_COUNTERS_TYPE, opened ? K.LIBKVIT_FNCT_SHIFT : K.LIBKVIT_FNCT_NON_NULLABLE);
    K.fnQueryData();
    totals[key] = {
      receipts: K.getParamInt(K.LIBKVIT_PARAM_RECEIPTS_COUNT),
      corrections: K.getParamInt(K.LIBKVIT_PARAM_CORRECTIONS_COUNT),
      receiptsSum: K.getParamDouble(K.LIBKVIT_PARAM_RECEIPTS_SUM),
      correctionsSum: K.getParamDouble(K.LIBKVIT_PARAM_CORRECTIONS_SUM),
      cashSum: K.getParamDouble(K.LIBKVIT_PARAM_PAYMENTS_SUM_CASH),
      noncashSum: K.getParamDouble(K.LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY),
      prepaidSum: K.getParamDouble(K.LIBKVIT_PARAM_PAYMENTS_SUM_PREPAID),
      creditSum: K.getParamDouble(K.LIBKVIT_PARAM_PAYMENTS_SUM_CREDIT),
      barterSum: K.getParamDouble(K.LIBKVIT_PARAM_PAYMENTS_SUM_OTHER),
      vat20Sum: K.getParamDouble(K.LIBKVIT_PARAM_TAXES_SUM_VAT20),
      vat10Sum: K.getParamDouble(K.LIBKVIT_PARAM_TAXES_SUM_VAT10),
      vat120Sum: K.getParamDouble(K.LIBKVIT_PARAM_TAXES_SUM_VAT120),
      vat110Sum: K.getParamDouble(K.LIBKVIT_PARAM_TAXES_SUM_VAT110),
      vat0Sum: K.getParamDouble(K.LIBKVIT_PARAM_TAXES_SUM_VAT0),
      vatNoSum: K.getParamDouble(K.LIBKVIT_PARAM_TAXES_SUM_NO)
    };
  });
  return totals;
};

// Reads the counter records of one kind; `entry` builds the value of one record.
function readCounters(recordsType, countersType, entry) {
  if (!ffdAtLeast11()) return null;
  K.setParam(K.LIBKVIT_PARAM_RECORDS_TYPE, recordsType);
  if (countersType !== undefined) K.setParam(K.LIBKVIT_PARAM_FN_COUNTERS_TYPE, countersType);
  K.beginReadRecords();
  var id = K.getParamString(K.LIBKVIT_PARAM_RECORDS_ID);
  var counters = {};
  if (countersType !== undefined) counters.shiftNumber = K.getParamInt(K.LIBKVIT_PARAM_SHIFT_NUMBER);
  counters.countAll = K.getParamInt(K.LIBKVIT_PARAM_RECEIPTS_COUNT);
  for (;;) {
    K.setParam(K.LIBKVIT_PARAM_RECORDS_ID, id);
    if (K.readNextRecord() !== K.LIBKVIT_OK) break;
    var key = counterKey(K.getParamInt(K.LIBKVIT_PARAM_RECEIPT_TYPE));
    if (key !== undefined) counters[key] = entry();
  }
  K.setParam(K.LIBKVIT_PARAM_RECORDS_ID, id);
  K.endReadRecords();
  return counters;
}

exports.getFnQuantityCounters = function () {
  return readCounters(K.LIBKVIT_RT_FN_QUANTITY_COUNTERS, K.LIBKVIT_FNCT_NON_NULLABLE, function () {
    return {
      count: K.getParamInt(K.LIBKVIT_PARAM_RECEIPTS_COUNT),
      corrections: K.getParamInt(K.LIBKVIT_PARAM_CORRECTIONS_COUNT)
    };
  });
};

exports.getFnUnsentDocsCounters = function () {
  return readCounters(K.LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS, undefined, function () {
    return {count: K.getParamInt(K.LIBKVIT_PARAM_RECEIPTS_COUNT), sum: K.getParamDouble(K.LIBKVIT_PARAM_RECEIPTS_SUM)};
  });
};

// --- values of the information tasks -------------------------------------------------------

var FFD_TEXTS = {100: '1.0', 105: '1.05', 110: '1.1', 120: '1.2'};
var SHIFT_STATES = {0: 'closed', 1: 'opened', 2: 'expired'};

// Bits of tag 1062 and values of register setting 50; bits of tag 1057.
exports.TAXATION_BITS = [[1, 'osn'], [2, 'usnIncome'], [4, 'usnIncomeOutcome'], [8, 'envd'], [16, 'esn'], [32, 'patent']];
exports.AGENT_BITS = [[1, 'bankPayingAgent'], [2, 'bankPayingSubagent'], [4, 'payingAgent'], [8, 'payingSubagent'],
                      [16, 'attorney'], [32, 'commissionAgent'], [64, 'another']];

// The names whose bits the mask has, in the table's order.
exports.namesOfMask = function (bits, mask) {
  return bits.filter(function (b) { return (mask & b[0]) !== 0; }).map(function (b) { return b[1]; });
};
// The OR of the bits of the names.
exports.maskOfNames = function (bits, names) {
  var mask = 0;
  (names || []).forEach(function (name) {
    bits.forEach(function (b) { if (b[1] === name) mask |= b[0]; });
  });
  return mask;
};
exports.bitOfName = function (bits, name) {
  for (var i = 0; i < bits.length; i++) {
    if (bits[i][1] === name) return bits[i][0];
  }
  return undefined;
};
exports.nameOfBit = function (bits, value) {
  for (var i = 0; i < bits.length; i++) {
    if (bits[i][0] === value) return bits[i][1];
  }
  return undefined;
};

// The text of an FFD version value, or undefined (the key is then left out).
exports.ffdText = function (value) { return FFD_TEXTS[value]; };
exports.shiftStateText = function (value) { return SHIFT_STATES[value]; };

// The FN's warnings after an FN_INFO query.
exports.fnWarnings = function () {
  return {
    criticalError: K.getParamBool(K.LIBKVIT_PARAM_FN_CRITICAL_ERROR),
    memoryOverflow: K.getParamBool(K.LIBKVIT_PARAM_FN_MEMORY_OVERFLOW),
    needReplacement: K.getParamBool(K.LIBKVIT_PARAM_FN_NEED_REPLACEMENT),
    ofdTimeout: K.getParamBool(K.LIBKVIT_PARAM_FN_OFD_TIMEOUT),
    resourceExhausted: K.getParamBool(K.LIBKVIT_PARAM_FN_RESOURCE_EXHAUSTED)
  };
};

// Kvit.ok() after an operation that returned rc >= 0, else its error.
exports.okOrError = function (rc) { return rc < 0 ? K.error() : K.ok(); };
