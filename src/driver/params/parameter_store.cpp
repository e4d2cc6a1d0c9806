/*
 * Holds the inputs of the next command and the outputs of the last one in maps that own their
 * values, apart from tag values, which may be shared. The typed output setters wrap a plain value
 * and all go through set_output, where the first value wins, while replace_output overrides it.
 * The pointers from input and output are borrowed: they end when the value is replaced or its map
 * is cleared.
 */
#include "params/parameter_store.h"

#include "params/param_bool.h"
#include "params/param_bytearray.h"
#include "params/param_datetime.h"
#include "params/param_double.h"
#include "params/param_int.h"
#include "params/param_string.h"

namespace ts::driver {

void parameter_store::set_input(int id, std::unique_ptr<params::param> value) {
  // Without the erase, emplace would leave an existing value in place.
  input_params.erase(id);
  input_params.emplace(id, std::move(value));
}

void parameter_store::append_tag(int tag, std::shared_ptr<const params::param> value) {
  input_tag_params[tag].push_back(std::move(value));
}

const params::param* parameter_store::input(int id) const {
  const auto it = input_params.find(id);
  return it == input_params.end() ? nullptr : it->second.get();
}

const params::param* parameter_store::output(int id) const {
  const auto it = output_params.find(id);
  return it == output_params.end() ? nullptr : it->second.get();
}

// An absent parameter reads as false, so a caller cannot tell it from one set to false.
bool parameter_store::input_true(int id) const {
  const params::param* p = input(id);
  return p != nullptr && p->to_bool();
}

void parameter_store::set_output(int id, std::unique_ptr<params::param> value) {
  output_params.emplace(id, std::move(value));  // keeps a value already stored
}

void parameter_store::set_output_int(int id, std::int64_t value) {
  // A negative number is passed on as its 64-bit pattern: -1 becomes 2^64 - 1.
  set_output(id, std::make_unique<params::param_int>(static_cast<std::uint64_t>(value)));
}

void parameter_store::set_output_double(int id, double value) {
  set_output(id, std::make_unique<params::param_double>(value));
}

void parameter_store::set_output_bool(int id, bool value) {
  set_output(id, std::make_unique<params::param_bool>(value));
}

void parameter_store::set_output_string(int id, const QString& value) {
  set_output(id, std::make_unique<params::param_string>(value));
}

void parameter_store::set_output_bytes(int id, const std::vector<std::uint8_t>& value) {
  set_output(id, std::make_unique<params::param_bytearray>(value));
}

void parameter_store::set_output_datetime(int id, std::int64_t seconds) {
  set_output(id, std::make_unique<params::param_datetime>(seconds));
}

void parameter_store::replace_output(int id, std::unique_ptr<params::param> value) {
  output_params.erase(id);
  output_params.emplace(id, std::move(value));
}

// Outputs stay, so results can still be read after the inputs are gone.
void parameter_store::clear_inputs() {
  input_params.clear();
  input_tag_params.clear();
}

}  // namespace ts::driver
