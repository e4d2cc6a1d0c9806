/*
 * Converts text between UTF-8 or QString and the form Duktape's heap uses, in which a character
 * above U+FFFF is stored as two surrogates of three bytes each. Both directions decode one code
 * point at a time and encode it again into a new string. Malformed input does not stop a
 * conversion; it turns into U+FFFD. The stack helpers apply these conversions when a string is
 * pushed or read.
 */
#include "duktape/duk_text.h"

#include <cstdint>

namespace ts::driver::duk {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Surrogates are encoded like other three-byte values, which the heap form depends on: 0xD83D
// gives ED A0 BD.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one sequence at `at`, surrogates included (they are what the heap stores); advances
// `at`. An invalid or overlong sequence gives U+FFFD and consumes one byte.
char32_t next(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  int length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++at;
    return replacement;
  }
  // A sequence cut off by the end of the text gives up its lead byte alone, so each leftover
  // continuation byte then yields its own U+FFFD.
  if (at + static_cast<std::size_t>(length) > text.size()) {
    ++at;
    return replacement;
  }
  for (int i = 1; i < length; ++i) {
    const std::uint8_t b = byte(at + static_cast<std::size_t>(i));
    if ((b & 0xC0) != 0x80) {
      ++at;
      return replacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by sequence length, so that a longer spelling of a small value is refused: C0 80
  // decodes to 0, below 0x80.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < smallest[length] || cp > 0x10FFFF) {
    ++at;
    return replacement;
  }
  at += static_cast<std::size_t>(length);
  return cp;
}

bool is_high(char32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool is_low(char32_t cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

}  // namespace

std::string to_heap_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t cp = next(utf8, at);
    if (cp >= 0x10000) {
      // U+1F600 leaves v = 0xF600, hence the pair D83D DE00: six bytes in place of four.
      const char32_t v = cp - 0x10000;
      append(out, 0xD800 + (v >> 10));
      append(out, 0xDC00 + (v & 0x3FF));
    } else if (is_high(cp) || is_low(cp)) {
      append(out, replacement);  // surrogates are no characters of UTF-8
    } else {
      append(out, cp);
    }
  }
  return out;
}

std::string to_utf8(std::string_view heap_text) {
  std::string out;
  out.reserve(heap_text.size());
  for (std::size_t at = 0; at < heap_text.size();) {
    const char32_t cp = next(heap_text, at);
    if (is_high(cp)) {
      // Looks ahead on a copy of the position; without a low surrogate, `at` stays put and the
      // next round decodes that character itself. The 0 used at the end of the text is no low
      // surrogate either.
      std::size_t after = at;
      const char32_t low = after < heap_text.size() ? next(heap_text, after) : 0;
      if (is_low(low)) {
        append(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
        at = after;
      } else {
        append(out, replacement);
      }
    } else if (is_low(cp)) {
      append(out, replacement);
    } else {
      append(out, cp);
    }
  }
  return out;
}

void push_text(duk_context* ctx, std::string_view utf8) {
  const std::string heap = to_heap_text(utf8);
  duk_push_lstring(ctx, heap.data(), heap.size());
}

void push_text(duk_context* ctx, const QString& text) {
  // A UTF-16 code unit is one character of the heap's form: surrogates go over one by one.
  std::string heap;
  heap.reserve(static_cast<std::size_t>(text.size()));
  // An unpaired surrogate of the QString enters the heap unchanged here, whereas to_heap_text
  // replaces it.
  for (const QChar c : text) append(heap, c.unicode());
  duk_push_lstring(ctx, heap.data(), heap.size());
}

// The value is not coerced: anything but a string gives an empty result, the same as an empty
// string.
std::string utf8_at(duk_context* ctx, duk_idx_t idx) {
  duk_size_t size = 0;
  const char* text = duk_get_lstring(ctx, idx, &size);
  return text != nullptr ? to_utf8(std::string_view(text, size)) : std::string();
}

QString qstring_at(duk_context* ctx, duk_idx_t idx) {
  const std::string text = utf8_at(ctx, idx);
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace ts::driver::duk
