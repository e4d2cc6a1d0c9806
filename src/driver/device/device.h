#pragma once

#include <QString>
#include <caf/actor.hpp>
#include <caf/scoped_actor.hpp>
#include <memory>
#include <string>
#include <vector>

#include "command/command_deadline.h"
#include "command/deferred_print.h"
#include "common/command_type.h"
#include "common/timeouts.h"
#include "device/device_base.h"
#include "device/engine_base.h"
#include "dictionary/device_settings.h"
#include "dictionary/error.h"

namespace ts {
class caf_system_base;
class standard_path_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

// How the reply and a failure of one kind of device request are handled and logged.
struct device_request_kind;

// One register. The device does not talk to the register itself: every operation that needs it
// becomes a blocking request (req_from_device_atom, uid, command type, payload) to the shared
// device-manager actor, which answers (code, text). The device keeps the connection flags and
// the error state of the last operation, and holds the register's driver settings and its
// script engine. Used on the driver thread only; no lock.
class device final : public device_base {
 public:
  static constexpr qint64 max_settings_file_size = 1024 * 1024;
  // Loads the settings from settings.json in the settings folder; a missing, unreadable or
  // invalid file leaves the defaults, and so does one that is no regular file, is larger than
  // max_settings_file_size, or that (or whose folder) another user may change. Sends nothing.
  device(std::string uid, caf::actor manager, caf_system_base& system, logger::logger_base& logger,
         timeouts_base& timeouts, standard_path_base& paths, const engine_factory& engines = make_engine);
  ~device() override;

  std::string uid() const override { return uid_; }
  bool is_opened() override;
  bool is_occupied() const override { return occupied_; }
  bool service_mode() const override { return service_mode_; }

  int open() override;
  int close() override;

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

  QString get_settings() override;
  int set_settings(const QString& json) override;
  QString get_single_setting(const QString& key) override;
  void set_single_setting(const QString& key, const QString& value) override;
  int apply_single_settings() override;

  QString get_device_list() override;
  int sale_of_labeled_products() override;
  int set_service_mode(bool on) override;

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

  int error_code() const override;
  QString error_description() const override;
  void reset_error() override;

  int not_supported() override;
  int invalid_param() override;
  int unavailable(const QString& why) override;
  int fail_with(int code, const QString& description) override;
  void closing_confirmed() override;

 private:
  struct outcome {
    bool replied = false;  // false: the request failed inside the actor system
    error::value code = error::ok;
    std::string text;     // the reply text
    QString result_text;  // "<code> [<description>]" of the reply's code
  };

  // One blocking request to the device-manager actor with the reply and error handling that
  // `kind` describes: the code is stored (when `store`), the reply line and the error line are
  // logged, and a failure inside the actor system leaves error 6.
  outcome exchange(const device_request_kind& kind, command_type type, const std::string& payload,
                   timeouts_base::duration timeout, bool store = true, const QString& extra = QString());
  // Stores the code (when `store`); code 241 marks the register as neither opened nor
  // occupied. Returns "<code> [<description>]".
  QString store_error(error::value code, bool store);

  // Clears the error state, names the command in the log and asks the register; 0 or -1. The
  // text of a failure's reply is the error's description: the command engine tells there why it
  // refused the command (a required tag it names, a tag the command does not write, the log
  // copy's file), where the register's own failures carry no text.
  int send_command(command_type type, const std::string& payload, timeouts_base::duration timeout);
  // A failed command's reply text as the error's description, when it has one.
  void keep_failure_text(const outcome& o);
  // A device command under the wait its registry row names.
  int command(command_type type) { return send_command(type, {}, device_wait(type, timeouts_)); }

  int req_open_connection(const std::string& interface_description);
  int req_occupy_device();
  int req_open_device();
  int req_close_device();
  int req_unoccupy_device(bool store);
  int req_close_connection(bool store);
  int req_set_service_mode(bool on);
  QString req_all_devices();

  // Connects, occupies and opens the register; on a failure the steps already taken are undone
  // and the failing step's error stays the device's error.
  // Ends an occupation and link left behind by a register that was lost; keeps the error.
  void release_register();
  int connect_device(const std::string& interface_description);
  // Puts the collection of changes in force; reconnects an open device with the new settings.
  int commit_pending_settings();
  // Drops a collection of changes that did not validate and leaves error 9 with the refusal; -1.
  int refuse_settings(const char* refusal);

  QString get_json_data();
  bool set_json_data(const QString& json);
  void get_script_data(std::string& code, std::string& params);
  void set_script_data(const QString& text);
  int upload_chunk(int type, const std::string& path, int fd, std::int64_t offset, int index, int chunks);

  void info(const QString& text);
  void load_settings_file(const QString& folder);
  void set_error(error::value code);
  int refuse_upload(const QString& why);

  // A print command given a deferral, with the parameters it was given as they were sent.
  struct deferred_print {
    std::int64_t defer;
    command_type type;
    std::vector<sent_param> inputs;
    // A POST print of a receipt whose closing failed: it waits for that receipt's closing,
    // which the register may have carried out although its answer was lost.
    bool unconfirmed = false;
  };
  // The kept prints a drop takes: all, the overlay texts, the POST prints of a receipt whose
  // closing failed, or all but those.
  enum class kept_prints { all, overlay, unconfirmed, waiting };
  void remember_input(int id, command_type setter, std::string payload, std::int64_t as_number);
  // A print command: printed at once, or kept when it was given a deferral (PRE: before the
  // next document, POST: after it, OVERLAY: with the next barcode). At most max_kept_prints
  // are kept; a print past them is refused with 40 and not kept.
  int print_command(command_type type);
  // A command that makes a document (makes_document) or closes a receipt: the kept PRE prints
  // before it, once the document's command has passed its own checks, the POST prints after it
  // (after the receipt's closing for a receipt).
  int document_command(command_type type);
  // The command actor's own checks of the document command, run on its parameters without
  // sending anything: 0, or -1 with the refusal's error (the parameters are then gone, as
  // the command itself would have taken them).
  int check_document(command_type type);
  // A receipt's closing failed: its POST prints wait for the closing, unless the register
  // says it has no receipt open.
  void closing_failed();
  // Takes the kept print commands of the deferral out of the list, in the order given.
  std::vector<deferred_print> take_deferred(std::int64_t defer);
  // Sends the kept print commands of the deferral, in the order given, each also after one
  // failed: 0, or -1 with the first failure's error, its description naming the print.
  int run_deferred(std::int64_t defer);
  // Drops the kept print commands `which` names, with a log line.
  void drop_deferred(const char* why, kept_prints which = kept_prints::all);
  bool has_unconfirmed() const;

  caf_system_base& system_;
  const std::string uid_;
  const QString log_prefix_;
  caf::actor manager_;
  // The blocking actor the device's requests go out from, reused (driver thread only).
  std::unique_ptr<caf::scoped_actor> self_;
  logger::logger_base& logger_;
  timeouts_base& timeouts_;
  device_settings settings_;
  // Settings given but not yet in force; empty when nothing is pending.
  std::shared_ptr<device_settings> pending_settings_;
  bool service_mode_ = false;
  bool opened_ = false;
  bool occupied_ = false;
  error::value error_ = error::ok;
  // Why the last operation could not run, in place of the description of its code while
  // error_ is still that code.
  QString error_text_;
  error::value error_text_code_ = error::ok;
  // Left by the last JSON task or driver script; they take precedence over error_.
  QString script_error_text_;
  int script_error_ = 0;
  std::unique_ptr<engine_base> engine_;
  // The parameters set since the last command, and the deferral among them (0: none).
  std::vector<sent_param> inputs_sent_;
  std::int64_t defer_sent_ = 0;
  std::vector<deferred_print> deferred_;
};

}  // namespace ts::driver
