#pragma once

#include <string>

namespace ts::driver {

// The outcome of one run of a device's script engine: a JSON task, its validation or a driver
// script. The device reads the code, the description and the result text.
struct script_result {
  script_result() = default;
  // A successful run with its result text.
  explicit script_result(std::string result_text) : errorDescription("Ошибок нет"), result(std::move(result_text)) {}
  script_result(int code, std::string description, std::string result_text, std::string events_text)
      : error(code),
        errorDescription(std::move(description)),
        result(std::move(result_text)),
        events(std::move(events_text)) {}
  // A failed run: no result, no events.
  script_result(int code, std::string description) : error(code), errorDescription(std::move(description)) {}

  int get_error() const { return error; }
  std::string get_error_description() const { return errorDescription; }
  std::string get_result() const { return result; }

  int error = 0;                 // driver error code, 0 on success
  std::string errorDescription;  // UTF-8
  std::string result;            // JSON text of the task result
  std::string events;            // JSON text of the events
};

}  // namespace ts::driver
