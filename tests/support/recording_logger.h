#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "logger/logger_base.h"

namespace ts::test {

// Keeps every line written, for actors that log from any thread. Levels: 0-2 as written,
// -1 for debug lines.
class recording_logger final : public logger::logger_base {
 public:
  struct line {
    int level;
    std::string text;
  };

  void shutdown() override {}
  void write(const QString& text, int level) override { add(level, text); }
  QString log_path() const override { return {}; }
  void debug(const QString& text) override { add(-1, text); }

  std::vector<line> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

  // True when a line of that level holds the text exactly.
  bool has(int level, const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& l : lines_)
      if (l.level == level && l.text == text) return true;
    return false;
  }

  // Every line, with its level, for failure messages.
  std::string all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    for (const auto& l : lines_) out += std::to_string(l.level) + " " + l.text + "\n";
    return out;
  }

  // Number of lines containing `part`.
  std::size_t count(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& l : lines_)
      if (l.text.find(part) != std::string::npos) ++n;
    return n;
  }

  // Waits until `n` lines contain `part`; false on time-out.
  bool wait_for(const std::string& part, std::size_t n = 1,
                std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      std::size_t found = 0;
      for (const auto& l : lines_)
        if (l.text.find(part) != std::string::npos) ++found;
      return found >= n;
    });
  }

 private:
  void add(int level, const QString& text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back({level, text.toStdString()});
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<line> lines_;
};

}  // namespace ts::test
