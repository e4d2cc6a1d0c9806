// Marking-code checks through the FN and the marking server: sending a code, polling its
// check, accepting or declining it, and the decoding of the check results.
'use strict';

var utils = require('kvit10_utils');
var validators = require('kvit10_validators');

var K = Kvit;
var IGNORE = K.IGNORE_IF_EMPTY;
var TIMEOUT_TEXT = 'Превышен таймаут ожидания ответа от сервера';
var POLL_MS = 300;

function given(v) { return v !== undefined && v !== null; }

// Each exported routine writes its time to the log under "marks::" and its name.
function getOfflineValidation(error, result) {
  return utils.timed('marks::getOfflineValidation', function () {
    var o = {fmCheck: (result & 1) !== 0, fmCheckResult: (result & 2) !== 0};
    if (error > 0) o.fmCheckErrorReason = utils.extractKeyValue(utils.MARKING_FN_CHECK_ERROR_REASON, error);
    return o;
  });
}

function getItemInfoCheckResult(value) {
  return utils.timed('marks::getItemInfoCheckResult', function () {
    return {
      imcCheckFlag: (value & 1) !== 0,
      imcCheckResult: (value & 2) !== 0,
      imcStatusInfo: (value & 4) !== 0,
      imcEstimatedStatusCorrect: (value & 8) !== 0,
      ecrStandAloneFlag: (value & 16) !== 0
    };
  });
}

function getMarkOperatorResponse(value) {
  return utils.timed('marks::getMarkOperatorResponse', function () {
    return {responseStatus: (value & 2) !== 0, itemStatusCheck: (value & 8) !== 0};
  });
}

function getOnlineValidation() {
  return utils.timed('marks::getOnlineValidation', function () {
    var o = {
      itemInfoCheckResult: getItemInfoCheckResult(K.getParamInt(K.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT))
    };
    var tags = K.getParamString(K.LIBKVIT_PARAM_TLV_LIST).split(';');
    tags.forEach(function (text) {
      switch (parseInt(text, 10)) {
        case 2005: o.markOperatorResponse = getMarkOperatorResponse(K.getParamInt(2005)); break;
        case 2109:
          o.markOperatorItemStatus = utils.extractKeyValue(utils.MARKING_OPERATOR_ITEM_STATUS, K.getParamInt(2109));
          break;
        case 2105:
          o.markOperatorResponseResult =
              utils.extractKeyValue(utils.MARKING_OPERATOR_RESPONSE_RESULT, K.getParamInt(2105));
          break;
        case 2100: o.imcType = utils.extractKeyValue(utils.MARKING_CODE_TYPES_1_2, K.getParamInt(2100)); break;
        case 2101: o.imcBarcode = K.getParamString(2101); break;
        case 2102: o.imcModeProcessing = K.getParamInt(2102); break;
      }
    });
    return o;
  });
}

function offlineOfStart() {
  return getOfflineValidation(K.getParamInt(K.LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR),
                              K.getParamInt(K.LIBKVIT_PARAM_MARKING_CODE_VALIDATION_RESULT));
}

// The code and its type.
function sendCode(params) {
  if (given(params.imcType))
    K.setParam(K.LIBKVIT_PARAM_MARKING_CODE_TYPE, utils.parseMarkingCodeTypeFfd_1_2(params.imcType), IGNORE);
  K.setParam(K.LIBKVIT_PARAM_MARKING_CODE, utils.base64Text(params.imc));
}

function setCheckParams(params, alwaysStatus) {
  if (alwaysStatus || given(params.itemEstimatedStatus))
    K.setParam(K.LIBKVIT_PARAM_MARKING_CODE_STATUS, utils.parseMarkingEstimatedStatus(params.itemEstimatedStatus), IGNORE);
  K.setParam(K.LIBKVIT_PARAM_MARKING_PROCESSING_MODE, params.imcModeProcessing, IGNORE);
  K.setParam(K.LIBKVIT_PARAM_QUANTITY, params.itemQuantity, IGNORE);
  if (given(params.itemUnits)) K.setParam(K.LIBKVIT_PARAM_MEASUREMENT_UNIT, utils.parseItemUnits(params.itemUnits), IGNORE);
  K.setParam(K.LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, params.itemFractionalAmount, IGNORE);
}

// Polls the running check until it is ready; false (with entry.driverError) on a failure or
// when the timeout passed.
function waitReady(entry, timeout) {
  var started = Date.now();
  for (;;) {
    if (K.getMarkingCodeValidationStatus() < 0) {
      entry.driverError = utils.driverErrorObject();
      return false;
    }
    if (K.getParamBool(K.LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY)) return true;
    if (Date.now() - started >= timeout) {
      entry.driverError = utils.driverErrorObject(K.LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED, TIMEOUT_TEXT);
      return false;
    }
    utils.sleep(POLL_MS);
  }
}

function accept(entry) {
  if (K.acceptMarkingCode() < 0) {
    entry.driverError = utils.driverErrorObject();
    K.cancelMarkingCodeValidation();
    return;
  }
  entry.itemInfoCheckResult = getItemInfoCheckResult(K.getParamInt(K.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT));
}

function allPassed(r) {
  return r.imcCheckFlag && r.imcCheckResult && r.imcStatusInfo && r.imcEstimatedStatusCorrect;
}

function checkOne(params, timeout, waitForResult) {
  var entry = {};
  sendCode(params);
  setCheckParams(params, false);
  K.setParam(K.LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, waitForResult, IGNORE);
  if (K.beginMarkingCodeValidation() < 0) {
    entry.driverError = utils.driverErrorObject();
    K.cancelMarkingCodeValidation();
    return entry;
  }
  entry.offlineValidation = offlineOfStart();
  if (!waitReady(entry, timeout)) {
    K.cancelMarkingCodeValidation();
    return entry;
  }
  if (waitForResult) {
    entry.onlineValidation = getOnlineValidation();
    entry.driverError = utils.driverErrorObject(K.getParamInt(K.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR),
                                                K.getParamString(K.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION));
  }
  entry.sentImcRequest = K.getParamBool(K.LIBKVIT_PARAM_IS_REQUEST_SENT);

  if (!waitForResult) {
    if (K.getMarkingCodeValidationStatus() < 0) {
      entry.driverError = utils.driverErrorObject();
      K.cancelMarkingCodeValidation();
      return entry;
    }
    accept(entry);
  } else if (allPassed(entry.onlineValidation.itemInfoCheckResult)) {
    accept(entry);
  } else if (K.declineMarkingCode() < 0) {
    entry.driverError = utils.driverErrorObject();
    K.cancelMarkingCodeValidation();
  }
  return entry;
}

function executeValidateMarks(task) {
  return utils.timed('marks::executeValidateMarks', function () {
    var timeout = given(task.timeout) ? task.timeout : 60000;
    var waitForResult = given(task.waitForResult) ? task.waitForResult : true;
    var list = validators.isArray(task.params) ? task.params : [];
    return list.map(function (params) { return checkOne(params, timeout, waitForResult); });
  });
}

// The list of a buffer task: every code is checked and accepted once its check ends.
function executeAddMarksToBuffer(task) {
  return utils.timed('marks::executeAddMarksToBuffer', function () {
    return task.params.map(function (params) {
      var entry = {};
      sendCode(params);
      setCheckParams(params, true);
      K.setParam(K.LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, true);
      if (K.beginMarkingCodeValidation() < 0) {
        entry.driverError = utils.driverErrorObject();
        K.cancelMarkingCodeValidation();
        return entry;
      }
      entry.driverError = utils.driverErrorObject();
      entry.offlineValidation = offlineOfStart();
      if (!waitReady(entry, 60000)) {
        K.cancelMarkingCodeValidation();
        return entry;
      }
      entry.driverError = utils.driverErrorObject(K.getParamInt(K.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR),
                                                  K.getParamString(K.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION));
      accept(entry);
      return entry;
    });
  });
}

function executeBeginMarkingCodeValidation(task) {
  return utils.timed('marks::executeBeginMarkingCodeValidation', function () {
    var params = task.params;
    sendCode(params);
    K.setParam(K.LIBKVIT_PARAM_MARKING_CODE_STATUS, utils.parseMarkingEstimatedStatus(params.itemEstimatedStatus), IGNORE);
    K.setParam(K.LIBKVIT_PARAM_MARKING_PROCESSING_MODE, params.imcModeProcessing, IGNORE);
    K.setParam(K.LIBKVIT_PARAM_QUANTITY, params.itemQuantity, IGNORE);
    if (given(params.itemUnits)) K.setParam(K.LIBKVIT_PARAM_MEASUREMENT_UNIT, utils.parseItemUnits(params.itemUnits), IGNORE);
    K.setParam(K.LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, params.itemFractionalAmount, IGNORE);
    K.setParam(K.LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, params.waitForResult, IGNORE);
    K.setParam(K.LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, params.notSendToServer, IGNORE);
    if (K.beginMarkingCodeValidation() < 0) return K.error();
    return K.ok({offlineValidation: offlineOfStart()});
  });
}

function executeGetMarkingCodeValidationStatus() {
  return utils.timed('marks::executeGetMarkingCodeValidationStatus', function () {
    var answer = {};
    if (K.getMarkingCodeValidationStatus() < 0) {
      answer.driverError = utils.driverErrorObject();
      return K.ok(answer);
    }
    answer.ready = K.getParamBool(K.LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY);
    if (answer.ready) {
      var error = K.getParamInt(K.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR);
      answer.driverError = utils.driverErrorObject(error);
      answer.sentImcRequest = K.getParamBool(K.LIBKVIT_PARAM_IS_REQUEST_SENT);
      if (error === 0) answer.onlineValidation = getOnlineValidation();
    }
    return K.ok(answer);
  });
}

// The quantity and unit of a code of goods sold or returned by weight or measure, which its
// check carries.
function validateMeasure(p) {
  var status = utils.parseMarkingEstimatedStatus(p.itemEstimatedStatus);
  if (status !== K.LIBKVIT_MES_DRY_FOR_SALE && status !== K.LIBKVIT_MES_DRY_RETURN) return;
  validators.mustNumber(p.itemQuantity, 'itemQuantity');
  validators.mustDictValue(p.itemUnits, 'itemUnits', utils.ITEM_UNITS);
  if (p.itemUnits === '') throw new validators.JsonValueNotFoundError('itemUnits');
}

// The checks of a code list: params array (required); an entry's fields under params[i].params.
// The register checks no code without its status and processing mode.
function validateCodeList(task) {
  validators.mustObject(task.params, 'params');
  validators.eachObjectOf(task.params, 'params', function (p) {
    validators.within('params', function () {
      validators.mustString(p.imc, 'imc');
      validators.mustDictValueOrMissing(p.imcType, 'imcType', utils.MARKING_CODE_TYPES_1_2);
      validators.mustStringOrMissing(p.itemFractionalAmount, 'itemFractionalAmount');
      validators.mustDictValue(p.itemEstimatedStatus, 'itemEstimatedStatus', utils.MARKING_ESTIMATED_STATUS);
      validators.mustWholeNumber(p.imcModeProcessing, 'imcModeProcessing', validators.WHOLE_NUMBER_RANGES.byte);
      validators.mustNumberOrMissing(p.itemQuantity, 'itemQuantity');
      validators.mustDictValueOrMissing(p.itemUnits, 'itemUnits', utils.ITEM_UNITS);
      validateMeasure(p);
    });
  }, false);
}

exports.getOfflineValidation = getOfflineValidation;
exports.getOnlineValidation = getOnlineValidation;
exports.getMarkOperatorResponse = getMarkOperatorResponse;
exports.getItemInfoCheckResult = getItemInfoCheckResult;
exports.executeBeginMarkingCodeValidation = executeBeginMarkingCodeValidation;
exports.executeGetMarkingCodeValidationStatus = executeGetMarkingCodeValidationStatus;
exports.executeValidateMarks = executeValidateMarks;
exports.executeAddMarksToBuffer = executeAddMarksToBuffer;
exports.validateCodeList = validateCodeList;
exports.validateMeasure = validateMeasure;
