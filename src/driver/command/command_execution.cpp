#include <QByteArray>
#include <algorithm>
#include <optional>

#include "command/command_engine.h"
#include "command/command_outbox.h"
#include "command/command_registry.h"
#include "command/deferred_print.h"
#include "command/number_texts.h"
#include "common/command_type_name.h"
#include "dictionary/device_setting_info.h"
#include "dictionary/param_names.h"
#include "fiscal/fiscal_tag_values.h"
#include "fiscal/setting_address.h"
#include "libkvit.h"
#include "logger/log_value.h"
#include "params/json_log_text.h"
#include "params/param_bool.h"
#include "params/param_bytearray.h"
#include "params/param_datetime.h"
#include "params/param_double.h"
#include "params/param_int.h"
#include "params/param_log_text.h"
#include "params/param_string.h"
#include "tessel_driver.pb.h"

namespace ts::driver {

namespace pb = protobuf::driver;

namespace {

QString from_utf8(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())); }

std::string to_utf8(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace

bool command_engine::masked_in_log(int id, bool outgoing) const {
  if (is_secret_param(id)) return true;
  if (id == LIBKVIT_PARAM_FIELD_VALUE) {
    // A cell's raw value: masked while its address is not complete, and for a cell that holds
    // a secret setting; read back, as the last command's cell was.
    if (outgoing) return last_setting_secret_;
    bool known = false;
    return secret_cell_named(params_, known) || !known;
  }
  if (id != LIBKVIT_PARAM_SETTING_VALUE) return false;
  // The value of a password setting: the setting named for this command, or, for a value read
  // back, the one the last command was given (the inputs are gone by then).
  if (outgoing && last_setting_secret_) return true;
  // Set before its setting number, a value may belong to a secret setting: masked too.
  const params::param* setting = params_.input(LIBKVIT_PARAM_SETTING_ID);
  if (setting == nullptr) return !outgoing;
  return setting->to_int() <= 0xFFFF && find_device_setting_info(static_cast<std::uint16_t>(setting->to_int())).secret;
}

namespace {

// A task, a task's answer, a script's parameters or code: texts that can carry passwords.
std::unique_ptr<params::param> logged_text(int id, param_kind kind, const params::param& value) {
  if (kind != param_kind::string_kind) return nullptr;
  if (id == LIBKVIT_PARAM_JSON_DATA || id == LIBKVIT_PARAM_SCRIPT_PARAMS)
    return std::make_unique<params::param_string>(json_log_text(value.to_string()));
  if (id == LIBKVIT_PARAM_SCRIPT_CODE)
    return std::make_unique<params::param_string>(script_code_log_text(value.to_string()));
  return nullptr;
}

// Values whose secrecy depends on the setting or cell that other parameters name.
bool named_elsewhere(int id) { return id == LIBKVIT_PARAM_SETTING_VALUE || id == LIBKVIT_PARAM_FIELD_VALUE; }

}  // namespace

void command_engine::hold_value_line(int id, param_kind kind) {
  // A value replaced before any command took it never reaches the register; what it was for
  // is not known, so its line shows the mask.
  const params::param* replaced = params_.input(id);
  const auto held = std::find_if(held_value_lines_.begin(), held_value_lines_.end(),
                                 [id](const std::pair<int, param_kind>& line) { return line.first == id; });
  if (held != held_value_lines_.end()) {
    if (replaced != nullptr) log(param_log_line('>', id, held->second, *replaced, true));
    held_value_lines_.erase(held);
  }
  held_value_lines_.emplace_back(id, kind);
}

void command_engine::write_held_value_lines(bool taken) {
  for (const auto& [id, kind] : held_value_lines_) {
    const params::param* value = params_.input(id);
    if (value != nullptr) log(param_log_line('>', id, kind, *value, !taken || masked_in_log(id, false)));
  }
  held_value_lines_.clear();
}

void command_engine::drop_inputs() {
  write_held_value_lines(false);
  params_.clear_inputs();
}

namespace {

// The kind of value a parameter setter carries; none for any other command.
std::optional<param_kind> setter_kind(command_type setter) {
  switch (setter) {
    case command_type::SET_PARAM_INT:
      return param_kind::int_kind;
    case command_type::SET_PARAM_DOUBLE:
      return param_kind::double_kind;
    case command_type::SET_PARAM_BOOL:
      return param_kind::bool_kind;
    case command_type::SET_PARAM_STRING:
      return param_kind::string_kind;
    case command_type::SET_PARAM_BYTEARRAY:
      return param_kind::bytearray_kind;
    case command_type::SET_PARAM_DATETIME:
      return param_kind::datetime_kind;
    default:
      return std::nullopt;
  }
}

}  // namespace

void command_engine::execute_command(command_type command, const std::string& message) {
  if (const std::optional<param_kind> kind = setter_kind(command)) return set_param(command, *kind, message);
  switch (command) {
    case command_type::GET_PARAM_INT:
      return get_param(command, param_kind::int_kind, message);
    case command_type::GET_PARAM_DOUBLE:
      return get_param(command, param_kind::double_kind, message);
    case command_type::GET_PARAM_BOOL:
      return get_param(command, param_kind::bool_kind, message);
    case command_type::GET_PARAM_STRING:
      return get_param(command, param_kind::string_kind, message);
    case command_type::GET_PARAM_BYTEARRAY:
      return get_param(command, param_kind::bytearray_kind, message);
    case command_type::GET_PARAM_DATETIME:
      return get_param(command, param_kind::datetime_kind, message);
    case command_type::ENABLE_OFD_CHANNEL:
    case command_type::DISABLE_OFD_CHANNEL:
      // The answer goes first: the caller does not wait for the OFD actor.
      outbox_.reply_to_device(command, error::ok, std::string());
      outbox_.send_ofd_order(command == command_type::ENABLE_OFD_CHANNEL ? ofd_type::enable_channel
                                                                         : ofd_type::disable_channel);
      return;
    case command_type::GET_JSON_DATA:
      return get_json_data(command);
    case command_type::SET_JSON_DATA:
      return set_json_data(command, message);
    case command_type::GET_SCRIPT_DATA:
      return get_script_data(command);
    case command_type::SET_SCRIPT_DATA:
      return set_script_data(command, message);
    default:
      return run_device_command(command, message);
  }
}

namespace {

// The id and the value of a set message of one kind.
template <typename Message, typename Make>
int parse_set(const std::string& message, std::unique_ptr<params::param>& value, Make make) {
  Message m;
  (void)m.ParseFromString(message);  // a message that does not parse gives the fields it yielded
  value = make(m.value());
  return m.id();
}

// The answer of a get message of one kind: the output converted by `read`, in the same message.
template <typename Message, typename Read, typename Make>
std::string answer_get(const std::string& message, const parameter_store& store, int& id,
                       std::unique_ptr<params::param>& shown, Read read, Make make) {
  Message m;
  (void)m.ParseFromString(message);
  const auto value = read(store.output(m.id()));
  id = m.id();
  shown = make(value);
  m.set_value(value);
  return m.SerializeAsString();
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

}  // namespace

void command_engine::set_param(command_type command, param_kind kind, const std::string& message) {
  store_input(kind, message);
  outbox_.reply_to_device(command, error::ok, std::string());
}

void command_engine::store_input(param_kind kind, const std::string& message) {
  using namespace params;
  std::unique_ptr<param> value;
  int id = 0;
  switch (kind) {
    case param_kind::int_kind:
      id = parse_set<pb::param_int_value>(message, value,
                                          [](std::uint32_t v) { return std::make_unique<param_int>(v); });
      break;
    case param_kind::double_kind:
      id =
          parse_set<pb::param_double_value>(message, value, [](double v) { return std::make_unique<param_double>(v); });
      break;
    case param_kind::bool_kind:
      id = parse_set<pb::param_bool_value>(message, value, [](bool v) { return std::make_unique<param_bool>(v); });
      break;
    case param_kind::string_kind:
      id = parse_set<pb::param_string_value>(
          message, value, [](const std::string& v) { return std::make_unique<param_string>(from_utf8(v)); });
      break;
    case param_kind::bytearray_kind:
      id = parse_set<pb::param_bytearray_value>(
          message, value, [](const std::string& v) { return std::make_unique<param_bytearray>(bytes_of(v)); });
      break;
    case param_kind::datetime_kind:
      id = parse_set<pb::param_datetime_value>(message, value,
                                               [](std::int64_t v) { return std::make_unique<param_datetime>(v); });
      break;
  }
  if (named_elsewhere(id))
    hold_value_line(id, kind);
  else if (const auto text = logged_text(id, kind, *value))
    log(param_log_line('>', id, kind, *text, false));
  else
    log(param_log_line('>', id, kind, *value, masked_in_log(id, false)));
  if (parameter_store::is_tag_id(id)) {
    params_.append_tag(id, std::shared_ptr<const param>(std::move(value)));
  } else if (kind == param_kind::string_kind && id == LIBKVIT_PARAM_PRODUCT_CODE) {
    set_product_code(params_, value->to_string());
  } else {
    params_.set_input(id, std::move(value));
  }
}

void command_engine::get_param(command_type command, param_kind kind, const std::string& message) {
  // Only the outputs are read: an input set a moment ago is not an answer.
  using namespace params;
  using out = const param*;
  std::unique_ptr<param> shown;
  int id = 0;
  std::string answer;
  switch (kind) {
    case param_kind::int_kind:
      answer = answer_get<pb::param_int_value>(
          message, params_, id, shown, [](out p) { return p ? static_cast<std::uint32_t>(p->to_int()) : 0u; },
          [](std::uint32_t v) { return std::make_unique<param_int>(v); });
      break;
    case param_kind::double_kind:
      answer = answer_get<pb::param_double_value>(
          message, params_, id, shown, [](out p) { return p ? p->to_double() : 0.0; },
          [](double v) { return std::make_unique<param_double>(v); });
      break;
    case param_kind::bool_kind:
      answer = answer_get<pb::param_bool_value>(
          message, params_, id, shown, [](out p) { return p != nullptr && p->to_bool(); },
          [](bool v) { return std::make_unique<param_bool>(v); });
      break;
    case param_kind::string_kind:
      answer = answer_get<pb::param_string_value>(
          message, params_, id, shown, [](out p) { return p ? to_utf8(p->to_string()) : std::string(); },
          [](const std::string& v) { return std::make_unique<param_string>(from_utf8(v)); });
      break;
    case param_kind::bytearray_kind:
      answer = answer_get<pb::param_bytearray_value>(
          message, params_, id, shown,
          [](out p) {
            const std::vector<std::uint8_t> b = p ? p->to_bytearray() : std::vector<std::uint8_t>();
            return std::string(b.begin(), b.end());
          },
          [](const std::string& v) { return std::make_unique<param_bytearray>(bytes_of(v)); });
      break;
    case param_kind::datetime_kind:
      answer = answer_get<pb::param_datetime_value>(
          message, params_, id, shown, [](out p) { return p ? p->to_int64() : std::int64_t{0}; },
          [](std::int64_t v) { return std::make_unique<param_datetime>(v); });
      break;
  }
  if (const auto text = logged_text(id, kind, *shown))
    log(param_log_line('<', id, kind, *text, false));
  else
    log(param_log_line('<', id, kind, *shown, masked_in_log(id, true)));
  outbox_.reply_to_device(command, error::ok, answer);
}

void command_engine::get_json_data(command_type command) {
  const params::param* json = params_.input(LIBKVIT_PARAM_JSON_DATA);
  const std::string answer = json != nullptr ? to_utf8(json->to_string()) : std::string();
  drop_inputs();
  outbox_.reply_to_device(command, error::ok, answer);
}

void command_engine::set_json_data(command_type command, const std::string& message) {
  pb::param_string_value m;
  (void)m.ParseFromString(message);
  params_.replace_output(LIBKVIT_PARAM_JSON_DATA, std::make_unique<params::param_string>(from_utf8(m.value())));
  outbox_.reply_to_device(command, error::ok, std::string());
}

void command_engine::get_script_data(command_type command) {
  pb::param_exec_driver_script m;
  if (const params::param* code = params_.input(LIBKVIT_PARAM_SCRIPT_CODE)) m.set_code(to_utf8(code->to_string()));
  if (const params::param* p = params_.input(LIBKVIT_PARAM_SCRIPT_PARAMS)) m.set_params(to_utf8(p->to_string()));
  drop_inputs();
  outbox_.reply_to_device(command, error::ok, m.SerializeAsString());
}

void command_engine::set_script_data(command_type command, const std::string& message) {
  pb::param_string_value m;
  (void)m.ParseFromString(message);
  params_.replace_output(LIBKVIT_PARAM_SCRIPT_RESULT, std::make_unique<params::param_string>(from_utf8(m.value())));
  outbox_.reply_to_device(command, error::ok, std::string());
}

void command_engine::run_device_command(command_type command, const std::string& message) {
  const bool print = takes_deferral(command);
  std::vector<sent_param> kept_params;
  keep_outputs_ = print && parse_deferred_print_message(message, kept_params);
  if (keep_outputs_) {
    // The parameters set for the document's own command wait until this print has ended.
    stashed_inputs_ = std::move(params_.input_params);
    stashed_tags_ = std::move(params_.input_tag_params);
    params_.clear_inputs();
    for (const auto& [setter, setter_message] : kept_params)
      if (const std::optional<param_kind> kind = setter_kind(setter)) store_input(*kind, setter_message);
  }
  const bool check_only = !print && is_document_check_message(message);
  if (!keep_outputs_) follow_document(command, check_only);
  begin_device_command(command);
  const command_row* row = registered_commands().find(command);
  if (row == nullptr || row->queue == nullptr) {
    log(QStringLiteral("%1 is not supported").arg(command_type_name(command).toLower()));
    finish_with_error(error::not_supported);
    return;
  }
  if (row->keeps_caller_tags) {
    waiting_tags_ = std::move(params_.input_tag_params);
    params_.input_tag_params.clear();
  }
  if (refuses_number_text()) return;
  if (refuses_untaken_tag(row->takes_tag, command_type_name(row->type).toLower())) return;
  std::uint64_t defer = LIBKVIT_DEFER_NONE;
  if (const params::param* p = params_.input(LIBKVIT_PARAM_DEFER); p != nullptr && print && !keep_outputs_) {
    defer = p->to_int();
    // Overlay text goes beside a barcode: only a text line takes it.
    const bool known = defer == LIBKVIT_DEFER_NONE || defer == LIBKVIT_DEFER_PRE || defer == LIBKVIT_DEFER_POST ||
                       (defer == LIBKVIT_DEFER_OVERLAY && command == command_type::PRINT_TEXT);
    if (!known) {
      log(QStringLiteral("error LIBKVIT_PARAM_DEFER %1 is no deferral of %2")
              .arg(defer)
              .arg(command_type_name(command).toLower()));
      finish_with_error(error::invalid_param);
      return;
    }
  }
  // A command's own checks may add to its tags; a command only checked leaves them as set.
  const parameter_store::tag_map tags = check_only ? params_.input_tag_params : parameter_store::tag_map();
  row->queue(*this, keep_outputs_ || check_only ? std::string() : message);
  if (running_ && check_only) {
    end_document_check(tags);
    return;
  }
  if (running_ && defer != LIBKVIT_DEFER_NONE) {
    // Checked as it would be printed; the device sends it again at its place in the document.
    requests_.clear_requests();
    log(QStringLiteral("%1 kept for its place in the document (LIBKVIT_PARAM_DEFER %2)")
            .arg(command_type_name(command).toLower())
            .arg(defer));
    finish_with_error(error::ok);
    return;
  }
  if (running_) run_next_request();
}

void command_engine::follow_document(command_type command, bool check_only) {
  if (check_only) {
    // The document is checked before the prints kept to go before it.
    kept_place_ = kept_place::before_document;
    unprinted_before_.clear();
    return;
  }
  if (makes_document(command)) {
    // A new document: its own PRE prints have just gone out, when it had any.
    unprinted_ = kept_place_ == kept_place::before_document ? unprinted_before_ : QStringList();
    unprinted_before_.clear();
    kept_place_ = kept_place::after_document;
    return;
  }
  if (command == command_type::CLOSE_RECEIPT) {
    // The receipt's document goes on: what did not print before it still counts.
    kept_place_ = kept_place::after_document;
    return;
  }
  // A receipt cancelled is no document that printed or not; any other command leaves the last
  // document as it was.
  if (command == command_type::CANCEL_RECEIPT) unprinted_.clear();
  kept_place_ = kept_place::under_barcode;
}

QString command_engine::unprinted_line(error::value code, const QString& reason) const {
  // A long text is named by its start.
  constexpr int shown_characters = 40;
  const auto shown = [this](int id) {
    const params::param* p = params_.input(id);
    const QString text = p != nullptr ? p->to_string() : QString();
    return text.size() > shown_characters ? text.left(shown_characters) + QStringLiteral("…") : text;
  };
  // A file is named by its end: its own name whole and as much of its folder as fits, as the
  // start of a long path is the same folder for every picture.
  const auto shown_file = [this](int id) {
    const params::param* p = params_.input(id);
    const QString path = p != nullptr ? p->to_string() : QString();
    const int name = static_cast<int>(path.size() - 1 - std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')));
    const int kept = name > shown_characters ? name : shown_characters;
    return path.size() > kept ? QStringLiteral("…") + path.right(kept) : path;
  };
  QString what;
  switch (sent_command_) {
    case command_type::PRINT_TEXT:
      what = QStringLiteral("текст «%1»").arg(shown(LIBKVIT_PARAM_TEXT));
      break;
    case command_type::PRINT_BARCODE:
      what = QStringLiteral("штрихкод «%1»").arg(shown(LIBKVIT_PARAM_BARCODE));
      break;
    case command_type::PRINT_PICTURE:
      what = QStringLiteral("картинка из файла «%1»").arg(shown_file(LIBKVIT_PARAM_FILENAME));
      break;
    case command_type::PRINT_PICTURE_BY_NUMBER:
      what = QStringLiteral("картинка № %1").arg(shown(LIBKVIT_PARAM_PICTURE_NUMBER));
      break;
    default:
      what = QStringLiteral("картинка из буфера пикселей");
      break;
  }
  const QString place = kept_place_ == kept_place::before_document  ? QStringLiteral("перед документом")
                        : kept_place_ == kept_place::after_document ? QStringLiteral("после документа")
                                                                    : QStringLiteral("под штрихкодом");
  // One print one line: the lines are joined by line breaks, so none of its own is kept raw.
  return logger::shown_text(QStringLiteral("Не напечатано %1: %2 — %3")
                                .arg(place, what, reason.isEmpty() ? error::description(code) : reason));
}

bool command_engine::refuses_number_text() {
  const std::optional<number_text_refusal> refusal = read_number_texts(params_);
  if (!refusal) return false;
  log(QStringLiteral("error %1 is given as a text that is no number").arg(param_name_text(refusal->id)));
  finish_with_error(error::invalid_param, number_text_reason(*refusal));
  return true;
}

bool command_engine::refuses_untaken_tag(bool (*takes)(const command_engine&, int), const QString& what) {
  for (const auto& entry : params_.input_tag_params) {
    if (takes != nullptr && takes(*this, entry.first)) continue;
    log(QStringLiteral("error tag %1 is no requisite %2 writes: it would not reach the FN").arg(entry.first).arg(what));
    refuse_tag(entry.first, QStringLiteral("не записывается командой"));
    return true;
  }
  return false;
}

void command_engine::refuse_tag(int tag, const QString& why) {
  // The caller learns which of its tags, and the command it set it for, from the error itself.
  finish_with_error(error::fiscal_property_write, QStringLiteral("%1: тег %2 %3 %4")
                                                      .arg(error::description(error::fiscal_property_write))
                                                      .arg(tag)
                                                      .arg(why, command_type_name(sent_command_).toLower()));
}

void command_engine::end_document_check(const parameter_store::tag_map& tags) {
  requests_.clear_requests();
  if (const params::param* stop = params_.output(LIBKVIT_PARAM_ERROR_CODE)) {
    finish_with_error(error::from_int(static_cast<int>(stop->to_int() & 0xFFFF)), stop_reason_);
    return;
  }
  // Nothing was sent: the parameters stay for the command itself, which follows.
  params_.input_tag_params = tags;
  running_ = false;
  outbox_.reply_to_device(sent_command_, error::ok, std::string());
  outbox_.command_ended();
}

}  // namespace ts::driver
