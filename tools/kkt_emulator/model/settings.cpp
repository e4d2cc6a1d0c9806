/*
 * Keeps the register's settings as table cells and recodes their texts between UTF-8, the main
 * code page and the alternative one. seed builds the cells from the driver's dictionary, and write
 * changes only cells that exist, so seeding has to come first. setting_value and setting_text also
 * work without a stored cell, building its first value from the same dictionary. Default texts and
 * written ones are both recoded to the alternative page on their way into a cell.
 */
#include "kkt_emulator/model/settings.h"

#include <QString>
#include <cctype>
#include <string>

#include "dictionary/device_setting_info.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

using info = driver::device_setting_info;

// The main page splits the small Cyrillic letters into two runs, which join here: 0xAF gives 0x8F
// and 0xE0 gives 0x90. Capitals take 0x00 to 0x1F, so tab and line feed move to 0xFE and 0xFD. A
// byte with no counterpart becomes a blank, which keeps the length.
std::uint8_t main_to_alternative(std::uint8_t b) {
  if (b == 0x09) return 0xFE;
  if (b == 0x0A) return 0xFD;
  if (b >= 0x20 && b < 0x7F) return b;
  if (b >= 0x80 && b < 0xA0) return static_cast<std::uint8_t>(b - 0x80);  // А .. Я
  if (b >= 0xA0 && b < 0xB0) return static_cast<std::uint8_t>(b - 0x20);  // а .. п
  if (b >= 0xE0 && b < 0xF0) return static_cast<std::uint8_t>(b - 0x50);  // р .. я
  if (b == 0xF0 || b == 0xF1) return b;                                   // Ё ё
  if (b == 0xFC) return 0xA0;                                             // $
  return 0x20;
}

// A character with no code here, the apostrophe and the line feed among them, becomes a blank.
std::uint8_t alternative_of(char32_t c) {
  if (c >= 0x20 && c < 0x7F && c != '$' && c != '\'') return static_cast<std::uint8_t>(c);
  if (c == '$') return 0xA0;
  if (c >= 0x0410 && c < 0x0430) return static_cast<std::uint8_t>(c - 0x0410);
  if (c >= 0x0430 && c < 0x0450) return static_cast<std::uint8_t>(0x80 + (c - 0x0430));
  if (c == 0x0401) return 0xF0;
  if (c == 0x0451) return 0xF1;
  if (c == '\t') return 0xFE;
  return 0x20;
}

// The setting's bit is no part of the address, so several boolean settings can share one cell.
cell_address address_of(const info& d) {
  return {static_cast<std::uint8_t>(d.table), static_cast<std::uint16_t>(d.row), static_cast<std::uint8_t>(d.field)};
}

bytes number_of(const info& d) {
  bytes value;
  // An empty default counts as 0; one that does not start with a number makes stoull throw.
  const std::uint64_t number = std::stoull(d.default_value.empty() ? std::string("0") : d.default_value);
  if (d.format == info::bcd_format) {
    append_bcd(value, number, static_cast<std::size_t>(d.size));
  } else {
    // High byte first: 5555 in two bytes gives 15 B3. The width must not pass eight bytes, as the
    // shift would then exceed the number's 64 bits.
    for (int i = d.size; i-- > 0;) value.push_back(static_cast<std::uint8_t>((number >> (8 * i)) & 0xFF));
  }
  return value;
}

bytes address_of(const std::string& text) {
  bytes value;
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = text.find('.', at);
    value.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(at, dot - at))));
    at = dot + 1;
  }
  return value;
}

// A raw cell whose first value is written as hexadecimal pairs ("00:1A:…") of its width.
bool hardware_address_of(const info& d, bytes& value) {
  const std::string& text = d.default_value;
  // Each byte takes two digits and a colon, the last one no colon: six bytes make 17 characters.
  // When the answer is false, value may hold part of the pairs and must not be used.
  if (d.format != info::raw_format || d.size <= 0 || text.size() != static_cast<std::size_t>(d.size) * 3 - 1)
    return false;
  value.clear();
  for (std::size_t at = 0; at < text.size(); at += 3) {
    if (at + 2 < text.size() && text[at + 2] != ':') return false;
    if (!std::isxdigit(static_cast<unsigned char>(text[at])) ||
        !std::isxdigit(static_cast<unsigned char>(text[at + 1])))
      return false;
    value.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16)));
  }
  return true;
}

// The order of the cases matters: an integer is taken as a number whatever its format, and a raw
// cell of four bytes as a dotted address before the hexadecimal pairs are tried.
setting_cell first_cell(const info& d) {
  setting_cell cell;
  cell.width = static_cast<std::size_t>(d.size);
  if (d.value_type == info::boolean_value) {
    cell.kind = setting_cell::form::flags;
    cell.width = 1;
    // The byte starts at zero whatever the default, since it may serve several settings; seed sets
    // their bits.
    cell.value = {0x00};
  } else if (d.value_type == info::integer_value) {
    cell.value = number_of(d);
  } else if (d.format == info::bcd_format) {
    cell.value = number_of(d);
  } else if (d.format == info::raw_format && d.size == 4) {
    cell.kind = setting_cell::form::address;
    cell.value = address_of(d.default_value);
  } else if (bytes hardware; hardware_address_of(d, hardware)) {
    // The Ethernet hardware address starts as its six bytes, as the data query reads it; like any
    // raw cell it takes up to its width.
    cell.kind = setting_cell::form::text;
    cell.value = std::move(hardware);
  } else {
    cell.kind = d.editor == info::raw_text_line_editor ? setting_cell::form::cliche : setting_cell::form::text;
    cell.value = alternative_text(d.default_value);
  }
  return cell;
}

}  // namespace

bytes main_to_alternative_text(const bytes& text) {
  bytes out;
  for (const std::uint8_t b : text) out.push_back(main_to_alternative(b));
  return out;
}

// The lead byte tells the length and gives the top bits, each further byte adds six: D0 AF gives
// 0x10, then 0x42F, stored as 0x1F. A sequence cut off by the end of the text is decoded from what
// is there, and a stray continuation byte becomes a blank.
bytes alternative_text(const std::string& utf8) {
  bytes out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    std::size_t length = 1;
    if (b >= 0xF0) {
      length = 4;
      c = b & 0x07;
    } else if (b >= 0xE0) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xC0) {
      length = 2;
      c = b & 0x1F;
    }
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(alternative_of(c));
    i += length;
  }
  return out;
}

// The line feed's code 0xFD has no case here and reads as a blank, so line breaks do not survive
// the way back.
std::string alternative_text_to_utf8(const bytes& text) {
  QString out;
  for (const std::uint8_t b : text) {
    if (b < 0x20) {
      out += QChar(static_cast<char16_t>(0x0410 + b));  // А .. Я
    } else if (b < 0x7F) {
      out += QChar(static_cast<char16_t>(b));
    } else if (b >= 0x80 && b < 0xA0) {
      out += QChar(static_cast<char16_t>(0x0430 + (b - 0x80)));  // а .. я
    } else if (b == 0xA0) {
      out += QChar('$');
    } else if (b == 0xF0 || b == 0xF1) {
      out += QChar(static_cast<char16_t>(b == 0xF0 ? 0x0401 : 0x0451));  // Ё ё
    } else if (b == 0xFE) {
      out += QChar('\t');
    } else {
      out += QChar(' ');
    }
  }
  return out.toStdString();
}

setting_cell setting_value(const settings_tables& tables, std::uint16_t setting) {
  const info d = driver::find_device_setting_info(setting);
  // A stored cell wins over the dictionary's default.
  if (const setting_cell* cell = tables.find(address_of(d))) return *cell;
  return first_cell(d);
}

std::string setting_text(const settings_tables& tables, std::uint16_t setting) {
  std::string text = alternative_text_to_utf8(setting_value(tables, setting).value);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

cell_address setting_address(std::uint16_t setting) { return address_of(driver::find_device_setting_info(setting)); }

void settings_tables::seed(std::uint8_t ofd_channel) {
  // Seeding again drops whatever was written before.
  cells_.clear();
  for (const std::uint16_t number : driver::known_device_settings()) {
    const info d = driver::find_device_setting_info(number);
    const cell_address at = address_of(d);
    auto found = cells_.find(at);
    // The first setting at an address makes the cell; later ones keep it and only add their bits,
    // so flags set earlier survive. Bit 10, for instance, sets 0x04 in the byte.
    if (found == cells_.end()) found = cells_.emplace(at, first_cell(d)).first;
    if (d.value_type == info::boolean_value && d.default_value == "1")
      found->second.value[0] = static_cast<std::uint8_t>(found->second.value[0] | (1u << (d.bit % 8)));
  }
  // Done after the loop: a cell set before it would lack its width and kind, and the loop would
  // leave it so.
  cells_[setting_address(driver::ofd_channel_setting)].value = {ofd_channel};
}

// The pointer leads into the tables themselves and does not outlive the next seed.
const setting_cell* settings_tables::find(const cell_address& at) const {
  const auto found = cells_.find(at);
  return found == cells_.end() ? nullptr : &found->second;
}

std::optional<std::uint8_t> settings_tables::write(const cell_address& at, const bytes& value) {
  namespace err = register_error;
  // The set failure strikes once: it is cleared before the answer, so a repeated write goes
  // through. It comes before the lookup and so works for an address without a cell too.
  if (failing_write && *failing_write == at) {
    failing_write.reset();
    return failing_write_error;
  }
  const auto found = cells_.find(at);
  if (found == cells_.end()) return err::invalid_data;
  setting_cell& cell = found->second;
  switch (cell.kind) {
    case setting_cell::form::number:
    case setting_cell::form::address:
    case setting_cell::form::flags:
      // These forms need their exact width and keep the bytes as sent, without recoding.
      if (value.size() != cell.width) return err::invalid_length;
      cell.value = value;
      return std::nullopt;
    case setting_cell::form::cliche:
      // Four bytes led by 0x0A keep their last three as they are. Recoded as text, 0A 01 02 80
      // would end up as FD 20 20 00 and lose them.
      if (value.size() == 4 && value[0] == 0x0A) {
        cell.value = {0xFD, value[1], value[2], value[3]};
        return std::nullopt;
      }
      [[fallthrough]];
    case setting_cell::form::text:
      // Recoding goes byte for byte, so the length sent is the length kept. Shorter text is stored
      // without filling.
      if (value.size() > cell.width) return err::invalid_length;
      cell.value = main_to_alternative_text(value);
      return std::nullopt;
  }
  return err::invalid_data;
}

}  // namespace ts::kkt_emulator
