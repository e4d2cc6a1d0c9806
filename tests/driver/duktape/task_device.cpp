/*
 * Stands in for a fiscal device in tests: it records operations as text and replies with answers
 * queued beforehand. Setters collect parameters in order, an operation turns them into one call
 * line and clears them, and the chosen answer supplies the outputs and error state that later
 * reads see. Setting or reading a parameter also clears the error, so a caller must fetch the
 * error and its description before touching parameters again.
 */
#include "task_device.h"

#include <QDateTime>
#include <cstdio>

#include "dictionary/error.h"
#include "libkvit.h"
#include "libkvit_settings.h"

namespace ts::test {

namespace {

struct named {
  const char* name;
  double value;
};

// The include expands once per constant: a number becomes a pair of its spelled name and value, a
// text constant becomes nothing. The # operator keeps the name as written even if it is itself a
// macro.
#define TS_KVIT_NUMBER(name) {#name, static_cast<double>(name)},
#define TS_KVIT_TEXT(name)
const named constants[] = {
#include "kvit_constants.inc"
};
#undef TS_KVIT_NUMBER
#undef TS_KVIT_TEXT

// The name of a driver parameter without its prefix; a fiscal tag by its number.
std::string param_name(int id) {
  // Built on the first call and kept for the process.
  static const std::map<int, std::string> names = [] {
    std::map<int, std::string> m;
    const std::string prefix = "LIBKVIT_PARAM_";
    for (const named& c : constants) {
      const std::string name = c.name;
      // emplace keeps the first name seen for a number, so the two range bounds are skipped lest
      // they take the place of a real parameter with the same value.
      if (name.rfind(prefix, 0) != 0 || name == "LIBKVIT_PARAM_FIRST" || name == "LIBKVIT_PARAM_LAST") continue;
      m.emplace(static_cast<int>(c.value), name.substr(prefix.size()));
    }
    return m;
  }();
  const auto it = names.find(id);
  // Ids up to 65535 print as numbers even when the table knows them, so 1008 reads as "1008".
  return it != names.end() && id > 0xFFFF ? it->second : std::to_string(id);
}

// Bytes 0A FF give "x0AFF" and an empty array gives just "x". Dates are written in UTC, so the
// expected lines don't depend on the host's time zone.
std::string text_of(const param_value& v) {
  char buffer[64];
  switch (v.type) {
    case param_value::kind::integer:
      return std::to_string(v.number);
    case param_value::kind::real:
      std::snprintf(buffer, sizeof buffer, "%.10g", v.real);
      return buffer;
    case param_value::kind::boolean:
      return v.number ? "true" : "false";
    case param_value::kind::text:
      return '"' + v.text.toStdString() + '"';
    case param_value::kind::date_time:
      return QDateTime::fromSecsSinceEpoch(v.number, Qt::UTC).toString(Qt::ISODate).toStdString();
    case param_value::kind::bytes: {
      std::string out = "x";
      for (std::uint8_t b : v.bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        out += buffer;
      }
      return out;
    }
  }
  return {};
}

// The parameter whose value picks among several answers to one operation; 0 means the operation
// has none.
int selecting_input(const std::string& operation) {
  if (operation == "query_data") return LIBKVIT_PARAM_DATA_TYPE;
  if (operation == "fn_query_data") return LIBKVIT_PARAM_FN_DATA_TYPE;
  if (operation == "report") return LIBKVIT_PARAM_REPORT_TYPE;
  if (operation == "begin_read_records") return LIBKVIT_PARAM_RECORDS_TYPE;
  if (operation == "read_device_setting" || operation == "write_device_setting") return LIBKVIT_PARAM_SETTING_ID;
  return 0;
}

}  // namespace

task_device::task_device() = default;

// Replaces whatever was queued for this pair. Selector -1 serves calls that no more specific
// answer matches.
void task_device::answer(const std::string& operation, int selector, device_answer a) {
  answers_[{operation, selector}] = {std::move(a)};
}

// Queues behind earlier answers. With A then B queued, the first run gets A and every later one B,
// since the last answer is never removed.
void task_device::answer_next(const std::string& operation, int selector, device_answer a) {
  answers_[{operation, selector}].push_back(std::move(a));
}

void task_device::fail(const std::string& operation, int selector, int code) {
  device_answer a;
  a.error = code;
  answer(operation, selector, std::move(a));
}

// Hands over the recorded calls and empties the record, dropping the noted output reads too.
std::vector<std::string> task_device::take_calls() {
  std::vector<std::string> out;
  out.swap(calls_);
  reads_.clear();
  return out;
}

void task_device::reset_error() {
  error_ = 0;
  description_ = driver::error::description(std::int64_t{0});
}

// An operation without a queued answer succeeds with no outputs. Inputs are consumed even when the
// answer is a failure, so the next operation starts with none.
int task_device::run(const char* name) {
  const std::string operation = name;
  std::string line = operation + '(';
  int selector = -1;
  const int selecting = selecting_input(operation);
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    if (i) line += ", ";
    line += param_name(inputs_[i].first) + '=' + text_of(inputs_[i].second);
    // If the selecting parameter was set twice, the later value wins.
    if (selecting && inputs_[i].first == selecting) selector = static_cast<int>(inputs_[i].second.number);
  }
  calls_.push_back(line + ')');
  inputs_.clear();
  outputs_.clear();
  reset_error();

  auto it = answers_.find({operation, selector});
  // No answer for this exact selector, so try the general one.
  if (it == answers_.end()) it = answers_.find({operation, -1});
  if (it == answers_.end()) return 0;
  // Copied, because pop_front destroys the queued element.
  device_answer a = it->second.front();
  if (it->second.size() > 1) it->second.pop_front();
  // Set before the error check, so a failing answer can still carry outputs.
  outputs_ = a.outputs;
  if (a.error == 0) return 0;
  error_ = a.error;
  description_ = driver::error::description(std::int64_t{a.error});
  return -1;
}

void task_device::set(int id, param_value v) {
  reset_error();
  inputs_.emplace_back(id, std::move(v));
}

// Null when the last answer lacks this id; the getters turn that into zero, false or an empty
// value.
const param_value* task_device::output(int id) {
  reset_error();
  reads_.push_back(param_name(id));
  const auto it = outputs_.find(id);
  return it == outputs_.end() ? nullptr : &it->second;
}

void task_device::set_param_int(int id, std::int32_t value) { set(id, param_value::of(std::int64_t{value})); }
void task_device::set_param_double(int id, double value) { set(id, param_value::of(value)); }
void task_device::set_param_bool(int id, bool value) { set(id, param_value::of(value)); }
void task_device::set_param_str(int id, const QString& value) {
  param_value v;
  v.type = param_value::kind::text;
  v.text = value;
  set(id, v);
}
void task_device::set_param_datetime(int id, std::int64_t seconds) { set(id, param_value::seconds(seconds)); }
void task_device::set_param_bytearray(int id, const std::vector<std::uint8_t>& value) {
  set(id, param_value::of(value));
}

// Reals lose their fraction, so 2.9 reads as 2; text that isn't a whole number reads as 0.
std::int32_t task_device::get_param_int(int id) {
  const param_value* v = output(id);
  if (!v) return 0;
  if (v->type == param_value::kind::real) return static_cast<std::int32_t>(v->real);
  if (v->type == param_value::kind::text) return v->text.toInt();
  return static_cast<std::int32_t>(v->number);
}
double task_device::get_param_double(int id) {
  const param_value* v = output(id);
  if (!v) return 0.0;
  return v->type == param_value::kind::real ? v->real : static_cast<double>(v->number);
}
bool task_device::get_param_bool(int id) {
  const param_value* v = output(id);
  return v && v->number != 0;
}
QString task_device::get_param_str(int id) {
  const param_value* v = output(id);
  if (!v) return {};
  if (v->type == param_value::kind::text) return v->text;
  if (v->type == param_value::kind::real) return QString::number(v->real);
  return QString::number(v->number);
}
std::int64_t task_device::get_param_datetime(int id) {
  const param_value* v = output(id);
  return v ? v->number : 0;
}
std::vector<std::uint8_t> task_device::get_param_bytearray(int id) {
  const param_value* v = output(id);
  return v ? v->bytes : std::vector<std::uint8_t>{};
}

// Goes through run to log the call and use up the inputs, then overrides whatever result a queued
// answer gave.
int task_device::not_supported() {
  run("not_supported");
  error_ = LIBKVIT_ERROR_NOT_SUPPORTED;
  description_ = driver::error::description(std::int64_t{error_});
  return -1;
}

int task_device::invalid_param() {
  run("invalid_param");
  error_ = LIBKVIT_ERROR_INVALID_PARAM;
  description_ = driver::error::description(std::int64_t{error_});
  return -1;
}

// The description is the caller's text here, not the dictionary's entry for the code.
int task_device::unavailable(const QString& why) {
  run("unavailable");
  error_ = LIBKVIT_ERROR_INVALID_MODE;
  description_ = why;
  return -1;
}

int task_device::fail_with(int code, const QString& description) {
  run("fail_with");
  error_ = code;
  description_ = description;
  return -1;
}

// Each listed operation becomes a method that passes its own name to run, so the logged name and
// the key for answers always match the method.
#define TS_TASK_DEVICE_OPERATION(name) \
  int task_device::name() { return run(#name); }
#include "task_device_operations.inc"
#undef TS_TASK_DEVICE_OPERATION

}  // namespace ts::test
