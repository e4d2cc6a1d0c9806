// The numbers of 1C's documents: the whole text is read or the number is refused with the
// attribute's name and text.
#include "object/values.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// What a read gave: the number, or the exception's kind and text.
template <typename Read>
std::string outcome_of(Read read) {
  // The "= " prefix keeps a number apart from an exception's text. std::to_string writes a double
  // with six decimals and an int with none, so 15 gives "= 15.000000" from read_number and "= 3"
  // is the form for read_integer. An exception of another kind is not caught here and fails the
  // test.
  try {
    return "= " + std::to_string(read());
  } catch (const std::out_of_range& e) {
    return std::string("out_of_range: ") + e.what();
  } catch (const std::invalid_argument& e) {
    return std::string("invalid_argument: ") + e.what();
  }
}

TEST(addin_values, a_number_is_the_whole_text_of_a_decimal_with_a_point) {
  struct case_ {
    std::string text;
    std::string number;  // read_number's outcome
    std::string amount;  // read_amount's outcome, where it differs
  };
  // An empty amount means that read_amount must end exactly as read_number does. "-2.75" is a
  // number but no amount; "-0" is accepted by both, since negative zero is not below zero. The
  // last row, 1 and 400 zeros, is well formed but beyond the largest double, about 1.8e308, hence
  // out_of_range; its message quotes 64 characters, the 1 and 63 zeros.
  const case_ cases[] = {
      {"15", "= 15.000000", ""},
      {"1.5", "= 1.500000", ""},
      {"0.25", "= 0.250000", ""},
      {"007.10", "= 7.100000", ""},
      {"-2.75", "= -2.750000", R"(invalid_argument: Sum="-2.75" is not a non-negative number)"},
      {"-0", "= -0.000000", "= -0.000000"},
      {"1,5", R"(invalid_argument: Sum="1,5" is not a decimal number)", ""},
      {"0x10", R"(invalid_argument: Sum="0x10" is not a decimal number)", ""},
      {"12abc", R"(invalid_argument: Sum="12abc" is not a decimal number)", ""},
      {"3.", R"(invalid_argument: Sum="3." is not a decimal number)", ""},
      {".5", R"(invalid_argument: Sum=".5" is not a decimal number)", ""},
      {"1.2.3", R"(invalid_argument: Sum="1.2.3" is not a decimal number)", ""},
      {"+4", R"(invalid_argument: Sum="+4" is not a decimal number)", ""},
      {"--4", R"(invalid_argument: Sum="--4" is not a decimal number)", ""},
      {"-", R"(invalid_argument: Sum="-" is not a decimal number)", ""},
      {"2e3", R"(invalid_argument: Sum="2e3" is not a decimal number)", ""},
      {" 6", R"(invalid_argument: Sum=" 6" is not a decimal number)", ""},
      {"6 ", R"(invalid_argument: Sum="6 " is not a decimal number)", ""},
      {"", R"(invalid_argument: Sum="" is not a decimal number)", ""},
      {"inf", R"(invalid_argument: Sum="inf" is not a decimal number)", ""},
      {"nan", R"(invalid_argument: Sum="nan" is not a decimal number)", ""},
      {"1" + std::string(400, '0'),
       R"(out_of_range: Sum="1)" + std::string(63, '0') + R"("… (401 символов) is out of range)", ""},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome_of([&] { return addin_values::read_number(c.text, "Sum"); }), c.number);
    EXPECT_EQ(outcome_of([&] { return addin_values::read_amount(c.text, "Sum"); }),
              c.amount.empty() ? c.number : c.amount);
  }
}

TEST(addin_values, an_integer_is_the_whole_text_of_decimal_digits_that_fits) {
  // The limits are those of a 32-bit int: 2147483647 is read, and one more is out_of_range, not
  // invalid_argument, because the text itself is a proper integer.
  const std::pair<std::string, std::string> cases[] = {
      {"3", "= 3"},
      {"-12", "= -12"},
      {"2147483647", "= 2147483647"},
      {"-2147483648", "= -2147483648"},
      {"2147483648", R"(out_of_range: Department="2147483648" is out of range)"},
      {"1.5", R"(invalid_argument: Department="1.5" is not an integer)"},
      {"1,5", R"(invalid_argument: Department="1,5" is not an integer)"},
      {"0x1A", R"(invalid_argument: Department="0x1A" is not an integer)"},
      {"4ab", R"(invalid_argument: Department="4ab" is not an integer)"},
      {" 4", R"(invalid_argument: Department=" 4" is not an integer)"},
      {"+4", R"(invalid_argument: Department="+4" is not an integer)"},
      {"", R"(invalid_argument: Department="" is not an integer)"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(outcome_of([&] { return addin_values::read_integer(text, "Department"); }), expected);
  }
}

// A refused value as GetLastError quotes it: one line, and no longer than a message box shows.
TEST(addin_values, a_named_value_is_written_out_and_cut) {
  EXPECT_EQ(addin_values::named("VATRate", "20"), R"(VATRate="20")");
  // Line feed, carriage return and tab get their short escapes, other control characters \x and
  // two upper-case hex digits. The expected text is a raw string, so its backslashes are real
  // characters of the result.
  EXPECT_EQ(addin_values::named("Cash", "1\x1b[2J\n2\r\t\x07\x7f"), R"(Cash="1\x1B[2J\n2\r\t\x07\x7F")");
  // The bytes C2 85 are the UTF-8 form of U+0085, and the escape shows that code point, not the
  // two bytes. D0 96 is a printable letter and stays.
  EXPECT_EQ(addin_values::named("Name", "\xc2\x85\xd0\x96"), "Name=\"\\x85Ж\"") << "a C1 control, then a letter";
  const std::string sixty_four(64, 'a');
  EXPECT_EQ(addin_values::named("Text", sixty_four), "Text=\"" + sixty_four + "\"") << "at the limit";
  // One character over the limit: the first 64 stay inside the quotes, and the ellipsis and the
  // full length follow the closing quote.
  EXPECT_EQ(addin_values::named("Text", sixty_four + "b"), "Text=\"" + sixty_four + "\"… (65 символов)");
  std::string russian;
  // Each letter takes two bytes in UTF-8, so the text has 200 bytes. A cut by bytes would keep 32
  // letters and report 200.
  for (int i = 0; i < 100; ++i) russian += "Ж";
  std::string shown;
  for (int i = 0; i < 64; ++i) shown += "Ж";
  EXPECT_EQ(addin_values::named("Text", russian), "Text=\"" + shown + "\"… (100 символов)") << "characters, not bytes";
  // 4u << 20 is 4194304, the length that the message must report although only 64 characters are
  // quoted.
  const std::string huge(4u << 20, 'x');
  EXPECT_EQ(addin_values::named("DiscountAmount", huge),
            "DiscountAmount=\"" + std::string(64, 'x') + "\"… (4194304 символов)");
}

}  // namespace
