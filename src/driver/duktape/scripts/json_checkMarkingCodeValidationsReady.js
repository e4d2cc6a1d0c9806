// Whether every check of the register is done.
function execute(task) {
  if (Kvit.checkMarkingCodeValidationsReady() < 0) return Kvit.error();
  return Kvit.ok({validationReady: Kvit.getParamBool(Kvit.LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY)});
}
