// Reads a fiscal document of the FN archive by its number as an object of its tags, with the
// raw tag-length-value bytes on request. When the FN no longer holds the document's tags, the
// short form is built from the FN's summary of the document.
var v = require('kvit10_validators');
var utils = require('kvit10_utils');
var K = Kvit;

var DOCUMENT_TYPES = {
  1: 'registration', 11: 'changeRegistrationParameters', 6: 'closeArchive', 21: 'ofdExchangeStatus', 2: 'openShift',
  5: 'closeShift', 3: 'receipt', 31: 'receiptCorrection', 4: 'bso', 41: 'bsoCorrection'
};

function validateTask(task) {
  return v.validation(function () {
    v.mustWholeNumber(task.fiscalDocumentNumber, 'fiscalDocumentNumber', v.WHOLE_NUMBER_RANGES.documentNumber);
    v.mustBooleanOrMissing(task.withRawData, 'withRawData');
  });
}

// VLN tags that count rather than weigh money: the numerator and the denominator of a fractional
// quantity. Every other VLN tag is an amount in kopecks.
var WHOLE_NUMBER_VLN_TAGS = [1293, 1294];
// The FN keeps these texts in blank-padded fields of fixed width: they are given without the blanks.
var PADDED_TEXT_TAGS = [1017, 1018, 1037];

function hex(bytes) {
  var s = '';
  for (var i = 0; i < bytes.length; i++) s += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16).toUpperCase();
  return s;
}

// The value of the record just read, by its tag type; undefined for a type without one.
function recordValue(number, type, bytes) {
  switch (type) {
    case K.LIBKVIT_TAG_TYPE_BITS:
    case K.LIBKVIT_TAG_TYPE_BYTE:
    case K.LIBKVIT_TAG_TYPE_UINT_16:
    case K.LIBKVIT_TAG_TYPE_UINT_32:
      return utils.deserializeIntLE(bytes);
    case K.LIBKVIT_TAG_TYPE_VLN:
      return WHOLE_NUMBER_VLN_TAGS.indexOf(number) >= 0 ? utils.deserializeIntLE(bytes) : utils.deserializeVLN(bytes);
    case K.LIBKVIT_TAG_TYPE_FVLN:
      return utils.deserializeFVLN(bytes);
    case K.LIBKVIT_TAG_TYPE_BOOL:
      // The value byte: 0 is false. A byte array's own boolean would only say it is not empty.
      return bytes.length > 0 && bytes[0] !== 0;
    case K.LIBKVIT_TAG_TYPE_ARRAY:
      if (number !== 1077) return hex(bytes);
      if (bytes.length > 4) bytes = bytes.subarray(2);
      return bytes.length >= 4 ? utils.deserializeUInt32BE(bytes) : utils.deserializeIntLE(bytes);
    case K.LIBKVIT_TAG_TYPE_STRING:
      // The register's own character set, in which the driver wrote the text: code page 866
      // would read its number sign, dollar and euro as other characters.
      var text = K.decodeDeviceText(bytes);
      return PADDED_TEXT_TAGS.indexOf(number) >= 0 ? text.replace(/ +$/, '') : text;
    case K.LIBKVIT_TAG_TYPE_UNIX_TIME:
      return utils.dateToIsoString(new Date(utils.deserializeIntLE(bytes) * 1000));
    default:
      return undefined;
  }
}

// The records of one read into an object keyed by tag number; `raw` collects the document's
// own records (null for nested ones).
function readRecords(id, raw) {
  var tags = {};
  for (;;) {
    K.setParam(K.LIBKVIT_PARAM_RECORDS_ID, id);
    if (K.readNextRecord() !== 0) break;
    var number = K.getParamInt(K.LIBKVIT_PARAM_TAG_NUMBER);
    var type = K.getParamInt(K.LIBKVIT_PARAM_TAG_TYPE);
    var repeatable = K.getParamBool(K.LIBKVIT_PARAM_TAG_IS_REPEATABLE);
    var bytes = K.getParamByteArray(K.LIBKVIT_PARAM_TAG_VALUE);
    var value = type === K.LIBKVIT_TAG_TYPE_STLV ? readNested(bytes) : recordValue(number, type, bytes);
    if (raw !== null) {
      raw.push(number & 255, number >> 8 & 255, bytes.length & 255, bytes.length >> 8 & 255);
      for (var i = 0; i < bytes.length; i++) raw.push(bytes[i]);
    }
    var key = String(number);
    if (repeatable) {
      if (!v.isArray(tags[key])) tags[key] = [];
      tags[key].push(value);
    } else {
      tags[key] = value;
    }
  }
  return tags;
}

// A compound tag: a read of its own, held open beside the outer one.
function readNested(bytes) {
  K.setParam(K.LIBKVIT_PARAM_RECORDS_TYPE, K.LIBKVIT_RT_PARSE_COMPLEX_ATTR);
  K.setParam(K.LIBKVIT_PARAM_TAG_VALUE, bytes);
  K.beginReadRecords();
  var id = K.getParamString(K.LIBKVIT_PARAM_RECORDS_ID);
  var tags = readRecords(id, null);
  K.setParam(K.LIBKVIT_PARAM_RECORDS_ID, id);
  K.endReadRecords();
  return tags;
}

// The fiscal sign of the summary as upper-case hexadecimal digits, read unsigned; a leading 0
// makes the count of digits even.
function signText(value) {
  var s = (value >>> 0).toString(16).toUpperCase();
  return s.length % 2 ? '0' + s : s;
}

var SUMMARY_TAGS = {
  registration: [['1018', 't'], ['1037', 't'], ['1062', 'i'], ['1056', 'b'], ['1002', 'b'], ['1001', 'b'], ['1109', 'b'],
                 ['1110', 'b'], ['1108', 'b']],
  registration110: [['1017', 't'], ['1207', 'b'], ['1193', 'b'], ['1126', 'b'], ['1221', 'b']],
  closeArchive: [['1018', 't'], ['1037', 't']],
  ofdExchangeStatus: [['1097', 'i'], ['1098', 'd']],
  shift: [['1038', 'i']],
  receipt: [['1054', 'i'], ['1020', 'i']]
};

function summaryTags(type, ffd) {
  var list = [];
  var add = function (name) { list = list.concat(SUMMARY_TAGS[name]); };
  switch (type) {
    case 1:
    case 11:
      add('registration');
      if (ffd >= K.LIBKVIT_FFD_1_1) add('registration110');
      if (type === 11) list.push([ffd >= K.LIBKVIT_FFD_1_1 ? '1205' : '1101', 'i']);
      break;
    case 6: add('closeArchive'); break;
    case 21: add('ofdExchangeStatus'); break;
    case 2:
    case 5: add('shift'); break;
    case 3:
    case 31:
    case 4:
    case 41: add('receipt'); break;
  }
  return list;
}

function readSummary(number) {
  if (!utils.fnQuery(K.LIBKVIT_FNDT_FFD_VERSIONS)) return {failure: K.error()};
  var ffd = K.getParamInt(K.LIBKVIT_PARAM_DEVICE_FFD_VERSION);
  K.setParam(K.LIBKVIT_PARAM_DOCUMENT_NUMBER, number);
  if (!utils.fnQuery(K.LIBKVIT_FNDT_DOCUMENT_BY_NUMBER)) return {failure: K.error()};
  var type = K.getParamInt(K.LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
  var tags = {
    '1012': utils.dateToIsoString(K.getParamDateTime(K.LIBKVIT_PARAM_DATE_TIME)),
    '1040': K.getParamInt(K.LIBKVIT_PARAM_DOCUMENT_NUMBER),
    '1077': signText(K.getParamInt(K.LIBKVIT_PARAM_FISCAL_SIGN))
  };
  summaryTags(type, ffd).forEach(function (t) {
    var id = parseInt(t[0], 10);
    if (t[1] === 't') tags[t[0]] = K.getParamString(id).trim();
    else if (t[1] === 'i') tags[t[0]] = K.getParamInt(id);
    else if (t[1] === 'b') tags[t[0]] = K.getParamBool(id);
    else tags[t[0]] = utils.dateToIsoString(K.getParamDateTime(id));
  });
  return {type: type, tags: tags};
}

function execute(task) {
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  var number = task.fiscalDocumentNumber;
  var withRaw = task.withRawData === true;

  K.setParam(K.LIBKVIT_PARAM_RECORDS_TYPE, K.LIBKVIT_RT_FN_DOCUMENT_TLVS);
  K.setParam(K.LIBKVIT_PARAM_DOCUMENT_NUMBER, number);
  K.beginReadRecords();
  var code = K.errorCode();
  var tags, type, raw = [];
  if (code === 0) {
    type = K.getParamInt(K.LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
    var id = K.getParamString(K.LIBKVIT_PARAM_RECORDS_ID);
    tags = readRecords(id, raw);
    K.setParam(K.LIBKVIT_PARAM_RECORDS_ID, id);
    K.endReadRecords();
    tags.short = false;
  } else if (code === K.LIBKVIT_ERROR_NO_MORE_DATA || code === K.LIBKVIT_ERROR_FN_NO_MORE_DATA) {
    if (withRaw) return K.result(K.LIBKVIT_ERROR_FN_NO_MORE_DATA);
    var summary = readSummary(number);
    if (summary.failure) return summary.failure;
    type = summary.type;
    tags = summary.tags;
    tags.short = true;
  } else {
    return K.error();
  }
  tags.fiscalDocumentType = DOCUMENT_TYPES[type];
  var answer = {documentTLV: tags};
  if (withRaw) answer.rawData = Duktape.enc('base64', new Uint8Array(raw));
  return K.ok(answer);
}
