// Accepts the code whose check has ended.
var marks = require('kvit10_marks');

function execute(task) {
  if (Kvit.acceptMarkingCode() < 0) return Kvit.error();
  return Kvit.ok({
    itemInfoCheckResult: marks.getItemInfoCheckResult(Kvit.getParamInt(Kvit.LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT))
  });
}
