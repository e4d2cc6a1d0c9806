#pragma once

namespace ts::driver {

// Version of the core driver: major.minor.patch.
int version_major();
int version_minor();
int version_patch();

}  // namespace ts::driver
