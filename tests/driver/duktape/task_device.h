#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "device/device_base.h"

namespace ts::test {

// One parameter value as the device holds it; the getters convert between the kinds.
struct param_value {
  enum class kind { integer, real, boolean, text, date_time, bytes } type = kind::integer;
  std::int64_t number = 0;  // integer, boolean, date-time (seconds)
  double real = 0.0;
  QString text;
  std::vector<std::uint8_t> bytes;

  static param_value of(std::int64_t n) { return {kind::integer, n, 0.0, {}, {}}; }
  static param_value of(double d) { return {kind::real, 0, d, {}, {}}; }
  static param_value of(bool b) { return {kind::boolean, b ? 1 : 0, 0.0, {}, {}}; }
  static param_value of(const char* utf8) { return {kind::text, 0, 0.0, QString::fromUtf8(utf8), {}}; }
  static param_value seconds(std::int64_t s) { return {kind::date_time, s, 0.0, {}, {}}; }
  static param_value of(std::vector<std::uint8_t> b) { return {kind::bytes, 0, 0.0, {}, std::move(b)}; }
};

// What one operation answers: its error (0 for success) and its output parameters.
struct device_answer {
  int error = 0;
  std::map<int, param_value> outputs;
};

// A register for the task scripts: every operation is recorded with the input parameters set
// before it ("fn_query_data(FN_DATA_TYPE=12)"; fiscal tags by number, driver parameters by name
// without the LIBKVIT_PARAM_ prefix), takes and clears them, and answers from a script.
//
// Answers are keyed by the operation and the value of its selecting input (the data type of
// queries, the report type, the records type, the setting id; -1 for operations without one,
// and as the fallback). `answer` replaces the key's answers, `answer_next` queues one more:
// they are given in turn and the last is kept.
class task_device final : public driver::device_base {
 public:
  task_device();

  void answer(const std::string& operation, int selector, device_answer a);
  void answer(const std::string& operation, device_answer a) { answer(operation, -1, std::move(a)); }
  void answer_next(const std::string& operation, int selector, device_answer a);
  void answer_next(const std::string& operation, device_answer a) { answer_next(operation, -1, std::move(a)); }
  // A failing operation: error `code`, its standard description.
  void fail(const std::string& operation, int selector, int code);
  void fail(const std::string& operation, int code) { fail(operation, -1, code); }

  // The calls since the last take_calls, one line each.
  std::vector<std::string> take_calls();
  const std::vector<std::string>& calls() const { return calls_; }
  // The outputs read since the last take_calls, named as the inputs of a call line, in order.
  const std::vector<std::string>& reads() const { return reads_; }

  std::string uid() const override { return "1"; }
  bool is_opened() override { return true; }
  bool is_occupied() const override { return false; }
  bool service_mode() const override { return false; }
  int open() override { return 0; }
  int close() override { return 0; }

  void set_param_int(int id, std::int32_t value) override;
  void set_param_double(int id, double value) override;
  void set_param_bool(int id, bool value) override;
  void set_param_str(int id, const QString& value) override;
  void set_param_datetime(int id, std::int64_t seconds) override;
  void set_param_bytearray(int id, const std::vector<std::uint8_t>& value) override;
  std::int32_t get_param_int(int id) override;
  double get_param_double(int id) override;
  bool get_param_bool(int id) override;
  QString get_param_str(int id) override;
  std::int64_t get_param_datetime(int id) override;
  std::vector<std::uint8_t> get_param_bytearray(int id) override;

  QString get_settings() override { return "{}"; }
  int set_settings(const QString&) override { return 0; }
  QString get_single_setting(const QString&) override { return {}; }
  void set_single_setting(const QString&, const QString&) override {}
  int apply_single_settings() override { return 0; }
  QString get_device_list() override { return {}; }
  int set_service_mode(bool) override { return 0; }
  int upload_file(int, const QString&) override { return 0; }
  int download_file(const QString&) override { return 0; }

#define TS_TASK_DEVICE_OPERATION(name) int name() override;
#include "task_device_operations.inc"
#undef TS_TASK_DEVICE_OPERATION

  int error_code() const override { return error_; }
  QString error_description() const override { return description_; }
  void reset_error() override;
  int not_supported() override;
  int invalid_param() override;
  int unavailable(const QString& why) override;
  int fail_with(int code, const QString& description) override;
  void closing_confirmed() override { run("closing_confirmed"); }

 private:
  int run(const char* name);
  void set(int id, param_value v);
  const param_value* output(int id);

  std::vector<std::pair<int, param_value>> inputs_;
  std::map<int, param_value> outputs_;
  std::map<std::pair<std::string, int>, std::deque<device_answer>> answers_;
  std::vector<std::string> calls_;
  std::vector<std::string> reads_;
  int error_ = 0;
  QString description_;
};

}  // namespace ts::test
