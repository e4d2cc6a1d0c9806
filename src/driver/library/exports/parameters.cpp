// Exported functions that carry parameters into and out of a register's operations.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "libkvit.h"
#include "library/exports/copy_text_out.h"
#include "library/exports/frame.h"

using ts::driver::device_base;
using ts::driver::devices_manager_base;
using ts::driver::library;
using ts::logger::logger_base;
namespace ex = ts::driver::exports;

namespace {

// The calendar the interface accepts: years 1 to 9999, as in every date format a register or an
// FN knows, so that counts of seconds stay far from the limits of the arithmetic.
constexpr int first_year = 1;
// Inclusive, and tied to last_second: the two must change together, or one direction would accept
// dates that the other refuses. QDate itself goes on past this year, so the limit has to be tested
// explicitly.
constexpr int last_year = 9999;
// 719162 days of 86400 seconds before 1970-01-01. It equals what seconds_from_fields gives for 1,
// 1, 1, 0, 0, 0.
constexpr std::int64_t first_second = -62135596800;  // 0001-01-01 00:00:00 UTC
// Inclusive: one second more is already 10000-01-01. The value does not fit in 32 bits, hence the
// 64-bit type.
constexpr std::int64_t last_second = 253402300799;   // 9999-12-31 23:59:59 UTC

// Date-time fields are wall-clock fields read as UTC, never as local time. Fields that form no
// date or time (month 13, hour 25, second 60) give nothing: they must not reach a register as
// a fiscal date.
std::optional<std::int64_t> seconds_from_fields(int year, int month, int day, int hour, int minute, int second) {
  // Needed besides isValid below, since QDate also accepts negative years and years above 9999.
  if (year < first_year || year > last_year) return std::nullopt;
  // QDate knows month lengths and leap years: 29 February is valid in 2024 and invalid in 2023.
  const QDate date(year, month, day);
  // Milliseconds are fixed at 0, as the interface counts whole seconds.
  const QTime time(hour, minute, second, 0);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // For example, 2024-02-29 12:30:00 gives 1709209800. With local time the same fields would give
  // different counts on machines in different zones, and fields_from_seconds would not restore
  // them.
  return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

// The zero defaults serve as the "no date" answer, so a change to them changes what callers of
// libkvit_get_param_datetime receive.
struct date_time_fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// A count beyond the calendar's range gives all fields 0, which no caller can take for a date.
date_time_fields fields_from_seconds(std::int64_t seconds) {
  date_time_fields f;
  // Both ends are accepted. The test comes before any Qt conversion, so the year below is always
  // within 1 to 9999.
  if (seconds < first_second || seconds > last_second) return f;
  // UTC mirrors seconds_from_fields, so a count made there comes back as the same six fields.
  // Counts before 1970 are negative: -1 is 1969-12-31 23:59:59.
  const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
  if (!moment.isValid()) return f;
  const QDate date = moment.date();
  const QTime time = moment.time();
  f.year = date.year();
  f.month = date.month();
  f.day = date.day();
  f.hour = time.hour();
  f.minute = time.minute();
  f.second = time.second();
  return f;
}

// The byte-out rule: the value goes to the buffer when it is not longer than the buffer, with
// one zero byte after it when shorter; the result is the value's length either way.
unsigned int copy_bytes_out(const std::vector<std::uint8_t>& value, unsigned char* buffer, int size) {
  const std::size_t n = value.size();
  // All or nothing, never a truncated value. With 4 bytes, a size of 3 copies nothing, 4 copies
  // them without a zero, and 5 copies them and sets buffer[4] to 0. The size > 0 test must precede
  // the cast, which would turn a negative size into a huge one.
  if (buffer != nullptr && size > 0 && n <= static_cast<std::size_t>(size)) {
    std::copy(value.begin(), value.end(), buffer);
    if (n < static_cast<std::size_t>(size)) buffer[n] = 0;
  }
  // A result above size tells the caller that nothing was copied and how much room is needed. The
  // clamp keeps a length beyond 32 bits from wrapping to a small number.
  return n > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(n);
}

// The setters shared by the printable and the non-printable names.
void set_int(const ex::export_name& name, libkvit_handle handle, int id, int value) {
  // The name is the only thing that differs between the two exports sharing a setter, so both
  // reach the same device member with the same id and value.
  ex::device_action(name, handle, [&](device_base& d) { d.set_param_int(id, value); });
}

void set_double(const ex::export_name& name, libkvit_handle handle, int id, double value) {
  ex::device_action(name, handle, [&](device_base& d) { d.set_param_double(id, value); });
}

void set_bool(const ex::export_name& name, libkvit_handle handle, int id, int value) {
  // The C interface carries a bool as int, and any non-zero value counts as true, -1 included.
  ex::device_action(name, handle, [&](device_base& d) { d.set_param_bool(id, value != 0); });
}

void set_str(const ex::export_name& name, libkvit_handle handle, int id, const wchar_t* value) {
  // The text is converted inside the task, so the caller's string must stay unchanged until the
  // export returns.
  ex::device_action(name, handle, [&](device_base& d) { d.set_param_str(id, ex::from_wide(value)); });
}

void set_datetime(const ex::export_name& name, libkvit_handle handle, int id, int year, int month, int day, int hour,
                  int minute, int second) {
  // Computed before the task, as it needs no device; only the outcome is carried in.
  const auto seconds = seconds_from_fields(year, month, day, hour, minute, second);
  ex::device_action(name, handle, [&](device_base& d) {
    // Bad fields set no parameter. The export returns nothing, so invalid_param on the device is
    // the only report of them.
    if (seconds)
      d.set_param_datetime(id, *seconds);
    else
      d.invalid_param();
  });
}

void set_bytearray(const ex::export_name& name, libkvit_handle handle, int id, const unsigned char* value, int size) {
  ex::device_action(name, handle, [&](device_base& d) {
    // A null pointer with size 0 is let through as an empty value; a null pointer with a positive
    // size, or a negative size, is refused before the pointer arithmetic below.
    if (size < 0 || (value == nullptr && size > 0)) {
      d.invalid_param();
      return;
    }
    // Exactly size bytes are taken, so zero bytes inside the value are kept and do not end it.
    const std::vector<std::uint8_t> bytes(value, value + size);
    d.set_param_bytearray(id, bytes);
  });
}

// User parameters go nowhere: the task logs its line and that is all, whatever the handle.
void user_param(const char* name) noexcept {
  // Being noexcept, this must swallow everything: an exception leaving it would terminate the
  // caller's process.
  try {
    ex::trace(name);
    library::instance().call<bool>(
        [name](devices_manager_base&, logger_base& log) -> std::any {
          // The line names only the function: the id and the value are not passed this far, so
          // they cannot appear in the log.
          log.write(ex::task_line(name), 0);
          // The std::any holds a bool to match call<bool>; the result itself is dropped.
          return true;
        },
        false);
  } catch (...) {
  }
}

}  // namespace

extern "C" {

LIBKVIT_API void libkvit_set_param_int(libkvit_handle handle, int id, int value) {
  set_int("libkvit_set_param_int", handle, id, value);
}

LIBKVIT_API void libkvit_set_param_double(libkvit_handle handle, int id, double value) {
  set_double("libkvit_set_param_double", handle, id, value);
}

LIBKVIT_API void libkvit_set_param_bool(libkvit_handle handle, int id, int value) {
  set_bool("libkvit_set_param_bool", handle, id, value);
}

LIBKVIT_API void libkvit_set_param_str(libkvit_handle handle, int id, const wchar_t* value) {
  set_str("libkvit_set_param_str", handle, id, value);
}

LIBKVIT_API void libkvit_set_param_datetime(libkvit_handle handle, int id, int year, int month, int day, int hour,
                                            int minute, int second) {
  set_datetime("libkvit_set_param_datetime", handle, id, year, month, day, hour, minute, second);
}

LIBKVIT_API void libkvit_set_param_bytearray(libkvit_handle handle, int id, const unsigned char* value, int size) {
  set_bytearray("libkvit_set_param_bytearray", handle, id, value, size);
}

// The device is not told that the parameter is non-printable: this ends in the same set_param_int
// call as libkvit_set_param_int, and likewise for the other five types.
LIBKVIT_API void libkvit_set_non_printable_param_int(libkvit_handle handle, int id, int value) {
  set_int("libkvit_set_non_printable_param_int", handle, id, value);
}

LIBKVIT_API void libkvit_set_non_printable_param_double(libkvit_handle handle, int id, double value) {
  set_double("libkvit_set_non_printable_param_double", handle, id, value);
}

LIBKVIT_API void libkvit_set_non_printable_param_bool(libkvit_handle handle, int id, int value) {
  set_bool("libkvit_set_non_printable_param_bool", handle, id, value);
}

LIBKVIT_API void libkvit_set_non_printable_param_str(libkvit_handle handle, int id, const wchar_t* value) {
  set_str("libkvit_set_non_printable_param_str", handle, id, value);
}

LIBKVIT_API void libkvit_set_non_printable_param_datetime(libkvit_handle handle, int id, int year, int month, int day,
                                                          int hour, int minute, int second) {
  set_datetime("libkvit_set_non_printable_param_datetime", handle, id, year, month, day, hour, minute, second);
}

LIBKVIT_API void libkvit_set_non_printable_param_bytearray(libkvit_handle handle, int id, const unsigned char* value,
                                                           int size) {
  set_bytearray("libkvit_set_non_printable_param_bytearray", handle, id, value, size);
}

// The arguments of the user parameter exports are unnamed because none is used; the signatures
// only keep the interface complete.
LIBKVIT_API void libkvit_set_user_param_int(libkvit_handle, int, int) { user_param("libkvit_set_user_param_int"); }

LIBKVIT_API void libkvit_set_user_param_double(libkvit_handle, int, double) {
  user_param("libkvit_set_user_param_double");
}

LIBKVIT_API void libkvit_set_user_param_bool(libkvit_handle, int, int) { user_param("libkvit_set_user_param_bool"); }

LIBKVIT_API void libkvit_set_user_param_str(libkvit_handle, int, const wchar_t*) {
  user_param("libkvit_set_user_param_str");
}

// The fields are not validated here, so month 13 raises no error, unlike in
// libkvit_set_param_datetime.
LIBKVIT_API void libkvit_set_user_param_datetime(libkvit_handle, int, int, int, int, int, int, int) {
  user_param("libkvit_set_user_param_datetime");
}

LIBKVIT_API void libkvit_set_user_param_bytearray(libkvit_handle, int, const unsigned char*, int) {
  user_param("libkvit_set_user_param_bytearray");
}

// The fallback -1 is also a possible parameter value, so the result alone does not tell the two
// apart.
LIBKVIT_API int libkvit_get_param_int(libkvit_handle handle, int id) {
  return ex::device_call("libkvit_get_param_int", handle, -1, [&](device_base& d) { return d.get_param_int(id); });
}

LIBKVIT_API double libkvit_get_param_double(libkvit_handle handle, int id) {
  return ex::device_call("libkvit_get_param_double", handle, -1.0,
                         [&](device_base& d) { return d.get_param_double(id); });
}

// The fallback is 1, the same number as for a true parameter.
LIBKVIT_API int libkvit_get_param_bool(libkvit_handle handle, int id) {
  return ex::device_call("libkvit_get_param_bool", handle, 1,
                         [&](device_base& d) { return d.get_param_bool(id) ? 1 : 0; });
}

LIBKVIT_API int libkvit_get_param_str(libkvit_handle handle, int id, wchar_t* buffer, int size) {
  return ex::device_call("libkvit_get_param_str", handle, 0,
                         [&](device_base& d) { return ex::copy_text_out(d.get_param_str(id), buffer, size); });
}

LIBKVIT_API void libkvit_get_param_datetime(libkvit_handle handle, int id, int* year, int* month, int* day, int* hour,
                                            int* minute, int* second) {
  ex::device_action("libkvit_get_param_datetime", handle, [&](device_base& d) {
    // All six pointers are required: if one is null, none of the variables is written, so the
    // caller never gets half a date.
    if (!year || !month || !day || !hour || !minute || !second) {
      d.invalid_param();
      return;
    }
    // A count outside years 1 to 9999 still writes all six variables, with zeros.
    const date_time_fields f = fields_from_seconds(d.get_param_datetime(id));
    *year = f.year;
    *month = f.month;
    *day = f.day;
    *hour = f.hour;
    *minute = f.minute;
    *second = f.second;
  });
}

// A call with a null buffer returns the length, and a second call with a buffer of that size
// receives the value. A result of 0 stands for an empty value as well as for the fallback.
LIBKVIT_API unsigned int libkvit_get_param_bytearray(libkvit_handle handle, int id, unsigned char* buffer, int size) {
  return ex::device_call("libkvit_get_param_bytearray", handle, 0u,
                         [&](device_base& d) { return copy_bytes_out(d.get_param_bytearray(id), buffer, size); });
}

// Answers as the TS_NOT_SUPPORTED exports of operations.cpp do; the parameters are not touched
// here, so callers cannot rely on it to clear earlier values.
LIBKVIT_API int libkvit_reset_params(libkvit_handle handle) {
  return ex::device_call("libkvit_reset_params", handle, -1, [](device_base& d) { return d.not_supported(); });
}

}  // extern "C"
