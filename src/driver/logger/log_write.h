#pragma once

#include <QString>

#include "logger/logger_base.h"

namespace ts::logger {

// Writes `text` at a level of the exported interface: LIBKVIT_LOG_ERROR, _WARN and _INFO with
// the prefix, LIBKVIT_LOG_DEBUG as a debug line without it. False, writing nothing, for any
// other level.
bool write_at_level(logger_base& log, int level, const QString& text, const QString& prefix);

// A record of a caller of the library (libkvit_log_write, the scripts' logWrite): the trace of
// the call, then "[tag]: message" at the level. False when the level is none of the four.
bool write_caller_record(logger_base& log, const QString& tag, int level, const QString& message);
// The trace alone, for a call that brings no record.
void write_caller_trace(logger_base& log);

}  // namespace ts::logger
