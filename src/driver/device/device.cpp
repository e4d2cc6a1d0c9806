#include "device/device.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "command/command_type_name.h"
#include "device/device_factory.h"
#include "dictionary/param_names.h"
#include "library/standard_path.h"
#include "logger/logger_base.h"
#include "tessel.pb.h"
#include "tessel_driver.pb.h"

namespace ts::driver {

namespace {

QString masked_setting(const QString& key, const QString& value) {
  return is_secret_setting(key) && !value.isEmpty() ? QString::fromLatin1(secret_value_mask) : value;
}

// A settings text as the log may show it: passwords masked. A text that is no JSON object
// cannot be masked reliably and is not shown at all.
QString settings_log_text(const QString& json) {
  const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
  if (!document.isObject()) return QStringLiteral("<no JSON object, %1 characters>").arg(json.size());
  QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (is_secret_setting(it.key()) && !(it.value().isString() && it.value().toString().isEmpty()))
      it.value() = QString::fromLatin1(secret_value_mask);
  }
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::string bytes_of(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

template <typename Message>
std::string serialized(const Message& message) {
  std::string out;
  message.SerializeToString(&out);
  return out;
}

template <typename Message>
std::string param_payload(int id) {
  Message message;
  message.set_id(id);
  return serialized(message);
}

template <typename Message, typename Value>
std::string param_payload(int id, const Value& value) {
  Message message;
  message.set_id(id);
  message.set_value(value);
  return serialized(message);
}

}  // namespace

device::device(std::string uid, caf::actor manager, caf_system_base& system, logger::logger_base& logger,
               timeouts_base& timeouts, standard_path_base& paths)
    : uid_(std::move(uid)),
      log_prefix_(QStringLiteral("[%1][device]").arg(QString::fromStdString(uid_))),
      manager_(std::move(manager)),
      system_(system),
      logger_(logger),
      timeouts_(timeouts),
      settings_(true) {
  QFile file(QString::fromStdString(paths.settings_dir()) + QStringLiteral("/settings.json"));
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    // An invalid file leaves the defaults, which set_settings has put in place.
    settings_.set_settings(text);
  }
}

bool device::is_opened() {
  reset_error();
  logger_.write(QStringLiteral("%1 is_opened(): %2").arg(log_prefix_, opened_ ? "true" : "false"), 0);
  return opened_;
}

int device::open() {
  logger_.write(QStringLiteral("%1 open()").arg(log_prefix_), 0);
  reset_error();
  std::string interface_description;
  settings_.make_interface(interface_description);
  const int result = send_command(command_type::OPEN_CONNECTION, interface_description, timeouts_.device_command() * 10);
  logger_.write(QStringLiteral("%1 result: %2").arg(log_prefix_).arg(result), 0);
  return result;
}

int device::close() {
  logger_.write(QStringLiteral("%1 close()").arg(log_prefix_), 0);
  reset_error();
  int result = 0;
  // A device that never connected has nothing to close.
  if (service_mode_ || opened_) result = command(command_type::CLOSE_CONNECTION, timeouts_.device_command());
  logger_.write(QStringLiteral("%1 result: %2").arg(log_prefix_).arg(result), 0);
  return result;
}

// Parameters --------------------------------------------------------------------------------

void device::set_param_int(int id, std::int32_t value) {
  send_command(command_type::SET_PARAM_INT,
               param_payload<protobuf::driver::param_int_value>(id, static_cast<std::uint32_t>(value)),
               timeouts_.device_command());
}

void device::set_param_double(int id, double value) {
  send_command(command_type::SET_PARAM_DOUBLE, param_payload<protobuf::driver::param_double_value>(id, value),
               timeouts_.device_command());
}

void device::set_param_bool(int id, bool value) {
  send_command(command_type::SET_PARAM_BOOL, param_payload<protobuf::driver::param_bool_value>(id, value),
               timeouts_.device_command());
}

void device::set_param_str(int id, const QString& value) {
  send_command(command_type::SET_PARAM_STRING,
               param_payload<protobuf::driver::param_string_value>(id, bytes_of(value)), timeouts_.device_command());
}

void device::set_param_datetime(int id, std::int64_t seconds) {
  send_command(command_type::SET_PARAM_DATETIME,
               param_payload<protobuf::driver::param_datetime_value>(id, seconds), timeouts_.device_command());
}

void device::set_param_bytearray(int id, const std::vector<std::uint8_t>& value) {
  send_command(command_type::SET_PARAM_BYTEARRAY,
               param_payload<protobuf::driver::param_bytearray_value>(id, std::string(value.begin(), value.end())),
               timeouts_.device_command());
}

// Until the register answers, a getter reads the zero value of its kind.
std::int32_t device::get_param_int(int id) {
  send_command(command_type::GET_PARAM_INT, param_payload<protobuf::driver::param_int_value>(id),
               timeouts_.device_command());
  return 0;
}

double device::get_param_double(int id) {
  send_command(command_type::GET_PARAM_DOUBLE, param_payload<protobuf::driver::param_double_value>(id),
               timeouts_.device_command());
  return 0.0;
}

bool device::get_param_bool(int id) {
  send_command(command_type::GET_PARAM_BOOL, param_payload<protobuf::driver::param_bool_value>(id),
               timeouts_.device_command());
  return false;
}

QString device::get_param_str(int id) {
  send_command(command_type::GET_PARAM_STRING, param_payload<protobuf::driver::param_string_value>(id),
               timeouts_.device_command());
  return {};
}

std::int64_t device::get_param_datetime(int id) {
  send_command(command_type::GET_PARAM_DATETIME, param_payload<protobuf::driver::param_datetime_value>(id),
               timeouts_.device_command());
  return 0;
}

std::vector<std::uint8_t> device::get_param_bytearray(int id) {
  send_command(command_type::GET_PARAM_BYTEARRAY, param_payload<protobuf::driver::param_bytearray_value>(id),
               timeouts_.device_command());
  return {};
}

// Settings ----------------------------------------------------------------------------------

QString device::get_settings() {
  reset_error();
  const QString text = settings_.get_settings();
  logger_.write(QStringLiteral("%1 get_settings(): %2").arg(log_prefix_, settings_log_text(text)), 0);
  return text;
}

int device::set_settings(const QString& json) {
  reset_error();
  logger_.write(QStringLiteral("%1 set_settings(): %2").arg(log_prefix_, settings_log_text(json)), 0);
  auto changes = std::make_shared<device_settings>(false);
  if (changes->set_settings(json) != 0) {
    // Settings that do not validate are dropped whole: the settings in force stay in force,
    // and a later apply cannot put defaults in their place unasked.
    pending_settings_.reset();
    set_error(error::invalid_settings);
    return -1;
  }
  pending_settings_ = std::move(changes);
  return adopt_changes();
}

QString device::get_single_setting(const QString& key) {
  reset_error();
  const QString value = pending_settings_ && pending_settings_->contains(key)
                            ? pending_settings_->get_single_setting(key)
                            : settings_.get_single_setting(key);
  logger_.write(
      QStringLiteral("%1 get_single_setting(): %2 = %3").arg(log_prefix_, key, masked_setting(key, value)), 0);
  return value;
}

void device::set_single_setting(const QString& key, const QString& value) {
  reset_error();
  logger_.write(
      QStringLiteral("%1 set_single_setting(): %2 = %3").arg(log_prefix_, key, masked_setting(key, value)), 0);
  if (!pending_settings_) pending_settings_ = std::make_shared<device_settings>(false);
  pending_settings_->set_single_setting(key, value);
}

int device::apply_single_settings() {
  reset_error();
  logger_.write(QStringLiteral("%1 apply_single_settings()").arg(log_prefix_), 0);
  int result = 0;
  if (pending_settings_) {
    if (pending_settings_->apply_single_settings(settings_) != 0) {
      // As for set_settings: the changes are dropped, the settings in force stay.
      pending_settings_.reset();
      set_error(error::invalid_settings);
      result = -1;
    } else {
      result = adopt_changes();
    }
  }
  logger_.write(QStringLiteral("%1 result: %2 (%3)").arg(log_prefix_).arg(error_code()).arg(error_description()), 0);
  return result;
}

int device::adopt_changes() {
  settings_ = *pending_settings_;
  pending_settings_.reset();
  if (!opened_) return 0;
  // An open connection is rebuilt with the new settings.
  return command(command_type::CLOSE_DEVICE, timeouts_.device_command());
}

// Service mode ------------------------------------------------------------------------------

QString device::get_device_list() {
  reset_error();
  if (!opened_ || !service_mode_) return {};
  command(command_type::GET_ALL_DEVICE, timeouts_.device_command());
  return {};
}

int device::set_service_mode(bool on) {
  reset_error();
  if (!opened_ || on == service_mode_) {
    set_error(error::connection_disabled);
    return -1;
  }
  protobuf::uint32_value flag;
  flag.set_value(on ? 1 : 0);
  return send_command(command_type::SET_SERVICE_MODE, serialized(flag), timeouts_.device_command());
}

// Single commands ---------------------------------------------------------------------------

int device::sale_of_labeled_products() {
  return command(command_type::SALE_OF_LABELED_PRODUCTS, timeouts_.device_command());
}
int device::beep() { return command(command_type::BEEP, timeouts_.device_command()); }
int device::query_data() { return command(command_type::QUERY_DATA, timeouts_.device_command()); }
int device::fn_query_data() { return command(command_type::FN_QUERY_DATA, timeouts_.device_command()); }
int device::report() { return command(command_type::REPORT, timeouts_.report()); }
int device::cash_income() { return command(command_type::CASH_INCOME, timeouts_.fiscal_operation()); }
int device::cash_outcome() { return command(command_type::CASH_OUTCOME, timeouts_.fiscal_operation()); }
int device::open_shift() { return command(command_type::OPEN_SHIFT, timeouts_.fiscal_operation()); }
int device::check_document_closed() {
  return command(command_type::CHECK_DOCUMENT_CLOSED, timeouts_.device_command());
}
int device::operator_login() { return command(command_type::OPERATOR_LOGIN, timeouts_.device_command()); }
int device::print_cliche() { return command(command_type::PRINT_CLICHE, timeouts_.device_command()); }
int device::print_text() { return command(command_type::PRINT_TEXT, timeouts_.device_command()); }
int device::line_feed() { return command(command_type::LINE_FEED, timeouts_.device_command()); }
int device::device_reboot() { return command(command_type::DEVICE_REBOOT, timeouts_.device_command()); }
int device::cut() { return command(command_type::CUT, timeouts_.device_command()); }
int device::print_picture() { return command(command_type::PRINT_PICTURE, timeouts_.picture_transfer()); }
int device::print_picture_by_number() {
  return command(command_type::PRINT_PICTURE_BY_NUMBER, timeouts_.device_command());
}
int device::print_barcode() { return command(command_type::PRINT_BARCODE, timeouts_.device_command()); }
int device::open_drawer() { return command(command_type::OPEN_DRAWER, timeouts_.device_command()); }
int device::clear_pictures() { return command(command_type::CLEAR_PICTURES, timeouts_.device_command()); }
int device::read_device_setting() { return command(command_type::READ_DEVICE_SETTING, timeouts_.device_command()); }
int device::write_device_setting() {
  return command(command_type::WRITE_DEVICE_SETTING, timeouts_.device_command());
}
int device::commit_settings() { return command(command_type::COMMIT_SETTING, timeouts_.device_command()); }
int device::run_command() { return command(command_type::RUN_COMMAND, timeouts_.device_command()); }
int device::write_date_time() { return command(command_type::WRITE_DATE_TIME, timeouts_.device_command()); }
int device::init_settings() { return command(command_type::INIT_SETTINGS, timeouts_.device_command()); }
int device::reset_settings() { return command(command_type::RESET_SETTINGS, timeouts_.device_command()); }
int device::init_device() { return command(command_type::INIT_DEVICE, timeouts_.device_command()); }
int device::util_form_tlv() { return command(command_type::UTIL_FORM_TLV, timeouts_.device_command()); }
int device::upload_picture_memory() {
  return command(command_type::UPLOAD_PICTURE_MEMORY, timeouts_.picture_transfer());
}
int device::upload_pixel_buffer_memory() {
  return command(command_type::UPLOAD_PIXEL_BUFFER_MEMORY, timeouts_.device_command());
}
int device::download_picture() { return command(command_type::DOWNLOAD_PICTURE, timeouts_.picture_transfer()); }
int device::download_pixel_buffer() {
  return command(command_type::DOWNLOAD_PIXEL_BUFFER, timeouts_.device_command());
}
int device::print_pixel_buffer() { return command(command_type::PRINT_PIXEL_BUFFER, timeouts_.device_command()); }
int device::util_tag_info() { return command(command_type::UTIL_TAG_INFO, timeouts_.device_command()); }
int device::open_receipt() { return command(command_type::OPEN_RECEIPT, timeouts_.fiscal_operation()); }
int device::cancel_receipt() { return command(command_type::CANCEL_RECEIPT, timeouts_.device_command()); }
int device::registration() { return command(command_type::REGISTRATION, timeouts_.device_command()); }
int device::receipt_tax() { return command(command_type::RECEIPT_TAX, timeouts_.device_command()); }
int device::payment() { return command(command_type::PAYMENT, timeouts_.device_command()); }
int device::close_receipt() { return command(command_type::CLOSE_RECEIPT, timeouts_.device_command()); }
int device::receipt_total() { return command(command_type::RECEIPT_TOTAL, timeouts_.device_command()); }
int device::util_mapping() { return command(command_type::UTIL_MAPPING, timeouts_.device_command()); }
int device::fn_operation() { return command(command_type::FN_OPERATION, timeouts_.device_command()); }
int device::util_form_nomenclature() {
  return command(command_type::UTIL_FORM_NOMECLATURE, timeouts_.device_command());
}
int device::parse_marking_code() { return command(command_type::PARSE_MARKING_CODE, timeouts_.device_command()); }
int device::begin_read_records() {
  return command(command_type::BEGIN_READ_RECORDS, timeouts_.begin_read_records());
}
int device::read_next_record() { return command(command_type::READ_NEXT_RECORD, timeouts_.device_command()); }
int device::end_read_records() { return command(command_type::END_READ_RECORDS, timeouts_.device_command()); }
int device::read_model_flags() { return command(command_type::READ_MODEL_FLAGS, timeouts_.device_command()); }
int device::init_mgm() { return command(command_type::INIT_MGM, timeouts_.init_mgm()); }
int device::read_device_setting_raw() {
  return command(command_type::READ_DEVICE_SETTING_RAW, timeouts_.device_command());
}
int device::write_device_setting_raw() {
  return command(command_type::WRITE_DEVICE_SETTING_RAW, timeouts_.device_command());
}
int device::enable_ofd_channel() { return command(command_type::ENABLE_OFD_CHANNEL, timeouts_.device_command()); }
int device::disable_ofd_channel() {
  return command(command_type::DISABLE_OFD_CHANNEL, timeouts_.device_command());
}
int device::begin_marking_code_validation() {
  return command(command_type::BEGIN_MARKING_CODE_VALIDATION, timeouts_.device_command());
}
int device::cancel_marking_code_validation() {
  return command(command_type::CANCEL_MARKING_CODE_VALIDATION, timeouts_.device_command());
}
int device::get_marking_code_validation_status() {
  return command(command_type::GET_MARKING_CODE_VALIDATION_STATUS, timeouts_.device_command());
}
int device::accept_marking_code() {
  return command(command_type::ACCEPT_MARKING_CODE, timeouts_.device_command());
}
int device::decline_marking_code() {
  return command(command_type::DECLINE_MARKING_CODE, timeouts_.device_command());
}
int device::clear_marking_code_validation_result() {
  return command(command_type::CLEAR_MARKING_CODE_VALIDATION_RESULT, timeouts_.device_command());
}
int device::check_marking_code_validations_ready() {
  return command(command_type::CHECK_MARKING_CODE_VALIDATION_READY, timeouts_.device_command());
}
int device::update_fnm_keys() { return command(command_type::UPDATE_FNM_KEYS, timeouts_.fiscal_operation()); }
int device::write_sales_notice() { return command(command_type::WRITE_SALES_NOTICE, timeouts_.device_command()); }
int device::ping_marking_server() {
  return command(command_type::PING_MARKING_SERVER, timeouts_.device_command());
}
int device::get_marking_server_status() {
  return command(command_type::GET_MARKING_SERVER_STATUS, timeouts_.device_command());
}
int device::fn_write_attributes() {
  return command(command_type::FN_WRITE_ATTRIBUTES, timeouts_.device_command());
}
int device::copy_log_file() { return command(command_type::COPY_LOG_FILE, timeouts_.device_command()); }

// Files, JSON tasks and driver scripts ------------------------------------------------------

int device::upload_file(int type, const QString& path) {
  protobuf::driver::param_file_upload piece;
  piece.set_type(type);
  piece.set_path(bytes_of(path));
  return send_command(command_type::UPLOAD_FILE, serialized(piece), timeouts_.download_file());
}

int device::download_file(const QString& path) {
  logger_.write(QStringLiteral("%1 req_download_file()").arg(log_prefix_), 0);
  (void)path;
  protobuf::driver::param_file_download piece;
  piece.set_offset(0);
  return send_command(command_type::DOWNLOAD_FILE, serialized(piece), timeouts_.download_file());
}

int device::validate_json() {
  logger_.write(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("validate_json()")), 0);
  return command(command_type::GET_JSON_DATA, timeouts_.device_command());
}

int device::process_json() {
  logger_.write(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("process_json()")), 0);
  return command(command_type::GET_JSON_DATA, timeouts_.device_command());
}

int device::exec_driver_script() {
  logger_.write(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("exec_driver_script()")), 0);
  return command(command_type::GET_SCRIPT_DATA, timeouts_.device_command());
}

// Uploading and running stored driver scripts does not exist in this driver: saying 0 would
// tell the caller that a script was stored or run when nothing happened.
int device::upload_driver_script() {
  logger_.write(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("upload_driver_script()")), 0);
  return not_supported();
}

int device::exec_driver_script_by_id() {
  logger_.write(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("exec_driver_script_by_id()")), 0);
  return not_supported();
}

// Error state -------------------------------------------------------------------------------

int device::error_code() const { return error_code_ != 0 ? error_code_ : error::to_int(error_); }

QString device::error_description() const {
  return error_description_.isEmpty() ? error::description(error_) : error_description_;
}

void device::reset_error() {
  error_ = error::ok;
  error_code_ = 0;
  error_description_.clear();
}

void device::set_error(error::value code, const QString& description) {
  error_ = code;
  error_code_ = 0;
  error_description_ = description;
}

int device::not_supported() {
  reset_error();
  set_error(error::not_supported);
  logger_.write(QStringLiteral("%1 result: -1").arg(log_prefix_), 0);
  return -1;
}

int device::invalid_param() {
  reset_error();
  set_error(error::invalid_param);
  logger_.write(QStringLiteral("%1 result: -1").arg(log_prefix_), 0);
  return -1;
}

int device::send_command(command_type type, const std::string& payload, timeouts_base::duration timeout) {
  reset_error();
  logger_.write(QStringLiteral("%1 %2()").arg(log_prefix_, command_type_name(type).toLower()), 0);
  // The register's actors are not wired to the device yet: nothing can be sent.
  (void)payload;
  (void)timeout;
  return not_supported();
}

device_factory get_device_factory_component(caf_system_base& system, logger::logger_base& logger,
                                            timeouts_base& timeouts, standard_path_base& paths) {
  return [&system, &logger, &timeouts, &paths](const std::string& uid,
                                               const caf::actor& manager) -> std::unique_ptr<device_base> {
    return std::make_unique<device>(uid, manager, system, logger, timeouts, paths);
  };
}

}  // namespace ts::driver
