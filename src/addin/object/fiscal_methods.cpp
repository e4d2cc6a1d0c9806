// The register operations: registered with their parameters so that 1C finds them, and not
// carried out yet.
#include "object/lirak_tessel_dox.h"

variant_value LirakTesselDOX::not_built(const char* name) {
  logger(name);
  return false;
}

variant_value LirakTesselDOX::getDataKKT(const variant_value&, variant_value&) { return not_built("getDataKKT"); }
