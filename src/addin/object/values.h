#pragma once

// Numbers of 1C's documents read and written the same way whatever C locale the host process
// has switched to: a point is the decimal separator in and out.

#include <ctime>
#include <stdexcept>
#include <string>
#include <utility>

namespace addin_values {

// The add-in's own refusal of a value or an argument: the error code and the Russian text that
// GetLastError reports, beside the exception's what(), which goes to the log.
class refusal {
 public:
  refusal(int code, std::string text) : code_(code), text_(std::move(text)) {}
  virtual ~refusal() = default;
  int code() const { return code_; }
  const std::string& text() const { return text_; }

 private:
  int code_;
  std::string text_;
};

// A standard exception (std::invalid_argument, std::out_of_range) that is also a refusal.
template <typename Standard>
class refused : public Standard, public refusal {
 public:
  refused(const std::string& log_text, int code, std::string text)
      : Standard(log_text), refusal(code, std::move(text)) {}
};
using refused_argument = refused<std::invalid_argument>;
using refused_range = refused<std::out_of_range>;

// An attribute as GetLastError's texts name it: Name="text", the text's control characters
// written out (\n, \r, \t, \xHH) and a text past 64 characters cut, followed by its length:
// Name="…"… (N символов).
std::string named(const std::string& name, const std::string& text);

// A count or number as the documents carry it: unsigned decimal.
std::string unsigned_text(int number);
// A sum with six decimals, 1500.5 as 1500.500000.
std::string sum_text(double sum);
// A number as 1C writes it in its documents: the whole text is an optional minus, decimal
// digits and, optionally, a point and more digits ("-12.50"). Anything else, a comma, a plus,
// an exponent, hex, "inf", white space around it or nothing at all, is refused: a number read
// by its prefix would register "1,5" as 1. std::invalid_argument names the attribute `name`
// and its text; std::out_of_range when the number does not fit a double.
double read_number(const std::string& text, const std::string& name);
// A number an amount may hold: as read_number, and also refused when it is negative.
double read_amount(const std::string& text, const std::string& name);
// An integer as 1C writes it: the whole text is an optional minus and decimal digits;
// std::invalid_argument as read_number, std::out_of_range when it does not fit an int.
// Each of the three throws a refused_argument or refused_range.
int read_integer(const std::string& text, const std::string& name);
// A count or a document's number: the whole text is decimal digits; std::invalid_argument as
// read_integer (a minus included), std::out_of_range when it does not fit an int.
int read_count(const std::string& text, const std::string& name);
// The text without the blanks (spaces, tabs, line ends) around it.
std::string trimmed_blanks(const std::string& text);
// The leading integer of a text as std::stoi reads it (white space, a sign and digits; what
// follows is ignored), for a DeviceID: std::invalid_argument without
// digits, std::out_of_range beyond an int, worded as each platform's standard library words them.
int leading_integer(const std::string& text);

}  // namespace addin_values

namespace addin_values {

// A boolean attribute as 1C writes it: "true" and "false" in any letter case.
bool is_true_text(const std::string& text);
bool is_false_text(const std::string& text);

// A date and time as "%Y-%m-%dT%H:%M:%S", or a date alone (midnight); false for anything else,
// an impossible day or time and year 0000 included.
bool read_date_time(const std::string& text, std::tm& time);
// The same for the attribute `name`: a refused_argument ("not a date and time: <text>" for the
// log) for a text that is none.
std::tm read_date_time(const std::string& text, const std::string& name);

}  // namespace addin_values
