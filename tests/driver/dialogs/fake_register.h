#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/device_base.h"
#include "dialogs/dialog_operation.h"
#include "dictionary/device_settings.h"

namespace ts::test {

// A register for the dialogs: driver settings kept as the driver keeps them, choice lists per
// settings key, a status, and a list of register settings that the records listing walks. Every
// operation that reaches the register is written to `log` ("open", "write 184=text", ...);
// input parameters are cleared after each operation, as the driver does.
class fake_register final : public driver::device_base {
 public:
  fake_register();

  driver::device_settings settings{true};
  std::map<QString, QString> mappings;  // settings key -> JSON array of {key, description}
  bool fiscal = true;
  QString model_name = QStringLiteral("ЛИРАК-Ф");
  QString serial = QStringLiteral("0012345678");
  QString firmware = QStringLiteral("3.0.12");
  int open_error = 0;                                       // non-zero: open fails with this error
  std::vector<std::pair<int, QVariant>> register_settings;  // in listing order
  int listing_fails_after = -1;                             // records read before the listing fails
  int end_listing_result = 0;
  std::set<int> refused_writes;
  std::vector<std::string> log;

  std::string uid() const override { return "1"; }
  bool is_opened() override { return opened_; }
  bool is_occupied() const override { return false; }
  bool service_mode() const override { return false; }
  int open() override;
  int close() override;

  void set_param_int(int id, std::int32_t value) override { inputs_[id] = value; }
  void set_param_double(int id, double value) override { inputs_[id] = value; }
  void set_param_bool(int id, bool value) override { inputs_[id] = value; }
  void set_param_str(int id, const QString& value) override { inputs_[id] = value; }
  void set_param_datetime(int id, std::int64_t seconds) override { inputs_[id] = qint64(seconds); }
  void set_param_bytearray(int, const std::vector<std::uint8_t>&) override {}
  std::int32_t get_param_int(int id) override { return outputs_[id].toInt(); }
  double get_param_double(int id) override { return outputs_[id].toDouble(); }
  bool get_param_bool(int id) override { return outputs_[id].toBool(); }
  QString get_param_str(int id) override { return outputs_[id].toString(); }
  std::int64_t get_param_datetime(int id) override { return outputs_[id].toLongLong(); }
  std::vector<std::uint8_t> get_param_bytearray(int) override { return {}; }

  QString get_settings() override { return settings.get_settings(); }
  int set_settings(const QString& json) override;
  QString get_single_setting(const QString& key) override { return settings.get_single_setting(key); }
  void set_single_setting(const QString&, const QString&) override {}
  int apply_single_settings() override { return 0; }
  QString get_device_list() override { return {}; }
  int set_service_mode(bool) override { return 0; }
  int upload_file(int, const QString&) override { return not_supported(); }
  int download_file(const QString&) override { return not_supported(); }

#define TS_TASK_DEVICE_OPERATION(name) \
  int name() override { return operation(#name); }
#include "task_device_operations.inc"
#undef TS_TASK_DEVICE_OPERATION

  int error_code() const override { return error_; }
  QString error_description() const override { return description_; }
  void reset_error() override { fail(0, {}); }
  int not_supported() override { return fail(11, QStringLiteral("Не поддерживается")); }
  int invalid_param() override { return fail(13, QStringLiteral("Неверный параметр")); }
  int unavailable(const QString& why) override { return fail(12, why); }
  int fail_with(int code, const QString& description) override { return fail(code, description); }
  void closing_confirmed() override {}

  // The log lines of one kind ("write ", "open", ...), in order.
  std::vector<std::string> log_of(const std::string& prefix) const;

 private:
  int operation(const std::string& name);
  int answer(const std::string& name);
  int fail(int code, const QString& text);

  bool opened_ = false;
  std::size_t cursor_ = 0;
  std::map<int, QVariant> inputs_;
  std::map<int, QVariant> outputs_;
  int error_ = 0;
  QString description_;
};

// Runs the dialogs' steps straight on the fake register (on the pool thread that asks), or answers
// nothing once the register is `gone`, as the driver does for a handle that no longer lives.
class direct_link final : public driver::dialogs::device_link_base {
 public:
  explicit direct_link(driver::device_base& device) : device_(device) {}
  std::any run(const driver::dialogs::device_step& step) override { return gone ? std::any() : step(device_); }
  bool gone = false;

 private:
  driver::device_base& device_;
};

// The choice lists of the connection settings as the driver maps them (a short COM list).
std::map<QString, QString> standard_mappings();

// The process's widget application, made on first use.
void ensure_application();

}  // namespace ts::test
