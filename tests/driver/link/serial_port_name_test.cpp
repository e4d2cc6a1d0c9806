/*
 * Checks which port names from the settings turn into a device path and which give none.
 */
#include "link/serial_port_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct port_case {
  std::string name;
  std::optional<std::string> path;
};

TEST(serial_port_path, settings_names_map_to_device_paths) {
  // Numbers count from 1 and devices from 0, so "12" gives ttyS11. The accepted range is 1 to
  // 9999, leading zeros are refused, and the prefix may be COM or com but not Com. The /dev paths
  // pass through unchanged.
  const std::vector<port_case> cases = {
      {"1", "/dev/ttyS0"},     {"12", "/dev/ttyS11"},        {"COM1", "/dev/ttyS0"},
      {"COM3", "/dev/ttyS2"},  {"/dev/pts/7", "/dev/pts/7"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"0", std::nullopt},     {"COM0", std::nullopt},       {"", std::nullopt},
      {"COM", std::nullopt},   {"ttyS0", std::nullopt},      {"1a", std::nullopt},
      {"-1", std::nullopt},    {"99999", std::nullopt},      {"../ttyS0", std::nullopt},
      {"com3", "/dev/ttyS2"},  {"9999", "/dev/ttyS9998"},    {"COM9999", "/dev/ttyS9998"},
      {"COM01", std::nullopt}, {"01", std::nullopt},         {"COM10000", std::nullopt},
      {"Com3", std::nullopt},  {"COM 3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ts::serial_port_path(c.name), c.path) << '"' << c.name << '"';
}

}  // namespace
