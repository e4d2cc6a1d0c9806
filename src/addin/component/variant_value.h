#pragma once

// The value of every method parameter and result inside the add-in.

#include <cstdint>
#include <ctime>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

// None, 32-bit integer, double, boolean, UTF-8 text, calendar time, byte array: the index is
// the tag.
using variant_value =
    std::variant<std::monostate, std::int32_t, double, bool, std::string, std::tm, std::vector<unsigned char>>;

// Reading a value of another alternative than the one asked for; its text is the one each
// platform's own standard library gives (Windows hosts are built by Microsoft's compiler).
class unexpected_alternative : public std::bad_variant_access {
 public:
#if defined(_WIN32)
  const char* what() const noexcept override { return "bad variant access"; }
#else
  const char* what() const noexcept override { return "Unexpected index"; }
#endif
};

// A platform value of a type the add-in does not take; its text is the platform's standard
// library's, as above.
class unaccepted_type : public std::bad_cast {
 public:
#if defined(_WIN32)
  const char* what() const noexcept override { return "bad cast"; }
#else
  const char* what() const noexcept override { return "std::bad_cast"; }
#endif
};

// The value held as `T`; unexpected_alternative when it holds another alternative.
template <typename T>
const T& value_as(const variant_value& value) {
  if (const T* held = std::get_if<T>(&value)) return *held;
  throw unexpected_alternative();
}
