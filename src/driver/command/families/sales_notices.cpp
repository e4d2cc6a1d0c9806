// The sales notices of marked goods. The command is not run yet; its row keeps the codes it
// accepts.
#include "command/command_registry.h"
#include "command/families/families.h"

namespace ts::driver {

namespace {

// "No more data" ends the list of notices.
bool sales_notices_accept(const command_engine&, const device_request& request, error::value code) {
  return code == error::fn_no_more_data && request.step == step::sales_notice_next;
}

}  // namespace

void add_sales_notice_commands(command_registry& registry) {
  registry.add(command_row{
      command_type::SALE_OF_LABELED_PRODUCTS, wait_class::device_command, nullptr, nullptr, {}, sales_notices_accept});
}

}  // namespace ts::driver
