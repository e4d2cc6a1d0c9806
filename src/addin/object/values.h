#pragma once

// Numbers of 1C's documents read and written the same way whatever C locale the host process
// has switched to: a point is the decimal separator in and out.

#include <ctime>
#include <string>

namespace addin_values {

// A count or number as the documents carry it: unsigned decimal.
std::string unsigned_text(int number);
// A sum with six decimals, 1500.5 as 1500.500000.
std::string sum_text(double sum);
// The leading number of `text` (white space before it skipped, as the standard conversion does);
// std::invalid_argument("stod") when the text does not start with one.
double read_number(const std::string& text);
// A number an amount may hold: as read_number, and also refused when it is negative or not
// finite.
double read_amount(const std::string& text);
// The leading decimal integer of `text`; std::invalid_argument("stoi") or
// std::out_of_range("stoi") as the standard conversion throws.
int read_integer(const std::string& text);

}  // namespace addin_values

namespace addin_values {

// A boolean attribute as 1C writes it: "true" and "false" in any letter case.
bool is_true_text(const std::string& text);
bool is_false_text(const std::string& text);

// A date and time as "%Y-%m-%dT%H:%M:%S", or a date alone (midnight); false for anything else,
// an impossible day or time included.
bool read_date_time(const std::string& text, std::tm& time);

}  // namespace addin_values
