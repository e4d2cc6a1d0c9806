// Devices that record every operation that reaches them and answer from a script.
#include "recording/recording_device.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "recording/recording_api.h"

namespace ts::test {

namespace {

// Holds one answer per result type, not per operation: an int set here is what every operation
// that takes its result from int_result gives back. The initial values are also what a reset
// restores.
struct script {
  int int_result = 0;
  double double_result = 0.0;
  bool bool_result = false;
  QString text;
  std::vector<std::uint8_t> bytes;
  std::int64_t seconds = 0;
};

// The mutex guards both the answers and the calls, because devices may be driven from other
// threads than the one that scripts and reads them.
struct recording {
  std::mutex mutex;
  script answers;
  std::vector<std::string> calls;
};

// There is one recording for the whole process, shared by all devices, so lines from several
// devices end up in one list in the order they arrive. Being a local static, it is built on first
// use and does not depend on the order in which other globals are initialized.
recording& state() {
  static recording r;
  return r;
}

// These overloads turn arguments into the text of a recorded line. They must stay above record():
// for built-in and std types the template sees only overloads declared before it, so one added
// further down would not be found.
std::string text_of(const QString& text) { return text.toStdString(); }
std::string text_of(int value) { return std::to_string(value); }
std::string text_of(std::int64_t value) { return std::to_string(value); }
// Without this overload a bool would be promoted to int and recorded as 1 or 0.
std::string text_of(bool value) { return value ? "true" : "false"; }
// Seventeen significant digits tell any two different doubles apart, at the price of showing the
// rounding: 0.1 is recorded as 0.10000000000000001, while 5.0 is recorded as 5.
std::string text_of(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}
// Two lowercase hex digits per byte without separators, so the bytes 0, 10 and 255 become 000aff.
// The array of three has room for the digits and the terminator that snprintf adds.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Records "name(a,b)" and hands back a copy of the script.
template <typename... Args>
script record(const char* name, const Args&... args) {
  // The line is put together before the lock is taken, so the lock covers only the shared state.
  std::string line = name;
  line += '(';
  // Keeps the comma away from the first argument. The fold below runs from left to right, so
  // arguments appear in the order of the call, and a call without any gives a bare pair of
  // parentheses.
  bool first = true;
  ((line += (first ? "" : ","), line += text_of(args), first = false), ...);
  line += ')';
  recording& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.calls.push_back(std::move(line));
  // The copy is made before the lock is released, so a test changing the script at the same moment
  // can't disturb the answer being used.
  return r.answers;
}

}  // namespace

// Defines an operation without arguments that answers the scripted int. The recorded name is made
// from the method's own name, so the two can't drift apart.
#define TS_RECORDED_COMMAND(operation) \
  int recording_device::operation() { return record(#operation).int_result; }

// The call is recorded like the others, but the answer is the uid given at construction and not a
// scripted text.
std::string recording_device::uid() const {
  record("uid");
  return uid_;
}
// The answer comes from the script alone: a recorded open() or close() does not change it, and
// after a reset a device says it is closed.
bool recording_device::is_opened() { return record("is_opened").bool_result; }
bool recording_device::is_occupied() const { return record("is_occupied").bool_result; }
bool recording_device::service_mode() const { return record("service_mode").bool_result; }

// The setters record the value and do not store it. A getter called afterwards gives the scripted
// answer, whatever was set before.
void recording_device::set_param_int(int id, std::int32_t value) { record("set_param_int", id, value); }
void recording_device::set_param_double(int id, double value) { record("set_param_double", id, value); }
void recording_device::set_param_bool(int id, bool value) { record("set_param_bool", id, value); }
void recording_device::set_param_str(int id, const QString& value) { record("set_param_str", id, value); }
// The time arrives here already as a count of seconds, so a recorded line shows how the export
// converted its date fields.
void recording_device::set_param_datetime(int id, std::int64_t seconds) { record("set_param_datetime", id, seconds); }
void recording_device::set_param_bytearray(int id, const std::vector<std::uint8_t>& value) {
  record("set_param_bytearray", id, value);
}
// The getters record only the id. Every id gets the same answer until the script changes.
std::int32_t recording_device::get_param_int(int id) { return record("get_param_int", id).int_result; }
double recording_device::get_param_double(int id) { return record("get_param_double", id).double_result; }
bool recording_device::get_param_bool(int id) { return record("get_param_bool", id).bool_result; }
QString recording_device::get_param_str(int id) { return record("get_param_str", id).text; }
std::int64_t recording_device::get_param_datetime(int id) { return record("get_param_datetime", id).seconds; }
std::vector<std::uint8_t> recording_device::get_param_bytearray(int id) {
  return record("get_param_bytearray", id).bytes;
}

QString recording_device::get_settings() { return record("get_settings").text; }
int recording_device::set_settings(const QString& json) { return record("set_settings", json).int_result; }
QString recording_device::get_single_setting(const QString& key) { return record("get_single_setting", key).text; }
void recording_device::set_single_setting(const QString& key, const QString& value) {
  record("set_single_setting", key, value);
}
QString recording_device::get_device_list() { return record("get_device_list").text; }
int recording_device::set_service_mode(bool on) { return record("set_service_mode", on).int_result; }
int recording_device::upload_file(int type, const QString& path) {
  return record("upload_file", type, path).int_result;
}
int recording_device::download_file(const QString& path) { return record("download_file", path).int_result; }

// Asking for the error is recorded too, so a test that counts calls must count these as well.
int recording_device::error_code() const { return record("error_code").int_result; }
QString recording_device::error_description() const { return record("error_description").text; }
void recording_device::reset_error() { record("reset_error"); }
// This and the other methods that report a failure answer -1 whatever the script says. A test can
// therefore tell a refusal by the export from a scripted result, and the recorded line tells which
// refusal it was.
int recording_device::not_supported() {
  record("not_supported");
  return -1;
}
int recording_device::invalid_param() {
  record("invalid_param");
  return -1;
}
int recording_device::unavailable(const QString& why) {
  record("unavailable", why);
  return -1;
}
void recording_device::closing_confirmed() { record("closing_confirmed"); }
// Both the code and the description are recorded, so a test can check the exact error an export
// raised without any error state in the device.
int recording_device::fail_with(int code, const QString& description) {
  record("fail_with", code, description);
  return -1;
}

// Each line defines one override declared in the header. An override declared there without a
// definition here leaves the class unable to link, so the two lists must change together.
TS_RECORDED_COMMAND(sale_of_labeled_products)
TS_RECORDED_COMMAND(beep)
TS_RECORDED_COMMAND(query_data)
TS_RECORDED_COMMAND(fn_query_data)
TS_RECORDED_COMMAND(report)
TS_RECORDED_COMMAND(cash_income)
TS_RECORDED_COMMAND(cash_outcome)
TS_RECORDED_COMMAND(open_shift)
TS_RECORDED_COMMAND(check_document_closed)
TS_RECORDED_COMMAND(operator_login)
TS_RECORDED_COMMAND(print_cliche)
TS_RECORDED_COMMAND(print_text)
TS_RECORDED_COMMAND(line_feed)
TS_RECORDED_COMMAND(device_reboot)
TS_RECORDED_COMMAND(cut)
TS_RECORDED_COMMAND(print_picture)
TS_RECORDED_COMMAND(print_picture_by_number)
TS_RECORDED_COMMAND(print_barcode)
TS_RECORDED_COMMAND(open_drawer)
TS_RECORDED_COMMAND(clear_pictures)
TS_RECORDED_COMMAND(read_device_setting)
TS_RECORDED_COMMAND(write_device_setting)
TS_RECORDED_COMMAND(commit_settings)
TS_RECORDED_COMMAND(run_command)
TS_RECORDED_COMMAND(write_date_time)
TS_RECORDED_COMMAND(init_settings)
TS_RECORDED_COMMAND(reset_settings)
TS_RECORDED_COMMAND(init_device)
TS_RECORDED_COMMAND(util_form_tlv)
TS_RECORDED_COMMAND(upload_picture_memory)
TS_RECORDED_COMMAND(upload_pixel_buffer_memory)
TS_RECORDED_COMMAND(download_picture)
TS_RECORDED_COMMAND(download_pixel_buffer)
TS_RECORDED_COMMAND(print_pixel_buffer)
TS_RECORDED_COMMAND(util_tag_info)
TS_RECORDED_COMMAND(open_receipt)
TS_RECORDED_COMMAND(cancel_receipt)
TS_RECORDED_COMMAND(registration)
TS_RECORDED_COMMAND(receipt_tax)
TS_RECORDED_COMMAND(payment)
TS_RECORDED_COMMAND(close_receipt)
TS_RECORDED_COMMAND(receipt_total)
TS_RECORDED_COMMAND(util_mapping)
TS_RECORDED_COMMAND(fn_operation)
TS_RECORDED_COMMAND(util_form_nomenclature)
TS_RECORDED_COMMAND(parse_marking_code)
TS_RECORDED_COMMAND(begin_read_records)
TS_RECORDED_COMMAND(read_next_record)
TS_RECORDED_COMMAND(end_read_records)
TS_RECORDED_COMMAND(read_model_flags)
TS_RECORDED_COMMAND(init_mgm)
TS_RECORDED_COMMAND(read_device_setting_raw)
TS_RECORDED_COMMAND(write_device_setting_raw)
TS_RECORDED_COMMAND(enable_ofd_channel)
TS_RECORDED_COMMAND(disable_ofd_channel)
TS_RECORDED_COMMAND(begin_marking_code_validation)
TS_RECORDED_COMMAND(cancel_marking_code_validation)
TS_RECORDED_COMMAND(get_marking_code_validation_status)
TS_RECORDED_COMMAND(accept_marking_code)
TS_RECORDED_COMMAND(decline_marking_code)
TS_RECORDED_COMMAND(clear_marking_code_validation_result)
TS_RECORDED_COMMAND(check_marking_code_validations_ready)
TS_RECORDED_COMMAND(update_fnm_keys)
TS_RECORDED_COMMAND(write_sales_notice)
TS_RECORDED_COMMAND(ping_marking_server)
TS_RECORDED_COMMAND(get_marking_server_status)
TS_RECORDED_COMMAND(fn_write_attributes)
TS_RECORDED_COMMAND(copy_log_file)
TS_RECORDED_COMMAND(validate_json)
TS_RECORDED_COMMAND(process_json)
TS_RECORDED_COMMAND(exec_driver_script)
TS_RECORDED_COMMAND(upload_driver_script)
TS_RECORDED_COMMAND(exec_driver_script_by_id)
TS_RECORDED_COMMAND(open)
TS_RECORDED_COMMAND(close)
TS_RECORDED_COMMAND(apply_single_settings)

}  // namespace ts::test

using ts::test::state;

extern "C" {

// Assigning an empty script brings back the initial values declared in the struct, so a new answer
// field is reset without a change here.
TS_RECORDING_API void recording_reset(void) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.calls.clear();
  r.answers = {};
}

// The value stays in force for any number of calls until it is scripted again or reset; answers
// are not used up.
TS_RECORDING_API void recording_script_int(int value) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.answers.int_result = value;
}

TS_RECORDING_API void recording_script_double(double value) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.answers.double_result = value;
}

// Takes an int because the interface is plain C; any value other than 0 counts as true.
TS_RECORDING_API void recording_script_bool(int value) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.answers.bool_result = value != 0;
}

// The text ends at its first zero byte, so a text with a zero inside can't be scripted this way.
TS_RECORDING_API void recording_script_text(const char* utf8) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.answers.text = QString::fromUtf8(utf8);
}

// Copies the bytes, so the caller may free its buffer right after the call. A size of 0 leaves an
// empty value.
TS_RECORDING_API void recording_script_bytes(const unsigned char* bytes, int size) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.answers.bytes.assign(bytes, bytes + size);
}

TS_RECORDING_API void recording_script_seconds(long long seconds) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.answers.seconds = seconds;
}

TS_RECORDING_API int recording_call_count(void) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  return static_cast<int>(r.calls.size());
}

// The range is checked under the same lock as the access, so the list can't shrink between the
// two. A negative index must be refused before the cast, which would turn it into a huge position.
TS_RECORDING_API const char* recording_call(int index) {
  auto& r = state();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (index < 0 || index >= static_cast<int>(r.calls.size())) return nullptr;
  return r.calls[static_cast<std::size_t>(index)].c_str();
}

}  // extern "C"
