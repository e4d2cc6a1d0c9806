#include "command/families/data_layouts.h"

namespace ts::driver {

bool required_input(command_engine& e, int id, std::uint64_t& value) {
  const params::param* p = e.params().input(id);
  if (p == nullptr) {
    e.finish_with_error(error::no_required_param);
    return false;
  }
  value = p->to_int();
  return true;
}

}  // namespace ts::driver
