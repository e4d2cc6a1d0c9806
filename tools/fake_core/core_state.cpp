/*
 * Holds what the fake core knows and answers from: scripted steps, parameters, settings, the
 * error, live handles and recorded calls. Script lines come from the environment's script at first
 * use or through script(), are cut into words by split and turned into a step by read_step, then
 * queued under a function's name. A call later takes its step with next_step and leaves the step's
 * effects behind with apply. No method here takes the mutex; the caller must hold it.
 */
#include "fake_core/core_state.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "text/conversions.h"

namespace ts::fake_core {

namespace {

// Splits a script line into words; a word in double quotes may hold blanks and the escapes
// \" \\ \n. False for an unterminated quote.
bool split(const std::string& line, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    // A quoted word is pushed even when empty, so "" can script an empty text. The closing quote
    // ends the word without needing a blank after it.
    if (line[i] == '"') {
      bool closed = false;
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        if (line[i] == '\\' && i + 1 < line.size()) {
          ++i;
          word += line[i] == 'n' ? '\n' : line[i];
        } else {
          word += line[i];
        }
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

bool integer(const std::string& word, int& out) {
  try {
    std::size_t used = 0;
    // Base 0 takes the prefix into account: 16, 0x10 and 020 all give 16. The check on used then
    // refuses trailing characters such as 16x, and an overflow ends in the catch.
    out = std::stoi(word, &used, 0);
    return used == word.size();
  } catch (...) {
    return false;
  }
}

bool real(const std::string& word, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(word, &used);
    return used == word.size();
  } catch (...) {
    return false;
  }
}

bool hex_bytes(const std::string& word, std::vector<unsigned char>& out) {
  if (word.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < word.size(); i += 2) {
    const std::string pair = word.substr(i, 2);
    char* end = nullptr;
    const long byte = std::strtol(pair.c_str(), &end, 16);
    // strtol stops at the first character that is no hex digit, so a pair like 4g leaves end short
    // and the word is refused.
    if (end != pair.c_str() + 2) return false;
    out.push_back(static_cast<unsigned char>(byte));
  }
  return true;
}

// Reads the fields of a step, starting at words[at].
bool read_step(const std::vector<std::string>& words, std::size_t at, step& s) {
  auto word = [&](std::size_t i) -> const std::string* { return i < words.size() ? &words[i] : nullptr; };
  while (at < words.size()) {
    const std::string& field = words[at];
    if (field == "result" && word(at + 1)) {
      s.result = words[at + 1];
      at += 2;
    } else if (field == "error" && word(at + 2)) {
      int code = 0;
      if (!integer(words[at + 1], code)) return false;
      s.error_code = code;
      s.error_description = Protocol::Kvit::wstr(words[at + 2]);
      at += 3;
    } else if (field == "text" && word(at + 1)) {
      s.text = Protocol::Kvit::wstr(words[at + 1]);
      at += 2;
    } else if (field == "out" && word(at + 3)) {
      int id = 0;
      if (!integer(words[at + 1], id)) return false;
      const std::string& kind = words[at + 2];
      value v;
      // at now stands on the first value word, which the word(at + 3) test above has shown to
      // exist. A datetime needs six words, so it checks for each one itself.
      at += 3;
      if (kind == "int" || kind == "bool") {
        if (!integer(words[at++], v.number)) return false;
      } else if (kind == "double") {
        v.type = value::kind::real;
        if (!real(words[at++], v.real)) return false;
      } else if (kind == "text") {
        v.type = value::kind::text;
        v.text = Protocol::Kvit::wstr(words[at++]);
      } else if (kind == "bytes") {
        v.type = value::kind::bytes;
        if (!hex_bytes(words[at++], v.bytes)) return false;
      } else if (kind == "datetime") {
        v.type = value::kind::datetime;
        for (int& f : v.datetime)
          if (!word(at) || !integer(words[at++], f)) return false;
      } else {
        return false;
      }
      s.outputs[id] = v;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

core_state& core_state::instance() {
  // Never destroyed: a host may still call in while the process ends.
  static core_state* state = new core_state;
  return *state;
}

core_state::core_state() {
  if (const char* log = std::getenv("TESSEL_FAKE_CORE_LOG"); log != nullptr && *log != 0)
    log_file_ = std::fopen(log, "a");
  if (const char* script_file = std::getenv("TESSEL_FAKE_CORE_SCRIPT"); script_file != nullptr && *script_file != 0) {
    std::ifstream in(script_file);
    if (!in) std::cerr << "fake core: cannot read the script " << script_file << std::endl;
    for (std::string line; std::getline(in, line);)
      if (!script(line)) std::cerr << "fake core: script line not understood: " << line << std::endl;
  }
}

// Strings from call() and steps from next_step() point into the containers cleared here and must
// not be used afterwards. The log stays open, and handle numbers start over, so the next one is
// 0x1001.
void core_state::reset() {
  sequences_.clear();
  calls_.clear();
  parameters.clear();
  settings.clear();
  single_settings.clear();
  opened = false;
  error_code = 0;
  error_description.clear();
  last_handle_ = 0x1000;
  live_.clear();
}

bool core_state::script(const std::string& line) {
  std::vector<std::string> words;
  if (!split(line, words)) return false;
  if (words.empty() || words[0][0] == '#') return true;
  if (words[0] != "on" || words.size() < 3) return false;
  // The step is built in a local and stored only after the whole line has been read, so a bad
  // field halfway through leaves the sequences untouched.
  step s;
  if (!read_step(words, 2, s)) return false;
  sequences_[words[1]].steps.push_back(std::move(s));
  return true;
}

void core_state::record(std::string line) {
  if (log_file_ != nullptr) {
    std::fputs(line.c_str(), log_file_);
    std::fputc('\n', log_file_);
    // Flushed after each line so the log is complete up to the last call even if the host process
    // ends abruptly.
    std::fflush(log_file_);
  }
  calls_.push_back(std::move(line));
}

const char* core_state::call(int index) const {
  if (index < 0 || index >= call_count()) return nullptr;
  return calls_[static_cast<std::size_t>(index)].c_str();
}

const step* core_state::next_step(const std::string& name) {
  const auto found = sequences_.find(name);
  if (found == sequences_.end() || found->second.steps.empty()) return nullptr;
  sequence& s = found->second;
  const step* answer = &s.steps[s.next];
  // The last step is never used up: with steps A and B, successive calls get A, B, B and so on.
  // The pointer handed out leads into the vector, so adding a step for the same name may
  // invalidate it.
  if (s.next + 1 < s.steps.size()) ++s.next;
  return answer;
}

void core_state::apply(const step& s) {
  // A step without an error field keeps the earlier error; one that scripts code 0 overwrites it.
  if (s.error_code) {
    error_code = *s.error_code;
    error_description = s.error_description;
  }
  for (const auto& [id, v] : s.outputs) parameters[id] = v;
}

std::uintptr_t core_state::create_handle() {
  live_.insert(++last_handle_);
  return last_handle_;
}

}  // namespace ts::fake_core
