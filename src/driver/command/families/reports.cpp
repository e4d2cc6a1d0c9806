// Reports. The command is not run yet; its row keeps its wait and the text it reports.
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

bool report_result(command_engine& e) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_REPORT_TYPE);
  if (type == nullptr) return true;
  switch (type->to_int()) {
    case 0:
      e.store_text(step::shift_close, 3);
      break;
    case 1:
    case 3:
      e.store_text(step::x_report, 3);
      break;
    case 2:
      e.store_text(step::last_document_print, 3);
      break;
    case 7:
      e.store_text(step::document_print, 3);
      break;
    case 12:
      e.store_text(step::registrations_print, 3);
      break;
    case 5:
    case 30:
    case 31:
      e.store_text(step::report_print, 3);
      break;
    case 6:
      e.store_text(step::report_print, 3);
      e.store_text(step::mode_read, 3);  // stored only when report_print gave no text
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void add_report_commands(command_registry& registry) {
  registry.add(command_row{command_type::REPORT, wait_class::report, nullptr, report_result, {}, nullptr});
}

}  // namespace ts::driver
