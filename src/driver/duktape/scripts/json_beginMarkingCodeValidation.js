// Starts the check of one marking code.
var v = require('kvit10_validators');
var utils = require('kvit10_utils');
var marks = require('kvit10_marks');

function validateTask(task) {
  return v.validation(function () {
    v.mustObjectValidator(task.params, 'params', function (p) {
      v.mustDictValue(p.imcType, 'imcType', utils.MARKING_CODE_TYPES_1_2);
      v.mustString(p.imc, 'imc');
      // The register checks no code without its status.
      v.mustDictValue(p.itemEstimatedStatus, 'itemEstimatedStatus', utils.MARKING_ESTIMATED_STATUS);
      v.mustWholeNumber(p.imcModeProcessing, 'imcModeProcessing', v.WHOLE_NUMBER_RANGES.byte);
      v.mustStringOrMissing(p.itemFractionalAmount, 'itemFractionalAmount');
      v.mustStringOrMissing(p.imcBarcode, 'imcBarcode');
      v.mustNumber(p.itemQuantity, 'itemQuantity');
      v.mustDictValueOrMissing(p.itemUnits, 'itemUnits', utils.ITEM_UNITS);
      marks.validateMeasure(p);
    });
  });
}

function execute(task) {
  return v.invalid(validateTask, task) || marks.executeBeginMarkingCodeValidation(task);
}
