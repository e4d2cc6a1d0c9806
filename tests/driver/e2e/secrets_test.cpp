// A session that sets every password the driver knows, in every order of calls a point-of-sale
// program may choose: the driver settings that hold passwords (in the settings text and one by
// one), the password parameter, and every register setting and cell that holds a password,
// written and read back. Afterwards no log file the session wrote holds any of them, neither
// as text nor as hex nor Base64, nor as the BCD digits the register takes.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "register_session.h"
#include "support/secret_forms.h"

namespace {

using ts::kkt_emulator::register_identity;
using ts::test::narrow;
using ts::test::wide;

// Register settings that hold passwords and their widths: BCD of that many digits, else text.
struct secret_setting {
  int number;
  int digits;  // 0: text
  bool readable;
};

std::vector<secret_setting> secret_settings() {
  std::vector<secret_setting> all = {{11, 4, false}, {33, 8, false}};
  for (int cashier = 94; cashier <= 121; ++cashier) all.push_back({cashier, 8, true});
  for (const secret_setting s :
       {secret_setting{178, 8, true}, secret_setting{181, 8, true}, secret_setting{267, 0, false},
        secret_setting{270, 0, false}, secret_setting{283, 0, true}})
    all.push_back(s);
  return all;
}

// A value no other value of the session can contain by chance.
std::string secret_value(int number, int digits) {
  if (digits == 0) return "sekret-" + std::to_string(number) + "-Qz";
  std::string value = "9" + std::to_string(1000000 + number * 7919);
  return value.substr(value.size() - static_cast<std::size_t>(digits));
}

class secrets : public ts::test::register_session {
 protected:
  std::filesystem::path logs() const { return ts::test::process_config_home().path() / "Lirak" / "logs"; }

  // Waits until the driver's own thread has written the session's last record.
  void wait_for_record(const std::string& part) {
    for (int i = 0; i < 500; ++i) {
      for (const auto& entry : std::filesystem::directory_iterator(logs()))
        if (ts::test::read_file(entry.path()).find(part) != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the log never got " << part;
  }

  void write_setting(const secret_setting& s, int order) {
    const std::string value = secret_value(s.number, s.digits);
    secrets_.push_back(value);
    switch (order % 4) {
      case 0:  // the setting first
        set_int(LIBKVIT_PARAM_SETTING_ID, s.number);
        set_str(LIBKVIT_PARAM_SETTING_VALUE, value);
        break;
      case 1:  // the value first
        set_str(LIBKVIT_PARAM_SETTING_VALUE, value);
        set_int(LIBKVIT_PARAM_SETTING_ID, s.number);
        break;
      case 2:  // the value given for a plain setting, then the password's setting named
        set_int(LIBKVIT_PARAM_SETTING_ID, 12);
        set_str(LIBKVIT_PARAM_SETTING_VALUE, value);
        set_int(LIBKVIT_PARAM_SETTING_ID, s.number);
        break;
      case 3:  // the value first as bytes, then replaced by its text
        set_bytes(LIBKVIT_PARAM_SETTING_VALUE, std::vector<std::uint8_t>(value.begin(), value.end()));
        set_int(LIBKVIT_PARAM_SETTING_ID, s.number);
        set_str(LIBKVIT_PARAM_SETTING_VALUE, value);
        break;
    }
    ASSERT_EQ(code(libkvit_write_device_setting(handle_)), 0) << s.number << ": " << why();
    if (!s.readable) return;
    set_int(LIBKVIT_PARAM_SETTING_ID, s.number);
    ASSERT_EQ(code(libkvit_read_device_setting(handle_)), 0) << s.number << ": " << why();
    EXPECT_EQ(get_str(LIBKVIT_PARAM_SETTING_VALUE), value) << s.number;
  }

  std::vector<std::string> secrets_;
};

TEST_F(secrets, no_password_reaches_any_log_whatever_the_order_of_calls) {
  const std::string user_password = "86429731";
  const std::string access_password = "7351";
  const std::string access_password_later = "6142";
  const std::string parameter_password = "53197531";
  secrets_ = {user_password, access_password, access_password_later, parameter_password};

  // The register's login takes the session's user password.
  register_ = std::make_unique<ts::kkt_emulator::emulator>();
  register_identity identity;
  identity.password = 86429731;
  ts::kkt_emulator::add_open_commands(register_->commands(), identity);
  std::string failure;
  ASSERT_TRUE(register_->start(&failure)) << failure;
  ASSERT_EQ(libkvit_create(&handle_), 0);
  set_str(LIBKVIT_PARAM_USER_PASSWORD, parameter_password);  // before anything else
  const std::string settings = R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" +
                               std::to_string(register_->port()) + R"(, "UserPassword": ")" + user_password +
                               R"(", "AccessPassword": ")" + access_password + R"("})";
  ASSERT_EQ(libkvit_set_settings(handle_, wide(settings).c_str()), 0) << why();
  ASSERT_EQ(code(libkvit_open(handle_)), 0) << why();
  std::vector<wchar_t> text(8192);
  ASSERT_GT(libkvit_get_settings(handle_, text.data(), static_cast<int>(text.size())), 0);
  EXPECT_NE(narrow(text.data()).find(user_password), std::string::npos) << "the caller reads its settings whole";

  // One by one as well: set, read back and applied.
  libkvit_set_single_setting(handle_, L"AccessPassword", wide(access_password_later).c_str());
  wchar_t single[64] = {};
  libkvit_get_single_setting(handle_, L"AccessPassword", single, 64);
  EXPECT_EQ(narrow(single), access_password_later);
  EXPECT_EQ(code(libkvit_apply_single_settings(handle_)), 0) << why();

  int order = 0;
  for (const secret_setting& s : secret_settings()) {
    write_setting(s, order++);
    if (HasFatalFailure()) return;
  }
  // A cell that holds a password, its value given while a plain cell was named.
  const std::string cell_password = "24681357";
  secrets_.push_back(cell_password);
  set_int(LIBKVIT_PARAM_TABLE, 2);
  set_int(LIBKVIT_PARAM_ROW, 1);
  set_int(LIBKVIT_PARAM_FIELD, 30);
  set_int(LIBKVIT_PARAM_FIELD_TYPE, LIBKVIT_FT_BCD);
  set_str(LIBKVIT_PARAM_FIELD_VALUE, cell_password);
  set_int(LIBKVIT_PARAM_TABLE, 3);
  set_int(LIBKVIT_PARAM_FIELD, 1);
  // The exports take no raw cell command; the value goes with the next command's inputs.
  set_int(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
  ASSERT_EQ(code(libkvit_query_data(handle_)), 0) << why();
  // Through JSON tasks: register passwords written and read back, a caller's task with a
  // password of its own, both validated and carried out; and through a driver script, its
  // parameters and its code.
  const std::string task_cashier = "42424217";
  const std::string task_admin = "35353519";
  const std::string task_own = "own-Pw-7731";
  const std::string script_parameter = "prm-Pw-9393";
  const std::string script_literal = "lit-Pw-5151";
  secrets_.insert(secrets_.end(), {task_cashier, task_admin, task_own, script_parameter, script_literal});
  const std::string tasks[] = {
      R"({"type":"setDeviceParameters","deviceParameters":[{"key":95,"value":")" + task_cashier +
          R"("},{"key":178,"value":)" + task_admin + R"(},{"key":23,"value":40}]})",
      R"({"type":"getDeviceParameters","keys":[95,178]})",
      R"({"type":"ownLogin","operator":{"name":"К","password":")" + task_own + R"("}})",
  };
  for (const std::string& task : tasks) {
    for (auto* call : {libkvit_validate_json, libkvit_process_json}) {
      set_str(LIBKVIT_PARAM_JSON_DATA, task);
      (void)call(handle_);
      (void)get_str(LIBKVIT_PARAM_JSON_DATA);
    }
  }
  set_str(LIBKVIT_PARAM_JSON_DATA, tasks[1]);
  ASSERT_EQ(code(libkvit_process_json(handle_)), 0) << why();
  EXPECT_NE(get_str(LIBKVIT_PARAM_JSON_DATA).find(task_cashier), std::string::npos) << "the caller reads it back";
  set_str(LIBKVIT_PARAM_SCRIPT_CODE, "var kept = '" + script_literal + "'; return Kvit.ok();");
  // A script's parameters name their secrets as their callers choose: the usual names in any
  // case, alone or as a word of a longer name, at any depth. Names that only hold the letters
  // of a short name inside a word of their own keep their values.
  struct script_member {
    const char* name;
    const char* value;
    bool secret;
  };
  const script_member script_members[] = {
      {"pw", "prm-pw-1001", true},
      {"pin", "prm-pin-1002", true},
      {"PWD", "prm-PWD-1003", true},
      {"Passwd", "prm-Passwd-1004", true},
      {"userPin", "prm-userPin-1005", true},
      {"api_token", "prm-api_token-1006", true},
      {"clientSecret", "prm-clientSecret-1007", true},
      {"PIN_2", "prm-PIN_2-1008", true},
      {"cardPINCode", "prm-cardPINCode-1009", true},
      {"x-pw", "prm-x-pw-1010", true},
      {"accesstoken", "prm-accesstoken-1011", true},
      {"shipping", "prm-shipping-2001", false},
      {"opinion", "prm-opinion-2002", false},
      {"spinner", "prm-spinner-2003", false},
      {"pinned", "prm-pinned-2004", false},
      {"compass", "prm-compass-2005", false},
  };
  std::string members = R"({"user":{"password":")" + script_parameter + R"("})";
  std::string nested;
  std::vector<std::string> plain_values;
  for (const script_member& m : script_members) {
    // Every other member one level down.
    std::string& into = (&m - script_members) % 2 == 0 ? members : nested;
    into += std::string(into.empty() ? "" : ",") + "\"" + m.name + R"(":")" + m.value + "\"";
    if (m.secret)
      secrets_.push_back(m.value);
    else
      plain_values.push_back(m.value);
  }
  set_str(LIBKVIT_PARAM_SCRIPT_PARAMS, members + R"(,"card":{)" + nested + "}}");
  EXPECT_EQ(code(libkvit_exec_driver_script(handle_)), 0) << why();

  set_str(LIBKVIT_PARAM_USER_PASSWORD, parameter_password);  // and after everything else
  libkvit_log_write(L"secrets", LIBKVIT_LOG_INFO, L"end of session");
  wait_for_record("end of session");
  close_handle();  // the last destroy ends the driver and its log

  std::size_t calls_logged = 0;
  std::vector<std::string> plain_logged;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(logs())) {
    if (!entry.is_regular_file()) continue;
    const std::vector<std::string> lines = ts::test::read_lines(entry.path());
    for (const std::string& value : plain_values)
      for (const std::string& line : lines)
        if (line.find(value) != std::string::npos) plain_logged.push_back(value);
    for (const std::string& line : lines)
      calls_logged += line.find("][device] write_device_setting()") != std::string::npos;
    for (const std::string& secret : secrets_) {
      for (const std::string& form : ts::test::secret_forms(secret)) {
        for (const std::string& line : lines) {
          EXPECT_FALSE(ts::test::holds_secret_form(line, form))
              << entry.path().filename() << ": " << secret << " as \"" << form << "\" in " << line;
        }
      }
    }
  }
  // Each setting once, and the three settings of the task.
  EXPECT_EQ(calls_logged, secret_settings().size() + 3) << "the files searched hold the session";
  std::sort(plain_logged.begin(), plain_logged.end());
  plain_logged.erase(std::unique(plain_logged.begin(), plain_logged.end()), plain_logged.end());
  std::sort(plain_values.begin(), plain_values.end());
  EXPECT_EQ(plain_logged, plain_values) << "a name that is no secret's keeps its value in the log";
}

}  // namespace
