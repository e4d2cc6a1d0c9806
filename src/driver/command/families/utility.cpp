// Device commands the driver answers without the register: JSON tasks, driver scripts, error
// texts, the raw send, and the product-code values built on the computer. They queue nothing.
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "fiscal/product_code.h"

namespace ts::driver {

namespace {

void form_nomenclature(command_engine& e, const std::string&) {
  e.finish_with_error(form_nomenclature_value(e.params()));
}

void parse_marking_code(command_engine& e, const std::string&) {
  e.finish_with_error(parse_marking_code_value(e.params()));
}

}  // namespace

void add_utility_commands(command_registry& registry) {
  for (const command_type quiet :
       {command_type::SEND_FROM_DEVICE, command_type::VALIDATE_JSON, command_type::PROCESS_JSON,
        command_type::EXEC_DRIVER_SCRIPT, command_type::ERROR_DESCRIPTION, command_type::ERROR_CODE})
    registry.add(command_row{quiet, wait_class::device_command, queue_nothing, nullptr, {}, nullptr});
  registry.add(command_row{
      command_type::UTIL_FORM_NOMECLATURE, wait_class::device_command, form_nomenclature, nullptr, {}, nullptr});
  registry.add(command_row{
      command_type::PARSE_MARKING_CODE, wait_class::device_command, parse_marking_code, nullptr, {}, nullptr});
}

}  // namespace ts::driver
