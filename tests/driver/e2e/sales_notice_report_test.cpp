// A point-of-sale program writes the report of the FN's sales notices: the file holds the
// header and every notice byte for byte under its CRC-32, and each notice is confirmed to the
// FN with its CRC-16 once the file is on disk. A report that cannot be written confirms
// nothing; a link lost between two confirmations leaves the other notice for the next report,
// and no notice is confirmed twice.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "register_session.h"

namespace {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::fault;
using ts::kkt_emulator::fault_rule;
using ts::kkt_emulator::fn_registration;
using ts::kkt_emulator::number_tlv;
using ts::kkt_emulator::register_model;
using ts::kkt_emulator::sales_notice;
using ts::kkt_emulator::text_tlv;

// Sixteen digits, stored in the registration unpadded. The report's header gives it a field of 20
// bytes, so expected_report must end it with four spaces.
const char* const short_registration_number = "0000000001012345";  // the FN pads it to 20

// Low byte first whatever the host's byte order, so 3000 (0x0BB8) becomes B8 0B 00 00.
void append_le32(bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The width counts bytes of the converted register text, not of the UTF-8 input, so the conversion
// has to come first. A shorter text is filled with spaces and a longer one is cut without any
// sign.
void append_field(bytes& out, const std::string& utf8, std::size_t width) {
  bytes text = ts::kkt_emulator::utf8_to_register_text(utf8);
  text.resize(width, ' ');
  out.insert(out.end(), text.begin(), text.end());
}

// Each test seeds the emulated register with notices, runs the report through the exported call,
// then compares the file and the commands the register received with bytes built here without the
// driver's help.
class sales_notice_report : public ts::test::register_session {
 protected:
  // A registered FN holding notices of these sizes.
  void start_with_notices(const std::vector<std::size_t>& sizes) {
    start();
    ASSERT_TRUE(register_->change_device("1", [&](register_model& m) {
      // The registration number given under tag 1037 is the one the report's header has to repeat.
      m.registrations.list.push_back(
          fn_registration{1, 1, 1, {number_tlv(1209, 4), text_tlv(1037, short_registration_number)}});
      for (const std::size_t size : sizes) {
        bytes body(size);
        // Neighbouring bytes differ and the two sizes start apart (10 gives 10, 17, 24; 3000 gives
        // 184, 191, 198), so a lost byte or swapped notices break the comparison.
        for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(i * 7 + size);
        m.notices.add(std::move(body));
      }
    }));
  }
  // The target file's path travels in LIBKVIT_PARAM_FN_DOCUMENT_TYPE, despite that parameter's
  // name.
  int report(const std::filesystem::path& path) {
    set_str(LIBKVIT_PARAM_FN_DOCUMENT_TYPE, path.string());
    return code(libkvit_sale_of_labeled_products(handle_));
  }
  // The report the notices make, written here from the file's layout.
  bytes expected_report(const std::vector<sales_notice>& notices) const {
    // The fixed part takes 375 bytes: texts of 66, 256, 20 and 16, one byte of 120 at offset 358,
    // then the first number, the last number, the count and the CRC-32, four bytes each. The
    // notice bodies follow with nothing between them.
    bytes out;
    append_field(out, "Отчет о реализации маркированного товара", 66);
    append_field(
        out, std::string("Модуль чтения архива документов из ФН, версия ") + libkvit_get_version_string() + ". Тессел",
        256);
    append_field(out, short_registration_number, 20);
    append_field(out, device().fn.serial, 16);
    out.push_back(120);
    // front() and back() may not be called on an empty list, so zeros stand in for both numbers.
    append_le32(out, notices.empty() ? 0 : notices.front().number);
    append_le32(out, notices.empty() ? 0 : notices.back().number);
    append_le32(out, static_cast<std::uint32_t>(notices.size()));
    // Holds the place of the CRC-32 at offset 371. The sum is taken over the whole file while
    // these four bytes are still zero, and only then written over them.
    append_le32(out, 0);
    for (const sales_notice& n : notices) out.insert(out.end(), n.body.begin(), n.body.end());
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(out.size())));
    for (int i = 0; i < 4; ++i) out[371 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    return out;
  }
  // The confirmations the notices take: 00, then 01, the number and the CRC-16 of each.
  static std::vector<bytes> expected_confirmations(const std::vector<sales_notice>& notices) {
    std::vector<bytes> out;
    // Two commands a notice in list order, so two notices make four. Comparing the whole list also
    // catches a repeated or misplaced confirmation.
    for (const sales_notice& n : notices) {
      out.push_back({0xA4, 0xD6, 0x00});
      bytes confirm = {0xA4, 0xD6, 0x01};
      append_le32(confirm, n.number);
      const std::uint16_t crc = ts::kkt_emulator::sales_notice_crc(n.body);
      confirm.push_back(static_cast<std::uint8_t>(crc & 0xFF));
      confirm.push_back(static_cast<std::uint8_t>(crc >> 8));
      out.push_back(confirm);
    }
    return out;
  }
  // Keeps the order of sending. The size is tested first so that std::equal never reads past a
  // command shorter than the prefix.
  std::vector<bytes> sent_starting(const bytes& prefix) const {
    std::vector<bytes> found;
    for (const bytes& c : register_commands())
      if (c.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), c.begin())) found.push_back(c);
    return found;
  }
  // A file that cannot be opened reads as empty, so a missing report shows up as a failed
  // comparison.
  static bytes file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ts::test::temp_dir folder;
};

// The longer notice is read as 1024 + 1024 + 952 bytes. Offset and length go low byte first, so 00
// 08 B8 03 asks for 952 bytes from offset 2048.
TEST_F(sales_notice_report, notices_of_10_and_3000_bytes_are_written_byte_for_byte_then_confirmed) {
  start_with_notices({10, 3000});
  // Copied before the report runs, because confirming the notices empties the register's waiting
  // list.
  const std::vector<sales_notice> notices = device().notices.waiting;
  const std::filesystem::path path = folder.path() / "report.bin";
  ASSERT_EQ(report(path), 0) << why();

  const bytes file = file_bytes(path);
  EXPECT_EQ(file.size(), 375u + 10u + 3000u);
  EXPECT_EQ(file, expected_report(notices));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";

  // The 3000 bytes come in pieces of 1024.
  EXPECT_EQ(sent_starting({0xA4, 0xD5}), (std::vector<bytes>{{0xA4, 0xD5, 0x00, 0x00, 0x0A, 0x00},
                                                             {0xA4, 0xD5, 0x00, 0x00, 0x00, 0x04},
                                                             {0xA4, 0xD5, 0x00, 0x04, 0x00, 0x04},
                                                             {0xA4, 0xD5, 0x00, 0x08, 0xB8, 0x03}}));
  EXPECT_EQ(sent_starting({0xA4, 0xD6}), expected_confirmations(notices));
  EXPECT_TRUE(device().notices.waiting.empty());
  EXPECT_EQ(device().notices.confirmed, (std::vector<std::uint32_t>{1, 2}));

  // The call also leaves its summary in the parameters: the count, then the numbers of the first
  // and the last notice.
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_NOTICE_COUNT), 2);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_NOTICE_IS_BEGIN), 1);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_DOCUMENT_NUMBER_END), 2);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_FN_MAX_FFD_VERSION), 120);
  EXPECT_EQ(get_str(LIBKVIT_PARAM_SERIAL_NUMBER), device().fn.serial);
}

TEST_F(sales_notice_report, a_report_that_cannot_be_written_confirms_nothing) {
  start_with_notices({10, 3000});
  // The folder "missing" is never created, so the file cannot be opened for writing.
  EXPECT_EQ(report(folder.path() / "missing" / "report.bin"), LIBKVIT_ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(sent_starting({0xA4, 0xD6}).empty());
  EXPECT_EQ(device().notices.waiting.size(), 2u);
  EXPECT_TRUE(device().notices.confirmed.empty());

  // Without the path there is nothing to write to.
  EXPECT_EQ(code(libkvit_sale_of_labeled_products(handle_)), LIBKVIT_ERROR_NO_REQUIRED_PARAM);
}

// Having nothing to report counts as success, but no file is made.
TEST_F(sales_notice_report, an_fn_without_notices_gives_no_report) {
  start_with_notices({});
  const std::filesystem::path path = folder.path() / "report.bin";
  ASSERT_EQ(report(path), 0) << why();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(sent_starting({0xA4, 0xD4}).empty());
}

TEST_F(sales_notice_report, a_link_lost_after_the_first_confirmation_leaves_the_second_for_the_next_report) {
  start_with_notices({10, 3000});
  const std::vector<sales_notice> notices = device().notices.waiting;
  fault_rule rule;
  rule.kind = fault::command_drop_after;
  // The prefix ends in 01, so the preceding 00 step passes and the link drops only after the
  // register has taken notice 1's confirmation.
  rule.command = {0xA4, 0xD6, 0x01};
  register_->faults().add(rule);
  const std::filesystem::path first = folder.path() / "first.bin";
  EXPECT_NE(report(first), 0) << "the dropped link fails the call";
  EXPECT_EQ(file_bytes(first), expected_report(notices)) << "both notices are on disk before any confirmation";
  EXPECT_EQ(device().notices.confirmed, (std::vector<std::uint32_t>{1}));

  libkvit_close(handle_);
  ASSERT_EQ(code(libkvit_open(handle_)), 0) << why();
  // Without this the first report's confirmations would be found again among the second's.
  register_->clear_frames();
  const std::filesystem::path second = folder.path() / "second.bin";
  ASSERT_EQ(report(second), 0) << why();
  // The header now names notice 2 as both first and last, with a count of 1.
  EXPECT_EQ(file_bytes(second), expected_report({notices[1]}));
  EXPECT_EQ(sent_starting({0xA4, 0xD6}), expected_confirmations({notices[1]}));
  EXPECT_EQ(device().notices.confirmed, (std::vector<std::uint32_t>{1, 2})) << "each confirmed once";
  EXPECT_TRUE(device().notices.waiting.empty());
}

}  // namespace
