#include "device/device.h"

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <caf/scoped_actor.hpp>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/blocking_exchange.h"
#include "common/caf_system.h"
#include "common/command_type_name.h"
#include "common/file_types.h"
#include "common/owned_file.h"
#include "common/standard_path.h"
#include "common/stdout_line.h"
#include "common/type_ids.h"
#include "device/device_factory.h"
#include "device/scope_timer.h"
#include "dictionary/param_names.h"
#include "libkvit.h"
#include "logger/log_value.h"
#include "logger/logger_base.h"
#include "params/json_log_text.h"
#include "tessel.pb.h"
#include "tessel_driver.pb.h"

namespace ts::driver {

// The reply line of a request is written for a code other than 0, or for every code when
// `always`; `reply_line` nullptr means the operation writes its own. %1 is the log prefix, %2
// the result text of the code and %3, where the line has it, the `extra` text.
struct device_request_kind {
  enum class extra_text { none, given, reply };
  enum class line_level { info, debug };      // the level of the reply line
  enum class line_when { on_error, always };  // the reply line for a code other than 0, or always
  enum class code_use { stored, ignored };    // ignored: the reply's code is neither stored nor looked at
  const char* reply_line;
  line_level level;
  line_when when;
  code_use code;
  extra_text extra;
  const char* error_line;
};

namespace {

// The MD5 digest of the whole open file in lower-case hexadecimal; nothing when a read fails.
std::optional<std::string> md5_hex_of(int fd) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  std::vector<char> buffer(64 * 1024);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    hash.addData(buffer.data(), static_cast<int>(n));
    at += n;
  }
  return hash.result().toHex().toStdString();
}

using kind = device_request_kind;
using extra = device_request_kind::extra_text;
using level = device_request_kind::line_level;
using when = device_request_kind::line_when;
using code_use = device_request_kind::code_use;

// The handling of every device request. The texts are the log's own, spelling included.
const kind open_connection_kind{
    "%1 req_open_connection: result: %2", level::info, when::on_error, code_use::stored, extra::none,
    "%1 req_open_connection: error %2"};
const kind close_connection_kind{
    "%1 req_close_connection: result: %2", level::info, when::on_error, code_use::stored, extra::none,
    "%1 req_close_connection: error %2"};
const kind occupy_device_kind{
    "%1 req_occupy_device: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 req_occupy_device: error %2"};
const kind unoccupy_device_kind{
    "%1 req_unoccupy_device: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 req_unoccupy_device: error %2"};
const kind set_service_mode_kind{
    "%1 req_set_service_mode: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 req_set_service_mode: error %2"};
const kind all_devices_kind{
    "%1 req_all_devices: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 req_all_devices: error %2"};
const kind set_param_int_kind{
    "%1 set_param_int: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 set_param_int: error %2"};
const kind set_param_double_kind{
    "%1 set_param_double: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 set_param_double: error %2"};
const kind set_param_bool_kind{
    "%1 set_param_bool: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 set_param_bool: error %2"};
const kind set_param_str_kind{
    "%1 set_param_str: result %2",  level::debug, when::on_error, code_use::stored, extra::none,
    "%1 set_param_string: error %2"};
const kind set_param_bytearray_kind{
    "%1 set_param_bytaarray: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 set_param_bytearray: error %2"};
const kind set_param_datetime_kind{
    "%1 set_param_datetime: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 set_param_datetime: error %2"};
const kind get_param_int_kind{
    "%1 get_param_int: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 get_param_int: error %2"};
const kind get_param_double_kind{
    "%1 get_param_double: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 get_param_double: error %2"};
const kind get_param_bool_kind{
    "%1 get_param_bool: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 get_param_bool: error %2"};
const kind get_param_str_kind{
    "%1 get_param_str: result %2",  level::debug, when::on_error, code_use::stored, extra::none,
    "%1 get_param_string: error %2"};
const kind get_param_bytearray_kind{
    "%1 get_param_bytearrey: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 get_param_bytearray: error %2"};
const kind get_param_datetime_kind{
    "%1 get_param_datetime: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 get_param_datetime: error %2"};
const kind open_device_kind{
    "%1 req_open_device: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 req_open_device: error %2"};
const kind close_device_kind{
    "%1 req_close_device: result %2", level::debug, when::on_error, code_use::stored, extra::none,
    "%1 req_close_device: error %2"};
const kind command_kind{"%1 result: %2",  level::info, when::always,
                        code_use::stored, extra::none, "%1 req_device_cmd: error %2"};
const kind document_check_kind{nullptr,          level::info, when::always,
                               code_use::stored, extra::none, "%1 req_device_cmd: error %2"};
const kind upload_file_kind{"%1 req_upload_file: %2", level::info, when::always,
                            code_use::stored,         extra::none, "%1 req_upload_file: error %2"};
const kind upload_chunk_kind{nullptr,          level::info, when::always,
                             code_use::stored, extra::none, "%1 req_upload_file: error %2"};
const kind download_chunk_kind{nullptr,          level::info, when::always,
                               code_use::stored, extra::none, "%1 req_download_file: error %2"};
const kind get_json_data_kind{"%1 result: %2 json: %3", level::info,  when::always,
                              code_use::stored,         extra::reply, "%1 get_json_data: error %2"};
const kind set_json_data_kind{"%1 result: %2 json: %3", level::info,  when::always,
                              code_use::stored,         extra::given, "%1 set_json_data: error %2"};
const kind get_script_data_kind{nullptr,           level::info, when::on_error,
                                code_use::ignored, extra::none, "%1 get_script_data: error %2"};
const kind set_script_data_kind{nullptr,          level::info, when::on_error,
                                code_use::stored, extra::none, "%1 set_script_data: error %2"};

// Why the POST prints of a receipt whose closing failed are dropped: the receipt they were
// kept for is over, closed with its answer lost or ended otherwise, and printing them under a
// later document would put them on the wrong receipt.
const char* const receipt_shown_closed = "their receipt's closing failed and the register has no receipt open";
const char* const later_document_made = "their receipt's closing failed and a later document was made";

// Pieces of an uploaded file sent one request each.
constexpr std::int64_t upload_chunk_size = 30720;

QString masked_setting(const QString& key, const QString& value) {
  return is_secret_setting(key) && !value.isEmpty() ? QString::fromLatin1(secret_value_mask) : logger::log_value(value);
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
  return logger::log_value(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::string bytes_of(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QString text_of(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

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

// The value a getter's reply carries; a text that does not parse gives what the parse left,
// the message's defaults when nothing could be read.
template <typename Message>
Message parsed(const std::string& text) {
  Message message;
  message.ParseFromString(text);
  return message;
}

}  // namespace

device::device(std::string uid, caf::actor manager, caf_system_base& system, logger::logger_base& logger,
               timeouts_base& timeouts, standard_path_base& paths, const engine_factory& engines)
    : system_(system),
      uid_(std::move(uid)),
      log_prefix_(QStringLiteral("[%1][device]").arg(QString::fromStdString(uid_))),
      manager_(std::move(manager)),
      logger_(logger),
      timeouts_(timeouts),
      settings_(true) {
  load_settings_file(QString::fromStdString(paths.settings_dir()));
  engine_ = engines ? engines(*this, logger_) : nullptr;
  if (!engine_) engine_ = make_engine(*this, logger_);
}

device::~device() = default;

void device::load_settings_file(const QString& folder) {
  const QString path = folder + QStringLiteral("/settings.json");
  QString why;
  bool missing = false;
  // Only a regular file of a settings file's size is read, and never waits for a writer: a FIFO
  // or a device there would hold every handle of the process. Settings name the scripts that
  // run and the register's passwords: one that another user may change is not taken.
  const QByteArray bytes = read_regular_file(path, max_settings_file_size, why, &missing);
  if (missing) return;
  if (why.isEmpty()) why = untrusted_because(folder);
  if (why.isEmpty()) why = untrusted_because(path);
  if (!why.isEmpty()) {
    info(QStringLiteral("%1 settings.json is not read, the defaults stay: %2").arg(log_prefix_, why));
    return;
  }
  // An invalid file leaves the defaults, which set_settings has put in place.
  const char* refusal = nullptr;
  if (settings_.set_settings(QString::fromUtf8(bytes), &refusal) != 0) stdout_line(refusal);
}

// Requests ----------------------------------------------------------------------------------

device::outcome device::exchange(const device_request_kind& k, command_type type, const std::string& payload,
                                 timeouts_base::duration timeout, bool store, const QString& extra_text) {
  outcome out;
  QString failure;
  // One blocking actor for every request of the device, made with the first.
  if (!self_) self_ = std::make_unique<caf::scoped_actor>(system_.system());
  blocking_exchange(
      *self_, manager_, timeout, caf::make_message(req_from_device_atom_v, uid_, type, payload),
      [&](error::value code, std::string& text) {
        out.replied = true;
        out.code = code;
        out.text = std::move(text);
      },
      [&](caf::error& err) { failure = QString::fromStdString(system_.system().render(err)); });
  if (!out.replied) {
    info(QString::fromLatin1(k.error_line).arg(log_prefix_, failure));
    set_error(error::internal);
    return out;
  }
  const int valid = error::to_int(out.code);
  out.code = error::from_int(valid);
  out.result_text = k.code == code_use::stored
                        ? store_error(out.code, store)
                        : QStringLiteral("%1 [%2]").arg(QString::number(valid), error::description(out.code));
  if (k.reply_line != nullptr && (k.when == when::always || out.code != error::ok)) {
    const QString format = QString::fromLatin1(k.reply_line);
    QString line;
    switch (k.extra) {
      case extra::none:
        line = format.arg(log_prefix_, out.result_text);
        break;
      // The given and the reply texts are a task's JSON and its answer.
      case extra::given:
        line = format.arg(log_prefix_, out.result_text, json_log_text(extra_text));
        break;
      case extra::reply:
        line = format.arg(log_prefix_, out.result_text, json_log_text(text_of(out.text)));
        break;
    }
    if (k.level == level::debug)
      logger_.debug(line);
    else
      info(line);
  }
  return out;
}

QString device::store_error(error::value code, bool store) {
  const int valid = error::to_int(code);
  const error::value checked = error::from_int(valid);
  if (store) error_ = checked;
  // A register that stopped answering is no longer open, whoever asked. Its occupation and the
  // link are service state that only the main client can end: closing or reopening lets go of
  // them (see release_register).
  if (checked == error::connection_lost) opened_ = false;
  return QStringLiteral("%1 [%2]").arg(QString::number(valid), error::description(checked));
}

void device::keep_failure_text(const outcome& o) {
  if (!o.replied || o.code == error::ok || o.text.empty()) return;
  error_text_ = text_of(o.text);
  error_text_code_ = o.code;
}

int device::send_command(command_type type, const std::string& payload, timeouts_base::duration timeout) {
  reset_error();
  info(QStringLiteral("%1 %2()").arg(log_prefix_, command_type_name(type).toLower()));
  const outcome o = exchange(command_kind, type, payload, timeout);
  keep_failure_text(o);
  // The command took the parameters set before it.
  inputs_sent_.clear();
  defer_sent_ = LIBKVIT_DEFER_NONE;
  return o.replied && o.code == error::ok ? 0 : -1;
}

int device::print_command(command_type type) {
  const std::int64_t defer = defer_sent_;
  std::vector<sent_param> inputs = std::move(inputs_sent_);
  // A picture file that cannot be read is described by what is wrong with it.
  const int result = send_command(type, {}, device_wait(type, timeouts_));
  const bool kept = defer == LIBKVIT_DEFER_PRE || defer == LIBKVIT_DEFER_POST || defer == LIBKVIT_DEFER_OVERLAY;
  if (result == 0 && kept && deferred_.size() >= max_kept_prints) {
    // The command actor has checked the print and taken its parameters; it is not kept.
    info(QStringLiteral("%1 error %2 not kept: %3 print commands are kept already")
             .arg(log_prefix_, command_type_name(type).toLower())
             .arg(max_kept_prints));
    set_error(error::receipt_buffer_overflow);
    if (type == command_type::PRINT_BARCODE)
      drop_deferred("the barcode of the overlay texts was not kept", kept_prints::overlay);
    return -1;
  }
  if (result != 0) {
    // Only the overlay texts belonged to this barcode; what was kept for the document stays.
    if (type == command_type::PRINT_BARCODE)
      drop_deferred("the barcode of the overlay texts was not printed", kept_prints::overlay);
    return result;
  }
  if (kept) {
    deferred_.push_back({defer, type, std::move(inputs)});
    // A kept barcode takes the overlay texts kept before it along.
    if (type == command_type::PRINT_BARCODE) {
      for (deferred_print& d : take_deferred(LIBKVIT_DEFER_OVERLAY)) {
        d.defer = defer;
        deferred_.push_back(std::move(d));
      }
    }
  } else if (type == command_type::PRINT_BARCODE) {
    // The barcode printed; a text under it that did not is this call's failure.
    return run_deferred(LIBKVIT_DEFER_OVERLAY);
  }
  return 0;
}

std::vector<device::deferred_print> device::take_deferred(std::int64_t defer) {
  std::vector<deferred_print> taken;
  std::vector<deferred_print> rest;
  for (deferred_print& d : deferred_) (d.defer == defer ? taken : rest).push_back(std::move(d));
  deferred_ = std::move(rest);
  return taken;
}

int device::run_deferred(std::int64_t defer) {
  const std::vector<deferred_print> due = take_deferred(defer);
  error::value first = error::ok;
  QString first_text;
  for (const deferred_print& d : due) {
    // Every print is sent, also after one failed: each stands on its own.
    if (send_command(d.type, deferred_print_message(d.inputs), device_wait(d.type, timeouts_)) == 0) continue;
    info(QStringLiteral("%1 error the kept %2 failed: %3")
             .arg(log_prefix_, command_type_name(d.type).toLower(), error_description()));
    if (first != error::ok) continue;
    first = error_;
    first_text = error_description();
  }
  reset_error();
  if (first == error::ok) return 0;
  error_ = first;
  error_text_ = first_text;
  error_text_code_ = first;
  return -1;
}

int device::check_document(command_type type) {
  reset_error();
  const outcome o = exchange(document_check_kind, type, document_check_message(), device_wait(type, timeouts_));
  if (!o.replied) return -1;
  keep_failure_text(o);
  info(QStringLiteral("%1 %2() checked before the kept prints: %3")
           .arg(log_prefix_, command_type_name(type).toLower(), o.result_text));
  return o.code == error::ok ? 0 : -1;
}

int device::document_command(command_type type) {
  const bool pre = makes_document(type);
  const bool post = type != command_type::OPEN_RECEIPT;
  // The document's own parameters are set already; the kept prints carry theirs apart.
  const std::int64_t defer = defer_sent_;
  std::vector<sent_param> inputs = std::move(inputs_sent_);
  const bool pre_kept = pre && std::any_of(deferred_.begin(), deferred_.end(),
                                           [](const deferred_print& d) { return d.defer == LIBKVIT_DEFER_PRE; });
  if (pre_kept) {
    // A document the driver refuses on its own prints nothing of what was kept for it.
    if (check_document(type) != 0) {
      // The refused command took its parameters, as it does when it is sent.
      inputs_sent_.clear();
      defer_sent_ = LIBKVIT_DEFER_NONE;
      drop_deferred("the document was refused", kept_prints::waiting);
      return -1;
    }
    // What did not print is named by the document's outputs; the document goes on.
    (void)run_deferred(LIBKVIT_DEFER_PRE);
  }
  inputs_sent_ = std::move(inputs);
  defer_sent_ = defer;
  if (command(type) != 0) {
    // A receipt that could not close may still be open: its caller pays and closes it, or
    // cancels it. Any other document that failed is not there to print beside.
    if (type == command_type::CLOSE_RECEIPT)
      closing_failed();
    else
      drop_deferred("the document failed", kept_prints::waiting);
    return -1;
  }
  // The register made another document: the receipt whose closing failed is open no more.
  if (type != command_type::CLOSE_RECEIPT) drop_deferred(later_document_made, kept_prints::unconfirmed);
  // The document is made: a kept print that did not print does not undo it, and the document's
  // LIBKVIT_PARAM_DOCUMENT_PRINTED tells the caller (the check of the document names the print).
  if (post && run_deferred(LIBKVIT_DEFER_POST) != 0) reset_error();
  return 0;
}

void device::closing_failed() {
  if (error_ == error::denied_in_closed_receipt) {
    drop_deferred(receipt_shown_closed, kept_prints::unconfirmed);
    return;
  }
  for (deferred_print& d : deferred_)
    if (d.defer == LIBKVIT_DEFER_POST) d.unconfirmed = true;
}

void device::closing_confirmed() {
  if (!has_unconfirmed()) return;
  for (deferred_print& d : deferred_) d.unconfirmed = false;
  run_deferred(LIBKVIT_DEFER_POST);
}

bool device::has_unconfirmed() const {
  return std::any_of(deferred_.begin(), deferred_.end(), [](const deferred_print& d) { return d.unconfirmed; });
}

void device::drop_deferred(const char* why, kept_prints which) {
  const auto taken = [which](const deferred_print& d) {
    switch (which) {
      case kept_prints::all:
        return true;
      case kept_prints::overlay:
        return d.defer == LIBKVIT_DEFER_OVERLAY;
      case kept_prints::unconfirmed:
        return d.unconfirmed;
      case kept_prints::waiting:
        return !d.unconfirmed;
    }
    return false;
  };
  const auto first = std::remove_if(deferred_.begin(), deferred_.end(), taken);
  const auto count = static_cast<std::size_t>(std::distance(first, deferred_.end()));
  deferred_.erase(first, deferred_.end());
  if (count == 0) return;
  info(QStringLiteral("%1 %2 kept print command(s) dropped: %3").arg(log_prefix_).arg(count).arg(QLatin1String(why)));
}

int device::req_open_connection(const std::string& interface_description) {
  const outcome o = exchange(open_connection_kind, command_type::OPEN_CONNECTION, interface_description,
                             timeouts_.device_command() * 10);
  if (!o.replied || o.code != error::ok) return -1;
  opened_ = true;
  return 0;
}

int device::req_occupy_device() {
  const outcome o = exchange(occupy_device_kind, command_type::OCCUPY_DEVICE, {}, timeouts_.device_command());
  if (!o.replied) {
    // The opening's first request to the register heard nothing it could read: no register
    // behind the port, another speed, or answers too damaged to take. Not the driver's fault.
    set_error(error::no_connection);
    return -1;
  }
  occupied_ = o.code == error::ok;
  return occupied_ ? 0 : -1;
}

int device::req_open_device() {
  protobuf::driver::param_ofd_channel channel;
  channel.set_channel(settings_.ofd_channel());
  channel.set_password(settings_.user_password());
  const outcome o = exchange(open_device_kind, command_type::OPEN_DEVICE, serialized(channel),
                             device_wait(command_type::OPEN_DEVICE, timeouts_));
  // A setting the opening cannot use is named in the error's description.
  keep_failure_text(o);
  return o.replied && o.code == error::ok ? 0 : -1;
}

int device::req_close_device() {
  const outcome o =
      exchange(close_device_kind, command_type::CLOSE_DEVICE, {}, device_wait(command_type::CLOSE_DEVICE, timeouts_));
  return o.replied && o.code == error::ok ? 0 : -1;
}

int device::req_unoccupy_device(bool store) {
  const outcome o =
      exchange(unoccupy_device_kind, command_type::UNOCCUPY_DEVICE, {}, timeouts_.device_command(), store);
  if (!o.replied) return -1;
  // The main client knows nothing of the register any more: its connection has gone already.
  if (o.code == error::ok || o.code == error::device_not_found) occupied_ = false;
  return o.code == error::ok ? 0 : -1;
}

int device::req_close_connection(bool store) {
  const outcome o =
      exchange(close_connection_kind, command_type::CLOSE_CONNECTION, {}, timeouts_.device_command(), store);
  if (!o.replied) return -1;
  // Without its connection the register is no longer occupied by this driver either.
  if (o.code == error::ok || o.code == error::device_not_found) opened_ = occupied_ = false;
  return o.code == error::ok ? 0 : -1;
}

int device::req_set_service_mode(bool on) {
  protobuf::uint32_value flag;
  flag.set_value(on ? 1 : 0);
  const outcome o =
      exchange(set_service_mode_kind, command_type::SET_SERVICE_MODE, serialized(flag), timeouts_.device_command());
  if (!o.replied || o.code != error::ok) return -1;
  service_mode_ = on;
  return 0;
}

QString device::req_all_devices() {
  const outcome o = exchange(all_devices_kind, command_type::GET_ALL_DEVICE, {}, timeouts_.device_command());
  return o.replied && o.code == error::ok ? text_of(o.text) : QString();
}

// Opening and closing -----------------------------------------------------------------------

bool device::is_opened() {
  reset_error();
  info(QStringLiteral("%1 is_opened(): %2").arg(log_prefix_, opened_ ? "true" : "false"));
  return opened_;
}

int device::open() {
  info(QStringLiteral("%1 open()").arg(log_prefix_));
  reset_error();
  std::string interface_description;
  int result = -1;
  // Settings that name no serial port and no network address cannot connect: said at once.
  if (settings_.make_interface(interface_description) != 0)
    set_error(error::invalid_settings);
  else
    result = connect_device(interface_description);
  info(QStringLiteral("%1 result: %2").arg(log_prefix_).arg(result));
  return result;
}

void device::release_register() {
  const error::value kept = error_;
  if (occupied_) req_unoccupy_device(false);
  req_close_connection(false);
  occupied_ = false;
  error_ = kept;
}

int device::connect_device(const std::string& interface_description) {
  // Still occupied after the register was lost: let go of the old occupation and link first,
  // or the register would refuse a second occupation.
  if (occupied_) release_register();
  if (req_open_connection(interface_description) != 0) return -1;
  // The undo steps keep the error of the step that failed, whatever they meet.
  const auto undo = [this](bool unoccupy) {
    const error::value failed = error_;
    if (unoccupy && occupied_) req_unoccupy_device(false);
    // Closed also when unoccupying failed: the link would otherwise keep its port.
    req_close_connection(false);
    error_ = failed;
  };
  if (req_occupy_device() != 0) {
    undo(false);
    return -1;
  }
  if (req_open_device() == 0) return 0;
  undo(true);
  return -1;
}

int device::close() {
  info(QStringLiteral("%1 close()").arg(log_prefix_));
  reset_error();
  // What was kept waits for documents of this connection to the register.
  drop_deferred("the connection to the register was closed");
  // Every step is tried, so that a register that no longer answers still lets go of its
  // connection; the first failure is the error of the whole.
  int result = 0;
  error::value first_failure = error::ok;
  const auto failed = [&] {
    if (result == 0) first_failure = error_;
    result = -1;
  };
  // 107 from the main client: it holds no connection of the register any more.
  const auto gone = [this] { return error_ == error::device_not_found; };
  if (service_mode_ && req_set_service_mode(false) < 0) failed();
  // A device that lost its register is not open but may still hold the occupation and link.
  if (opened_ || occupied_) {
    const bool was_occupied = occupied_;
    if (opened_ && req_close_device() < 0) failed();
    if (was_occupied && req_unoccupy_device(true) < 0 && !gone()) failed();
    if (req_close_connection(true) < 0 && !gone()) failed();
  }
  error_ = result == 0 ? error::ok : first_failure;
  info(QStringLiteral("%1 result: %2").arg(log_prefix_).arg(result));
  return result;
}

// Parameters --------------------------------------------------------------------------------

void device::remember_input(int id, command_type setter, std::string payload, std::int64_t as_number) {
  if (id == LIBKVIT_PARAM_DEFER) {
    defer_sent_ = as_number;
    return;
  }
  inputs_sent_.emplace_back(setter, std::move(payload));
}

void device::set_param_int(int id, std::int32_t value) {
  reset_error();
  std::string payload = param_payload<protobuf::driver::param_int_value>(id, static_cast<std::uint32_t>(value));
  exchange(set_param_int_kind, command_type::SET_PARAM_INT, payload, timeouts_.device_command());
  remember_input(id, command_type::SET_PARAM_INT, std::move(payload), static_cast<std::uint32_t>(value));
}

void device::set_param_double(int id, double value) {
  reset_error();
  std::string payload = param_payload<protobuf::driver::param_double_value>(id, value);
  exchange(set_param_double_kind, command_type::SET_PARAM_DOUBLE, payload, timeouts_.device_command());
  // A deferral given as a number other than a small whole one is none the actor knows.
  const bool whole = value >= 0 && value <= 3 && value == static_cast<double>(static_cast<int>(value));
  remember_input(id, command_type::SET_PARAM_DOUBLE, std::move(payload), whole ? static_cast<std::int64_t>(value) : -1);
}

void device::set_param_bool(int id, bool value) {
  reset_error();
  std::string payload = param_payload<protobuf::driver::param_bool_value>(id, value);
  exchange(set_param_bool_kind, command_type::SET_PARAM_BOOL, payload, timeouts_.device_command());
  remember_input(id, command_type::SET_PARAM_BOOL, std::move(payload), value ? 1 : 0);
}

void device::set_param_str(int id, const QString& value) {
  reset_error();
  std::string payload = param_payload<protobuf::driver::param_string_value>(id, bytes_of(value));
  {
    scope_timer timer("device::set_param_str::request");
    exchange(set_param_str_kind, command_type::SET_PARAM_STRING, payload, timeouts_.device_command());
  }
  bool number = false;
  const qlonglong as_number = value.toLongLong(&number);
  remember_input(id, command_type::SET_PARAM_STRING, std::move(payload), number ? as_number : -1);
}

void device::set_param_datetime(int id, std::int64_t seconds) {
  reset_error();
  std::string payload = param_payload<protobuf::driver::param_datetime_value>(id, seconds);
  exchange(set_param_datetime_kind, command_type::SET_PARAM_DATETIME, payload, timeouts_.device_command());
  remember_input(id, command_type::SET_PARAM_DATETIME, std::move(payload), seconds);
}

void device::set_param_bytearray(int id, const std::vector<std::uint8_t>& value) {
  reset_error();
  std::string payload =
      param_payload<protobuf::driver::param_bytearray_value>(id, std::string(value.begin(), value.end()));
  exchange(set_param_bytearray_kind, command_type::SET_PARAM_BYTEARRAY, payload, timeouts_.device_command());
  remember_input(id, command_type::SET_PARAM_BYTEARRAY, std::move(payload), -1);
}

// A getter takes the value of every reply, whatever its code; a failed request leaves the zero
// value of the kind.
std::int32_t device::get_param_int(int id) {
  reset_error();
  const outcome o = exchange(get_param_int_kind, command_type::GET_PARAM_INT,
                             param_payload<protobuf::driver::param_int_value>(id), timeouts_.device_command());
  return o.replied ? static_cast<std::int32_t>(parsed<protobuf::driver::param_int_value>(o.text).value()) : 0;
}

double device::get_param_double(int id) {
  reset_error();
  const outcome o = exchange(get_param_double_kind, command_type::GET_PARAM_DOUBLE,
                             param_payload<protobuf::driver::param_double_value>(id), timeouts_.device_command());
  return o.replied ? parsed<protobuf::driver::param_double_value>(o.text).value() : 0.0;
}

bool device::get_param_bool(int id) {
  reset_error();
  const outcome o = exchange(get_param_bool_kind, command_type::GET_PARAM_BOOL,
                             param_payload<protobuf::driver::param_bool_value>(id), timeouts_.device_command());
  return o.replied && parsed<protobuf::driver::param_bool_value>(o.text).value();
}

QString device::get_param_str(int id) {
  reset_error();
  const outcome o = exchange(get_param_str_kind, command_type::GET_PARAM_STRING,
                             param_payload<protobuf::driver::param_string_value>(id), timeouts_.device_command());
  return o.replied ? text_of(parsed<protobuf::driver::param_string_value>(o.text).value()) : QString();
}

std::int64_t device::get_param_datetime(int id) {
  reset_error();
  const outcome o = exchange(get_param_datetime_kind, command_type::GET_PARAM_DATETIME,
                             param_payload<protobuf::driver::param_datetime_value>(id), timeouts_.device_command());
  return o.replied ? parsed<protobuf::driver::param_datetime_value>(o.text).value() : 0;
}

std::vector<std::uint8_t> device::get_param_bytearray(int id) {
  reset_error();
  const outcome o = exchange(get_param_bytearray_kind, command_type::GET_PARAM_BYTEARRAY,
                             param_payload<protobuf::driver::param_bytearray_value>(id), timeouts_.device_command());
  if (!o.replied) return {};
  const std::string bytes = parsed<protobuf::driver::param_bytearray_value>(o.text).value();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Settings ----------------------------------------------------------------------------------

QString device::get_settings() {
  reset_error();
  const QString text = settings_.get_settings();
  info(QStringLiteral("%1 get_settings(): %2").arg(log_prefix_, settings_log_text(text)));
  return text;
}

int device::set_settings(const QString& json) {
  reset_error();
  info(QStringLiteral("%1 set_settings(): %2").arg(log_prefix_, settings_log_text(json)));
  auto changes = std::make_shared<device_settings>(false);
  const char* refusal = nullptr;
  if (changes->set_settings(json, &refusal) != 0) return refuse_settings(refusal);
  pending_settings_ = std::move(changes);
  return commit_pending_settings();
}

QString device::get_single_setting(const QString& key) {
  reset_error();
  const QString value = pending_settings_ && pending_settings_->contains(key)
                            ? pending_settings_->get_single_setting(key)
                            : settings_.get_single_setting(key);
  info(QStringLiteral("%1 get_single_setting(): %2 = %3").arg(log_prefix_, key, masked_setting(key, value)));
  return value;
}

void device::set_single_setting(const QString& key, const QString& value) {
  reset_error();
  info(QStringLiteral("%1 set_single_setting(): %2 = %3").arg(log_prefix_, key, masked_setting(key, value)));
  if (!pending_settings_) pending_settings_ = std::make_shared<device_settings>(false);
  pending_settings_->set_single_setting(key, value);
}

int device::apply_single_settings() {
  reset_error();
  info(QStringLiteral("%1 apply_single_settings()").arg(log_prefix_));
  int result = 0;
  if (pending_settings_) {
    const char* refusal = nullptr;
    if (pending_settings_->apply_single_settings(settings_, &refusal) != 0) {
      result = refuse_settings(refusal);
    } else {
      result = commit_pending_settings();
    }
  }
  info(QStringLiteral("%1 result: %2 (%3)").arg(log_prefix_).arg(error_code()).arg(error_description()));
  return result;
}

int device::refuse_settings(const char* refusal) {
  // The reason goes to standard output, one line, and into the error's description; it names
  // the key, never a value.
  stdout_line(refusal);
  // Settings that do not validate are dropped whole: the settings in force stay in force, and a
  // later apply cannot put defaults in their place unasked.
  pending_settings_.reset();
  set_error(error::invalid_settings);
  error_text_ = QStringLiteral("%1: %2").arg(error::description(error::invalid_settings), QLatin1String(refusal));
  error_text_code_ = error::invalid_settings;
  return -1;
}

int device::commit_pending_settings() {
  settings_ = *pending_settings_;
  pending_settings_.reset();
  if (!opened_) return 0;
  // An open register is reconnected with the new settings.
  if (req_close_device() < 0) return -1;
  if (occupied_ && req_unoccupy_device(true) < 0) return -1;
  if (req_close_connection(true) < 0) return -1;
  std::string interface_description;
  if (settings_.make_interface(interface_description) != 0) {
    set_error(error::invalid_settings);
    return -1;
  }
  return connect_device(interface_description);
}

// Service mode ------------------------------------------------------------------------------

QString device::get_device_list() {
  reset_error();
  if (!opened_ || !service_mode_) return {};
  return req_all_devices();
}

int device::set_service_mode(bool on) {
  reset_error();
  if (!opened_ || on == service_mode_) {
    set_error(error::connection_disabled);
    return -1;
  }
  return req_set_service_mode(on);
}

// Single commands ---------------------------------------------------------------------------

int device::sale_of_labeled_products() { return command(command_type::SALE_OF_LABELED_PRODUCTS); }
int device::beep() { return command(command_type::BEEP); }
int device::query_data() { return command(command_type::QUERY_DATA); }
int device::fn_query_data() { return command(command_type::FN_QUERY_DATA); }
int device::report() { return document_command(command_type::REPORT); }
int device::cash_income() { return document_command(command_type::CASH_INCOME); }
int device::cash_outcome() { return document_command(command_type::CASH_OUTCOME); }
int device::open_shift() { return document_command(command_type::OPEN_SHIFT); }
int device::check_document_closed() {
  const int result = command(command_type::CHECK_DOCUMENT_CLOSED);
  if (result == 0 && has_unconfirmed() && get_param_bool(LIBKVIT_PARAM_DOCUMENT_CLOSED))
    drop_deferred(receipt_shown_closed, kept_prints::unconfirmed);
  return result;
}
int device::operator_login() { return command(command_type::OPERATOR_LOGIN); }
int device::print_cliche() { return command(command_type::PRINT_CLICHE); }
int device::print_text() { return print_command(command_type::PRINT_TEXT); }
int device::line_feed() { return command(command_type::LINE_FEED); }
int device::device_reboot() { return command(command_type::DEVICE_REBOOT); }
int device::cut() { return command(command_type::CUT); }
int device::print_picture() { return print_command(command_type::PRINT_PICTURE); }
int device::print_picture_by_number() { return print_command(command_type::PRINT_PICTURE_BY_NUMBER); }
int device::print_barcode() { return print_command(command_type::PRINT_BARCODE); }
int device::open_drawer() { return command(command_type::OPEN_DRAWER); }
int device::clear_pictures() { return command(command_type::CLEAR_PICTURES); }
int device::read_device_setting() { return command(command_type::READ_DEVICE_SETTING); }
int device::write_device_setting() { return command(command_type::WRITE_DEVICE_SETTING); }
int device::commit_settings() { return command(command_type::COMMIT_SETTING); }
int device::run_command() { return command(command_type::RUN_COMMAND); }
int device::write_date_time() { return command(command_type::WRITE_DATE_TIME); }
int device::init_settings() { return command(command_type::INIT_SETTINGS); }
int device::reset_settings() { return command(command_type::RESET_SETTINGS); }
int device::init_device() { return command(command_type::INIT_DEVICE); }
int device::util_form_tlv() { return command(command_type::UTIL_FORM_TLV); }
int device::upload_picture_memory() { return command(command_type::UPLOAD_PICTURE_MEMORY); }
int device::upload_pixel_buffer_memory() { return command(command_type::UPLOAD_PIXEL_BUFFER_MEMORY); }
int device::download_picture() { return command(command_type::DOWNLOAD_PICTURE); }
int device::download_pixel_buffer() { return command(command_type::DOWNLOAD_PIXEL_BUFFER); }
int device::print_pixel_buffer() { return print_command(command_type::PRINT_PIXEL_BUFFER); }
int device::util_tag_info() { return command(command_type::UTIL_TAG_INFO); }
int device::open_receipt() { return document_command(command_type::OPEN_RECEIPT); }
int device::cancel_receipt() {
  const int result = command(command_type::CANCEL_RECEIPT);
  if (result == 0) {
    // The prints kept with the receipt belong to a document that will not be.
    drop_deferred("the receipt was cancelled");
    return 0;
  }
  // Nothing was cancelled: what was kept waits for its document. Only a receipt whose closing
  // failed is over once the register shows none open.
  if (error_ == error::denied_in_closed_receipt) drop_deferred(receipt_shown_closed, kept_prints::unconfirmed);
  return result;
}
int device::registration() { return command(command_type::REGISTRATION); }
int device::receipt_tax() { return command(command_type::RECEIPT_TAX); }
int device::payment() { return command(command_type::PAYMENT); }
int device::close_receipt() { return document_command(command_type::CLOSE_RECEIPT); }
int device::receipt_total() { return command(command_type::RECEIPT_TOTAL); }
int device::util_mapping() { return command(command_type::UTIL_MAPPING); }
int device::fn_operation() { return document_command(command_type::FN_OPERATION); }
int device::util_form_nomenclature() { return command(command_type::UTIL_FORM_NOMECLATURE); }
int device::parse_marking_code() { return command(command_type::PARSE_MARKING_CODE); }
int device::begin_read_records() { return command(command_type::BEGIN_READ_RECORDS); }
int device::read_next_record() { return command(command_type::READ_NEXT_RECORD); }
int device::end_read_records() { return command(command_type::END_READ_RECORDS); }
int device::read_model_flags() { return command(command_type::READ_MODEL_FLAGS); }
int device::init_mgm() { return command(command_type::INIT_MGM); }
int device::read_device_setting_raw() { return command(command_type::READ_DEVICE_SETTING_RAW); }
int device::write_device_setting_raw() { return command(command_type::WRITE_DEVICE_SETTING_RAW); }
int device::enable_ofd_channel() { return command(command_type::ENABLE_OFD_CHANNEL); }
int device::disable_ofd_channel() { return command(command_type::DISABLE_OFD_CHANNEL); }
int device::begin_marking_code_validation() { return command(command_type::BEGIN_MARKING_CODE_VALIDATION); }
int device::cancel_marking_code_validation() { return command(command_type::CANCEL_MARKING_CODE_VALIDATION); }
int device::get_marking_code_validation_status() { return command(command_type::GET_MARKING_CODE_VALIDATION_STATUS); }
int device::accept_marking_code() { return command(command_type::ACCEPT_MARKING_CODE); }
int device::decline_marking_code() { return command(command_type::DECLINE_MARKING_CODE); }
int device::clear_marking_code_validation_result() {
  return command(command_type::CLEAR_MARKING_CODE_VALIDATION_RESULT);
}
int device::check_marking_code_validations_ready() {
  return command(command_type::CHECK_MARKING_CODE_VALIDATION_READY);
}
int device::update_fnm_keys() { return command(command_type::UPDATE_FNM_KEYS); }
int device::write_sales_notice() { return command(command_type::WRITE_SALES_NOTICE); }
int device::ping_marking_server() { return command(command_type::PING_MARKING_SERVER); }
int device::get_marking_server_status() { return command(command_type::GET_MARKING_SERVER_STATUS); }
int device::fn_write_attributes() { return command(command_type::FN_WRITE_ATTRIBUTES); }
int device::copy_log_file() { return command(command_type::COPY_LOG_FILE); }

// Files -------------------------------------------------------------------------------------

int device::upload_chunk(int type, const std::string& path, int fd, std::int64_t offset, int index, int chunks) {
  protobuf::driver::param_file_upload piece;
  piece.set_type(type);
  piece.set_path(path);
  piece.set_offset(static_cast<std::int32_t>(offset));
  piece.set_chunk_size(static_cast<std::int32_t>(upload_chunk_size));
  std::string bytes(upload_chunk_size, '\0');
  const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  if (got < 0) {
    info(QStringLiteral("%1 error the file is not read at offset %2: %3")
             .arg(log_prefix_, QString::number(offset), QString::fromLocal8Bit(std::strerror(errno))));
    set_error(error::file_not_found);
    return -1;
  }
  bytes.resize(static_cast<std::size_t>(got));
  piece.set_chunk(std::move(bytes));
  const outcome o =
      exchange(upload_chunk_kind, command_type::UPLOAD_FILE, serialized(piece), timeouts_.download_file());
  if (!o.replied) return -1;
  info(QStringLiteral("%1 result (%2/%3): %4")
           .arg(log_prefix_, QString::number(index), QString::number(chunks), o.result_text));
  return o.code == error::ok ? 0 : -1;
}

int device::refuse_upload(const QString& why) {
  info(QStringLiteral("%1 error the file is not uploaded: %2").arg(log_prefix_, why));
  set_error(error::file_not_found);
  error_text_ = QStringLiteral("%1: файл не загружен: %2").arg(error::description(error::file_not_found), why);
  error_text_code_ = error::file_not_found;
  return -1;
}

int device::upload_file(int type, const QString& path) {
  info(QStringLiteral("%1 req_upload_file()").arg(log_prefix_));
  // The file is read here, on the caller's thread, and only when it is a regular file: a FIFO
  // or a device would never end, and the thread every register shares must not wait for one.
  // A file that cannot be read, or whose offsets would not fit the transfer's 32-bit fields, is
  // refused with 155 before anything is sent.
  reset_error();
  qint64 size = 0;
  QString why;
  const int fd = open_regular_file(path, size, why);
  if (fd < 0 || size > INT32_MAX) {
    if (fd >= 0) ::close(fd);
    if (why.isEmpty()) why = QStringLiteral("%1 больше %2 байт").arg(path).arg(INT32_MAX);
    return refuse_upload(why);
  }
  const auto closer = std::unique_ptr<int, void (*)(int*)>(new int(fd), [](int* f) {
    ::close(*f);
    delete f;
  });
  const std::string utf8_path = bytes_of(path);

  bool failed = false;
  error::value failure = error::ok;
  if (uploads_in_pieces(type)) {
    const std::int64_t chunks = size / upload_chunk_size + (size % upload_chunk_size != 0 ? 1 : 0);
    set_param_str(LIBKVIT_PARAM_TEXT, QStringLiteral("Загрузка файла началась."));
    print_text();
    std::int64_t last_printed = 0;
    for (std::int64_t e = 0; e < chunks; ++e) {
      if (upload_chunk(type, utf8_path, fd, e * upload_chunk_size, static_cast<int>(e + 1), static_cast<int>(chunks)) !=
          0) {
        failed = true;
        failure = error_;
        break;
      }
      const std::int64_t progress = (e + 1) * 100 / chunks;
      if (progress - last_printed > 10) {
        last_printed = progress;
        set_param_str(LIBKVIT_PARAM_TEXT, QStringLiteral("->%1%").arg(progress));
        print_text();
      }
    }
    if (!failed && chunks > 0) {
      set_param_str(LIBKVIT_PARAM_TEXT,
                    QStringLiteral("Загрузка файла завершена успешно. Для использования файла необходимо "
                                   "перезагрузить ККТ."));
      print_text();
      for (int i = 0; i < 6; ++i) line_feed();
      cut();
    }
  } else if (uploads_by_digest(type)) {
    protobuf::driver::param_file_upload whole;
    whole.set_type(type);
    whole.set_path(utf8_path);
    whole.set_offset(0);
    whole.set_chunk_size(static_cast<std::int32_t>(size));
    const std::optional<std::string> digest = md5_hex_of(fd);
    if (!digest) return refuse_upload(QStringLiteral("%1 не читается до конца").arg(path));
    whole.set_chunk(*digest);
    const outcome o =
        exchange(upload_file_kind, command_type::UPLOAD_FILE, serialized(whole), timeouts_.download_file());
    if (!o.replied || o.code != error::ok) {
      failed = true;
      failure = error_;
    }
  }
  // The register ends its side of the transfer on SYNC_FILE, also after a failed piece; the
  // failed piece stays the outcome.
  const int synced = send_command(command_type::SYNC_FILE, {}, device_wait(command_type::SYNC_FILE, timeouts_));
  if (failed) {
    error_ = failure;
    return -1;
  }
  return synced;
}

int device::download_file(const QString& path) {
  info(QStringLiteral("%1 req_download_file()").arg(log_prefix_));
  // The pieces go to a temporary file beside the target, which takes the target's place only
  // when the register has ended the transfer: a failed download leaves the target as it was.
  safe_file_writer file(path);
  if (!file.open()) {
    info(QStringLiteral("%1 error %2 не записывается: %3").arg(log_prefix_, path, file.error_string()));
    set_error(error::file_not_found);
    info(QStringLiteral("%1 result: -1").arg(log_prefix_));
    return -1;
  }
  int result = -1;
  std::int64_t offset = 0;
  for (bool done = false; !done;) {
    protobuf::driver::param_file_download piece;
    piece.set_offset(static_cast<std::int32_t>(offset));
    const outcome o =
        exchange(download_chunk_kind, command_type::DOWNLOAD_FILE, serialized(piece), timeouts_.download_file());
    if (!o.replied) break;
    if (o.code != error::ok) {
      info(QStringLiteral("%1 result by offset %2: %3").arg(log_prefix_, QString::number(offset), o.result_text));
      break;
    }
    if (o.text.empty()) {
      result = 0;
      info(QStringLiteral("%1 result: %2").arg(log_prefix_, o.result_text));
      break;
    }
    info(QStringLiteral("%1 result by offset %2: %3").arg(log_prefix_, QString::number(offset), o.result_text));
    const auto size = static_cast<std::int64_t>(o.text.size());
    // A piece that cannot be written, or a file longer than the transfer's offsets reach, ends
    // the download: nothing is dropped silently.
    if (offset + size > INT32_MAX || !file.write(o.text.data(), size)) {
      set_error(error::file_not_found);
      done = true;
      continue;
    }
    offset += size;
  }
  // A register that had nothing to send writes nothing: the caller's file stays as it was.
  if (result == 0 && offset == 0) {
    file.cancel();
    return 0;
  }
  if (result == 0 && !file.commit()) {
    set_error(error::file_not_found);
    result = -1;
  }
  if (result != 0) file.cancel();
  return result;
}

// JSON tasks and driver scripts -------------------------------------------------------------

QString device::get_json_data() {
  reset_error();
  info(QStringLiteral("%1 get_json_data()").arg(log_prefix_));
  const outcome o = exchange(get_json_data_kind, command_type::GET_JSON_DATA, {}, timeouts_.device_command());
  return o.replied ? text_of(o.text) : QString();
}

bool device::set_json_data(const QString& json) {
  info(QStringLiteral("%1 set_json_data()").arg(log_prefix_));
  scope_timer timer("device::req_set_json_data");
  const std::string payload = param_payload<protobuf::driver::param_string_value>(0, bytes_of(json));
  const outcome o =
      exchange(set_json_data_kind, command_type::SET_JSON_DATA, payload, timeouts_.device_command(), true, json);
  return o.replied && o.code == error::ok;
}

void device::get_script_data(std::string& code, std::string& params) {
  reset_error();
  info(QStringLiteral("%1 get_script_data()").arg(log_prefix_));
  const outcome o = exchange(get_script_data_kind, command_type::GET_SCRIPT_DATA, {}, timeouts_.device_command());
  if (!o.replied) return;
  const auto script = parsed<protobuf::driver::param_exec_driver_script>(o.text);
  code = script.code();
  params = script.params();
}

void device::set_script_data(const QString& text) {
  reset_error();
  info(QStringLiteral("%1 set_script_data()").arg(log_prefix_));
  const std::string payload = param_payload<protobuf::driver::param_string_value>(0, bytes_of(text));
  exchange(set_script_data_kind, command_type::SET_SCRIPT_DATA, payload, timeouts_.device_command());
}

int device::process_json() {
  scope_timer whole("device::process_json");
  {
    scope_timer t("device::process_json::logger_log");
    info(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("process_json()")));
  }
  {
    scope_timer t("device::process_json::reset_error");
    reset_error();
  }
  QString task;
  {
    scope_timer t("device::process_json::req_get_json_data");
    task = get_json_data();
  }
  // No task to run: the engine would only misreport the failed fetch as a parse error.
  if (error_ != error::ok) {
    info(QStringLiteral("%1 result: -1").arg(log_prefix_));
    return -1;
  }
  std::string scripts_path;
  {
    scope_timer t("device::process_json::get_script_path");
    scripts_path = settings_.scripts_path();
  }
  script_result outcome;
  {
    scope_timer t("device::process_json::engine_.process_json");
    outcome = engine_->process_json(bytes_of(task), scripts_path);
  }
  {
    scope_timer t("device::process_json::result.get_error");
    script_error_ = outcome.get_error();
  }
  {
    scope_timer t("device::process_json::result.get_error_description");
    script_error_text_ = text_of(outcome.get_error_description());
  }
  int result = 0;
  {
    scope_timer t("device::process_json::result.get_error");
    result = script_error_ != 0 ? -1 : 0;
  }
  bool stored = false;
  {
    scope_timer t("device::process_json::req_set_json_data");
    stored = set_json_data(text_of(outcome.get_result()));
  }
  // A result that could not be stored is lost: the caller would read its own task back.
  if (!stored && result == 0) {
    script_error_text_.clear();
    result = -1;
  }
  info(QStringLiteral("%1 result: %2").arg(log_prefix_).arg(result));
  return result;
}

int device::validate_json() {
  info(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("validate_json()")));
  reset_error();
  const QString task = get_json_data();
  int result = -1;
  if (error_ == error::ok) {
    const script_result outcome = engine_->validate_json(bytes_of(task), settings_.scripts_path());
    script_error_ = outcome.get_error();
    script_error_text_ = text_of(outcome.get_error_description());
    result = script_error_ != 0 ? -1 : 0;
  }
  info(QStringLiteral("%1 result: %2").arg(log_prefix_).arg(result));
  return result;
}

int device::exec_driver_script() {
  info(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("exec_driver_script()")));
  reset_error();
  std::string code;
  std::string params;
  get_script_data(code, params);
  int result = -1;
  // A script that could not be fetched is not run: running an empty one would report success.
  if (error_ == error::ok) {
    const script_result outcome = engine_->exec_driver_script(code, params);
    set_script_data(text_of(outcome.get_result()));
    const bool stored = error_ == error::ok;
    if (outcome.get_error() != 0) {
      script_error_ = outcome.get_error();
      script_error_text_ = text_of(outcome.get_error_description());
    } else if (stored) {
      result = 0;
    }
  }
  info(QStringLiteral("%1 result: %2").arg(log_prefix_).arg(result));
  return result;
}

// Uploading and running stored driver scripts does not exist in this driver: saying 0 would
// tell the caller that a script was stored or run when nothing happened.
int device::upload_driver_script() {
  info(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("upload_driver_script()")));
  reset_error();
  return not_supported();
}

int device::exec_driver_script_by_id() {
  info(QStringLiteral("%1 %2").arg(log_prefix_, QStringLiteral("exec_driver_script_by_id()")));
  reset_error();
  return not_supported();
}

// Error state -------------------------------------------------------------------------------

int device::error_code() const { return script_error_ != 0 ? script_error_ : error::to_int(error_); }

QString device::error_description() const {
  // A description quotes what it was given (a file name, a text, a script's message): it stays
  // one line, with what it holds shown.
  if (!script_error_text_.isEmpty()) return logger::shown_text(script_error_text_);
  return logger::shown_text(!error_text_.isEmpty() && error_ == error_text_code_ ? error_text_
                                                                                 : error::description(error_));
}

void device::reset_error() {
  error_ = error::ok;
  error_text_.clear();
  script_error_text_.clear();
  script_error_ = 0;
}

void device::set_error(error::value code) { error_ = error::from_int(error::to_int(code)); }

void device::info(const QString& text) { logger_.write(text, 0); }

int device::not_supported() {
  // The code of a JSON task or driver script stays in front of it, as it does of every code
  // until the next operation resets the error state.
  set_error(error::not_supported);
  info(QStringLiteral("%1 result: -1").arg(log_prefix_));
  return -1;
}

int device::invalid_param() {
  reset_error();
  set_error(error::invalid_param);
  info(QStringLiteral("%1 result: -1").arg(log_prefix_));
  return -1;
}

int device::unavailable(const QString& why) {
  reset_error();
  set_error(error::invalid_mode);
  error_text_ = why;
  error_text_code_ = error::invalid_mode;
  info(QStringLiteral("%1 %2").arg(log_prefix_, why));
  info(QStringLiteral("%1 result: -1").arg(log_prefix_));
  return -1;
}

int device::fail_with(int code, const QString& description) {
  reset_error();
  set_error(error::from_int(code));
  error_text_ = description;
  error_text_code_ = error_;
  info(QStringLiteral("%1 result: -1 (%2 %3)").arg(log_prefix_).arg(error::to_int(error_)).arg(description));
  return -1;
}

device_factory get_device_factory_component(caf_system_base& system, logger::logger_base& logger,
                                            timeouts_base& timeouts, standard_path_base& paths) {
  return [&system, &logger, &timeouts, &paths](const std::string& uid,
                                               const caf::actor& manager) -> std::unique_ptr<device_base> {
    return std::make_unique<device>(uid, manager, system, logger, timeouts, paths);
  };
}

}  // namespace ts::driver
