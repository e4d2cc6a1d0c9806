#pragma once

#include <QString>
#include <cstdint>

namespace ts::driver {

// The FN's network exchange error (its low byte) as text; "Ошибок нет" for 0 and for a code the
// FN does not give.
QString ofd_exchange_status_text(std::uint32_t code);
// The error of an OFD's or marking server's ticket (its low byte) as text; "Ошибок нет" likewise.
QString ofd_ticket_error_text(std::uint32_t code);

}  // namespace ts::driver
