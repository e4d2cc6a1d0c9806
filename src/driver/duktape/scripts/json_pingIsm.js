// Tests the connection to the marking server, polling its answer up to the timeout.
var v = require('kvit10_validators');
var utils = require('kvit10_utils');

function validateTask(task) {
  return v.validation(function () { v.mustNumberOrMissing(task.timeout, 'timeout'); });
}

function execute(task) {
  var failure = v.invalid(validateTask, task);
  if (failure) return failure;
  if (Kvit.pingMarkingServer() < 0) return Kvit.ok({driverError: utils.driverErrorObject()});
  var timeout = typeof task.timeout === 'number' ? task.timeout : 60000;
  var started = Date.now();
  var answer = {ready: false};
  for (;;) {
    if (Date.now() - started >= timeout) {
      answer.driverError = utils.driverErrorObject(Kvit.LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED,
                                                   'Превышен таймаут ожидания ответа от сервера');
      break;
    }
    if (Kvit.getMarkingServerStatus() < 0) {
      answer.driverError = utils.driverErrorObject();
      break;
    }
    answer.ready = Kvit.getParamBool(Kvit.LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY);
    if (answer.ready) {
      answer.time = Kvit.getParamInt(Kvit.LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME);
      break;
    }
    utils.sleep(300);
  }
  return Kvit.ok(answer);
}
