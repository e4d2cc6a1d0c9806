#pragma once

#include <string>

namespace ts::driver {

// Version of the core driver: major.minor.patch.
int version_major();
int version_minor();
int version_patch();
// "major.minor.patch", the text of libkvit_get_version_string.
std::string version_text();

}  // namespace ts::driver
