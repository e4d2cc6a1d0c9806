// The register operations: registered with their parameters so that 1C finds them, and not
// carried out yet.
#include "object/lirak_tessel_dox.h"

variant_value LirakTesselDOX::not_built(const char* name) {
  logger(name);
  return false;
}

variant_value LirakTesselDOX::getDataKKT(const variant_value&, variant_value&) { return not_built("getDataKKT"); }
variant_value LirakTesselDOX::operationFN(const variant_value&, const variant_value&, const variant_value&) {
  return not_built("operationFN");
}
variant_value LirakTesselDOX::openShift(const variant_value&, const variant_value&, variant_value&) {
  return not_built("openShift");
}
variant_value LirakTesselDOX::closeShift(const variant_value&, const variant_value&, variant_value&) {
  return not_built("closeShift");
}
variant_value LirakTesselDOX::processCheck(const variant_value&, const variant_value&, const variant_value&,
                                           variant_value&) {
  return not_built("processCheck");
}
variant_value LirakTesselDOX::processCorrectionCheck(const variant_value&, const variant_value&, variant_value&) {
  return not_built("processCorrectionCheck");
}
variant_value LirakTesselDOX::printTextDocument(const variant_value&, const variant_value&) {
  return not_built("printTextDocument");
}
variant_value LirakTesselDOX::cashInOutcome(const variant_value&, const variant_value&, const variant_value&) {
  return not_built("cashInOutcome");
}
variant_value LirakTesselDOX::printXReport(const variant_value&, const variant_value&) {
  return not_built("printXReport");
}
variant_value LirakTesselDOX::printCheckCopy(const variant_value&, const variant_value&) {
  return not_built("printCheckCopy");
}
variant_value LirakTesselDOX::getCurrentStatus(const variant_value&, const variant_value&, variant_value&) {
  return not_built("getCurrentStatus");
}
variant_value LirakTesselDOX::reportCurrentStatusOfSettlements(const variant_value&, const variant_value&,
                                                               variant_value&) {
  return not_built("reportCurrentStatusOfSettlements");
}
variant_value LirakTesselDOX::openCashDrawer(const variant_value&) { return not_built("openCashDrawer"); }
variant_value LirakTesselDOX::getLineLength(const variant_value&, variant_value&) { return not_built("getLineLength"); }
variant_value LirakTesselDOX::openSessionRegistrationKM(const variant_value&) {
  return not_built("openSessionRegistrationKM");
}
variant_value LirakTesselDOX::closeSessionRegistrationKM(const variant_value&) {
  return not_built("closeSessionRegistrationKM");
}
variant_value LirakTesselDOX::requestKM(const variant_value&, const variant_value&, variant_value&) {
  return not_built("requestKM");
}
variant_value LirakTesselDOX::getProcessingKMResult(const variant_value&, variant_value&, variant_value&) {
  return not_built("getProcessingKMResult");
}
variant_value LirakTesselDOX::confirmKM(const variant_value&, const variant_value&, const variant_value&) {
  return not_built("confirmKM");
}
