#pragma once

#include <cstdint>
#include <string>

namespace ts::kkt_emulator {

// What the register tells a driver that opens it, and the password its login takes.
struct register_identity {
  std::uint32_t password = 30;  // the login's password, up to eight digits
  // Setting 276, the OFD exchange channel: 2 the register's own Ethernet, 5 through the driver.
  std::uint8_t ofd_channel = 2;
  std::uint8_t ffd_version = 4;  // the FFD version code (4 is FFD 1.2)
  // The register's flag that it works by FFD 1.2 whatever the version code says; a driver
  // takes a non-zero flag for FFD 1.2.
  std::uint8_t ffd_1_2_flag = 0;
  // Firmware major.minor.build. From 1.2.40 on the register lays positions out anew; 1.2.39 is
  // the last version of the old layout.
  std::uint8_t firmware_major = 1;
  std::uint8_t firmware_minor = 2;
  std::uint16_t firmware_build = 40;

  static register_identity with_old_firmware_layout() {
    register_identity identity;
    identity.firmware_build = 39;
    return identity;
  }
};

}  // namespace ts::kkt_emulator
