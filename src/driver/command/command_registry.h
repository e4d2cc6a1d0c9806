#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command/command_outbox.h"
#include "command/device_request.h"
#include "common/command_type.h"
#include "common/timeouts.h"
#include "dictionary/error.h"
#include "dictionary/step.h"

namespace ts::driver {

class command_engine;

// The class of time-out a device command runs under: the device object sends the command
// with it, and the command actor ends the command a little before it runs out.
enum class wait_class { device_command, fiscal_operation, report, picture_transfer, begin_read_records, init_mgm };

timeouts_base::duration wait_of(wait_class wait, const timeouts_base& timeouts);

// One device command. A row without `queue` names a command the driver does not run yet: it
// keeps the command's wait and what its result reader needs, and the command answers 11.
struct command_row {
  command_type type = command_type::OPEN_CONNECTION;
  wait_class wait = wait_class::device_command;
  // Queues the command's requests from its parameter message, or ends the command.
  void (*queue)(command_engine& engine, const std::string& message) = nullptr;
  // Fills the outputs from the answers once the queue is done; false when an answer does not
  // fit what it reads (the command then ends with the error it stored). nullptr: the requests'
  // codes alone report.
  bool (*result)(command_engine& engine) = nullptr;
  // Register codes other than 0 that the command takes as answers.
  std::vector<error::value> accepted;
  // The same for codes accepted only on some requests or inputs.
  bool (*accepts)(const command_engine& engine, const device_request& request, error::value code) = nullptr;
  // Whether the command writes this fiscal tag of the caller's to the register. nullptr: it
  // writes none. A tag it does not write would never reach the FN while the call answered 0,
  // so such a tag ends the command with 148 before anything is queued.
  bool (*takes_tag)(const command_engine& engine, int tag) = nullptr;
  // The command makes no register document (an opening, a closing, a query): the fiscal tags
  // the caller set wait for the document command after it, neither refused nor taken.
  bool keeps_caller_tags = false;
};

// A pseudo-step and its handler. The handler gives who answers it when the request waits.
struct pseudo_step_row {
  step code = step::start_work;
  std::optional<reply_source> (*run)(command_engine& engine, const device_request& request) = nullptr;
};

class command_registry {
 public:
  void add(command_row row);
  void add(pseudo_step_row row);

  const command_row* find(command_type type) const;
  const pseudo_step_row* find(step code) const;
  const std::map<command_type, command_row>& commands() const { return commands_; }
  const std::map<step, pseudo_step_row>& pseudo_steps() const { return pseudo_steps_; }

 private:
  std::map<command_type, command_row> commands_;
  std::map<step, pseudo_step_row> pseudo_steps_;
};

// Every family's rows, built once.
const command_registry& registered_commands();

// A command queues no request, yet its end runs the result reader.
void queue_nothing(command_engine& engine, const std::string& message);

}  // namespace ts::driver
