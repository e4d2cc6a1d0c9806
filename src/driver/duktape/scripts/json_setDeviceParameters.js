// Writes register settings and commits them; a refused setting answers inside its element.
var v = require('kvit10_validators');
var K = Kvit;

function validateTask(task) {
  return v.validation(function () {
    v.eachObjectOf(task.deviceParameters, 'deviceParameters', function (p) {
      v.mustWholeNumber(p.key, 'key', v.WHOLE_NUMBER_RANGES.uint16);
      v.mustTypes(p.value, 'value', ['number', 'string', 'boolean']);
    }, true);
  });
}

function execute(task) {
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  var answers = task.deviceParameters.map(function (p) {
    var answer = {key: p.key, value: p.value};
    K.setParam(K.LIBKVIT_PARAM_SETTING_ID, p.key);
    K.setParam(K.LIBKVIT_PARAM_SETTING_VALUE, p.value);
    if (K.writeDeviceSetting() < 0) {
      answer.errorCode = K.errorCode();
      answer.errorDescription = K.errorDescription();
    }
    return answer;
  });
  if (K.commitSettings() < 0) return K.error();
  return K.ok({deviceParameters: answers});
}
