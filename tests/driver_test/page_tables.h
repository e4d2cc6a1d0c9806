#pragma once

// The names that the page form tables of the pages' own test files check, so that the form
// checker knows every named widget of the window.

#include <vector>

namespace ts::test {

std::vector<const char*> information_and_registration_page_names();

}  // namespace ts::test
