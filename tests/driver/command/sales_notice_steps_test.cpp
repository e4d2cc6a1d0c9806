// The sales-notice report against canned register answers: a notice read in pieces of 1024
// bytes, an FN that has no notice to hand out after all or more than it announced, and the
// answers that end the command before the report is written (a notice too short for its check
// value, a short counters answer).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

using ts::driver::command_type;
using ts::test::hex;
namespace err = ts::driver::error;

class sales_notice_steps : public ts::test::engine_fixture {
 protected:
  // The command up to the first request for a notice; the FN announces `waiting` notices.
  void start(int waiting) {
    set_string(LIBKVIT_PARAM_FN_DOCUMENT_TYPE, path.string());
    run(command_type::SALE_OF_LABELED_PRODUCTS);
    ASSERT_EQ(outbox.sent().front(), hex("A4 44 00 0D 04"));
    answer("00 00 00 0D 04 04 00 31 32 33 34");  // registration number "1234"
    answer("00 00 39 39 39 39 30 37 38 39 30 30 30 31 32 33 34 35");
    // The FFD versions: the FN's highest at offset 9 (1.2); each byte around it names another
    // version, so a read from the wrong place shows.
    answer("00 00 01 02 03 00 00 00 02 04 01");
    answer("00 00 " + ts::test::to_hex_text(std::vector<std::uint8_t>{static_cast<std::uint8_t>(waiting)}) +
           " 00 00 00 00 00 00 00 00 00 00 00");
  }
  std::vector<std::uint8_t> report() const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::vector<std::uint8_t>> sent_starting(const std::vector<std::uint8_t>& prefix) const {
    std::vector<std::vector<std::uint8_t>> found;
    for (const auto& s : outbox.sent())
      if (s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin())) found.push_back(s);
    return found;
  }

  ts::test::temp_dir folder;
  std::filesystem::path path = folder.path() / "report.bin";
};

TEST_F(sales_notice_steps, a_notice_of_2500_bytes_is_read_in_three_pieces_and_joined) {
  start(1);
  ASSERT_EQ(outbox.sent().back(), hex("A4 D4 00"));
  answer("00 00 C4 09 05 00 00 00");  // 2500 bytes, notice 5
  std::vector<std::uint8_t> notice;
  for (const char* piece : {"00 00 00 04", "00 04 00 04", "00 08 C4 01"}) {
    ASSERT_EQ(outbox.sent().back(), hex(std::string("A4 D5 ") + piece));
    const std::size_t length = hex(piece)[2] | hex(piece)[3] << 8;
    std::vector<std::uint8_t> answer_bytes = {0x00, 0x00};
    for (std::size_t i = 0; i < length; ++i) answer_bytes.push_back(static_cast<std::uint8_t>(notice.size() + i));
    notice.insert(notice.end(), answer_bytes.begin() + 2, answer_bytes.end());
    engine.on_device_reply(err::ok, answer_bytes);
  }
  ASSERT_EQ(outbox.sent().back(), hex("A4 D4 01"));
  answer("55 DA 00", err::fn_no_more_data);
  while (outbox.awaiting()) answer("00 00");
  EXPECT_EQ(result(), err::ok);

  const auto file = report();
  ASSERT_EQ(file.size(), 375u + 2500u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 375, file.end()), notice);
  std::vector<std::uint8_t> registration = hex("31 32 33 34");
  registration.resize(20, ' ');
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 322, file.begin() + 342), registration) << "padded with spaces";
  EXPECT_EQ(file[358], 120) << "the FN's highest FFD";
  ASSERT_NE(output(LIBKVIT_PARAM_FN_MAX_FFD_VERSION), nullptr);
  EXPECT_EQ(output(LIBKVIT_PARAM_FN_MAX_FFD_VERSION)->to_int(), 120u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 359, file.begin() + 371),
            hex("05 00 00 00 05 00 00 00 01 00 00 00"));
  EXPECT_EQ(sent_starting({0xA4, 0xD6}).size(), 2u);
}

TEST_F(sales_notice_steps, no_notice_at_the_first_request_gives_an_empty_report_and_confirms_nothing) {
  start(2);
  answer("55 DA 00", err::fn_no_more_data);
  EXPECT_EQ(result(), err::ok);
  const auto file = report();
  ASSERT_EQ(file.size(), 375u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 359, file.begin() + 371), std::vector<std::uint8_t>(12, 0));
  EXPECT_TRUE(sent_starting({0xA4, 0xD6}).empty());
}

TEST_F(sales_notice_steps, notices_are_read_until_the_fn_has_none_left_whatever_it_announced) {
  start(1);
  answer("00 00 04 00 01 00 00 00");  // notice 1 of 4 bytes
  answer("00 00 01 02 03 04");
  ASSERT_EQ(outbox.sent().back(), hex("A4 D4 01"));
  answer("00 00 04 00 02 00 00 00");  // notice 2: one more than the counters announced
  ASSERT_EQ(outbox.sent().back(), hex("A4 D5 00 00 04 00"));
  answer("00 00 05 06 07 08");
  answer("55 DA 00", err::fn_no_more_data);
  while (outbox.awaiting()) answer("00 00");
  EXPECT_EQ(result(), err::ok);

  const auto file = report();
  ASSERT_EQ(file.size(), 375u + 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 359, file.begin() + 371),
            hex("01 00 00 00 02 00 00 00 02 00 00 00"));
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 375, file.end()), hex("01 02 03 04 05 06 07 08"));
  const auto confirmations = sent_starting({0xA4, 0xD6, 0x01});
  ASSERT_EQ(confirmations.size(), 2u);
  EXPECT_EQ(confirmations[1][3], 0x02) << "the second notice is confirmed too";
}

TEST_F(sales_notice_steps, answers_that_cannot_make_a_report_end_the_command_before_the_file) {
  struct misfit {
    const char* name;
    int waiting;
    std::vector<std::string> answers;
  };
  const misfit cases[] = {
      {"a notice shorter than its check ranges", 1, {"00 00 03 00 01 00 00 00"}},
      {"a piece shorter than asked", 1, {"00 00 04 00 01 00 00 00", "00 00 01 02 03"}},
      {"a notice answer without its number", 1, {"00 00 04 00 01 00"}},
  };
  for (const misfit& c : cases) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    start(c.waiting);
    for (const std::string& a : c.answers) answer(a);
    EXPECT_EQ(result(), err::unknown);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(sent_starting({0xA4, 0xD6}).empty());
  }

  // A counters answer too short to say how many notices wait.
  outbox.events.clear();
  set_string(LIBKVIT_PARAM_FN_DOCUMENT_TYPE, path.string());
  run(command_type::SALE_OF_LABELED_PRODUCTS);
  for (const char* a : {"00 00 00 0D 04 00 00", "00 00", "00 00", "00 00 01 00"}) answer(a);
  EXPECT_EQ(result(), err::unknown);
}

}  // namespace
