// The production driver as a host links it: what it exports, the operations it answers as not
// supported, and the driver settings of a device.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "libkvit.h"
#include "loaded_driver.h"

namespace {

using ts::test::driver_folder;

// Splits each line at tabs, so the tests can pick a column by position with at(), which throws on
// a short row instead of reading past it. Blank lines and lines starting with # give no row. A
// path that can't be opened gives no rows at all, which the callers catch by asserting how many
// names they got.
std::vector<std::vector<std::string>> read_rows(const char* path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Test expectations are narrow UTF-8 literals, while the interface hands out wide characters, so
// the readers below convert through here.
std::string utf8(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

// The buffer starts zeroed, so a call that writes nothing reads as an empty string rather than as
// stray memory.
std::string error_description(libkvit_handle handle) {
  wchar_t text[256] = {};
  libkvit_error_description(handle, text, 256);
  return utf8(text);
}

// Reads one setting by its key. The result of the call is dropped, since the tests compare the
// text itself.
std::string single_setting(libkvit_handle handle, const wchar_t* key) {
  wchar_t text[256] = {};
  libkvit_get_single_setting(handle, key, text, 256);
  return utf8(text);
}

// Asks for the size with a null buffer first, then reads into a buffer of that size. The extra
// zeroed element keeps the vector non-empty and the text terminated even when the first call
// answers 0.
std::string settings(libkvit_handle handle) {
  std::vector<wchar_t> text(static_cast<std::size_t>(libkvit_get_settings(handle, nullptr, 0)) + 1, L'\0');
  libkvit_get_settings(handle, text.data(), static_cast<int>(text.size()));
  return utf8(text.data());
}

// Comparing whole sets fails both on a missing export and on one too many. The sizes are asserted
// along the way: 155 names from the first table, then 300 with the natives, which holds only when
// no native repeats and none shares a name with the first table.
TEST(real_driver, exports_the_interface_functions_and_the_java_natives_and_nothing_else) {
  std::set<std::string> expected;
  for (const auto& row : read_rows(TS_EXPORTS_TABLE)) expected.insert(row.at(0));
  ASSERT_EQ(expected.size(), 155u);
  for (const auto& row : read_rows(TS_JNI_NATIVES)) expected.insert(row.at(0));
  ASSERT_EQ(expected.size(), 155u + 145u);

  std::set<std::string> exported;
  // With these options nm lists the dynamic symbols the library itself defines, one line each with
  // address, type and name. Only the third field is kept.
  const std::string command = std::string(TS_NM) + " -D --defined-only '" + TS_DRIVER_FILE + "'";
  FILE* nm = ::popen(command.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  char line[4096];
  while (std::fgets(line, sizeof line, nm)) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    if (!name.empty()) exported.insert(name);
  }
  // The exit status of nm is checked before the comparison, so a failed run is reported as such
  // and not as a list of missing exports.
  ASSERT_EQ(::pclose(nm), 0);
  EXPECT_EQ(exported, expected);
}

// Gives each test a created but never opened device, with settings read from a file of its own.
// The handle is destroyed in TearDown, while the folder member still exists.
class device_of_driver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.settings_dir());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the driver is created and looks for its settings.
    std::ofstream(folder.settings_dir() / "settings.json")
        << R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": 5005, "BaudRate": 9600,
              "UserPassword": "file-secret"})";
    ASSERT_EQ(libkvit_create(&handle), 0);
  }
  void TearDown() override { libkvit_destroy(&handle); }

  driver_folder folder;
  libkvit_handle handle = nullptr;
};

using handle_operation = int (*)(libkvit_handle);

// Finds an export by name among the libraries already loaded into the process, so the table can
// drive the calls. An unknown name gives null, which the caller must check before calling. The
// cast is right only for exports that take just a handle and return int, hence the signature
// filter in the test below.
handle_operation operation(const std::string& name) {
  return reinterpret_cast<handle_operation>(::dlsym(RTLD_DEFAULT, name.c_str()));
}

// The device stays closed on purpose. Other operations answer a closed device with the connection
// error, so getting error 11 here shows that the refusal does not depend on a connection.
TEST_F(device_of_driver, the_operations_not_carried_out_answer_error_11_on_a_closed_device) {
  std::vector<std::string> names = {"libkvit_reset_params", "libkvit_upload_driver_script",
                                    "libkvit_exec_driver_script_by_id"};
  for (const auto& row : read_rows(TS_EXPORTS_TABLE))
    if (row.at(4) == "not_supported" && row.at(2) == "int(h)") names.push_back(row.at(0));
  // The table must supply 38 rows, which with the three names above makes 41. Without this check a
  // changed column or signature text would quietly leave operations untested.
  ASSERT_EQ(names.size(), 3u + 37u + 1u);  // reset_params is listed twice
  ASSERT_EQ(libkvit_is_opened(handle), 0);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto f = operation(name);
    ASSERT_NE(f, nullptr);
    // Every round expects the same error, so without this reset a leftover from the previous
    // operation could satisfy the checks below.
    libkvit_reset_error(handle);
    EXPECT_EQ(f(handle), -1);
    EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(error_description(handle), "Не поддерживается в данной версии(драйвера или ККТ)");
  }
}

// Switching service mode off needs the connection just as switching it on does. The device list
// reports the lack of one differently: it answers 0 and leaves the buffer alone, which the x in
// the first cell makes visible.
TEST_F(device_of_driver, service_mode_and_the_device_list_need_an_open_device) {
  EXPECT_EQ(libkvit_set_service_mode(handle, true), -1);
  EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_CONNECTION_DISABLED);
  EXPECT_EQ(error_description(handle), "Соединение не установлено");
  EXPECT_EQ(libkvit_set_service_mode(handle, false), -1);
  wchar_t text[8] = {L'x', 0};
  EXPECT_EQ(libkvit_get_device_list(handle, text, 8), 0);
  EXPECT_EQ(text[0], L'x') << "nothing written";
  EXPECT_EQ(libkvit_close(handle), 0) << "a device never opened closes without a word to the register";
}

// Follows one device through its settings in order, so each step relies on the state the previous
// one left.
TEST_F(device_of_driver, settings_come_from_the_settings_file_and_change_only_when_valid) {
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_BAUDRATE), "9600");
  EXPECT_EQ(libkvit_apply_single_settings(handle), 0) << "nothing pending";

  // A failed set leaves the settings in force and nothing pending that a later apply could adopt.
  EXPECT_EQ(libkvit_set_settings(handle, L"{}"), -1);
  EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_INVALID_SETTINGS);
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_BAUDRATE), "9600");
  EXPECT_EQ(libkvit_apply_single_settings(handle), 0);
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_IPADDRESS), "127.0.0.1");

  // Setting a single value reports nothing here; the invalid port is refused only when it is
  // applied. The refusal also drops the pending value: the getter is back at 2, and a second apply
  // succeeds because nothing is left to apply.
  libkvit_set_single_setting(handle, LIBKVIT_SETTING_PORT, L"3");
  EXPECT_EQ(libkvit_apply_single_settings(handle), -1);
  EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_INVALID_SETTINGS);
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_PORT), "2");
  EXPECT_EQ(libkvit_apply_single_settings(handle), 0);
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_PORT), "2");

  // Single settings read back before they apply, and apply together.
  libkvit_set_single_setting(handle, LIBKVIT_SETTING_BAUDRATE, L"19200");
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_BAUDRATE), "19200");
  EXPECT_EQ(libkvit_apply_single_settings(handle), 0);
  // The earlier refusals left error codes behind, so this also shows that the code does not
  // outlast a successful call.
  EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_OK);
  EXPECT_NE(settings(handle).find("\"BaudRate\": 19200"), std::string::npos) << settings(handle);

  // Replaces the settings as a whole instead of merging them. BaudRate is not named here, so the
  // 19200 applied above is gone afterwards.
  EXPECT_EQ(libkvit_set_settings(handle, LR"({"Model": 93, "Port": 2, "IPAddress": "127.0.0.2", "IPPort": 7000})"), 0);
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_MODEL), "93");
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_IPPORT), "7000");
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_BAUDRATE), "115200") << "a new set starts from the defaults";
}

TEST_F(device_of_driver, null_texts_and_impossible_values_are_refused_with_error_13) {
  // One bad call and the result it must give. Where a lambda ends in a comma and -1, that constant
  // replaces the call's own result, so for those rows only the error code checked in the loop
  // proves the refusal.
  struct refusal {
    const char* what;
    std::function<int()> call;
    int failure;
  };
  // The two byte array rows differ in their reason: a count of -1 is impossible in itself, while a
  // count of 3 is refused because there is no array to take the bytes from.
  const std::vector<refusal> refusals = {
      {"settings", [&] { return libkvit_set_settings(handle, nullptr); }, -1},
      {"key", [&] { return libkvit_get_single_setting(handle, nullptr, nullptr, 0); }, -1},
      {"single key", [&] { return libkvit_set_single_setting(handle, nullptr, L"1"), -1; }, -1},
      {"single value", [&] { return libkvit_set_single_setting(handle, LIBKVIT_SETTING_PORT, nullptr), -1; }, -1},
      {"download path", [&] { return libkvit_download_file(handle, nullptr); }, -1},
      {"upload path", [&] { return libkvit_upload_file(handle, 2, nullptr); }, -1},
      {"log tag", [&] { return libkvit_log_write_ex(handle, nullptr, LIBKVIT_LOG_INFO, L"m"); }, -1},
      {"byte count", [&] { return libkvit_set_param_bytearray(handle, LIBKVIT_PARAM_BARCODE, nullptr, -1), -1; }, -1},
      {"bytes", [&] { return libkvit_set_param_bytearray(handle, LIBKVIT_PARAM_BARCODE, nullptr, 3), -1; }, -1},
      {"month 13",
       [&] { return libkvit_set_param_datetime(handle, LIBKVIT_PARAM_DATE_TIME, 2024, 13, 1, 0, 0, 0), -1; }, -1},
      {"date fields",
       [&] {
         return libkvit_get_param_datetime(handle, LIBKVIT_PARAM_DATE_TIME, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr),
                -1;
       },
       -1},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    // Clears the code left by the previous row, which would otherwise hide a call that sets none.
    libkvit_reset_error(handle);
    EXPECT_EQ(r.call(), r.failure);
    EXPECT_EQ(libkvit_error_code(handle), LIBKVIT_ERROR_INVALID_PARAM);
  }
  // These two calls have no device whose error code could be read, so only their results are
  // checked.
  EXPECT_EQ(libkvit_log_write(nullptr, LIBKVIT_LOG_INFO, L"m"), -1);
  EXPECT_EQ(libkvit_create(nullptr), -1);
}

// Sends a different secret along each route into the driver: the settings file, a single setting,
// a settings text, a malformed settings text and a parameter. A secret found in the log therefore
// names the route that leaked it.
TEST_F(device_of_driver, passwords_never_reach_the_log_in_clear) {
  libkvit_set_single_setting(handle, LIBKVIT_SETTING_USER_PASSWORD, L"single-secret");
  EXPECT_EQ(single_setting(handle, LIBKVIT_SETTING_USER_PASSWORD), "single-secret");
  EXPECT_EQ(libkvit_apply_single_settings(handle), 0);
  EXPECT_EQ(libkvit_set_settings(
                handle,
                LR"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": 5005, "AccessPassword": "json-secret",
                        "UserPassword": "json-secret"})"),
            0);
  EXPECT_NE(settings(handle).find("json-secret"), std::string::npos) << "the caller gets its settings whole";
  // The closing brace is missing, so the text is refused. Its password must stay out of the log
  // even though the driver could not read it as settings.
  EXPECT_EQ(libkvit_set_settings(handle, LR"({"UserPassword": "bad-secret")"), -1);
  libkvit_set_param_str(handle, LIBKVIT_PARAM_USER_PASSWORD, L"param-secret");
  // This marker is written last and must be found before the log is read, so that a missing secret
  // is not merely a line still to come.
  libkvit_log_write(L"test", LIBKVIT_LOG_INFO, L"all written");
  ASSERT_TRUE(folder.log_has("[test]: all written"));

  const std::string log = folder.log();
  // Shows that the setting was logged with its value masked. Without this, the loop below would
  // also pass on a log that says nothing about passwords.
  EXPECT_NE(log.find("set_single_setting(): UserPassword = ******"), std::string::npos);
  for (const char* secret : {"file-secret", "single-secret", "json-secret", "bad-secret", "param-secret"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// No device is created here, and the handle is the address of a local variable that the driver
// never gave out. The calls must answer with their failure values: note that get_param_bool fails
// with 1, which a caller can't tell from true. Destroying through a null pointer must be harmless,
// and the version is available without a device.
TEST(real_driver, calls_while_the_driver_does_not_run_fail_at_once) {
  driver_folder folder;
  int stranger = 0;
  EXPECT_EQ(libkvit_open(&stranger), -1);
  EXPECT_EQ(libkvit_get_param_bool(&stranger, LIBKVIT_PARAM_FISCAL), 1);
  EXPECT_EQ(libkvit_get_param_double(&stranger, LIBKVIT_PARAM_SUM), -1.0);
  EXPECT_EQ(libkvit_error_description(&stranger, nullptr, 0), 0);
  EXPECT_EQ(libkvit_log_write(L"tag", LIBKVIT_LOG_INFO, L"message"), -1);
  libkvit_reset_error(&stranger);
  libkvit_destroy(nullptr);
  EXPECT_STREQ(libkvit_get_version_string(), "1.2.40");
}

}  // namespace
