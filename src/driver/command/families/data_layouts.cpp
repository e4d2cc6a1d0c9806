/*
 * Checks the caller's inputs for data queries, and turns answer bytes and tag dictionary entries
 * into text and outputs. A failed input check has already ended the command, so the caller only
 * has to return.
 */
#include "command/families/data_layouts.h"

#include "command/families/families.h"
#include "dictionary/ffd_tags.h"
#include "libkvit.h"

namespace ts::driver {

bool required_input(command_engine& e, int id, std::uint64_t& value) {
  if (!require(e, {id})) return false;
  // The pointer is used without a test because require() has just confirmed that the input is set.
  value = e.params().input(id)->to_int();
  return true;
}

bool required_input(command_engine& e, int id, std::uint64_t limit, std::uint64_t& value) {
  // The value is stored before the limit is checked: with limit 255, an input of 256 leaves 256 in
  // `value` and returns false.
  if (!required_input(e, id, value)) return false;
  if (value <= limit) return true;
  e.log(QStringLiteral("error parameter %1 = %2 does not fit the register's field").arg(id).arg(value));
  e.finish_with_error(error::invalid_param);
  return false;
}

QString utf8_rest(codec::byte_cursor& in) {
  codec::byte_cursor rest = in.take_rest();
  return QString::fromUtf8(reinterpret_cast<const char*>(rest.position()), static_cast<int>(rest.remaining()));
}

void store_tag_info(parameter_store& p, std::uint16_t tag) {
  const ffd_tag_descriptor d = ffd_tag_info(tag);
  p.set_output_string(LIBKVIT_PARAM_TAG_NAME, QString::fromStdString(d.name));
  p.set_output_int(LIBKVIT_PARAM_TAG_TYPE, d.type);
  p.set_output_bool(LIBKVIT_PARAM_TAG_IS_COMPLEX, d.is_complex);
  p.set_output_bool(LIBKVIT_PARAM_TAG_IS_REPEATABLE, d.is_repeatable);
}

}  // namespace ts::driver
