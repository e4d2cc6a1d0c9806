#pragma once

#include <string>

namespace xml {

// `text` with & < > " ' written as entities, for a value inside an element or an attribute
// quoted with either quote.
std::string escape(const std::string& text);

}  // namespace xml
