// UTF-8 to wide text and back, as the add-in and the loader meet driver strings, in both unit
// widths (32-bit on Linux, UTF-16 on Windows), and the folder of a program's path.
#include "text/conversions.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <ostream>
#include <string>

#include "binder/kvit_lib.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using namespace Protocol::Kvit;

// One row of the decoding table. The expected text is given just as code points; the test derives
// the UTF-16 and wide forms from them, so a row cannot contradict itself between widths.
struct decode_case {
  // Also the source of the test's name, so two labels must still differ once their punctuation and
  // spaces have become underscores.
  const char* what;
  std::string utf8;
  std::u32string code_points;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const decode_case& c, std::ostream* out) { *out << c.what; }

class utf8_in : public ::testing::TestWithParam<decode_case> {};

// Malformed input raises no error: the expected result is the text before the bad sequence, and
// what follows it is dropped, so "ab", 0xFF, "cd" gives "ab".
TEST_P(utf8_in, decodes_up_to_the_first_invalid_sequence) {
  const decode_case& c = GetParam();
  EXPECT_EQ(detail::utf8_to_utf32(c.utf8), c.code_points);
  // The same code points as UTF-16 units.
  std::u16string units;
  // Encoded here by hand, so that the expectation does not lean on the conversions under test.
  for (char32_t code : c.code_points) {
    if (code < 0x10000) {
      units += static_cast<char16_t>(code);
    } else {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give the high surrogate 0xD83D, and
      // its lower ten, 0x200, give the low one 0xDE00.
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  EXPECT_EQ(detail::utf8_to_utf16(c.utf8), units);
  // Wide text is one of the two, whichever wchar_t is here.
  if constexpr (sizeof(wchar_t) == 4) {
    // Outside a template both branches are still compiled, so each must be valid for either width
    // of wchar_t.
    EXPECT_EQ(wstr(c.utf8), std::wstring(c.code_points.begin(), c.code_points.end()));
  } else {
    EXPECT_EQ(wstr(c.utf8), std::wstring(units.begin(), units.end()));
  }
}

// A byte-order mark before text is dropped, but alone it stays as U+FEFF. Literals are split where
// the next letter is a hex digit, which the escape would otherwise swallow. The rejected forms
// would decode to values UTF-8 may not carry: ED A0 80 to 0xD800, F4 90 80 80 to 0x110000.
INSTANTIATE_TEST_SUITE_P(table, utf8_in,
                         ::testing::Values(decode_case{"empty", "", U""},
                                           decode_case{"byte-order mark and text",
                                                       "\xEF\xBB\xBF"
                                                       "abc",
                                                       U"abc"},
                                           decode_case{"byte-order mark alone", "\xEF\xBB\xBF", U"\uFEFF"},
                                           decode_case{"invalid lead byte",
                                                       "ab\xFF"
                                                       "cd",
                                                       U"ab"},
                                           decode_case{"cut inside a sequence", "a\xC3", U"a"},
                                           decode_case{"overlong form", std::string("\xC0\x80", 2), U""},
                                           decode_case{"overlong three bytes", "x\xE0\x80\xAF", U"x"},
                                           decode_case{"missing continuation",
                                                       "a\xD0"
                                                       "b",
                                                       U"a"},
                                           decode_case{"surrogate",
                                                       "a\xED\xA0\x80"
                                                       "b",
                                                       U"a"},
                                           decode_case{"beyond the last code point", "a\xF4\x90\x80\x80", U"a"},
                                           decode_case{"all four lengths", "A\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80",
                                                       U"A\u0416\u20AC\U0001F600"},
                                           decode_case{"Russian text", "Чек №5", U"Чек №5"}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           // GoogleTest takes just ASCII letters, digits and underscores in a
                           // parameter's name: "cut inside a sequence" becomes
                           // cut_inside_a_sequence.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(wide_to_utf8, encodes_the_shortest_form_and_stops_at_a_unit_that_is_no_code_point) {
  EXPECT_EQ(str(L"A\u0416\u20AC\U0001F600"), "A\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(str(L""), "");
  std::wstring third_surrogate = L"ab";
  // Added through a cast because a universal character name may not denote a surrogate.
  third_surrogate += static_cast<wchar_t>(0xD800);
  third_surrogate += L'c';
  EXPECT_EQ(str(third_surrogate), "ab");
#if WCHAR_MAX > 0xFFFF
  std::wstring beyond = L"a";
  // One past the last code point, 0x10FFFF; it needs a 32-bit wchar_t, hence the condition around
  // it.
  beyond += static_cast<wchar_t>(0x110000);
  EXPECT_EQ(str(beyond), "a");
#else
  // UTF-16 wide text: a pair is one code point, a low surrogate alone ends the text.
  EXPECT_EQ(str(std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(str(std::wstring{L'a', wchar_t(0xDE00), L'b'}), "a");
#endif
  EXPECT_EQ(wstr(str(L"Кассир Иванов")), L"Кассир Иванов");
}

TEST(utf16_to_utf8, joins_surrogate_pairs_and_stops_at_an_unpaired_one) {
  EXPECT_EQ(detail::utf16_to_utf8(u"a\U0001F600b"),
            "a\xF0\x9F\x98\x80"
            "b");
  // A high surrogate followed by an ordinary unit; the next two cases are a low one with no high
  // before it and a high one that ends the text.
  EXPECT_EQ(detail::utf16_to_utf8(std::u16string{u'a', u'b', char16_t(0xD800), u'c'}), "ab");
  EXPECT_EQ(detail::utf16_to_utf8(std::u16string{u'a', char16_t(0xDC00), u'c'}), "a");
  EXPECT_EQ(detail::utf16_to_utf8(std::u16string{u'a', char16_t(0xD83D)}), "a");
}

TEST(executable_path, is_the_folder_of_the_running_program) {
  EXPECT_EQ(detail::folder_of(L"/opt/pos/bin/app", L'/'), L"/opt/pos/bin");
  EXPECT_EQ(detail::folder_of(L"C:\\POS\\app.exe", L'\\'), L"C:\\POS");
  // With no separator in the path the whole name comes back, not an empty folder.
  EXPECT_EQ(detail::folder_of(L"app", L'/'), L"app");
#if defined(_WIN32)
  // The call is told MAX_PATH, so the extra zeroed element keeps the text terminated even if the
  // path fills the buffer.
  wchar_t self[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring program = self;
  EXPECT_EQ(currentExecutablePath(), program.substr(0, program.rfind(L'\\')));
#else
  // On Linux this link points at the running binary, which gives the expected folder independently
  // of the current directory.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(currentExecutablePath(), wstr(self.parent_path().string()));
#endif
}

}  // namespace
