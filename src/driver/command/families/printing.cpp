// Printing and pictures: text lines, the formatted text area, the cliché, the drawer impulse
// and the picture transfers. Only the text area and the drawer impulse run yet (they send
// nothing); the other rows keep their wait and result.
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"

namespace ts::driver {

namespace {

bool print_text_result(command_engine& e) {
  e.store_text(step::text_print, 2);
  return true;
}

bool print_text_area_result(command_engine& e) {
  e.store_text(step::text_area_print, 3);
  // A formatted text line runs as this command; the caller sent PRINT_TEXT.
  e.report_as(command_type::PRINT_TEXT);
  return true;
}

bool print_cliche_result(command_engine& e) {
  e.store_text(step::cliche_print, 3);
  return true;
}

}  // namespace

void add_printing_commands(command_registry& registry) {
  registry.add(
      command_row{command_type::PRINT_TEXT, wait_class::device_command, nullptr, print_text_result, {}, nullptr});
  registry.add(
      command_row{command_type::LINE_FEED, wait_class::device_command, nullptr, print_text_result, {}, nullptr});
  registry.add(command_row{
      command_type::PRINT_TEXT_AREA, wait_class::device_command, queue_nothing, print_text_area_result, {}, nullptr});
  registry.add(
      command_row{command_type::PRINT_CLICHE, wait_class::device_command, nullptr, print_cliche_result, {}, nullptr});
  registry.add(
      command_row{command_type::OPEN_DRAWER_IMPULSE, wait_class::device_command, queue_nothing, nullptr, {}, nullptr});
  for (const command_type picture :
       {command_type::PRINT_PICTURE, command_type::UPLOAD_PICTURE_MEMORY, command_type::DOWNLOAD_PICTURE})
    registry.add(command_row{picture, wait_class::picture_transfer, nullptr, nullptr, {}, nullptr});
}

}  // namespace ts::driver
