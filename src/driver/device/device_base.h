#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::driver {

// One register as the exported interface sees it. A handle is the address of an object of
// this type; every exported operation calls one of these operations, on the driver thread.
//
// Operations that carry out something return 0 on success and -1 on failure, the reason being
// kept in the error state (error_code, error_description) until the next operation clears it.
class device_base {
 public:
  virtual ~device_base() = default;

  virtual std::string uid() const = 0;
  virtual bool is_opened() = 0;
  virtual bool is_occupied() const = 0;
  virtual bool service_mode() const = 0;

  virtual int open() = 0;
  virtual int close() = 0;

  // Input parameters of the next operation. Ids above 0xFFFF are driver parameters, the others
  // fiscal tags. A date-time is a count of seconds since 1970-01-01 00:00:00 UTC.
  virtual void set_param_int(int id, std::int32_t value) = 0;
  virtual void set_param_double(int id, double value) = 0;
  virtual void set_param_bool(int id, bool value) = 0;
  virtual void set_param_str(int id, const QString& value) = 0;
  virtual void set_param_datetime(int id, std::int64_t seconds) = 0;
  virtual void set_param_bytearray(int id, const std::vector<std::uint8_t>& value) = 0;
  // Output parameters of the last operation; an id it did not produce reads as the zero value.
  virtual std::int32_t get_param_int(int id) = 0;
  virtual double get_param_double(int id) = 0;
  virtual bool get_param_bool(int id) = 0;
  virtual QString get_param_str(int id) = 0;
  virtual std::int64_t get_param_datetime(int id) = 0;
  virtual std::vector<std::uint8_t> get_param_bytearray(int id) = 0;

  // The driver settings: the whole set as JSON, or one key at a time through a collection of
  // changes that apply_single_settings puts in force.
  virtual QString get_settings() = 0;
  virtual int set_settings(const QString& json) = 0;
  virtual QString get_single_setting(const QString& key) = 0;
  virtual void set_single_setting(const QString& key, const QString& value) = 0;
  virtual int apply_single_settings() = 0;

  virtual QString get_device_list() = 0;
  virtual int sale_of_labeled_products() = 0;
  virtual int set_service_mode(bool on) = 0;

  virtual int beep() = 0;
  virtual int query_data() = 0;
  virtual int fn_query_data() = 0;
  virtual int report() = 0;
  virtual int cash_income() = 0;
  virtual int cash_outcome() = 0;
  virtual int open_shift() = 0;
  virtual int check_document_closed() = 0;
  virtual int operator_login() = 0;
  virtual int print_cliche() = 0;
  virtual int print_text() = 0;
  virtual int line_feed() = 0;
  virtual int device_reboot() = 0;
  virtual int cut() = 0;
  virtual int print_picture() = 0;
  virtual int print_picture_by_number() = 0;
  virtual int print_barcode() = 0;
  virtual int open_drawer() = 0;
  virtual int clear_pictures() = 0;
  virtual int read_device_setting() = 0;
  virtual int write_device_setting() = 0;
  virtual int commit_settings() = 0;
  virtual int run_command() = 0;
  virtual int write_date_time() = 0;
  virtual int init_settings() = 0;
  virtual int reset_settings() = 0;
  virtual int init_device() = 0;
  virtual int util_form_tlv() = 0;
  virtual int upload_picture_memory() = 0;
  virtual int upload_pixel_buffer_memory() = 0;
  virtual int download_picture() = 0;
  virtual int download_pixel_buffer() = 0;
  virtual int print_pixel_buffer() = 0;
  virtual int util_tag_info() = 0;
  virtual int open_receipt() = 0;
  virtual int cancel_receipt() = 0;
  virtual int registration() = 0;
  virtual int receipt_tax() = 0;
  virtual int payment() = 0;
  virtual int close_receipt() = 0;
  virtual int receipt_total() = 0;
  virtual int util_mapping() = 0;
  virtual int fn_operation() = 0;
  virtual int util_form_nomenclature() = 0;
  virtual int parse_marking_code() = 0;
  virtual int begin_read_records() = 0;
  virtual int read_next_record() = 0;
  virtual int end_read_records() = 0;
  virtual int read_model_flags() = 0;
  virtual int init_mgm() = 0;

  // File transfer between a local file and the register.
  virtual int upload_file(int type, const QString& path) = 0;
  virtual int download_file(const QString& path) = 0;

  virtual int read_device_setting_raw() = 0;
  virtual int write_device_setting_raw() = 0;
  virtual int enable_ofd_channel() = 0;
  virtual int disable_ofd_channel() = 0;
  virtual int begin_marking_code_validation() = 0;
  virtual int cancel_marking_code_validation() = 0;
  virtual int get_marking_code_validation_status() = 0;
  virtual int accept_marking_code() = 0;
  virtual int decline_marking_code() = 0;
  virtual int clear_marking_code_validation_result() = 0;
  virtual int check_marking_code_validations_ready() = 0;
  virtual int update_fnm_keys() = 0;
  virtual int write_sales_notice() = 0;
  virtual int ping_marking_server() = 0;
  virtual int get_marking_server_status() = 0;
  virtual int fn_write_attributes() = 0;
  virtual int copy_log_file() = 0;

  // JSON tasks and driver scripts.
  virtual int validate_json() = 0;
  virtual int process_json() = 0;
  virtual int exec_driver_script() = 0;
  virtual int upload_driver_script() = 0;
  virtual int exec_driver_script_by_id() = 0;

  virtual int error_code() const = 0;
  virtual QString error_description() const = 0;
  virtual void reset_error() = 0;

  // The answer to an operation the driver does not carry out: error 11, -1.
  virtual int not_supported() = 0;
  // The answer to arguments the caller should never have passed (a null text, a negative
  // count, a date that does not exist): error 13, -1. Nothing is sent.
  virtual int invalid_param() = 0;
  // The answer to an operation this process cannot carry out as it stands (a dialog with no
  // display to show it on): error 12 with `why` as its description, -1. Nothing is sent.
  virtual int unavailable(const QString& why) = 0;
  // The answer of a call that failed for a reason the driver tells itself (a script's course
  // over several operations): error `code` with `description`, -1. Nothing is sent.
  virtual int fail_with(int code, const QString& description) = 0;
  // The receipt whose closing's answer was lost is known to be closed (a script asked the
  // register within the same task): what was kept to print after it prints now.
  virtual void closing_confirmed() = 0;
};

}  // namespace ts::driver
