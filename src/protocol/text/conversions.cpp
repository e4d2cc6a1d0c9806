/*
 * Converts between UTF-8 and wchar_t strings by way of an intermediate string whose unit is as
 * wide as wchar_t, a width chosen at compile time. From UTF-8, one decoder checks each sequence
 * and hands code points to a callback, which appends them as UTF-32 units or as UTF-16 with
 * surrogate pairs. To UTF-8, the two unit widths have their own validity checks and share one
 * encoder. Bad input raises no error, so a caller that must notice it has to compare lengths or
 * convert back.
 */
#include "text/conversions.h"

#include <cstdint>

namespace Protocol::Kvit {

namespace {

constexpr char32_t last_code_point = 0x10FFFF;

bool is_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Hands each code point of `utf8` to `emit` and stops at the first sequence that is cut off,
// malformed, longer than its shortest form, a surrogate or beyond the last code point.
template <typename Emit>
void decode_utf8(const std::string& utf8, Emit emit) {
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  // Exactly three bytes of mark are decoded as an ordinary character, so the result is then the
  // single code point U+FEFF.
  if (n >= 4 && static_cast<unsigned char>(utf8[0]) == 0xEF && static_cast<unsigned char>(utf8[1]) == 0xBB &&
      static_cast<unsigned char>(utf8[2]) == 0xBF)
    i = 3;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t code = 0;
    std::size_t more = 0;
    char32_t shortest = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      more = 1;
      shortest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      more = 2;
      shortest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      more = 3;
      shortest = 0x10000;
    } else {
      return;
    }
    // The lead byte sits at i < n, so the subtraction cannot wrap; the check keeps utf8[i + k]
    // inside the string.
    if (n - i - 1 < more) return;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return;
      code = (code << 6) | (next & 0x3F);
    }
    // The bit patterns alone let bad values through: C0 AF gives 0x2F, below its shortest form
    // 0x80, and F4 90 80 80 gives 0x110000, past the last code point.
    if (code < shortest || is_surrogate(code) || code > last_code_point) return;
    emit(code);
    i += 1 + more;
  }
}

// Expects a code point that the caller has already checked. U+20AC takes the three-byte branch:
// E0|2, 80|02 and 80|2C make E2 82 AC.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

namespace detail {

std::u32string utf8_to_utf32(const std::string& utf8) {
  std::u32string out;
  decode_utf8(utf8, [&](char32_t code) { out += code; });
  return out;
}

std::u16string utf8_to_utf16(const std::string& utf8) {
  std::u16string out;
  decode_utf8(utf8, [&](char32_t code) {
    if (code < 0x10000) {
      out += static_cast<char16_t>(code);
    } else {
      // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give
      // DE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (code >> 10));
      out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
    }
  });
  return out;
}

std::string utf32_to_utf8(const std::u32string& text) {
  std::string out;
  for (const char32_t unit : text) {
    if (is_surrogate(unit) || unit > last_code_point) break;
    append_utf8(out, unit);
  }
  return out;
}

std::string utf16_to_utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (!is_surrogate(unit)) {
      append_utf8(out, unit);
      continue;
    }
    // A high surrogate and the low one after it are one code point; any other surrogate ends the text.
    if (unit >= 0xDC00 || i + 1 == text.size()) break;
    const char32_t low = text[i + 1];
    if (low < 0xDC00 || low > 0xDFFF) break;
    append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    // Steps over the low surrogate just used; otherwise the next round would meet it alone and end
    // the text.
    ++i;
  }
  return out;
}

}  // namespace detail

std::wstring wstr(const std::string& utf8) {
  if constexpr (sizeof(wchar_t) == 4) {
    const std::u32string units = detail::utf8_to_utf32(utf8);
    return std::wstring(units.begin(), units.end());
  } else {
    const std::u16string units = detail::utf8_to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
  }
}

std::string str(const std::wstring& wide) {
  if constexpr (sizeof(wchar_t) == 4) {
    std::u32string units;
    // A negative wchar_t becomes a value far above 0x10FFFF here, so utf32_to_utf8 ends the text
    // at it.
    for (const wchar_t unit : wide) units += static_cast<char32_t>(static_cast<std::uint32_t>(unit));
    return detail::utf32_to_utf8(units);
  } else {
    return detail::utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
  }
}

}  // namespace Protocol::Kvit
