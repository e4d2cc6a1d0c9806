#pragma once

#include <cstdint>

namespace ts {

// Result a link actor answers to registration, unregistration and terminate requests.
// The links only ever answer success.
enum class error : std::uint32_t {
  success = 0,
};

}  // namespace ts
