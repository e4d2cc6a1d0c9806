// Service commands: the clock (ED), the serial number (61), the settings' initialisation (71)
// and reset (6B), the reboot (CE 41) and the marking module's initialisation (A4 60 16, then
// A4 61 polled until it is no longer busy).
#include <ctime>

#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

// The days of a month of 20YY: every fourth year is a leap year, 2000 among them.
std::uint32_t days_in_month(std::uint32_t month, std::uint32_t year) {
  constexpr std::uint32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && year % 4 == 0 ? 29 : days[month - 1];
}

// ED DD MM YY hh mm ss (BCD), taken as UTC.
bytes set_clock(register_model& m, const bytes& request) {
  if (request.size() != 7) return error_answer(err::invalid_length);
  std::uint32_t f[6] = {};
  for (std::size_t i = 0; i < 6; ++i)
    if (!bcd_to_number(request, 1 + i, 1, f[i])) return error_answer(err::invalid_data);
  // A day the month has not is refused, not carried into the next month.
  if (f[1] < 1 || f[1] > 12 || f[0] < 1 || f[0] > days_in_month(f[1], f[2]) || f[3] > 23 || f[4] > 59 || f[5] > 59) {
    return error_answer(err::invalid_data);
  }
  std::tm t{};
  t.tm_mday = static_cast<int>(f[0]);
  t.tm_mon = static_cast<int>(f[1]) - 1;
  t.tm_year = static_cast<int>(f[2]) + 100;
  t.tm_hour = static_cast<int>(f[3]);
  t.tm_min = static_cast<int>(f[4]);
  t.tm_sec = static_cast<int>(f[5]);
  // The FN signs in the order of time: the clock goes back no earlier than its last document.
  const auto moment = static_cast<std::int64_t>(timegm(&t));
  if (const fn_document* last = m.fn.last(); last != nullptr && moment < last->time)
    return error_answer(err::date_before_last_document);
  m.clock.set(moment);
  return success_answer();
}

}  // namespace

void add_service_commands(command_table& table) {
  table.add({0xED}, set_clock);
  table.add({0x61}, [](register_model& m, const bytes& request) {
    if (request.size() < 2 || m.shift.open)
      return error_answer(request.size() < 2 ? err::invalid_length : err::shift_open);
    m.serial_number.assign(request.begin() + 1, request.end());
    return success_answer();
  });
  table.add({0x71}, [](register_model& m, const bytes&) {
    ++m.settings_resets;
    m.line = line_settings{};
    m.settings.reset();
    return success_answer();
  });
  table.add({0x6B}, [](register_model& m, const bytes&) {
    ++m.settings_resets;
    m.line = line_settings{};
    m.settings.reset();
    return success_answer();
  });
  table.add({0xCE, 0x41}, [](register_model& m, const bytes&) {
    ++m.reboots;
    return success_answer();
  });
  table.add({0xA4, 0x60, 0x16}, [](register_model& m, const bytes&) {
    ++m.mgm_inits;
    return success_answer();
  });
  table.add({0xA4, 0x61}, [](register_model&, const bytes&) { return success_answer({0x00}); });
}

}  // namespace ts::kkt_emulator
