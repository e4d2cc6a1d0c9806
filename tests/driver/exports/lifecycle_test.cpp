// Handles, the driver's run, the caller's log records and the properties dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loaded_driver.h"

namespace {

using calls = std::vector<std::string>;

// Follows the driver from a first handle to the end of its run, then the log calls, the properties
// call and the error state. The fixture supplies one live handle, and tests that destroy it either
// make a new one or set the variable to null, because TearDown destroys whatever is not null.
// libkvit_log_write needs no handle, so its result serves as a probe: 0 while the driver runs, -1
// once the run has ended.
class handles_and_log : public ts::test::with_recording_device {};

TEST_F(handles_and_log, destroy_takes_the_address_of_the_variable_or_the_handle_itself) {
  libkvit_handle second = nullptr;
  ASSERT_EQ(KVIT(driver, libkvit_create)(&second), 0);
  ASSERT_NE(second, handle);

  const libkvit_handle first = handle;
  // Passes the handle's own value where the address of a variable is expected. The driver then has
  // no variable to clear, so handle stays as it was.
  KVIT(driver, libkvit_destroy)(reinterpret_cast<libkvit_handle*>(handle));
  EXPECT_EQ(handle, first) << "the variable keeps its value";
  EXPECT_EQ(KVIT(driver, libkvit_is_opened)(handle), -1) << "the device is gone";
  EXPECT_EQ(KVIT(driver, libkvit_is_opened)(second), 0) << "the other one stays";

  // This was the last device left, so the run ends with it.
  KVIT(driver, libkvit_destroy)(&second);
  EXPECT_EQ(KVIT(driver, libkvit_log_write)(L"t", LIBKVIT_LOG_INFO, L"m"), -1) << "the last destroy ended the run";

  // Also gives TearDown a live handle to destroy.
  ASSERT_EQ(KVIT(driver, libkvit_create)(&handle), 0) << "a later create starts a new run";
  EXPECT_EQ(KVIT(driver, libkvit_is_opened)(handle), 0);
}

TEST_F(handles_and_log, create_with_id_creates_nothing_and_leaves_the_variable_alone) {
  int marker = 0;
  // A recognisable value that the driver never gave out, so a write to the variable would show
  // below.
  libkvit_handle variable = &marker;
  EXPECT_EQ(KVIT(driver, libkvit_create_with_id)(&variable, L"42"), -1);
  EXPECT_EQ(variable, static_cast<libkvit_handle>(&marker));
  EXPECT_EQ(KVIT(driver, libkvit_create_with_id)(nullptr, nullptr), -1);
  EXPECT_EQ(driver.calls(), calls{});

  // It starts the driver even without a device; a destroy that finds none ends the run.
  KVIT(driver, libkvit_destroy)(&handle);
  // The test ends the run itself, and a null handle keeps TearDown from destroying again.
  handle = nullptr;
  EXPECT_EQ(KVIT(driver, libkvit_log_write)(L"t", LIBKVIT_LOG_INFO, L"m"), -1);
  // Fails as before, yet the log call after it answers 0: the run has started without a device.
  EXPECT_EQ(KVIT(driver, libkvit_create_with_id)(&variable, L"42"), -1);
  EXPECT_EQ(KVIT(driver, libkvit_log_write)(L"t", LIBKVIT_LOG_INFO, L"m"), 0);
  KVIT(driver, libkvit_destroy)(nullptr);
  EXPECT_EQ(KVIT(driver, libkvit_log_write)(L"t", LIBKVIT_LOG_INFO, L"m"), -1);
}

// A rejected level has null records, which skips the log checks for it.
struct level_case {
  int level;
  int result;
  const char* record;     // in the log after the library's own task line
  const char* record_ex;  // the same through libkvit_log_write_ex
};

TEST_F(handles_and_log, a_callers_record_goes_to_the_log_at_its_level) {
  // The accepted levels are 0 to 3, with 4 and -1 just outside on either side. At debug level the
  // record of libkvit_log_write carries no "[library]" part, unlike the other three.
  const std::vector<level_case> cases = {
      {LIBKVIT_LOG_ERROR, 0, "[error] [library] [cash desk]: закрыт 0", "[error] dev:1 [cash desk]: закрыт 0"},
      {LIBKVIT_LOG_WARN, 0, "[warning] [library] [cash desk]: закрыт 1", "[warning] dev:1 [cash desk]: закрыт 1"},
      {LIBKVIT_LOG_INFO, 0, "[info] [library] [cash desk]: закрыт 2", "[info] dev:1 [cash desk]: закрыт 2"},
      {LIBKVIT_LOG_DEBUG, 0, "[debug] [cash desk]: закрыт 3", "[debug] dev:1 [cash desk]: закрыт 3"},
      {4, -1, nullptr, nullptr},
      {-1, -1, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // The level's number ends the message, so each case looks for a record of its own.
    const std::wstring message = L"закрыт " + std::to_wstring(c.level);
    EXPECT_EQ(KVIT(driver, libkvit_log_write)(L"cash desk", c.level, message.c_str()), c.result);
    EXPECT_EQ(KVIT(driver, libkvit_log_write_ex)(handle, L"cash desk", c.level, message.c_str()), c.result);
    if (c.record) {
      EXPECT_TRUE(folder.log_has(std::string(c.record) + "\n"));
      EXPECT_TRUE(folder.log_has(std::string(c.record_ex) + "\n"));
    }
  }
  // log_has waits for the writing thread while find reads the file once, so the last accepted
  // record is awaited before the rejected ones are looked for.
  ASSERT_TRUE(folder.log_has("закрыт 3\n"));
  EXPECT_EQ(folder.log().find("закрыт 4"), std::string::npos);
  EXPECT_EQ(folder.log().find("закрыт -1"), std::string::npos);
  int stranger = 0;
  EXPECT_EQ(KVIT(driver, libkvit_log_write_ex)(&stranger, L"t", LIBKVIT_LOG_INFO, L"m"), -1);
}

// One huge record must not rotate every earlier one out of the log: the tag and the message
// show their first 4 KiB and then their length.
TEST_F(handles_and_log, a_callers_huge_record_is_cut_with_its_length) {
  // Both lengths exceed 4096 and differ, so each cut shows its own: of 5000 characters 904 are
  // dropped, of 6000 characters 1904.
  const std::wstring tag(5000, L't');
  const std::wstring message(6000, L'm');
  EXPECT_EQ(KVIT(driver, libkvit_log_write)(tag.c_str(), LIBKVIT_LOG_INFO, message.c_str()), 0);
  EXPECT_EQ(KVIT(driver, libkvit_log_write_ex)(handle, tag.c_str(), LIBKVIT_LOG_INFO, message.c_str()), 0);
  const std::string cut_tag = std::string(4096, 't') + "… (5000 characters)";
  const std::string cut_message = std::string(4096, 'm') + "… (6000 characters)";
  EXPECT_TRUE(folder.log_has("[info] [library] [" + cut_tag + "]: " + cut_message + "\n"));
  EXPECT_TRUE(folder.log_has("[info] dev:1 [" + cut_tag + "]: " + cut_message + "\n"));
}

TEST_F(handles_and_log, the_properties_dialog_answers_the_handle_check_and_names_nothing) {
  int stranger = 0;
  ::testing::internal::CaptureStdout();
  // The result is that of the handle check alone: 0 for a live handle, -1 for a stranger.
  EXPECT_EQ(KVIT(driver, libkvit_show_properties)(handle, 2, nullptr), 0);
  EXPECT_EQ(KVIT(driver, libkvit_show_properties)(&stranger, 2, nullptr), -1);
  // The two kinds of parent show the dialog whatever the check says (tests/driver/dialogs).
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(driver.calls(), calls{});
}

TEST_F(handles_and_log, the_error_state_is_the_devices) {
  driver.script_int(241);
  driver.script_text("Соединение с ККТ потеряно");
  driver.script_bool(true);
  EXPECT_EQ(KVIT(driver, libkvit_error_code)(handle), 241);
  wchar_t text[64] = {};
  // The text has 25 characters; the result counts the terminating zero as well, which makes 26.
  EXPECT_EQ(KVIT(driver, libkvit_error_description)(handle, text, 64), 26);
  EXPECT_EQ(std::wstring(text), L"Соединение с ККТ потеряно");
  KVIT(driver, libkvit_reset_error)(handle);
  EXPECT_EQ(KVIT(driver, libkvit_is_opened)(handle), 1);
  // Each export reaches exactly one device operation, in call order.
  EXPECT_EQ(driver.calls(), (calls{"error_code()", "error_description()", "reset_error()", "is_opened()"}));
}

}  // namespace
