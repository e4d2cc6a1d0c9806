#pragma once

#include <QString>
#include <optional>

namespace ts::driver {

class parameter_store;

// The form of a number an operation reads an input as; none for an input read otherwise (a
// text, bytes, a flag) and for an input whose reading its own command decides (a setting's or
// a cell's value).
enum class number_form {
  none,
  whole,         // unsigned decimal digits: a kind from the header's constants, a count, a number
  signed_whole,  // an optional minus and decimal digits, within 32 bits
  decimal,       // decimal digits with an optional point and more digits: a sum, a price, a quantity
  seconds,       // a date and time as whole seconds since the epoch
};

// The form of the input `id`: a driver parameter by the table of the inputs read as numbers, a
// fiscal tag by its value type.
number_form input_number_form(int id);

// An input given as a text that is no number of its form.
struct number_text_refusal {
  int id = 0;
  QString text;
  number_form form = number_form::none;
};

// Reads the inputs that were given as texts and that the operations read as numbers (the
// driver parameters and the fiscal tags alike): a text that is one, blanks around it aside,
// becomes the value the number's own setter would have stored; an empty or blank text is
// dropped, as if the input had not been set. The first text that is no number is answered and
// the store is left as it was given; nullopt when every text read.
std::optional<number_text_refusal> read_number_texts(parameter_store& store);

// The refusal's description: the error's own text, the parameter or tag and the quoted text
// (its start when it is long) and what it should have been.
QString number_text_reason(const number_text_refusal& refusal);

}  // namespace ts::driver
