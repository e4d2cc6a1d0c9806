// Reads register settings by their numbers; a failed read answers inside its element.
var v = require('kvit10_validators');
var K = Kvit;

function validateTask(task) {
  return v.validation(function () {
    v.eachOf(task.keys, 'keys', function (key) { v.mustWholeNumber(key, '', v.WHOLE_NUMBER_RANGES.uint16); }, true);
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  return K.ok({
    deviceParameters: task.keys.map(function (key) {
      K.setParam(K.LIBKVIT_PARAM_SETTING_ID, key);
      if (K.readDeviceSetting() < 0) return {key: key, errorDescription: K.errorDescription(), errorCode: K.errorCode()};
      return {key: key, value: K.getParamString(K.LIBKVIT_PARAM_SETTING_VALUE)};
    })
  });
}
