#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "params/param.h"

namespace ts::driver {

// A register handle's parameters as the command actor keeps them: the driver parameters set for
// the next command (ids above 0xFFFF, one value each), the fiscal tags set for it (ids up to
// 0xFFFF, every value kept in the order set) and the outputs of the last command (the first
// value stored under an id wins).
class parameter_store {
 public:
  using owned_map = std::map<int, std::unique_ptr<params::param>>;
  using tag_map = std::map<int, std::vector<std::shared_ptr<const params::param>>>;

  static constexpr int max_tag_id = 0xFFFF;
  static bool is_tag_id(int id) { return id <= max_tag_id; }

  owned_map input_params;
  tag_map input_tag_params;
  owned_map output_params;

  // A driver parameter replaces what its id holds; a tag value is appended to the tag's list.
  void set_input(int id, std::unique_ptr<params::param> value);
  void append_tag(int tag, std::shared_ptr<const params::param> value);

  const params::param* input(int id) const;
  const params::param* output(int id) const;
  bool has_input(int id) const { return input(id) != nullptr; }
  bool has_output(int id) const { return output(id) != nullptr; }
  bool has_tag(int tag) const { return input_tag_params.count(tag) != 0; }
  // A driver parameter that is present and reads true.
  bool input_true(int id) const;

  // Output setters: a value is stored only when the id holds none yet.
  void set_output_int(int id, std::int64_t value);
  void set_output_double(int id, double value);
  void set_output_bool(int id, bool value);
  void set_output_string(int id, const QString& value);
  void set_output_bytes(int id, const std::vector<std::uint8_t>& value);
  void set_output_datetime(int id, std::int64_t seconds);
  // Stores the value whatever the id held before.
  void replace_output(int id, std::unique_ptr<params::param> value);

  void clear_inputs();
  void clear_outputs() { output_params.clear(); }

 private:
  void set_output(int id, std::unique_ptr<params::param> value);
};

}  // namespace ts::driver
