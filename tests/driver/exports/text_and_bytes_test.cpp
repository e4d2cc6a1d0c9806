// How texts and byte values leave the driver: into the caller's buffer when they fit, with the
// size needed as the result either way.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "loaded_driver.h"

namespace {

// Fills the buffers before each call. The character occurs in none of the test texts, so any cell
// the driver writes shows up in the comparison.
constexpr wchar_t untouched = L'#';

// Brings the getters to one signature, so the same cases run against all of them. Those that need
// an id or a key get a fixed one inside their lambda.
struct text_getter {
  const char* name;
  std::function<int(const ts::test::recording_driver&, libkvit_handle, wchar_t*, int)> call;
};

const std::vector<text_getter> text_getters = {
    {"libkvit_error_description", [](const ts::test::recording_driver& d, libkvit_handle h, wchar_t* b,
                                     int s) { return KVIT(d, libkvit_error_description)(h, b, s); }},
    {"libkvit_get_param_str", [](const ts::test::recording_driver& d, libkvit_handle h, wchar_t* b,
                                 int s) { return KVIT(d, libkvit_get_param_str)(h, 1008, b, s); }},
    {"libkvit_get_settings", [](const ts::test::recording_driver& d, libkvit_handle h, wchar_t* b,
                                int s) { return KVIT(d, libkvit_get_settings)(h, b, s); }},
    {"libkvit_get_single_setting",
     [](const ts::test::recording_driver& d, libkvit_handle h, wchar_t* b, int s) {
       // Which key is asked for does not matter, since the recording device gives the same
       // scripted text for any.
       return KVIT(d, libkvit_get_single_setting)(h, LIBKVIT_SETTING_PORT, b, s);
     }},
    {"libkvit_get_device_list", [](const ts::test::recording_driver& d, libkvit_handle h, wchar_t* b,
                                   int s) { return KVIT(d, libkvit_get_device_list)(h, b, s); }},
};

// The result is independent of whether anything was written: a buffer that is too small or null
// still yields the size needed.
struct text_case {
  const char* what;
  std::string text;   // UTF-8
  std::wstring wide;  // the same text in the interface's wide characters
  int size;           // the size passed; the buffer has room for 16 in any case
  bool null_buffer;
  int result;
  bool written;
};

// Sizes count wide characters including the terminator, so ten digits need 11. A size of 10 writes
// nothing at all rather than a shortened text. An empty text answers 0 and does not even write a
// terminator, so a caller must initialize its buffer. In the last case a and U+1D11E take one cell
// each, which with the terminator makes 3.
const std::vector<text_case> text_cases = {
    {"room for the text and its terminator", "0123456789", L"0123456789", 11, false, 11, true},
    {"more room than needed", "0123456789", L"0123456789", 12, false, 11, true},
    {"no room for the terminator", "0123456789", L"0123456789", 10, false, 11, false},
    {"size 0", "0123456789", L"0123456789", 0, false, 11, false},
    {"negative size", "0123456789", L"0123456789", -5, false, 11, false},
    {"null buffer", "0123456789", L"0123456789", 16, true, 11, false},
    {"empty text", "", L"", 16, false, 0, false},
    {"a character outside the basic plane is one wide character", "a\xF0\x9D\x84\x9E", L"a\U0001D11E", 3, false, 3,
     true},
};

class text_out : public ts::test::with_recording_device {};

TEST_F(text_out, every_text_getter_follows_the_same_rule) {
  for (const auto& getter : text_getters) {
    for (const auto& c : text_cases) {
      SCOPED_TRACE(std::string(getter.name) + ": " + c.what);
      // The one scripted text serves all five getters, error_description included.
      driver.script_text(c.text);
      std::vector<wchar_t> buffer(16, untouched);
      EXPECT_EQ(getter.call(driver, handle, c.null_buffer ? nullptr : buffer.data(), c.size), c.result);
      std::wstring expected(16, untouched);
      // Only the text and its terminator replace the filler. Comparing all 16 cells then also
      // catches a write past the size that was passed.
      if (c.written) expected.replace(0, c.wide.size() + 1, c.wide + L'\0');
      EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), expected);
    }
  }
}

struct bytes_case {
  const char* what;
  std::string value;
  int size;
  bool null_buffer;
  std::string buffer_after;  // '#' for untouched bytes
};

// Unlike a text, a byte value counts no terminator: three bytes answer 3 and fit a buffer of 3. A
// larger buffer gets a single zero after them, and the rest stays untouched. With no value the
// length is 0, yet that one zero is still written.
const std::vector<bytes_case> bytes_cases = {
    {"asks for the length", "abc", 0, true, "########"},
    {"too small", "abc", 2, false, "########"},
    {"exactly the length: no zero after", "abc", 3, false, "abc#####"},
    {"longer: one zero after", "abc", 4, false, std::string("abc\0####", 8)},
    {"much longer: still one zero", "abc", 8, false, std::string("abc\0####", 8)},
    {"negative size", "abc", -1, false, "########"},
    {"no value", "", 4, false, std::string("\0#######", 8)},
};

TEST_F(text_out, a_byte_value_fits_a_buffer_of_its_length) {
  for (const auto& c : bytes_cases) {
    SCOPED_TRACE(c.what);
    driver.script_bytes(c.value);
    // The expected buffers are built with an explicit length of 8 where they contain a zero, since
    // a plain literal would end there.
    std::string buffer(8, '#');
    const unsigned int length = KVIT(driver, libkvit_get_param_bytearray)(
        handle, LIBKVIT_PARAM_BARCODE, c.null_buffer ? nullptr : reinterpret_cast<unsigned char*>(buffer.data()),
        c.size);
    EXPECT_EQ(length, c.value.size());
    EXPECT_EQ(buffer, c.buffer_after);
  }
}

}  // namespace
