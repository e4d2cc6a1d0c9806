/*
 * Links settings with the table cells that hold them: one function turns a setting number into
 * address bytes, the other asks whether a cell given by parameters is secret.
 */
#include "fiscal/setting_address.h"

#include "codec/codec_writers.h"
#include "dictionary/device_setting_info.h"
#include "libkvit.h"
#include "params/parameter_store.h"

namespace ts::driver {

bool append_setting_address(std::uint16_t setting, std::vector<std::uint8_t>& out) {
  const device_setting_info info = find_device_setting_info(setting);
  if (info.name.isEmpty()) return false;
  codec::write_uint8(static_cast<std::uint8_t>(info.table), out);
  codec::write_uint16_be(static_cast<std::uint16_t>(info.row), out);
  codec::write_uint8(static_cast<std::uint8_t>(info.field), out);
  return true;
}

bool secret_cell_named(const parameter_store& params, bool& known) {
  const params::param* table = params.input(LIBKVIT_PARAM_TABLE);
  const params::param* row = params.input(LIBKVIT_PARAM_ROW);
  const params::param* field = params.input(LIBKVIT_PARAM_FIELD);
  known = table != nullptr && row != nullptr && field != nullptr;
  // Testing known first keeps the three pointers from being read when one is null; false with
  // known false therefore means undecided, not "not secret".
  return known && device_setting_cell_secret(static_cast<int>(table->to_int64()), static_cast<int>(row->to_int64()),
                                             static_cast<int>(field->to_int64()));
}

}  // namespace ts::driver
