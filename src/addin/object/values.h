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
int read_integer(const std::string& text, const std::string& name);
// The leading integer of a text as std::stoi reads it (white space, a sign and digits; what
// follows is ignored), for a DeviceID and a document number: std::invalid_argument without
// digits, std::out_of_range beyond an int, worded as each platform's standard library words them.
int leading_integer(const std::string& text);

}  // namespace addin_values

namespace addin_values {

// A boolean attribute as 1C writes it: "true" and "false" in any letter case.
bool is_true_text(const std::string& text);
bool is_false_text(const std::string& text);

// A date and time as "%Y-%m-%dT%H:%M:%S", or a date alone (midnight); false for anything else,
// an impossible day or time included.
bool read_date_time(const std::string& text, std::tm& time);

}  // namespace addin_values
