// The loader's own answer: 1 when it bound a core driver, 0 when it could not. The context goes
// nowhere: the core driver keeps none from the loader.
#include "libkvit.h"
#include "state/core_loaded.h"

LIBKVIT_API int libkvit_init_library(void* /*context*/) { return kvit10::core_loaded() ? 1 : 0; }
