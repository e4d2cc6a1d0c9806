// The loader's own answer: 1 when it bound a core driver, 0 when it could not. The context goes
// nowhere: the core driver keeps none from the loader. This file does not see the core's header,
// whose declaration of the function returns nothing.
#include "state/core_loaded.h"

extern "C" __attribute__((visibility("default"))) int libkvit_init_library(void* /*context*/) {
  return kvit10::core_loaded() ? 1 : 0;
}
