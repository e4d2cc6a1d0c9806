// Values in the add-in's log lines: at most 4 KiB of a value, cut at a character, then its full
// length; a document of megabytes sent through a method makes no line of megabytes.
#include "log/log_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addin_fixture.h"

namespace {

using ts::test::outcome;
using ts::test::value;

std::string a(std::size_t count) { return std::string(count, 'a'); }

TEST(addin_log_value, a_value_over_4_kib_shows_the_characters_that_fit_and_its_length) {
  const std::string smile = "\xF0\x9F\x98\x80";  // four bytes
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Чек", "Чек"},
      {a(4096), a(4096)},
      {a(4097), a(4096) + "… (4097 bytes)"},
      {a(4094) + "Жb", a(4094) + "Ж… (4097 bytes)"},
      {a(4095) + "Ж", a(4095) + "… (4097 bytes)"},
      {a(4094) + "€b", a(4094) + "… (4098 bytes)"},
      {a(4095) + "€", a(4095) + "… (4098 bytes)"},
      {a(4093) + smile + "b", a(4093) + "… (4098 bytes)"},
      {a(4092) + smile + "b", a(4092) + smile + "… (4097 bytes)"},
      // Bytes that are no UTF-8 are cut at the limit.
      {a(4090) + std::string(10, '\x80'), a(4090) + std::string(6, '\x80') + "… (4100 bytes)"},
      {std::string(10485760, 'x'), std::string(4096, 'x') + "… (10485760 bytes)"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(log_value(text), shown);
  }
}

using addin_log_lines = ts::test::addin_over_fake_core;

// A text of `bytes` bytes: `head`, then `filler` (a character of several bytes) repeated, then
// `tail`.
std::string long_text(const std::string& head, const std::string& filler, const std::string& tail, std::size_t bytes) {
  std::string text = head;
  while (text.size() + filler.size() + tail.size() <= bytes) text += filler;
  return text + tail;
}

TEST_F(addin_log_lines, a_document_of_megabytes_is_logged_as_its_first_4_kib_and_its_length) {
  const std::string device = open();
  constexpr std::size_t megabytes_5 = 5 * 1024 * 1024;
  const std::string address = long_text("10.0.", "Ж", "", megabytes_5);
  const std::string text_document =
      long_text(R"(<Document><Positions><TextString Text=")", "Щ", R"("/></Positions></Document>)", megabytes_5);
  const std::string receipt =
      long_text(R"(<CheckPackage><Parameters OperationType="1"/><Positions><FiscalString Name=")", "€",
                R"(" Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1"/>)"
                R"(</Positions><Payments Cash="1"/></CheckPackage>)",
                megabytes_5 + 1);
  const std::string quantity = long_text("", "Ю", "", megabytes_5 + 2);
  const std::string refused = R"(<CheckPackage><Parameters OperationType="1"/><Positions><FiscalString Name="x" )"
                              R"(Quantity=")" +
                              quantity +
                              R"(" PriceWithDiscount="1" AmountWithDiscount="1"/></Positions></CheckPackage>)";
  const std::string fiscal =
      long_text(R"(<ParametersFiscal CompanyName=")", "Я", R"(" KKTNumber="1"/>)", megabytes_5 + 3);
  const std::string request =
      long_text(R"(<RequestKM GUID=")", "\xF0\x9F\x98\x80", R"(" MarkingCode="QUFB"/>)", megabytes_5 + 4);
  struct case_ {
    const char* method;
    std::vector<value> args;
    std::string prefix;  // what the line holds before the value
    std::string logged;  // the value whose first bytes the line shows
  };
  const case_ cases[] = {
      {"SetParameter", {value::text("IPAddress"), value::text(address)}, "setParameter IPAddress ", address},
      {"PrintTextDocument", {value::text(device), value::text(text_document)}, "", text_document},
      {"ProcessCheck", {value::text(device), value::boolean(false), value::text(receipt), value::empty()}, "", receipt},
      {"OperationFN", {value::text(device), value::i4(1), value::text(fiscal)}, "", fiscal},
      {"RequestKM", {value::text(device), value::text(request), value::empty()}, "", request},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.prefix);
    const std::uintmax_t before = ts::test::log_size();
    const outcome done = call(c.method, c.args);
    EXPECT_TRUE(done.returned);
    const std::vector<std::string> lines = ts::test::log_lines_from(before);
    ASSERT_FALSE(lines.empty());
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    EXPECT_LE(longest, 4300u);
    EXPECT_LT(ts::test::log_size() - before, 64u * 1024) << "the file grows by lines, not by documents";

    // The line with the value: its first bytes, cut where a character begins, then its length.
    const std::string tail = "… (" + std::to_string(c.logged.size()) + " bytes)";
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(c.prefix, 0) == 0 && l.size() > c.prefix.size() + tail.size() &&
             l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
    });
    ASSERT_NE(line, lines.end()) << lines.front().substr(0, 200);
    const std::string shown = line->substr(c.prefix.size(), line->size() - c.prefix.size() - tail.size());
    EXPECT_EQ(c.logged.compare(0, shown.size(), shown), 0) << "the value's first bytes";
    EXPECT_GT(shown.size(), 4096u - 4);
    EXPECT_LE(shown.size(), 4096u);
    EXPECT_NE(static_cast<unsigned char>(c.logged[shown.size()]) & 0xC0, 0x80) << "no character is split";
  }

  // A refused value is quoted by its first 64 characters and its length, in the log as in the
  // error's text.
  const std::uintmax_t before = ts::test::log_size();
  EXPECT_TRUE(call("ProcessCheck", {value::text(device), value::boolean(false), value::text(refused), value::empty()})
                  .returned);
  const std::vector<std::string> lines = ts::test::log_lines_from(before);
  std::string sixty_four;
  for (int i = 0; i < 64; ++i) sixty_four += "Ю";
  const std::string expected = "createCheck error: Quantity=\"" + sixty_four + "\"… (" +
                               std::to_string(quantity.size() / 2) + " символов) is not a decimal number";
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

}  // namespace
