// Correction receipts. From FFD 1.1 a full receipt with the correction requisites (the new
// format); below it the old format, which has payments and taxes but no items.
'use strict';

var utils = require('kvit10_utils');
var v = require('kvit10_validators');
var items = require('kvit10_items');
var receipt = require('kvit10_base_receipt');

var K = Kvit;
var IGNORE = K.IGNORE_IF_EMPTY;
var s = receipt.steps;
var DATE = /^\d{4}.\d{2}.\d{2}$/;
var CORRECTION_KINDS = {self: 0, instruction: 1};

function validateRequisites(task) {
  v.mustStringOrMissingValues(task.correctionType, 'correctionType', Object.keys(CORRECTION_KINDS));
  v.mustStringOrMissing(task.correctionBaseName, 'correctionBaseName');
  v.mustStringOrMissing(task.correctionBaseNumber, 'correctionBaseNumber');
  v.mustStringOrMissing(task.correctionBaseDate, 'correctionBaseDate');
  if (typeof task.correctionBaseDate === 'string') v.mustDateText(task.correctionBaseDate, 'correctionBaseDate', DATE, false);
}

function validateNewCorrection(task) {
  return v.validation(function () {
    v.validateOperator(task.operator);
    validateRequisites(task);
    s.validateBody(task, false);
  });
}

function validateOldCorrection(task) {
  return v.validation(function () {
    v.validateOperator(task.operator);
    validateRequisites(task);
    v.mustStringOrMissing(task.machineNumber, 'machineNumber');
    v.mustBooleanOrMissing(task.electronically, 'electronically');
    v.mustStringOrMissingValues(task.taxationType, 'taxationType', Object.keys(utils.TAXATION_TYPES));
    s.validatePayments(task);
    s.validateTaxes(task);
    v.validateDocumentItems(task);
  });
}

// The correction base block (tag 1174) of name, date and number.
function baseBlock(task) {
  K.setParam(1177, task.correctionBaseName, IGNORE);
  if (typeof task.correctionBaseDate === 'string' && task.correctionBaseDate !== '')
    K.setParam(1178, s.dateTimeOf(task.correctionBaseDate, false));
  K.setParam(1179, task.correctionBaseNumber, IGNORE);
  K.utilFormTlv();
  return K.getParamByteArray(K.LIBKVIT_PARAM_TAG_VALUE);
}

// A correction type not given sets nothing.
function setCorrectionTags(task, block) {
  K.setParam(1173, CORRECTION_KINDS[task.correctionType], IGNORE);
  K.setParam(1174, block, IGNORE);
}

function executeNewCorrection(task) {
  var valid = validateNewCorrection(task);
  if (valid.isError) return valid;
  var failure = items.cancelFirst(true);
  if (failure) return failure;
  var version = s.queryFfd();
  if (version.failure) return version.failure;
  var ffd = version.ffd;

  var checked;
  if (task.validateMarkingCodes === true) {
    checked = s.checkMarks(task);
    if (checked.failure) return s.cancel(checked.failure);
  }
  failure = items.login(task.operator);
  if (failure) return failure;
  s.documentItems(task);

  var block = baseBlock(task);
  var blocks = s.formBlocks(task, ffd);
  if (blocks.failure) return blocks.failure;
  K.setParam(K.LIBKVIT_PARAM_RECEIPT_TYPE, utils.CORRECTION_TYPES[task.type]);
  K.setParam(K.LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, task.electronically, IGNORE);
  setCorrectionTags(task, block);
  K.setParam(1055, utils.TAXATION_TYPES[task.taxationType], IGNORE);
  s.setClientTags(task, ffd, blocks);
  s.setBlockTags(blocks);
  s.setCompanyTags(task);
  s.setPlaceTags(task);
  s.setAgentInfo(task, ffd);
  s.setSupplierPhones(task);

  var opened = s.open();
  if (opened.failure) return opened.failure;
  var registered = s.registerItems(task);
  if (registered.failure) return registered.failure;
  var total = typeof task.total === 'number' ? s.kopecks(task.total) : registered.total;
  failure = s.finish(task, total, true);
  if (failure) return failure;
  return s.answer(checked && checked.list, opened.shiftAutoOpened);
}

function executeOldCorrection(task) {
  var valid = validateOldCorrection(task);
  if (valid.isError) return valid;
  var failure = items.cancelFirst(false);
  if (failure) return failure;
  failure = items.login(task.operator);
  if (failure) return failure;
  s.documentItems(task);

  var block = baseBlock(task);
  K.setParam(K.LIBKVIT_PARAM_RECEIPT_TYPE, utils.CORRECTION_TYPES[task.type]);
  K.setParam(1036, task.machineNumber, IGNORE);
  K.setParam(K.LIBKVIT_PARAM_USE_VAT18, task.useVAT18, IGNORE);
  K.setParam(K.LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, task.electronically, IGNORE);
  K.setParam(1055, utils.TAXATION_TYPES[task.taxationType], IGNORE);
  setCorrectionTags(task, block);
  var c = task.clientInfo;
  if (!v.isMissing(c) && typeof c === 'object') {
    K.setParam(1008, c.emailOrPhone, IGNORE);
    K.setParam(1227, c.name, IGNORE);
    K.setParam(1228, c.vatin, IGNORE);
  }

  var opened = s.open();
  if (opened.failure) return opened.failure;
  failure = s.finish(task, 0, false);
  if (failure) return failure;
  return s.answer(undefined, opened.shiftAutoOpened);
}

// What the four task scripts do: the format by the FFD version; return corrections need 1.1.
function run(task, validating) {
  var version = s.queryFfd();
  if (version.failure) return version.failure;
  if (version.ffd < K.LIBKVIT_FFD_1_1) {
    if (task.type === 'sellReturnCorrection' || task.type === 'buyReturnCorrection')
      return K.result(K.LIBKVIT_ERROR_INVALID_RECEIPT_TYPE);
    return validating ? validateOldCorrection(task) : executeOldCorrection(task);
  }
  return validating ? validateNewCorrection(task) : executeNewCorrection(task);
}

exports.executeNewCorrection = executeNewCorrection;
exports.executeOldCorrection = executeOldCorrection;
exports.validateNewCorrection = validateNewCorrection;
exports.validateOldCorrection = validateOldCorrection;
exports.run = run;
