#pragma once

#include <cstdint>
#include <string>

namespace ts::driver {

// The register password that OPEN_DEVICE logs in with when the UserPassword setting is empty.
// It is configuration, not a secret of the driver: registers are commissioned with it, and a
// register that has another one needs UserPassword. Like every password it is never logged.
inline constexpr std::uint32_t default_register_password = 30;

// The password OPEN_DEVICE sends for the UserPassword text: the default for an empty text, the
// number for 1 to 8 decimal digits (sent as four bytes of packed BCD). False for any other text
// (a sign, blanks, letters, nine digits or more): such a password is refused, never replaced.
[[nodiscard]] bool register_password_of(const std::string& text, std::uint32_t& password);

}  // namespace ts::driver
