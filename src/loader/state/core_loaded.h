#pragma once

// For the loader's own answer to the platform-context initializer, which is declared apart from
// the core driver's header (the core's returns nothing, the loader's whether it bound a core).

namespace kvit10 {

// Runs the lazy load when one is due; true when the core driver is bound.
bool core_loaded();

}  // namespace kvit10
