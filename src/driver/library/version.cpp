/*
 * The three parts of the version, together 1.2.40, as constants.
 */
#include "library/version.h"

namespace ts::driver {

int version_major() { return 1; }
int version_minor() { return 2; }
int version_patch() { return 40; }

}  // namespace ts::driver
