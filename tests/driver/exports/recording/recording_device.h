/*
 * Takes the place of a real device behind the driver's exports, so that a test can see which
 * operation an export reached and with which arguments. Each override adds a line to a recording
 * shared by the whole process. Results come from a script in that same recording, apart from the
 * uid and the fixed -1 of the failure methods. A test therefore scripts the answers first, calls
 * the export and then reads the lines. Nothing set on a device changes what it answers later.
 */
#pragma once

#include <string>

#include "device/device_base.h"

namespace ts::test {

// A device that records each operation with its arguments and answers what the script says.
class recording_device final : public driver::device_base {
 public:
  // The uid is taken by value and moved, so the device owns its copy and the caller's string need
  // not outlive it.
  explicit recording_device(std::string uid) : uid_(std::move(uid)) {}

  std::string uid() const override;
  bool is_opened() override;
  bool is_occupied() const override;
  bool service_mode() const override;
  // Opening and closing only leave a line and answer the scripted int. A test that needs an open
  // device must script the bool behind is_opened() itself.
  int open() override;
  int close() override;

  // The signatures show the form in which values must arrive from the exports: texts as QString,
  // times as seconds, byte values as a vector that carries its own length.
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

  // Settings texts are neither parsed nor checked here, so even malformed JSON is recorded as it
  // came and gets the scripted result.
  QString get_settings() override;
  int set_settings(const QString& json) override;
  QString get_single_setting(const QString& key) override;
  void set_single_setting(const QString& key, const QString& value) override;
  int apply_single_settings() override;

  QString get_device_list() override;
  int sale_of_labeled_products() override;
  int set_service_mode(bool on) override;

  // The operations from here on mostly take no arguments, so their recorded line is just the name
  // with empty parentheses. The two file operations further down also record what they are given.
  int beep() override;
  int query_data() override;
  int fn_query_data() override;
  int report() override;
  int cash_income() override;
  int cash_outcome() override;
  int open_shift() override;
  int check_document_closed() override;
  int operator_login() override;
  int print_cliche() override;
  int print_text() override;
  int line_feed() override;
  int device_reboot() override;
  int cut() override;
  int print_picture() override;
  int print_picture_by_number() override;
  int print_barcode() override;
  int open_drawer() override;
  int clear_pictures() override;
  int read_device_setting() override;
  int write_device_setting() override;
  int commit_settings() override;
  int run_command() override;
  int write_date_time() override;
  int init_settings() override;
  int reset_settings() override;
  int init_device() override;
  int util_form_tlv() override;
  int upload_picture_memory() override;
  int upload_pixel_buffer_memory() override;
  int download_picture() override;
  int download_pixel_buffer() override;
  int print_pixel_buffer() override;
  int util_tag_info() override;
  int open_receipt() override;
  int cancel_receipt() override;
  int registration() override;
  int receipt_tax() override;
  int payment() override;
  int close_receipt() override;
  int receipt_total() override;
  int util_mapping() override;
  int fn_operation() override;
  int util_form_nomenclature() override;
  int parse_marking_code() override;
  int begin_read_records() override;
  int read_next_record() override;
  int end_read_records() override;
  int read_model_flags() override;
  int init_mgm() override;
  // The type and the path are recorded and no file is touched, so the path need not exist.
  int upload_file(int type, const QString& path) override;
  int download_file(const QString& path) override;
  int read_device_setting_raw() override;
  int write_device_setting_raw() override;
  int enable_ofd_channel() override;
  int disable_ofd_channel() override;
  int begin_marking_code_validation() override;
  int cancel_marking_code_validation() override;
  int get_marking_code_validation_status() override;
  int accept_marking_code() override;
  int decline_marking_code() override;
  int clear_marking_code_validation_result() override;
  int check_marking_code_validations_ready() override;
  int update_fnm_keys() override;
  int write_sales_notice() override;
  int ping_marking_server() override;
  int get_marking_server_status() override;
  int fn_write_attributes() override;
  int copy_log_file() override;
  int validate_json() override;
  int process_json() override;
  int exec_driver_script() override;
  int upload_driver_script() override;
  int exec_driver_script_by_id() override;

  // Recording works from const methods too, because the recording lives outside the object.
  int error_code() const override;
  QString error_description() const override;
  void reset_error() override;
  // From here on are the methods through which an error is raised on the device. They leave
  // error_code() and error_description() as scripted, so a test must look for the recorded line
  // and not for a changed code.
  int not_supported() override;
  int invalid_param() override;
  int unavailable(const QString& why) override;
  int fail_with(int code, const QString& description) override;
  void closing_confirmed() override;

 private:
  // The only state a device has of its own, and it never changes, so reading it needs no lock.
  const std::string uid_;
};

}  // namespace ts::test
