#pragma once

// The fake core's one state: script steps, parameter store, settings, error, handles and the
// call log, behind one lock.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ts::fake_core {

// A parameter value of any of the interface's kinds.
struct value {
  enum class kind { number, real, text, bytes, datetime } type = kind::number;
  int number = 0;
  double real = 0;
  std::wstring text;
  std::vector<unsigned char> bytes;
  std::array<int, 6> datetime{};
};

// One scripted answer of a function.
struct step {
  std::optional<std::string> result;  // the result as written in the script
  std::optional<int> error_code;
  std::wstring error_description;
  std::optional<std::wstring> text;
  std::map<int, value> outputs;
};

class core_state {
 public:
  static core_state& instance();

  std::mutex mutex;

  // Everything below is used under `mutex`.
  void reset();
  bool script(const std::string& line);  // false: the line is not read, nothing changes
  void record(std::string line);
  const char* call(int index) const;
  int call_count() const { return static_cast<int>(calls_.size()); }
  // The step that answers this call of `name`, or null when none is scripted.
  const step* next_step(const std::string& name);
  // What a step leaves behind: its error and its output parameters.
  void apply(const step& s);

  std::uintptr_t create_handle();
  bool live(std::uintptr_t handle) const { return live_.count(handle) != 0; }
  void destroy_handle(std::uintptr_t handle) { live_.erase(handle); }

  std::map<int, value> parameters;
  std::wstring settings;
  std::map<std::wstring, std::wstring> single_settings;
  bool opened = false;
  int error_code = 0;
  std::wstring error_description;

 private:
  core_state();

  struct sequence {
    std::vector<step> steps;
    std::size_t next = 0;
  };
  std::map<std::string, sequence> sequences_;
  std::deque<std::string> calls_;  // a deque: the lines handed out stay where they are
  std::uintptr_t last_handle_ = 0x1000;
  std::set<std::uintptr_t> live_;
  std::FILE* log_file_ = nullptr;
};

}  // namespace ts::fake_core
