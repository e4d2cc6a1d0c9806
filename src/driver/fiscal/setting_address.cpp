#include "fiscal/setting_address.h"

#include "codec/codec_writers.h"
#include "dictionary/device_setting_info.h"

namespace ts::driver {

bool append_setting_address(std::uint16_t setting, std::vector<std::uint8_t>& out) {
  const device_setting_info info = find_device_setting_info(setting);
  if (info.name.isEmpty()) return false;
  codec::write_uint8(static_cast<std::uint8_t>(info.table), out);
  codec::write_uint16_be(static_cast<std::uint16_t>(info.row), out);
  codec::write_uint8(static_cast<std::uint8_t>(info.field), out);
  return true;
}

}  // namespace ts::driver
