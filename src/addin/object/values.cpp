/*
 * Turns the texts of 1C's documents into numbers, dates and booleans, and numbers back into text,
 * independently of the host's locale for the numbers. A reader first checks the whole text against
 * a strict grammar, then converts it, and finally checks the range. A text that does not pass is
 * thrown as a refusal with two wordings, one for the log and one in Russian for the user, both
 * quoting the attribute through `named`. The functions share no state, so they can be called in
 * any order.
 */
#include "object/values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "libkvit.h"
#include "log/log_value.h"

namespace addin_values {

// Counts characters and not bytes, so a cut never splits a UTF-8 sequence. A text of 70 two-byte
// letters is cut at byte 128 and followed by the full count of 70.
std::string named(const std::string& name, const std::string& text) {
  // A message box shows a line of some dozens of characters: a longer value is cut, its length
  // said, and a control character is written out, so the text stays what it quotes.
  constexpr std::size_t shown_characters = 64;
  std::size_t characters = 0;
  // Starting at the full size means "not cut": a text of exactly 64 characters ends the loop
  // before the limit is tested and is shown whole.
  std::size_t cut = text.size();
  for (std::size_t at = 0; at < text.size(); ++characters) {
    if (characters == shown_characters) cut = at;
    // The step is limited to what remains, so a sequence broken off at the end of the text cannot
    // carry the position past it.
    at += std::min(utf8_sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
  }
  // The cut comes before control characters are written out, so the limit applies to the original
  // characters and the shown text may be longer.
  const std::string quoted = name + "=\"" + shown_text(std::string_view(text).substr(0, cut)) + "\"";
  return cut == text.size() ? quoted : quoted + "… (" + std::to_string(characters) + " символов)";
}

// The driver's getter returns an int, so a counter above 2147483647 arrives negative; the cast
// restores it, and -1 is written as 4294967295.
std::string unsigned_text(int number) { return std::to_string(static_cast<unsigned int>(number)); }

std::string sum_text(double sum) {
  // Large enough for any finite double: at most 309 digits before the point, plus a sign, the
  // point and six decimals. to_chars writes no terminating zero, hence the length taken from its
  // end pointer.
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, sum, std::chars_format::fixed, 6);
  return std::string(buffer, written.ptr);
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The end of the digits that start at `at`.
const char* skip_digits(const char* at, const char* end) {
  while (at < end && digit(*at)) ++at;
  return at;
}

// Whether the whole of [at, end) is an optional minus and one or more digits, followed, when
// `fraction`, by an optional point and one or more digits.
bool decimal_text(const char* at, const char* end, bool fraction) {
  if (at < end && *at == '-') ++at;
  const char* digits_end = skip_digits(at, end);
  // At least one digit is required before a point, so "-", ".5" and an empty text are refused.
  if (digits_end == at) return false;
  if (fraction && digits_end < end && *digits_end == '.') {
    const char* fraction_end = skip_digits(digits_end + 1, end);
    // A point has to be followed by a digit: "12." is refused.
    if (fraction_end == digits_end + 1) return false;
    digits_end = fraction_end;
  }
  // Anything left over refuses the text: in "1,5" the digits end at the comma, which is not the
  // end.
  return digits_end == end;
}

}  // namespace

double read_number(const std::string& text, const std::string& name) {
  const char* at = text.data();
  const char* end = at + text.size();
  // The grammar is checked first because from_chars alone would accept "inf" and would stop
  // quietly after a valid prefix.
  if (!decimal_text(at, end, true))
    throw refused_argument(named(name, text) + " is not a decimal number", LIBKVIT_ERROR_INVALID_PARAM,
                           named(name, text) + ": не десятичное число (пишется с точкой, как 12.50)");
  double value = 0;
  const auto read = std::from_chars(at, end, value, std::chars_format::fixed);
  // The form is already known to be right, so what fails here is the size, such as a number of 400
  // digits.
  if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value))
    throw refused_range(named(name, text) + " is out of range", LIBKVIT_ERROR_INVALID_PARAM,
                        named(name, text) + ": число вне допустимого диапазона");
  return value;
}

double read_amount(const std::string& text, const std::string& name) {
  const double value = read_number(text, name);
  // "-0" passes, since negative zero does not compare as less than zero.
  if (value < 0)
    throw refused_argument(named(name, text) + " is not a non-negative number", LIBKVIT_ERROR_INVALID_PARAM,
                           named(name, text) + ": сумма или количество не может быть отрицательным");
  return value;
}

int read_integer(const std::string& text, const std::string& name) {
  const char* at = text.data();
  const char* end = at + text.size();
  // Without the fraction allowed, "12.0" is refused as not an integer, while "2147483648" passes
  // here and is refused below for its range.
  if (!decimal_text(at, end, false))
    throw refused_argument(named(name, text) + " is not an integer", LIBKVIT_ERROR_INVALID_PARAM,
                           named(name, text) + ": не целое число");
  int value = 0;
  const auto read = std::from_chars(at, end, value);
  if (read.ec != std::errc() || read.ptr != end)
    throw refused_range(named(name, text) + " is out of range", LIBKVIT_ERROR_INVALID_PARAM,
                        named(name, text) + ": число вне допустимого диапазона");
  return value;
}

int read_count(const std::string& text, const std::string& name) {
  // The minus is tested on the text and not on the value, so "-0" is refused too. An empty text
  // goes on to read_integer, which refuses it.
  if (!text.empty() && text[0] == '-')
    throw refused_argument(named(name, text) + " is not a count", LIBKVIT_ERROR_INVALID_PARAM,
                           named(name, text) + ": не целое неотрицательное число");
  return read_integer(text, name);
}

// Blanks inside the text stay: a tab, a space, "12 34" and a line end give "12 34". A text of
// nothing but blanks gives an empty one.
std::string trimmed_blanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

int leading_integer(const std::string& text) {
#if defined(_WIN32)
  // The Windows hosts are built by Microsoft's compiler, whose library words the failures so.
  try {
    return std::stoi(text);
  } catch (const std::invalid_argument&) {
    // The type of the exception is kept and only its wording is fixed, so handlers catch it as
    // before.
    throw std::invalid_argument("invalid stoi argument");
  } catch (const std::out_of_range&) {
    throw std::out_of_range("stoi argument out of range");
  }
#else
  return std::stoi(text);
#endif
}

}  // namespace addin_values

namespace addin_values {

namespace {

bool digits(const std::string& text, std::size_t at, std::size_t count, int& out) {
  // Checked before any character is read, so a short text gives false instead of a read past its
  // end.
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// The month has to be between 1 and 12 already, as it is used as an index; read_date_time tests it
// before calling. By the leap rule 2000 has a 29 February and 1900 has none.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

bool read_date_time(const std::string& text, std::tm& time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length is tested before the separators are indexed; the order of the conditions matters.
  if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, month) || text[7] != '-' ||
      !digits(text, 8, 2, day))
    return false;
  // Ten characters are a date alone, and the time stays at midnight; any other text must have
  // exactly 19 characters, so fractions of a second and time zones are refused.
  if (text.size() != 10) {
    if (text.size() != 19 || text[10] != 'T' || !digits(text, 11, 2, hour) || text[13] != ':' ||
        !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
      return false;
  }
  // Year 0000 is no year of the calendar the driver takes (years 1 to 9999).
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  // Reached only when every check has passed, so a refused text leaves `time` unchanged. Clearing
  // it also zeroes the fields not set below, such as the day of the week.
  time = std::tm{};
  // std::tm counts years from 1900 and months from zero: 2024-03-01 is stored as 124, 2 and 1.
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return true;
}

std::tm read_date_time(const std::string& text, const std::string& name) {
  std::tm time{};
  // A well-formed but impossible day, such as 2023-02-29, is refused in the same way as a text
  // that is no date.
  if (!read_date_time(text, time))
    throw refused_argument("not a date and time: " + text, LIBKVIT_ERROR_INVALID_PARAM,
                           named(name, text) + ": не дата и время (пишется как 2024-03-01T12:30:00)");
  return time;
}

}  // namespace addin_values

namespace addin_values {

namespace {

std::string lower_ascii(const std::string& text) {
  std::string lower;
  // The cast is needed because tolower is undefined for negative values, which a plain char can
  // hold for bytes beyond ASCII.
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

// Not the opposite of is_false_text: for "1" or an empty text both give false, so a caller can
// tell a value that is neither.
bool is_true_text(const std::string& text) { return lower_ascii(text) == "true"; }
bool is_false_text(const std::string& text) { return lower_ascii(text) == "false"; }

}  // namespace addin_values
