/*
 * Builds the log line of one parameter from its direction character, name and value.
 * param_log_line chooses the delimiters by kind and takes the value's text from value_text, unless
 * the value is masked.
 */
#include "params/param_log_text.h"

#include "codec/codec_date_time.h"
#include "common/link_text.h"
#include "dictionary/param_names.h"
#include "logger/log_value.h"

namespace ts::driver {

namespace {

// The kind passed in picks the conversion, not the object's class: a param_int of 5 under
// bool_kind reads "true".
QString value_text(int id, param_kind kind, const params::param& value) {
  switch (kind) {
    case param_kind::int_kind:
      return param_value_text(id, value.to_int());
    case param_kind::double_kind:
      // Six significant digits in the shorter of fixed and scientific notation.
      return QString::number(value.to_double(), 'g', 6);
    case param_kind::bool_kind:
      return value.to_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case param_kind::string_kind:
      return logger::log_value(value.to_string());
    case param_kind::bytearray_kind:
      return logger::log_hex(value.to_bytearray());
    case param_kind::datetime_kind:
      return log_date_time_text(value.to_int64());
  }
  return QString();
}

}  // namespace

QString log_date_time_text(std::int64_t seconds) {
  const codec::utc_date_time t = codec::split_utc(seconds);
  // Seconds are dropped, not rounded: 86399 gives "01.01.1970 23:59".
  return QStringLiteral("%1.%2.%3 %4:%5")
      .arg(t.day, 2, 10, QLatin1Char('0'))
      .arg(t.month, 2, 10, QLatin1Char('0'))
      .arg(static_cast<qlonglong>(t.year), 4, 10, QLatin1Char('0'))
      .arg(t.hour, 2, 10, QLatin1Char('0'))
      .arg(t.minute, 2, 10, QLatin1Char('0'));
}

QString param_log_line(char direction, int id, param_kind kind, const params::param& value, bool masked) {
  // A masked value is never converted, but its kind still shows in the delimiters.
  const QString text = masked ? QString::fromLatin1(secret_value_mask) : value_text(id, kind, value);
  QString format;
  switch (kind) {
    case param_kind::string_kind:
      format = QStringLiteral("%1 %2 = \"%3\"");
      break;
    case param_kind::bytearray_kind:
      format = QStringLiteral("%1 %2 = [%3]");
      break;
    default:
      format = QStringLiteral("%1 %2 = %3");
      break;
  }
  // One arg call with all three texts replaces the markers in a single pass, so a "%1" inside a
  // value stays as it is.
  return format.arg(QChar::fromLatin1(direction), param_name_text(id), text);
}

}  // namespace ts::driver
