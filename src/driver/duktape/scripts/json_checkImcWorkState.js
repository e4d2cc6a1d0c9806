// The marking state of the FN and of the register.
var utils = require('kvit10_utils');

function execute(task) {
  utils.fnQuery(Kvit.LIBKVIT_FNDT_MARKING_MODE_STATUS);
  var key = function (table, id) { return utils.extractKeyValue(table, Kvit.getParamInt(id)); };
  return Kvit.ok({
    fm: {
      status: key(utils.MARKING_MODE_CHECKING_STATUS, Kvit.LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS),
      checkingCount: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_MARK_CHECKING_COUNT),
      soldImcCount: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_MARK_SOLD_COUNT),
      noticeIsBegin: Kvit.getParamBool(Kvit.LIBKVIT_PARAM_NOTICE_IS_BEGIN),
      noticeFreeMemory: key(utils.NOTICE_FREE_MEMORY, Kvit.LIBKVIT_PARAM_NOTICE_FREE_MEMORY),
      noticeUnsentCount: Kvit.getParamInt(Kvit.LIBKVIT_PARAM_NOTICE_COUNT)
    },
    ecr: {
      status: key(utils.MARK_CHECKING_STATUS_IN_CASH, Kvit.LIBKVIT_PARAM_MARK_CHECKING_STATUS_IN_CASH),
      type: key(utils.MARK_CHECKING_TYPE_IN_CASH, Kvit.LIBKVIT_PARAM_MARK_CHECKING_TYPE_IN_CASH),
      stage: key(utils.MARK_CHECKING_STAGE_IN_CASH, Kvit.LIBKVIT_PARAM_MARK_CHECKING_STAGE_IN_CASH)
    }
  });
}
