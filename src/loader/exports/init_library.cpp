// The loader's own answer: 1 when it bound a core driver, 0 when it could not. The context goes
// nowhere: the core driver keeps none from the loader. This file does not see the core's header,
// whose declaration of the function returns nothing.
#include "state/core_loaded.h"

#if defined(_WIN32)
#define KVIT10_EXPORT __declspec(dllexport)
#else
#define KVIT10_EXPORT __attribute__((visibility("default")))
#endif

extern "C" KVIT10_EXPORT int libkvit_init_library(void* /*context*/) { return kvit10::core_loaded() ? 1 : 0; }
