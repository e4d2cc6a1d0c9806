#include "codec/device_codepage.h"

#include <cstddef>

namespace ts::codec {
namespace {

// Code page 866 box drawing and block characters, bytes 0xB0 to 0xDF.
constexpr char16_t cp866_box[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};

constexpr std::array<char16_t, 256> make_main() {
  std::array<char16_t, 256> t{};
  for (std::size_t b = 0; b < 0x80; ++b) {
    t[b] = static_cast<char16_t>(b);
  }
  t[0x24] = u'\u2116';  // №; the dollar sign lives at 0xFC
  t[0x7F] = u' ';
  for (std::size_t b = 0x80; b < 0xB0; ++b) {
    t[b] = static_cast<char16_t>(0x0410 + (b - 0x80));  // А .. п
  }
  for (std::size_t b = 0xB0; b < 0xE0; ++b) {
    t[b] = cp866_box[b - 0xB0];
  }
  for (std::size_t b = 0xE0; b < 0xF0; ++b) {
    t[b] = static_cast<char16_t>(0x0440 + (b - 0xE0));  // р .. я
  }
  for (std::size_t b = 0xF0; b < 0x100; ++b) {
    t[b] = u' ';
  }
  t[0xF0] = u'\u0401';  // Ё
  t[0xF1] = u'\u0451';  // ё
  t[0xF2] = u'\u20AC';  // €
  t[0xFA] = u'\u00AD';  // soft hyphen
  t[0xFC] = u'$';
  t[0xFF] = u'\u25A0';  // ■
  return t;
}

constexpr std::array<char16_t, 256> make_alt() {
  std::array<char16_t, 256> t{};
  for (std::size_t b = 0; b < 0x20; ++b) {
    t[b] = static_cast<char16_t>(0x0410 + b);  // А .. Я
  }
  for (std::size_t b = 0x20; b < 0x80; ++b) {
    t[b] = static_cast<char16_t>(b);
  }
  t[0x24] = u'\u2116';  // №
  t[0x27] = u'\u001B';  // escape instead of the apostrophe
  t[0x7F] = u' ';
  for (std::size_t b = 0x80; b < 0xA0; ++b) {
    t[b] = static_cast<char16_t>(0x0430 + (b - 0x80));  // а .. я
  }
  for (std::size_t b = 0xA0; b < 0x100; ++b) {
    t[b] = u' ';
  }
  t[0xA0] = u'$';
  t[0xA1] = u'\u20AC';  // €
  t[0xA2] = u'\u00AD';  // soft hyphen
  t[0xF0] = u'\u0401';  // Ё
  t[0xF1] = u'\u0451';  // ё
  t[0xF8] = u'\u000B';  // vertical tab
  t[0xFD] = u'\n';
  t[0xFE] = u'\t';
  return t;
}

// Built on first use, so that encoding is safe from any static initialiser.
const std::map<char16_t, std::uint8_t>& reverse_map() {
  static const std::map<char16_t, std::uint8_t> map = [] {
    std::map<char16_t, std::uint8_t> m;
    for (std::size_t b = 0; b < device_codepage.size(); ++b) {
      m.emplace(device_codepage[b], static_cast<std::uint8_t>(b));  // the first byte wins
    }
    return m;
  }();
  return map;
}

}  // namespace

constexpr std::array<char16_t, 256> device_codepage = make_main();
constexpr std::array<char16_t, 256> device_codepage_alt = make_alt();
const std::map<char16_t, std::uint8_t>& device_codepage_reverse = reverse_map();

}  // namespace ts::codec
