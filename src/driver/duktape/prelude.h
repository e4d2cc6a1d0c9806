#pragma once

#include <duktape.h>

namespace ts::driver::duk {

// Defines the globals `console` and `require` and `Duktape.Logger`. Their lines go to the
// driver log. Modules resolve and load through module_resolve and module_load; the natives
// they use are reachable from no script. Raises a script error when it cannot.
void install_prelude(duk_context* ctx);

// (requested id, id of the requiring module, "" for task and driver-script code): the
// resolved id, a clean path.
duk_ret_t module_resolve(duk_context* ctx);
// (resolved id, exports, module): the module's source, or undefined when a bundled module is
// missing, so that its exports stay empty.
duk_ret_t module_load(duk_context* ctx);

}  // namespace ts::driver::duk
