// A register on a slow serial line. At 2400 and 1200 baud the settings listing, one answer of
// some kilobytes, takes longer to arrive than the wait for an answer: it is read whole while
// its bytes keep coming, and the calls after it go on as ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "register_session.h"

namespace {

using namespace std::chrono_literals;
using ts::test::wide;

class slow_line : public ts::test::register_session {
 protected:
  // The register on a pty that carries its answers at the speed the driver set, and a handle
  // opened on it at that speed.
  void start_at(int baud) {
    ts::kkt_emulator::options o;
    o.transport = ts::kkt_emulator::options::carrier::pty;
    o.paced_line = true;
    register_ = std::make_unique<ts::kkt_emulator::emulator>(o);
    std::string why_not;
    ASSERT_TRUE(register_->start(&why_not)) << why_not;
    ASSERT_EQ(libkvit_create(&handle_), 0);
    const std::string settings = R"({"Model": 500, "Port": 0, "BaudRate": )" + std::to_string(baud) +
                                 R"(, "ComFile": ")" + register_->pty_path() + "\"}";
    ASSERT_EQ(libkvit_set_settings(handle_, wide(settings).c_str()), 0);
    ASSERT_EQ(code(libkvit_open(handle_)), 0) << why();
  }
  // The register commands of one kind the driver sent (the first byte after the task header).
  std::size_t sent(std::uint8_t command) const {
    std::size_t n = 0;
    for (const auto& c : register_commands())
      if (!c.empty() && c[0] == command) ++n;
    return n;
  }
  // The size of the register's longest answer package so far.
  std::size_t longest_answer() const {
    std::size_t n = 0;
    for (const auto& f : register_->frames())
      if (f.direction == "out") n = std::max(n, f.payload.size());
    return n;
  }
};

TEST_F(slow_line, a_settings_listing_longer_than_the_answer_wait_is_read_whole_and_the_line_goes_on) {
  constexpr std::uint8_t listing = 0x12;
  for (const int baud : {2400, 1200}) {
    SCOPED_TRACE(baud);
    start_at(baud);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(begin(LIBKVIT_RT_SETTINGS), 0) << why();
    const auto took = std::chrono::steady_clock::now() - began;
    // The pace holds: the answer took longer than the driver's 9 s wait for one answer.
    EXPECT_GT(took, 9s) << longest_answer() << " bytes";
    int settings = 0;
    int result = 0;
    while ((result = code(libkvit_read_next_record(handle_))) == 0) ++settings;
    EXPECT_EQ(result, LIBKVIT_ERROR_NO_MORE_DATA);
    EXPECT_GT(settings, 100);
    EXPECT_EQ(sent(listing), 1u) << "asked once, neither given up nor asked again";

    // The next call finds the line in step.
    EXPECT_EQ(code(libkvit_beep(handle_)), 0) << why();
    set_int(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
    EXPECT_EQ(code(libkvit_query_data(handle_)), 0) << why();
    close_handle();
    register_.reset();
  }
}

}  // namespace
