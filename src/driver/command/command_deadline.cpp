#include "command/command_deadline.h"

#include <algorithm>

namespace ts::driver {

timeouts_base::duration device_wait(command_type type, const timeouts_base& timeouts) {
  switch (type) {
    case command_type::REPORT:
      return timeouts.report();
    case command_type::CASH_INCOME:
    case command_type::CASH_OUTCOME:
    case command_type::OPEN_SHIFT:
    case command_type::OPEN_RECEIPT:
    case command_type::UPDATE_FNM_KEYS:
      return timeouts.fiscal_operation();
    case command_type::PRINT_PICTURE:
    case command_type::UPLOAD_PICTURE_MEMORY:
    case command_type::DOWNLOAD_PICTURE:
      return timeouts.picture_transfer();
    case command_type::BEGIN_READ_RECORDS:
      return timeouts.begin_read_records();
    case command_type::INIT_MGM:
      return timeouts.init_mgm();
    default:
      return timeouts.device_command();
  }
}

timeouts_base::duration command_deadline(command_type type, const timeouts_base& timeouts) {
  const timeouts_base::duration wait = device_wait(type, timeouts);
  const timeouts_base::duration margin = std::min(timeouts_base::duration(500), wait / 10);
  return wait - margin;
}

}  // namespace ts::driver
