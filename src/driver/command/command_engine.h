#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/byte_cursor.h"
#include "command/records/records_reader.h"
#include "command/request_container.h"
#include "common/command_type.h"
#include "dictionary/error.h"
#include "dictionary/step.h"
#include "params/parameter_store.h"

namespace ts::logger {
class logger_base;
}

namespace ts::driver {

class command_outbox;
enum class param_kind;
enum class reply_source;

// The state and logic of a register's command actor, apart from the actor itself: the
// parameter store, command execution (the parameter and local commands; the device commands
// through their rows in the command registry), the step engine that runs a command's queue of
// requests and pseudo-steps, the reply matching and the result builder. It sends nothing itself: every message goes
// through the outbox, so the actor owns the tags, the timers and the behaviours.
class command_engine {
 public:
  command_engine(logger::logger_base* logger, command_outbox& outbox);

  // "[command] " until the actor is initialised, then "[uid][command] ".
  void set_log_prefix(const QString& prefix) { log_prefix_ = prefix; }
  const QString& log_prefix() const { return log_prefix_; }

  // Runs one driver command with its serialized parameter message.
  void execute_command(command_type command, const std::string& message);
  // The reply to the request being run (the actor has matched it): stores an accepted answer
  // and goes on, or ends the command with a code it does not accept.
  void on_device_reply(error::value code, const std::vector<std::uint8_t>& bytes);
  // No reply came in time, or the command ran past its deadline: 241, inputs cleared.
  void on_receive_timeout();
  void on_deadline();

  bool running() const { return running_; }
  command_type command() const { return command_; }
  std::uint16_t current_request() const { return current_request_; }
  std::int64_t firmware_version() const { return firmware_version_; }

  // The parts a command's steps work on; tests reach them to script a command.
  parameter_store& params() { return params_; }
  const parameter_store& params() const { return params_; }
  request_container& requests() { return requests_; }
  const request_container& requests() const { return requests_; }
  // The readings of BEGIN_READ_RECORDS, kept from one command to the next.
  records_reader& records() { return records_; }

  // Starts a device command without a branch: empties the per-command state. Then queue
  // requests and call run_next_request().
  void begin_device_command(command_type command);
  // The step engine: runs requests until one waits for its reply, or the command ends.
  void run_next_request();

  // --- What a family's queue functions, pseudo-steps and result readers work with. ---

  // Queues (next number, step, data, wait, delay); when the command has no room for another
  // request, stores the error that ends it and gives false.
  bool queue(step code, std::vector<std::uint8_t> data = {}, bool wait_reply = true, std::int64_t delay_ms = 0);
  // Ends the current command with the code (0 is success).
  void finish_with_error(error::value code);
  // Ends the current command with the code and the failure's own account of why, which the
  // caller is given as the error's description in place of the code's general one.
  void finish_with_error(error::value code, const QString& reason);
  // Ends the command with 13 when an input it reads as a number was given as a text that is
  // none (the inputs given as numbers in a text read as those numbers); true then. Read as 0,
  // such a text would be the first constant of its kind: a shift's closing, a cash payment.
  bool refuses_number_text();
  // Ends the command with 148 when the caller set a fiscal tag `takes` does not write (nullptr
  // writes none), the log naming the tag and `what` does not write it; true then. Such a tag
  // would never reach the FN while the call answered 0.
  bool refuses_untaken_tag(bool (*takes)(const command_engine& engine, int tag), const QString& what);
  // Ends the command with 148, its description naming the tag, `why` and the command.
  void refuse_tag(int tag, const QString& why);
  // Stores LIBKVIT_PARAM_ERROR_CODE; the next run of the step engine ends with it.
  void stop_with(error::value code);
  // The same, the caller given `reason` as the error's description.
  void stop_with(error::value code, const QString& reason);
  // Stops with 13, the description naming the tag whose value has no form the FN takes.
  void refuse_tag_value(int tag);
  // An answer that does not fit what a step reads: 15, stored as above.
  void layout_failed(step code);
  // Queues the register's write of a fiscal tag set by the caller (step tag_write) after
  // `prefix`; false when the tag is not set or cannot be written (then 5 is stored).
  bool queue_tag_write(int tag, const std::vector<std::uint8_t>& prefix);

  // Queues the register's query of a fiscal tag (step tag_query): the tag as u16 LE and 00.
  bool queue_tag_query(std::uint16_t tag);
  // Stores the answer of the tag's query as the output of the tag's number; false when the
  // answer does not fit its layout (a status other than 0 stores nothing and is no failure).
  bool store_tag_answer(std::uint16_t tag);
  // Of the counter reads (register_read with 41 rt 00, and with 2E rt 00): the cancelled
  // receipts' count and sum of a receipt type; nullopt when the answer is missing or too short.
  std::optional<std::uint64_t> cancellation_count_answer(std::uint8_t receipt_type) const;
  std::optional<std::uint64_t> cancellation_sum_answer(std::uint8_t receipt_type) const;

  // A cursor over the answer of a request from `offset`. Missing, or answered with a code:
  // `available` is false and the cursor failed. The cursor fails on a read past the end.
  codec::byte_cursor answer_from(const device_request* request, std::size_t offset, bool& available) const;
  // TEXT from the first answer of the step, from `offset`, in the register's IBM 866 text; a
  // missing or short answer leaves no text: the register printed nothing to report.
  void store_text(step code, std::size_t offset);

  // A value read back under LIBKVIT_PARAM_SETTING_VALUE belongs to a secret setting (or no
  // longer does): its getter keeps it out of the log.
  void set_setting_value_secret(bool secret) { last_setting_secret_ = secret; }

  // The prints kept for the last document that did not print, a line each naming the print and
  // why; LIBKVIT_PARAM_DOCUMENT_PRINTED is false while there are any.
  const QStringList& unprinted() const { return unprinted_; }

  command_outbox& outbox() { return outbox_; }
  // A command that runs as another one: its answers are read as that one's, its reply still
  // names the command the device sent.
  void run_as(command_type command) { command_ = command; }
  void set_firmware_version(std::int64_t version) { firmware_version_ = version; }
  // The receipt the register holds open, as its opening found it: its type, the FFD version
  // code it is signed under (2 FFD 1.05, 3 FFD 1.1, 4 FFD 1.2; 0 unknown, as for a receipt
  // opened elsewhere) and the positions registered in it since.
  struct open_receipt_facts {
    std::uint64_t type = 0;
    std::uint8_t ffd = 0;
    std::uint32_t positions = 0;
  };
  open_receipt_facts& open_receipt() { return open_receipt_; }
  const open_receipt_facts& open_receipt() const { return open_receipt_; }
  void log(const QString& text) const;
  // The driver's log file; empty when the logger writes none.
  QString log_file_path() const;

 private:
  // Parameter and local commands (answered at once, the actor stays idle).
  void set_param(command_type command, param_kind kind, const std::string& message);
  void store_input(param_kind kind, const std::string& message);
  void get_param(command_type command, param_kind kind, const std::string& message);
  void get_json_data(command_type command);
  void set_json_data(command_type command, const std::string& message);
  void get_script_data(command_type command);
  void set_script_data(command_type command, const std::string& message);
  // Whether the value of this parameter must stay out of the log.
  bool masked_in_log(int id, bool outgoing) const;
  // The log lines of the values set for a setting or a cell named by other parameters: the
  // setting may still change, so a value's line is written when a device command takes it (as
  // that command's setting decides), or masked when it is replaced or dropped unused.
  void hold_value_line(int id, param_kind kind);
  void write_held_value_lines(bool taken);
  // Empties the inputs of a command that took none of them.
  void drop_inputs();

  // A device command: its registry row queues its requests, or it is not supported. Given the
  // document check message, only the command's own checks run (see deferred_print.h).
  void run_device_command(command_type command, const std::string& message);
  // A document command that passed its own checks ends unsent, its parameters and `tags` kept.
  void end_document_check(const parameter_store::tag_map& tags);
  // Whether the running command takes a register code other than 0 as the request's answer.
  bool accepts(const device_request& request, error::value code) const;
  // Carries out a pseudo-step; gives who answers it when it waits for a reply.
  std::optional<reply_source> run_pseudo_step(const device_request& request);
  bool send_ordinary_step(const device_request& request);
  // The result builder: the row's result reader fills the outputs, then the command ends.
  void build_command_result();
  // Where the kept prints sent from now on go, as the command the device sends tells.
  void follow_document(command_type command, bool check_only);
  // The line of a kept print that failed with the code: what it was, where, and why.
  QString unprinted_line(error::value code, const QString& reason) const;
  void decode_ibm866_text(const std::vector<std::uint8_t>& answer, std::size_t offset);

  logger::logger_base* logger_;
  command_outbox& outbox_;
  QString log_prefix_;

  parameter_store params_;
  request_container requests_;
  records_reader records_{requests_, params_};
  command_type command_ = command_type::OPEN_CONNECTION;
  std::uint16_t current_request_ = 0;
  std::int64_t firmware_version_ = 0;
  open_receipt_facts open_receipt_;
  bool running_ = false;
  // The running command is a kept print sent at its place in the document: the outputs of the
  // command before it stay.
  bool keep_outputs_ = false;
  // The command the device sent; its reply names it, also when it runs as another one.
  command_type sent_command_ = command_type::OPEN_CONNECTION;
  parameter_store::owned_map stashed_inputs_;
  parameter_store::tag_map stashed_tags_;
  // The caller's fiscal tags, set aside while a command that makes no register document runs.
  std::optional<parameter_store::tag_map> waiting_tags_;
  // Where a kept print sent now goes: before the document the device has just had checked,
  // after the document just made, or else under the barcode just printed.
  enum class kept_place { under_barcode, before_document, after_document };
  kept_place kept_place_ = kept_place::under_barcode;
  // The kept prints that did not print: of the last document, and of the one about to be made.
  QStringList unprinted_;
  QString stop_reason_;  // the description of the code stop_with stored, if it gave one
  QStringList unprinted_before_;
  // The setting the last device command was given names a secret setting: its value stays
  // out of the log when a getter reads it back.
  bool last_setting_secret_ = false;
  std::vector<std::pair<int, param_kind>> held_value_lines_;
};

}  // namespace ts::driver
