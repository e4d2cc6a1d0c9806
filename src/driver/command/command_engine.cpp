#include "command/command_engine.h"

#include <algorithm>

#include "command/command_outbox.h"
#include "command/command_registry.h"
#include "command/deferred_print.h"
#include "fiscal/setting_address.h"
#include "libkvit.h"
#include "logger/logger_base.h"
#include "params/param_bool.h"

namespace ts::driver {

command_engine::command_engine(logger::logger_base* logger, command_outbox& outbox)
    : logger_(logger), outbox_(outbox), log_prefix_(QStringLiteral("[command] ")) {}

void command_engine::log(const QString& text) const {
  if (logger_ != nullptr) logger_->write(log_prefix_ + text, 0);
}

QString command_engine::log_file_path() const { return logger_ != nullptr ? logger_->log_path() : QString(); }

void command_engine::begin_device_command(command_type command) {
  current_request_ = 0;
  requests_.clear_requests();
  stop_reason_.clear();
  if (!keep_outputs_) params_.clear_outputs();
  command_ = command;
  sent_command_ = command;
  running_ = true;
  // The held lines are of the values set for the document's command, not of a kept print's.
  if (!keep_outputs_) write_held_value_lines(true);
  bool cell_known = false;
  last_setting_secret_ =
      (params_.has_input(LIBKVIT_PARAM_SETTING_ID) && masked_in_log(LIBKVIT_PARAM_SETTING_VALUE, false)) ||
      secret_cell_named(params_, cell_known);
  outbox_.command_started(command);
}

bool command_engine::queue(step code, std::vector<std::uint8_t> data, bool wait_reply, std::int64_t delay_ms) {
  if (requests_.queue(code, std::move(data), wait_reply, delay_ms)) return true;
  log(QStringLiteral("error too many requests in one command"));
  stop_with(error::unknown);
  return false;
}

void command_engine::finish_with_error(error::value code) { finish_with_error(code, QString()); }

void command_engine::finish_with_error(error::value code, const QString& reason) {
  if (!running_) return;
  running_ = false;
  QString text = reason;
  if (keep_outputs_ && code != error::ok) {
    // A kept print that did not print: named to the device, and kept for the document's outputs.
    text = unprinted_line(code, reason);
    log(QStringLiteral("error %1").arg(text));
    if (kept_place_ == kept_place::before_document) unprinted_before_ << text;
    if (kept_place_ == kept_place::after_document) {
      unprinted_ << text;
      params_.replace_output(LIBKVIT_PARAM_DOCUMENT_PRINTED, std::make_unique<params::param_bool>(false));
    }
  }
  outbox_.reply_to_device(sent_command_, code, text.toStdString());
  params_.clear_inputs();
  if (waiting_tags_) {
    params_.input_tag_params = std::move(*waiting_tags_);
    waiting_tags_.reset();
  }
  if (keep_outputs_) {
    // A kept print has ended: the parameters set for the document's command are back.
    params_.input_params = std::move(stashed_inputs_);
    params_.input_tag_params = std::move(stashed_tags_);
    stashed_inputs_.clear();
    stashed_tags_.clear();
    keep_outputs_ = false;
  }
  outbox_.command_ended();
}

void command_engine::on_device_reply(error::value code, const std::vector<std::uint8_t>& bytes) {
  if (!running_) return;
  const device_request* request = requests_.find_by_number(current_request_);
  if (request == nullptr) return;  // the step engine never waits without a request
  const bool accepted = code == error::ok || accepts(*request, code);
  if (!accepted) {
    finish_with_error(code);
    return;
  }
  requests_.store_answer(current_request_, bytes, code);
  ++current_request_;
  run_next_request();
}

bool command_engine::accepts(const device_request& request, error::value code) const {
  // The register tells the end of an FN archive, and a feature its FN lacks, with a code.
  if (code == error::fn_no_more_data &&
      (request.step == step::fn_archive_read || request.step == step::fn_registration_archive_read))
    return true;
  if (code == error::fn_invalid_format && request.step == step::fn_features_read) return true;
  const command_row* row = registered_commands().find(command_);
  if (row == nullptr) return false;
  if (std::find(row->accepted.begin(), row->accepted.end(), code) != row->accepted.end()) return true;
  return row->accepts != nullptr && row->accepts(*this, request, code);
}

void command_engine::on_receive_timeout() {
  if (!running_) return;
  log(QStringLiteral("error command timeout triggered"));
  // Like every other end of a command, the inputs go: fiscal tags are appended, so a retried
  // command would otherwise carry this one's tags twice.
  finish_with_error(error::connection_lost);
}

void command_engine::on_deadline() {
  if (!running_) return;
  log(QStringLiteral("error command deadline passed"));
  finish_with_error(error::connection_lost);
}

}  // namespace ts::driver
