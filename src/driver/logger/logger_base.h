#pragma once

#include <QString>

namespace ts::logger {

// The one way every component of the driver writes its log.
class logger_base {
 public:
  virtual ~logger_base() = default;

  // Writes "logger shutdown" and ends the log: later records are dropped.
  virtual void shutdown() = 0;
  // level: 0 information, 1 warning, 2 error; any other level writes nothing.
  virtual void write(const QString& text, int level) = 0;
  virtual QString log_path() const = 0;
  virtual void debug(const QString& text) = 0;
};

}  // namespace ts::logger
