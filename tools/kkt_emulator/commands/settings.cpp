// The register's settings cells: a read (46 table row(BE16) field) answers the cell's bytes, a
// write (50 table row(BE16) field value) stores them when the cell takes them. The print line
// (characters per line, receipt font) is the line the printing commands use; the cash-accounting
// flag is kept inverted behind a leading byte. The dump (12) gives every setting's cell as a
// record.
#include "dictionary/device_setting_info.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"
#include "tessel.pb.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

constexpr cell_address characters_per_line_cell{2, 1, 55};
constexpr cell_address receipt_font_cell{2, 1, 32};
constexpr cell_address cash_accounting_cell{2, 1, 115};
constexpr std::size_t address_length = 5;  // the command byte and the address

cell_address address_of(const bytes& request) {
  return cell_address{request[1], static_cast<std::uint16_t>((request[2] << 8) | request[3]), request[4]};
}

void seed_once(register_model& m, const register_identity& identity) {
  if (!m.settings.seeded()) m.settings.seed(identity.ofd_channel);
}

bytes read_cell(register_model& m, const bytes& request, const register_identity& identity) {
  if (request.size() != address_length) return error_answer(err::invalid_command_format);
  seed_once(m, identity);
  const cell_address at = address_of(request);
  if (at == characters_per_line_cell) return success_answer({m.line.characters_per_line});
  if (at == receipt_font_cell) return success_answer({m.line.font});
  const setting_cell* cell = m.settings.find(at);
  if (cell == nullptr) return error_answer(err::invalid_data);
  if (at == cash_accounting_cell) return success_answer({0x00, cell->value.at(0)});
  return success_answer(cell->value);
}

bytes write_cell(register_model& m, const bytes& request, const register_identity& identity) {
  if (request.size() < address_length) return error_answer(err::invalid_command_format);
  seed_once(m, identity);
  const cell_address at = address_of(request);
  bytes value(request.begin() + address_length, request.end());
  if (at == cash_accounting_cell && value.size() == 1) value[0] = value[0] == 0 ? 1 : 0;
  if (const auto refused = m.settings.write(at, value)) return error_answer(*refused);
  if (at == characters_per_line_cell) m.line.characters_per_line = value.at(0);
  if (at == receipt_font_cell) m.line.font = value.at(0);
  return success_answer();
}

}  // namespace

// 12: every setting the register knows as one record, its number (u16 BE) and the bytes its
// cell reads, in the records message. A dump that fails partway answers only the error.
bytes settings_records(register_model& m, const bytes& request, const register_identity& identity) {
  if (request.size() != 1) return error_answer(err::invalid_command_format);
  protobuf::read_records records;
  for (const std::uint16_t number : driver::known_device_settings()) {
    const driver::device_setting_info d = driver::find_device_setting_info(number);
    const bytes read = read_cell(m,
                                 {0x46, static_cast<std::uint8_t>(d.table), static_cast<std::uint8_t>(d.row >> 8),
                                  static_cast<std::uint8_t>(d.row & 0xFF), static_cast<std::uint8_t>(d.field)},
                                 identity);
    if (read.size() < 2 || read[0] == 0x55) continue;
    if (m.settings.failing_listing_after &&
        static_cast<std::size_t>(records.data_size()) == *m.settings.failing_listing_after) {
      m.settings.failing_listing_after.reset();
      return error_answer(m.settings.failing_listing_error);
    }
    std::string record = {static_cast<char>(number >> 8), static_cast<char>(number & 0xFF)};
    record.append(read.begin() + 2, read.end());
    records.add_data(record);
  }
  const std::string message = records.SerializeAsString();
  return success_answer(bytes(message.begin(), message.end()));
}

void add_setting_commands(command_table& table, const register_identity& identity) {
  table.add({0x46}, [identity](register_model& m, const bytes& request) { return read_cell(m, request, identity); });
  table.add({0x50}, [identity](register_model& m, const bytes& request) { return write_cell(m, request, identity); });
  table.add({0x12},
            [identity](register_model& m, const bytes& request) { return settings_records(m, request, identity); });
}

}  // namespace ts::kkt_emulator
