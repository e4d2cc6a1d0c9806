/*
 * Stands in for a cash register by answering named operations from plain fields that a test sets
 * beforehand. A caller stores inputs by parameter id, calls an operation, then reads the outputs
 * by id; operation() wraps answer(), which picks the reply by name. Results pass through fail(),
 * so the error code and text describe the last call that set them. A listing runs as
 * begin_read_records, read_next_record until an error, then end_read_records, with cursor_ holding
 * the position between calls. Choice lists and the shared QApplication are supplied here too.
 */
#include "driver/dialogs/fake_register.h"

#include <QApplication>
#include <QFontDatabase>

#include "dialogs/dialog_style.h"
#include "libkvit.h"

namespace ts::test {

fake_register::fake_register() : mappings(standard_mappings()) {}

// Success goes through here as well: code 0 with an empty text clears the previous error. The
// caller gets 0 or -1, and the code itself is read through error_code().
int fake_register::fail(int code, const QString& text) {
  error_ = code;
  description_ = text;
  return code == 0 ? 0 : -1;
}

int fake_register::open() {
  log.push_back("open");
  if (open_error != 0) return fail(open_error, QStringLiteral("Нет связи"));
  opened_ = true;
  return fail(0, {});
}

int fake_register::close() {
  // Logged even when nothing is open, so a test can see that the connection is closed after a
  // failed open too.
  log.push_back("close");
  opened_ = false;
  return fail(0, {});
}

int fake_register::set_settings(const QString& json) {
  // The JSON is parsed into a separate object, so refused settings leave the current ones as they
  // were and add no log line.
  driver::device_settings next(true);
  if (next.set_settings(json) != 0)
    return fail(LIBKVIT_ERROR_INVALID_SETTINGS, QStringLiteral("Некорректные настройки"));
  settings = next;
  log.push_back("set_settings Port=" + settings.get_single_setting(QStringLiteral("Port")).toStdString());
  return fail(0, {});
}

std::vector<std::string> fake_register::log_of(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

int fake_register::operation(const std::string& name) {
  // Outputs are dropped before the answer, so a value from an earlier operation can't be read as a
  // result of this one; they then stay readable until the next operation.
  outputs_.clear();
  const int result = answer(name);
  inputs_.clear();
  return result;
}

int fake_register::answer(const std::string& name) {
  if (name == "util_mapping") {
    // A settings key without a list gives an empty string.
    outputs_[LIBKVIT_PARAM_MAPPING_VALUE] = mappings[inputs_[LIBKVIT_PARAM_MAPPING_KEY].toString()];
    return fail(0, {});
  }
  if (name == "query_data") {
    if (!opened_) return fail(2, QStringLiteral("Нет связи"));
    outputs_[LIBKVIT_PARAM_FISCAL] = fiscal;
    outputs_[LIBKVIT_PARAM_SERIAL_NUMBER] = serial;
    outputs_[LIBKVIT_PARAM_MODEL_NAME] = model_name;
    outputs_[LIBKVIT_PARAM_UNIT_VERSION] = firmware;
    return fail(0, {});
  }
  if (name == "begin_read_records") {
    log.push_back("begin_read_records");
    if (inputs_[LIBKVIT_PARAM_RECORDS_TYPE].toInt() != LIBKVIT_RT_SETTINGS) return invalid_param();
    cursor_ = 0;
    outputs_[LIBKVIT_PARAM_RECORDS_ID] = QStringLiteral("rec-1");
    return fail(0, {});
  }
  if (name == "read_next_record") {
    if (inputs_[LIBKVIT_PARAM_RECORDS_ID].toString() != QLatin1String("rec-1")) return invalid_param();
    // With 3, records 0 to 2 are read and the fourth call fails; 0 fails the first call, and a
    // negative value turns this off. It is checked before the end of the data, so a limit equal to
    // the list size replaces "no more data" with an error.
    if (listing_fails_after >= 0 && cursor_ >= static_cast<std::size_t>(listing_fails_after))
      return fail(2, QStringLiteral("Нет связи"));
    if (cursor_ >= register_settings.size())
      return fail(LIBKVIT_ERROR_NO_MORE_DATA, QStringLiteral("Нет больше данных"));
    outputs_[LIBKVIT_PARAM_SETTING_ID] = register_settings[cursor_].first;
    outputs_[LIBKVIT_PARAM_SETTING_VALUE] = register_settings[cursor_].second;
    ++cursor_;
    return fail(0, {});
  }
  if (name == "end_read_records") {
    log.push_back("end_read_records");
    return end_listing_result == 0 ? fail(0, {}) : fail(2, QStringLiteral("Нет связи"));
  }
  if (name == "write_device_setting") {
    const int id = inputs_[LIBKVIT_PARAM_SETTING_ID].toInt();
    const QVariant value = inputs_[LIBKVIT_PARAM_SETTING_VALUE];
    const std::string text =
        value.userType() == QMetaType::Bool ? (value.toBool() ? "true" : "false") : value.toString().toStdString();
    // Logged before the refusal is decided, so refused writes show up in the log as well.
    log.push_back("write " + std::to_string(id) + "=" + text);
    if (refused_writes.count(id) != 0) return fail(164, QStringLiteral("Неверное значение настройки"));
    return fail(0, {});
  }
  return not_supported();
}

std::map<QString, QString> standard_mappings() {
  return {
      {QStringLiteral("Model"), QStringLiteral(R"([{"key":"500","description":"ЛИРАК-Ф"}])")},
      {QStringLiteral("Port"),
       QStringLiteral(R"([{"key":"0","description":"COM / VCOM"},{"key":"2","description":"TCP/IP"}])")},
      {QStringLiteral("ComFile"),
       QStringLiteral(R"([{"key":"COM1","description":"COM1"},{"key":"COM2","description":"COM2"}])")},
      {QStringLiteral("BaudRate"),
       QStringLiteral(R"([{"key":"9600","description":"9600"},{"key":"115200","description":"115200"}])")},
      {QStringLiteral("OfdChannel"),
       QStringLiteral(R"([{"key":"0","description":"Нет"},{"key":"2","description":"Через ПК"}])")},
  };
}

void ensure_application() {
  // QApplication keeps references to argc and argv, so both must live as long as it does.
  static int argc = 1;
  static char name[] = "dialogs_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    driver::dialogs::register_dialog_resources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/font/JetBrainsMono-Regular.ttf"));
    return a;
  }();
  (void)app;
}

}  // namespace ts::test
