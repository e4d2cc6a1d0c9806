// The register's microcontroller.
var utils = require('kvit10_utils');
var K = Kvit;

function validateTask(task) { return K.ok(); }

function execute(task) {
  if (!utils.query(K.LIBKVIT_DT_MCU_INFO)) return K.error();
  return K.ok({
    mcu: {
      sn: K.getParamString(K.LIBKVIT_PARAM_MCU_SN),
      partId: K.getParamString(K.LIBKVIT_PARAM_MCU_PART_ID),
      partName: K.getParamString(K.LIBKVIT_PARAM_MCU_PART_NAME)
    }
  });
}
