// The operation runner over the fake core: what the status bar says after a command, failed,
// refused or thrown, and the timing line of each command.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <sstream>

#include "fake_core/fake_core_control.h"
#include "libkvit.h"
#include "window_fixture.h"

namespace {

using ts::driver::command_type;

// The core paths are narrow UTF-8 strings from the build, while make_window is given a wide one.
std::wstring wide(const char* path) { return QString::fromUtf8(path).toStdWString(); }

// Each test gets a window over the fake core, and core_ both scripts the core's answers and reads
// its log. The answers are queued before the command that is to receive them.
class runner_test : public ts::test::window_test {
 protected:
  void SetUp() override {
    window_test::SetUp();
    // Cleared before the window is made, so answers and calls left by an earlier test do not reach
    // this one.
    core_.reset();
    make_window(wide(TS_FAKE_CORE));
  }
  ts::fake_core::control core_{TS_FAKE_CORE};
};

TEST_F(runner_test, the_status_bar_tells_the_outcome) {
  const struct {
    const char* name;
    const char* script;  // the answer of libkvit_beep
    // Governs the success message alone: the third case passes false and its error is shown all
    // the same.
    bool show_status;
    int result;
    const char* status;
    const char* style;
  } cases[] = {
      {"success", "on libkvit_beep result 0", true, 0, "Выполнено успешно", "color: black"},
      {"failure with its code and description", "on libkvit_beep result -1 error 5 \"Нет бумаги\"", true, -1,
       "[5] Нет бумаги", "color: red"},
      {"failure without status texts still shown", "on libkvit_beep result -1 error 6 \"Крышка\"", false, -1,
       "[6] Крышка", "color: red"},
      // A quiet success leaves the last message, the red failure of the case before.
      {"quiet success keeps the message", "on libkvit_beep result 0", false, 0, "[6] Крышка", "color: red"},
  };
  // One answer per case, taken in order.
  for (const auto& c : cases) ASSERT_TRUE(core_.script(c.script));
  // The log is never cleared here, so the expected count grows by one per case. That also shows
  // that the quiet command really reached the core.
  std::size_t beeps = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(window_->async_func(command_type::BEEP, c.show_status), c.result) << c.name;
    EXPECT_EQ(status_text(), QString::fromUtf8(c.status)) << c.name;
    EXPECT_EQ(status_style(), QString::fromLatin1(c.style)) << c.name;
    // Checked after failures too: whatever the outcome, the page has to accept input again.
    EXPECT_TRUE(widget("centralwidget")->isEnabled()) << c.name;
    EXPECT_EQ(core_.calls("libkvit_beep").size(), ++beeps) << c.name;
  }
}

TEST_F(runner_test, a_success_clears_itself_after_five_seconds_and_a_failure_stays) {
  ASSERT_TRUE(core_.script("on libkvit_beep result 0"));
  ASSERT_TRUE(core_.script("on libkvit_beep result -1 error 5 \"Нет бумаги\""));
  ASSERT_EQ(window_->async_func(command_type::BEEP), 0);
  // The waits stop half a second short of the five seconds and then half a second past them, 4500
  // and 5500 ms, which leaves room for timer jitter on both sides.
  QTest::qWait(4500);
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  QTest::qWait(1000);
  EXPECT_TRUE(status_text().isEmpty());
  ASSERT_EQ(window_->async_func(command_type::BEEP), -1);
  // The same 5500 ms that emptied the bar after a success. The error must still be there.
  QTest::qWait(5500);
  EXPECT_EQ(status_text(), QStringLiteral("[5] Нет бумаги"));
}

// Values the pages never pass: nothing is called and the runner reports them as done.
TEST_F(runner_test, a_command_the_program_does_not_run_calls_nothing_and_succeeds) {
  for (const unsigned value : {28u, 64u, 74u, 0u, 101u}) {
    ASSERT_EQ(window_->async_func(command_type::BEEP), 0);
    // Puts an error in the bar first, so the success text and the black style below can come only
    // from the command under test.
    window_->show_error_text(QStringLiteral("прежний"));
    // Taken after the beep, so that the beep is not counted against the value being tried.
    const std::size_t calls = core_.calls().size();
    EXPECT_EQ(window_->async_func(static_cast<command_type>(value)), 0) << value;
    EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно")) << value;
    EXPECT_EQ(status_style(), QStringLiteral("color: black")) << value;
    EXPECT_EQ(core_.calls().size(), calls) << value;
  }
}

TEST_F(runner_test, the_file_form_runs_the_transfers_and_the_download_ignores_the_file_type) {
  // The 7 does not appear in the logged download call, whereas the 3 of the upload does.
  EXPECT_EQ(window_->async_func(command_type::DOWNLOAD_FILE, 7, L"/tmp/a.bin"), 0);
  EXPECT_EQ(window_->async_func(command_type::UPLOAD_FILE, 3, L"/tmp/b.bin"), 0);
  EXPECT_EQ(core_.calls("libkvit_download_file"),
            std::vector<std::string>{"libkvit_download_file(0x1001, \"/tmp/a.bin\")"});
  EXPECT_EQ(core_.calls("libkvit_upload_file"),
            std::vector<std::string>{"libkvit_upload_file(0x1001, 3, \"/tmp/b.bin\")"});
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  // Any other value in the file form calls nothing.
  const std::size_t calls = core_.calls().size();
  // The beep runs in the plain form, as the tests above show, yet the file form has its own set of
  // commands and passes it by.
  EXPECT_EQ(window_->async_func(command_type::BEEP, 0, L"/tmp/c.bin"), 0);
  EXPECT_EQ(core_.calls().size(), calls);
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
}

TEST_F(runner_test, a_lost_register_unchecks_the_switch_and_clears_the_state) {
  ASSERT_TRUE(core_.script("on libkvit_query_data out 65592 int 1"));
  const int codes[] = {LIBKVIT_ERROR_DEVICE_NOT_FOUND, LIBKVIT_ERROR_CONNECTION_LOST};
  for (const int code : codes)
    ASSERT_TRUE(core_.script("on libkvit_beep result -1 error " + std::to_string(code) + " \"Связь\""));
  for (const int code : codes) {
    // Counted before the switch is set, so the one extra close includes everything from opening to
    // the loss of the register.
    const std::size_t closes = core_.calls("libkvit_close").size();
    auto* opened = widget<QCheckBox>("chkOpened");
    opened->setChecked(true);
    // Makes sure that there is a state to clear; otherwise the empty label below would prove
    // nothing.
    ASSERT_EQ(widget<QLabel>("lblShiftState")->text(), QStringLiteral("Смена открыта"));
    EXPECT_EQ(window_->async_func(command_type::BEEP), -1);
    // The runner itself unchecks the switch, and the error text still stands in the status bar
    // after the close.
    EXPECT_FALSE(opened->isChecked()) << code;
    EXPECT_TRUE(widget<QLabel>("lblShiftState")->text().isEmpty());
    EXPECT_EQ(core_.calls("libkvit_close").size(), closes + 1) << code;
    EXPECT_EQ(status_text(), QStringLiteral("[%1] Связь").arg(code));
  }
}

TEST_F(runner_test, every_command_writes_one_timing_line) {
  testing::internal::CaptureStdout();
  // One plain command, one check of the document and one file transfer, so both forms of the
  // runner are covered.
  window_->async_func(command_type::BEEP);
  window_->async_func(command_type::CHECK_DOCUMENT_CLOSED);
  window_->async_func(command_type::DOWNLOAD_FILE, 0, L"x");
  const std::string out = testing::internal::GetCapturedStdout();
  std::istringstream lines(out);
  int timings = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "MainWindow::async_func: ";
    // Other output may be mixed in with the timing lines, so lines with a different beginning are
    // skipped. Searching backwards from position 0 tests the start of the line only.
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string rest = line.substr(prefix.size());
    // The position of the first character that is no digit. For "12 ms" it is 2 and the rest is "
    // ms"; 0 would mean no number, and npos a number without its unit.
    const std::size_t digits = rest.find_first_not_of("0123456789");
    EXPECT_TRUE(digits > 0 && digits != std::string::npos && rest.substr(digits) == " ms") << line;
    ++timings;
  }
  EXPECT_EQ(timings, 3) << out;
}

TEST_F(runner_test, records_are_read_on_the_pool_or_directly) {
  EXPECT_EQ(window_->read_next_record_async(L"r1"), 0);
  EXPECT_EQ(window_->read_next_record_sync(L"r2"), 0);
  // "r1" stands before "r2", so the call on the pool had set its parameter by the time the direct
  // one ran. Both forms use the same parameter id.
  EXPECT_EQ(core_.calls("libkvit_set_param_str"),
            (std::vector<std::string>{"libkvit_set_param_str(0x1001, 65764, \"r1\")",
                                      "libkvit_set_param_str(0x1001, 65764, \"r2\")"}));
  EXPECT_EQ(core_.calls("libkvit_read_next_record").size(), 2u);
}

// A core driver without an optional function: the wrapper throws on the pool thread.
class runner_without_sale_test : public ts::test::window_test {};

TEST_F(runner_without_sale_test, a_wrapper_exception_is_shown_in_red_and_fails_the_command) {
  make_window(wide(TS_FAKE_CORE_NO_SALE));
  // The exception must not escape from the pool thread: the runner turns it into the same -1 that
  // a refused command gives.
  EXPECT_EQ(window_->async_func(command_type::SALE_OF_LABELED_PRODUCTS), -1);
  // The text is that of the exception, without a code in brackets, since no error code came from
  // the core.
  EXPECT_EQ(status_text(), QStringLiteral("method sale_of_labeled_products() not found"));
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_TRUE(widget("centralwidget")->isEnabled());
  // The window goes on running commands.
  EXPECT_EQ(window_->async_func(command_type::BEEP), 0);
}

}  // namespace
