/*
 * Fixes the three version numbers here and derives the text from them, so both agree.
 */
#include "common/version.h"

namespace ts::driver {

int version_major() { return 1; }
int version_minor() { return 2; }
int version_patch() { return 40; }

std::string version_text() {
  // Parts are not zero-padded: 1, 2, 40 give "1.2.40".
  return std::to_string(version_major()) + "." + std::to_string(version_minor()) + "." +
         std::to_string(version_patch());
}

}  // namespace ts::driver
