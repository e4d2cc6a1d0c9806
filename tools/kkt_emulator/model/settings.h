#pragma once

// The register's settings tables: one cell per table, row and field, holding the bytes the
// register answers for it. The cells and their first values come from the settings descriptor
// table (the register's own documentation of its tables); the register checks each write
// against the cell's width and form and keeps text in its alternative code page, the page it
// answers reads in.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

struct cell_address {
  std::uint8_t table = 0;
  std::uint16_t row = 0;
  std::uint8_t field = 0;
  bool operator<(const cell_address& o) const {
    return table != o.table ? table < o.table : row != o.row ? row < o.row : field < o.field;
  }
  bool operator==(const cell_address& o) const { return table == o.table && row == o.row && field == o.field; }
};

// The cell of a setting number, as the settings descriptor table places it.
cell_address setting_address(std::uint16_t setting);

struct setting_cell {
  enum class form {
    number,   // exactly `width` bytes (packed BCD or big-endian)
    address,  // four bytes
    text,     // up to `width` bytes of text
    cliche,   // a cliché line: text, or a picture reference 0A n o(BE16) kept as FD n o
    flags,    // one byte of flag bits
  };
  form kind = form::number;
  std::size_t width = 1;
  bytes value;
};

class settings_tables {
 public:
  // Every cell at its first value; the OFD exchange channel (table 19, row 1, field 4) as given.
  void seed(std::uint8_t ofd_channel);
  bool seeded() const { return !cells_.empty(); }
  // Back to the first values (71, 6B); the next access seeds again.
  void reset() { cells_.clear(); }

  const setting_cell* find(const cell_address& at) const;
  // Stores what a write (50) carries; the register's error byte when the cell refuses it.
  std::optional<std::uint8_t> write(const cell_address& at, const bytes& value);

  // A switch for tests: the next write of this cell fails with the error byte.
  std::optional<cell_address> failing_write;
  std::uint8_t failing_write_error = 0;
  // A switch for tests: the next dump of every setting gives up after this many records and
  // answers the error byte instead of the records.
  std::optional<std::size_t> failing_listing_after;
  std::uint8_t failing_listing_error = 0;

 private:
  std::map<cell_address, setting_cell> cells_;
};

// The cell of a setting number as the register holds it: its cell once the cells are seeded,
// else its first value.
setting_cell setting_value(const settings_tables& tables, std::uint16_t setting);
// The text a text setting holds, in UTF-8, without the blanks after it.
std::string setting_text(const settings_tables& tables, std::uint16_t setting);

// Text in the register's main code page (what a driver writes) into its alternative page (what
// the register keeps and answers).
bytes main_to_alternative_text(const bytes& text);
// UTF-8 text in the alternative page; characters without a byte become blanks.
bytes alternative_text(const std::string& utf8);
// Text in the alternative page back in UTF-8; a byte that shows no character reads as a blank.
std::string alternative_text_to_utf8(const bytes& text);

}  // namespace ts::kkt_emulator
