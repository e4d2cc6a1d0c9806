/*
 * Translates the exported log levels into the logger's own, where error is 2, warning 1 and
 * information 0, and debug has its own call.
 */
#include "logger/log_write.h"

#include "libkvit.h"
#include "logger/log_value.h"

namespace ts::logger {

bool write_at_level(logger_base& log, int level, const QString& text, const QString& prefix) {
  switch (level) {
    case LIBKVIT_LOG_ERROR:
      log.write(prefix + text, 2);
      return true;
    case LIBKVIT_LOG_WARN:
      log.write(prefix + text, 1);
      return true;
    case LIBKVIT_LOG_INFO:
      log.write(prefix + text, 0);
      return true;
    case LIBKVIT_LOG_DEBUG:
      log.debug(text);
      return true;
    default:
      return false;
  }
}

void write_caller_trace(logger_base& log) { log.write(QStringLiteral("[library] libkvit_log_write()"), 0); }

bool write_caller_record(logger_base& log, const QString& tag, int level, const QString& message) {
  // Written before the level is looked at, so a call with an unknown level still leaves its trace.
  write_caller_trace(log);
  // Tag and message are shortened separately, so a huge tag cannot push the message out.
  return write_at_level(log, level, QStringLiteral("[%1]: %2").arg(log_value(tag), log_value(message)),
                        QStringLiteral("[library] "));
}

}  // namespace ts::logger
