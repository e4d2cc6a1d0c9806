#pragma once

#include <QString>
#include <cstdint>

#include "params/param.h"

namespace ts::driver {

// The six kinds of the set- and get-parameter commands.
enum class param_kind { int_kind, double_kind, bool_kind, string_kind, bytearray_kind, datetime_kind };

// The log line of a parameter going in ('>') or coming out ('<'): "> %1 = %2" with the
// parameter's log name and id, the value text by kind (a text quoted, bytes in brackets, a
// date-time as "dd.MM.yyyy HH:mm" UTC). With `masked` the value is never written: the fixed
// mask stands in its place.
QString param_log_line(char direction, int id, param_kind kind, const params::param& value, bool masked);

// "dd.MM.yyyy HH:mm" of the seconds as UTC, for any 64-bit value.
QString log_date_time_text(std::int64_t seconds);

}  // namespace ts::driver
