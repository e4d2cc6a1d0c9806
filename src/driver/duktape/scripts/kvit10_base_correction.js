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
  // The FN closes no correction without its type (tag 1173).
  v.mustStringValues(task.correctionType, 'correctionType', Object.keys(CORRECTION_KINDS));
  v.mustStringOrMissing(task.correctionBaseName, 'correctionBaseName');
  v.mustStringOrMissing(task.correctionBaseNumber, 'correctionBaseNumber');
  v.mustStringOrMissing(task.correctionBaseDate, 'correctionBaseDate');
  if (typeof task.correctionBaseDate === 'string') v.mustDateText(task.correctionBaseDate, 'correctionBaseDate', DATE, false);
}

// `ffd`, when given: the register's FFD version, whose places the task's fields must fit.
function validateNewCorrection(task, ffd) {
  var valid = v.validation(function () {
    v.validateOperator(task.operator);
    validateRequisites(task);
    s.validateBody(task, false);
  });
  return valid.isError || ffd === undefined ? valid : s.fitsFfd(task, ffd);
}

// A correction of FFD 1.05 has no positions: its items, and the supplier's name and INN that
// the FN keeps with positions, have no place in it; nor have the operational and industry
// requisites and the buyer's block fields of FFD 1.2. Its place of settlement, sender's e-mail, agent and the supplier's
// phones go with its opening.
function validateOldCorrection(task, ffd) {
  var name = s.ffdName(ffd === undefined ? K.LIBKVIT_FFD_1_0_5 : ffd);
  return v.validation(function () {
    v.validateOperator(task.operator);
    validateRequisites(task);
    v.mustStringOrMissing(task.machineNumber, 'machineNumber');
    v.mustStringOrMissing(task.paymentsPlace, 'paymentsPlace');
    v.mustStringOrMissing(task.paymentsAddress, 'paymentsAddress');
    v.mustBooleanOrMissing(task.electronically, 'electronically');
    s.validateUseVat18(task);
    v.mustStringOrMissingValues(task.taxationType, 'taxationType', Object.keys(utils.TAXATION_TYPES));
    v.mustObjectOrMissingValidator(task.companyInfo, 'companyInfo', function (c) { v.mustStringOrMissing(c.email, 'email'); });
    v.mustObjectOrMissing(task.agentInfo, 'agentInfo');
    if (!v.isMissing(task.agentInfo)) v.validateAgentInfo(task.agentInfo);
    v.mustObjectOrMissing(task.supplierInfo, 'supplierInfo');
    if (!v.isMissing(task.supplierInfo)) {
      v.validateSupplierInfo(task.supplierInfo);
      v.within('supplierInfo', function () {
        ['name', 'vatin'].forEach(function (key) {
          if (typeof task.supplierInfo[key] === 'string' && task.supplierInfo[key] !== '')
            v.notInFfd(task.supplierInfo[key], key, name);
        });
      });
    }
    if (v.isArray(task.items) && task.items.length > 0) v.notInFfd(task.items, 'items', name);
    v.notInFfd(task.operationInfo, 'operationInfo', name);
    v.notInFfd(task.industryInfo, 'industryInfo', name);
    s.refuseBuyerBlockFields(task, name);
    s.validatePayments(task);
    s.validateTaxes(task);
    v.validateDocumentItems(task);
    s.validateElectronicContact(task);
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
  var version = s.queryFfd();
  if (version.failure) return version.failure;
  var ffd = version.ffd;
  valid = s.fitsFfd(task, ffd);
  if (valid.isError) return valid;
  var repeated = s.held();
  if (repeated) return repeated;
  var failure = items.cancelFirst(true);
  if (failure) return failure;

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
  var registered = s.registerItems(task, ffd);
  if (registered.failure) return registered.failure;
  var total = typeof task.total === 'number' ? s.kopecks(task.total) : registered.total;
  var finished = s.finish(task, total, true);
  if (finished.failure) return finished.failure;
  return s.answer(checked && checked.list, opened.shiftAutoOpened, finished.recovered);
}

// `ffd`: the register's FFD version, below 1.1 (1.05 when not given).
function executeOldCorrection(task, ffd) {
  var version = ffd === undefined ? K.LIBKVIT_FFD_1_0_5 : ffd;
  var valid = validateOldCorrection(task, version);
  if (valid.isError) return valid;
  var repeated = s.held();
  if (repeated) return repeated;
  var failure = items.cancelFirst(false);
  if (failure) return failure;
  failure = items.login(task.operator);
  if (failure) return failure;
  s.documentItems(task);

  var block = baseBlock(task);
  K.setParam(K.LIBKVIT_PARAM_RECEIPT_TYPE, utils.CORRECTION_TYPES[task.type]);
  K.setParam(K.LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, task.electronically, IGNORE);
  K.setParam(1055, utils.TAXATION_TYPES[task.taxationType], IGNORE);
  setCorrectionTags(task, block);
  var c = task.clientInfo;
  if (!v.isMissing(c) && typeof c === 'object') {
    K.setParam(1008, c.emailOrPhone, IGNORE);
    K.setParam(1227, c.name, IGNORE);
    K.setParam(1228, c.vatin, IGNORE);
  }
  s.setCompanyTags(task);
  s.setPlaceTags(task);
  s.setAgentInfo(task, version);
  s.setSupplierPhones(task);

  var opened = s.open();
  if (opened.failure) return opened.failure;
  var finished = s.finish(task, 0, false);
  if (finished.failure) return finished.failure;
  return s.answer(undefined, opened.shiftAutoOpened, finished.recovered);
}

// What the four task scripts do: the format by the FFD version; return corrections need 1.1.
function run(task, validating) {
  var version = s.queryFfd();
  if (version.failure) return version.failure;
  if (version.ffd < K.LIBKVIT_FFD_1_1) {
    if (task.type === 'sellReturnCorrection' || task.type === 'buyReturnCorrection')
      return K.result(K.LIBKVIT_ERROR_INVALID_RECEIPT_TYPE);
    return validating ? validateOldCorrection(task, version.ffd) : executeOldCorrection(task, version.ffd);
  }
  return validating ? validateNewCorrection(task, version.ffd) : executeNewCorrection(task);
}

exports.executeNewCorrection = executeNewCorrection;
exports.executeOldCorrection = executeOldCorrection;
exports.validateNewCorrection = validateNewCorrection;
exports.validateOldCorrection = validateOldCorrection;
exports.run = run;
