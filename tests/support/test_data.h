#pragma once

#include <filesystem>
#include <string>

namespace ts::test {

// A data file of the calling test's folder (its data/ subfolder). The build names that folder
// for every test executable, so a test finds its files wherever the build tree is.
inline std::filesystem::path data_path(const std::string& file) {
  return std::filesystem::path(TS_TEST_DATA_DIR) / file;
}

}  // namespace ts::test
