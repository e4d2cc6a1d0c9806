#pragma once

// What the register tells of itself beyond its documents: the versions of its firmware units,
// its printer's resources, power sources and temperature, when it was switched on, its network
// port, the checksum of its software, its fonts, its exchange with the personal account, and
// the shift's discount and surcharge sums, which its receipt commands do not keep; tests set
// what they want it to tell.

#include <array>
#include <cstdint>
#include <ctime>
#include <map>

#include "kkt_emulator/frame_codec.h"
#include "kkt_emulator/model/shift.h"

namespace ts::kkt_emulator {

struct power_source_state {
  std::uint8_t flags = 0;        // bit 0 in use, bit 1 charging, bit 2 cannot print on it
  std::uint16_t centivolts = 0;  // sent as BCD2 hundredths of a volt
  std::uint8_t charge = 0;       // percent
};

struct ethernet_state {
  std::array<std::uint8_t, 4> ip{127, 0, 0, 1};
  std::array<std::uint8_t, 4> mask{255, 0, 0, 0};
  std::array<std::uint8_t, 4> gateway{127, 0, 0, 1};
  std::uint32_t port = 5555;
  bool dhcp = false;
};

struct font_metrics {
  std::uint8_t characters = 0;
  std::uint8_t glyph_width = 0;
};

// The personal account's exchange: the register needs `polls_before_ready` status reads before it
// tells the outcome.
struct lk_exchange_state {
  int polls_before_ready = 1;
  int polls = 0;
  bool request_sent = true;
  std::uint8_t network_error = 0;
  std::uint8_t submode = 0;
  std::int64_t connected_at = 0;
  std::int64_t finished_at = 0;
};

struct register_hardware {
  // Unit versions: the configuration, the document templates, the boot loader, the control unit.
  std::uint8_t configuration_version = 12;
  std::uint8_t templates_version = 7;
  std::uint8_t boot_version = 2;
  std::uint8_t control_unit_version = 5;
  std::uint8_t model = 0x45;
  std::string model_name = "LIRAK-03-F";

  // Resources by counter kind (0 since manufacture, 1 since the last reset).
  std::array<std::uint32_t, 2> cutter{1200, 15};
  std::array<std::uint32_t, 2> paper_steps{980000, 12000};
  std::array<std::uint32_t, 2> thermal_head{4500000, 56000};
  std::array<power_source_state, 3> power{power_source_state{0x01, 1210, 100}, power_source_state{0x00, 300, 90},
                                          power_source_state{0x02, 740, 64}};
  std::uint8_t printer_temperature = 38;
  // The printer's part of the status block: paper, cover and drawer, and its fault bits (0x02
  // the link to the printer lost, 0x08 a printer failure, 0x10 a cutter failure).
  bool paper_present = true;
  bool cover_opened = false;
  bool drawer_opened = false;
  std::uint8_t printer_faults = 0;
  // The printer's fault switches (fault::cover_open, fault::paper_out) as they stand for the
  // command being carried out.
  bool cover_open_switch = false;
  bool paper_out_switch = false;
  bool cover_is_open() const { return cover_opened || cover_open_switch; }
  bool has_paper() const { return paper_present && !paper_out_switch; }
  std::int64_t switched_on = static_cast<std::int64_t>(std::time(nullptr));
  ethernet_state ethernet;
  bytes software_crc{0x5A, 0x3C, 0x12, 0x7E};
  std::map<std::uint8_t, font_metrics> fonts{{1, {32, 18}}, {2, {48, 12}}, {7, {64, 9}}};
  lk_exchange_state lk;
  std::int64_t last_notice_sent_at = 0;

  // By receipt type: discounts and surcharges.
  std::array<std::uint64_t, receipt_type_count> discount_sums{};
  std::array<std::uint64_t, receipt_type_count> surcharge_sums{};
};

}  // namespace ts::kkt_emulator
