// The component's text conversions between the platform's UTF-16, our UTF-8 and wide names.
#include <cwctype>
#include <stdexcept>

#include "component/component.h"
#include "text/conversions.h"

namespace {

using Protocol::Kvit::detail::utf16_to_utf8;
using Protocol::Kvit::detail::utf8_to_utf16;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool valid_utf16(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_low_surrogate(text[i])) return false;
    if (is_high_surrogate(text[i])) {
      if (i + 1 == text.size() || !is_low_surrogate(text[i + 1])) return false;
      ++i;
    }
  }
  return true;
}

const char byte_order_mark[] = "\xEF\xBB\xBF";

// The texts of a failed conversion, as each platform's standard library words them.
#if defined(_WIN32)
const char to_bytes_failed[] = "bad conversion";
const char from_bytes_failed[] = "bad conversion";
#else
const char to_bytes_failed[] = "wstring_convert::to_bytes";
const char from_bytes_failed[] = "wstring_convert::from_bytes";
#endif

}  // namespace

std::string Component::toUTF8String(const std::u16string& text) {
  if (!valid_utf16(text)) throw std::range_error(to_bytes_failed);
  return utf16_to_utf8(text);
}

std::u16string Component::toUTF16String(const std::string& text) {
  // The shared decoder drops a leading byte-order mark; here it is a character like any other.
  std::u16string out;
  std::size_t start = 0;
  while (text.compare(start, 3, byte_order_mark) == 0) {
    out += u'\uFEFF';
    start += 3;
  }
  const std::string rest = text.substr(start);
  out += utf8_to_utf16(rest);
  // The decoder stops at the first malformed sequence: what it read must be the whole text.
  if (utf16_to_utf8(out.substr(start / 3)) != rest) throw std::range_error(from_bytes_failed);
  return out;
}

bool Component::toWstring(const WCHAR_T* name, std::wstring& wide) {
  if (name == nullptr) return false;
  std::u16string units;
  for (const WCHAR_T* unit = name; *unit != 0; ++unit) units += *unit;
  if (!valid_utf16(units)) return false;
  if constexpr (sizeof(wchar_t) == 2) {
    wide.assign(units.begin(), units.end());
  } else {
    wide = Protocol::Kvit::wstr(utf16_to_utf8(units));
  }
  return true;
}

std::wstring Component::toUpper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return text;
}

const WCHAR_T* Component::allocateName(const std::wstring& name) {
  return allocateText(utf8_to_utf16(Protocol::Kvit::str(name)));
}
