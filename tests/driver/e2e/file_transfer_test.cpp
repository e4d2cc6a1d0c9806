// Files to and from the emulated register through the exported interface: an upload in pieces
// with its progress text and the closing synchronisation, a download into a fresh file, and a
// download that brings nothing and one that cannot be written.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "driver_calls.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

using ts::test::settings_folder;
using ts::test::wide;

using ts::kkt_emulator::emulator;

std::string random_bytes(std::size_t n) {
  std::mt19937 generator(7);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(generator() & 0xFF);
  return out;
}

class file_transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)settings_folder();
    std::string why;
    ASSERT_TRUE(register_.start(&why)) << why;
    ASSERT_EQ(libkvit_create(&handle_), 0);
    const std::string settings =
        R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(register_.port()) + "}";
    ASSERT_EQ(libkvit_set_settings(handle_, wide(settings).c_str()), 0);
    ASSERT_EQ(libkvit_open(handle_), 0);
  }
  void TearDown() override {
    libkvit_close(handle_);
    libkvit_destroy(&handle_);
  }
  static std::string driver_log() {
    return ts::test::read_file(settings_folder().path() / "Lirak" / "logs" / "tessel_driver.log");
  }

  emulator register_;
  libkvit_handle handle_ = nullptr;
  ts::test::temp_dir files_;
};

TEST_F(file_transfer, an_upload_goes_in_pieces_with_its_progress_text_and_ends_with_the_synchronisation) {
  const std::string content = random_bytes(3 * 30720 + 100);  // four pieces
  const auto path = files_.path() / "firmware.bin";
  std::ofstream(path, std::ios::binary) << content;

  EXPECT_EQ(libkvit_upload_file(handle_, 0, wide(path.string()).c_str()), 0) << libkvit_error_code(handle_);
  const auto state = register_.device("1");
  ASSERT_EQ(state.files.count(0), 1u);
  EXPECT_TRUE(state.files.at(0) == content) << "the register holds the file byte for byte";
  EXPECT_EQ(state.file_syncs, 1);

  libkvit_destroy(&handle_);  // the log is complete once the run has ended
  handle_ = nullptr;
  const std::string log = driver_log();
  EXPECT_NE(log.find("Загрузка файла началась."), std::string::npos);
  EXPECT_NE(log.find("->"), std::string::npos) << "progress in percent";
  EXPECT_NE(log.find("Загрузка файла завершена успешно."), std::string::npos);
}

TEST_F(file_transfer, a_download_replaces_the_target_with_exactly_the_register_file) {
  const std::string content = random_bytes(70000);
  register_.set_download_file("1", content);
  const auto path = files_.path() / "journal.bin";
  std::ofstream(path, std::ios::binary) << std::string(100000, 'x');  // longer than the download

  EXPECT_EQ(libkvit_download_file(handle_, wide(path.string()).c_str()), 0) << libkvit_error_code(handle_);
  EXPECT_TRUE(ts::test::read_file(path) == content) << "no tail of the old file survives";
}

// A register with nothing to send writes nothing: an existing target keeps its bytes, and a
// missing one is not made.
TEST_F(file_transfer, a_download_that_brings_nothing_leaves_the_target_as_it_was) {
  register_.set_download_file("1", "");
  const auto kept = files_.path() / "kept.bin";
  std::ofstream(kept, std::ios::binary) << "the caller's own file";
  EXPECT_EQ(libkvit_download_file(handle_, wide(kept.string()).c_str()), 0) << libkvit_error_code(handle_);
  EXPECT_EQ(ts::test::read_file(kept), "the caller's own file");
  const auto fresh = files_.path() / "fresh.bin";
  EXPECT_EQ(libkvit_download_file(handle_, wide(fresh.string()).c_str()), 0) << libkvit_error_code(handle_);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(file_transfer, a_download_that_cannot_be_written_fails_cleanly) {
  register_.set_download_file("1", "contents");
  const auto path = files_.path() / "no-such-folder" / "journal.bin";
  EXPECT_EQ(libkvit_download_file(handle_, wide(path.string()).c_str()), -1);
  EXPECT_EQ(libkvit_error_code(handle_), 155);
  EXPECT_FALSE(std::filesystem::exists(path));
  // The register still answers afterwards.
  EXPECT_EQ(libkvit_is_opened(handle_), 1);
}

}  // namespace
