// Printing outside documents: text lines (4C plain, 87 formatted), the cliché, cuts, barcodes,
// the drawer, the beeper, rasters printed at once, and the picture memory (rows appended and
// closed into a picture, printed by number, read back row by row, cleared).
#include <algorithm>

#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

constexpr std::size_t format_header = 11;
constexpr std::size_t barcode_header = 14;

std::string picture_line(std::uint8_t number, unsigned width, std::size_t rows) {
  return "[PIC " + std::to_string(number) + " " + std::to_string(width) + "x" + std::to_string(rows) + "]";
}

bool is_ean13(const std::string& code) {
  if (code.size() != 12 && code.size() != 13) return false;
  for (char c : code)
    if (c < '0' || c > '9') return false;
  if (code.size() == 12) return true;
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return (10 - sum % 10) % 10 == code[12] - '0';
}

const char* const alignment_names[] = {"LEFT", "CENTER", "RIGHT"};

// 4C alignment text: a left-aligned line prints as it is, another shows its alignment.
bytes print_plain_line(register_model& m, const bytes& request) {
  if (request.size() < 2 || request[1] > 2) return error_answer(err::invalid_data);
  const std::string text = register_text_to_utf8(request, 2);
  m.tape.print(request[1] == 0 ? text : "[" + std::string(alignment_names[request[1]]) + "] " + text);
  return success_answer();
}

// The size byte of the format header: 0 the size the register is set to, 3 the plain size.
const char* size_name(std::uint8_t size) {
  switch (size) {
    case 0:
      return "DEFAULT SIZE";
    case 1:
      return "DOUBLE HEIGHT";
    case 3:
      return "NORMAL SIZE";
    case 4:
      return "DOUBLE WIDTH";
    case 5:
      return "DOUBLE WIDTH AND HEIGHT";
    default:
      return nullptr;
  }
}

// 87 header alignment text, the header 00 01 line size 00 00 01 01 00 00 00: the line shows
// its line byte, its size and its alignment; a size the register has not is refused.
bytes print_formatted_line(register_model& m, const bytes& request) {
  constexpr std::size_t header_from = 1;
  constexpr std::size_t text_from = header_from + format_header + 1;
  if (request.size() < text_from) return error_answer(err::invalid_length);
  const std::uint8_t line = request[header_from + 2];
  const char* size = size_name(request[header_from + 3]);
  const std::uint8_t alignment = request[text_from - 1];
  if (size == nullptr || alignment > 2) return error_answer(err::invalid_data);
  m.tape.print("[LINE " + std::to_string(line) + ", " + size + ", " + alignment_names[alignment] + "] " +
               register_text_to_utf8(request, text_from));
  return success_answer({0x00});
}

bytes print_barcode(register_model& m, const bytes& request) {
  if (request.size() <= 1 + barcode_header) return error_answer(err::invalid_length);
  const std::string code = register_text_to_utf8(request, 1 + barcode_header);
  switch (request[1]) {
    case 0x02:
      if (!is_ean13(code)) return error_answer(err::invalid_data);
      m.tape.print("[EAN13:" + code + "]");
      return success_answer();
    case 0x00:
      m.tape.print("[QR:" + code + "]");
      return success_answer();
    default:
      return error_answer(err::invalid_data);
  }
}

// 8E 03 row-length (BE16) margin (BE16) rows.
bytes print_raster(register_model& m, const bytes& request) {
  if (request.size() < 6 || request[1] != 0x03) return error_answer(err::invalid_length);
  const std::size_t row_length = static_cast<std::size_t>(request[2] << 8 | request[3]);
  const unsigned margin = static_cast<unsigned>(request[4] << 8 | request[5]);
  const std::size_t data = request.size() - 6;
  if (row_length == 0 || data == 0 || data % row_length != 0) return error_answer(err::invalid_length);
  if (row_length * 8 > m.line.width_dots() || margin >= m.line.width_dots()) return error_answer(err::invalid_data);
  m.tape.print_raster(static_cast<unsigned>(row_length * 8), static_cast<unsigned>(data / row_length));
  return success_answer();
}

// 6C: the cliché the register's settings hold (184 to 203), line by line: a line's text, one
// that holds the doubling mark (a tab) in double width, and a picture reference (FD n o) as the
// stored picture n, which a reference to no stored picture leaves out. None inside a receipt.
bytes print_cliche(register_model& m, const bytes& request) {
  constexpr std::uint16_t first_line = 184;
  constexpr std::uint16_t last_line = 203;
  constexpr std::uint8_t picture_reference = 0xFD;
  if (request.size() != 1) return error_answer(err::invalid_length);
  if (m.receipt.open) return error_answer(err::receipt_open);
  std::vector<std::string> lines;
  for (std::uint16_t setting = first_line; setting <= last_line; ++setting) {
    const setting_cell cell = setting_value(m.settings, setting);
    if (cell.value.size() == 4 && cell.value[0] == picture_reference) {
      if (const stored_picture* picture = m.pictures.find(cell.value[1]))
        lines.push_back(picture_line(cell.value[1], picture->width_bytes * 8u, picture->rows.size()));
      continue;
    }
    std::string text = setting_text(m.settings, setting);
    if (text.find('\t') != std::string::npos) {
      text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
      text = "[DOUBLE WIDTH] " + text;
    }
    lines.push_back(std::move(text));
  }
  return document_answer(m, lines);
}

bytes append_row(register_model& m, const bytes& request) {
  if (request.size() < 2) return error_answer(err::invalid_length);
  bytes row(request.begin() + 1, request.end());
  stored_picture& open = m.pictures.open;
  if (row.size() * 8 > m.line.width_dots()) return error_answer(err::invalid_data);
  if (!open.rows.empty() && row.size() != open.width_bytes) return error_answer(err::invalid_data);
  open.width_bytes = static_cast<std::uint8_t>(row.size());
  open.rows.push_back(std::move(row));
  return success_answer();
}

bytes close_picture(register_model& m, const bytes& request) {
  if (request.size() != 1) return error_answer(err::invalid_length);
  picture_memory_state& p = m.pictures;
  if (p.open.rows.empty() || p.pictures.size() >= picture_memory_state::capacity)
    return error_answer(err::invalid_mode);
  p.pictures.push_back(std::move(p.open));
  p.open = stored_picture{};
  return success_answer({static_cast<std::uint8_t>(p.pictures.size())});
}

// 8D 01 number offset (BE16).
bytes print_picture(register_model& m, const bytes& request) {
  if (request.size() != 5 || request[1] != 0x01) return error_answer(err::invalid_length);
  const stored_picture* picture = m.pictures.find(request[2]);
  if (picture == nullptr) return error_answer(err::picture_not_found);
  m.tape.print(picture_line(request[2], picture->width_bytes * 8u, picture->rows.size()));
  return success_answer();
}

bytes picture_info(register_model& m, const bytes& request) {
  if (request.size() != 2) return error_answer(err::invalid_length);
  const stored_picture* picture = m.pictures.find(request[1]);
  if (picture == nullptr) return error_answer(err::picture_not_found);
  m.pictures.reading = request[1];
  m.pictures.next_row = 0;
  const std::size_t rows = picture->rows.size();
  return success_answer({picture->width_bytes, static_cast<std::uint8_t>(rows >> 8), static_cast<std::uint8_t>(rows)});
}

bytes next_row(register_model& m, const bytes& request) {
  if (request.size() != 1) return error_answer(err::invalid_length);
  const stored_picture* picture = m.pictures.find(m.pictures.reading);
  if (picture == nullptr || m.pictures.next_row >= picture->rows.size()) return error_answer(err::invalid_mode);
  return success_answer(picture->rows[m.pictures.next_row++]);
}

// 88 divisor (BE16) duration: the divisor is the two's complement of the beeper's clock divided
// by the frequency, the duration in tens of milliseconds.
bytes beep_tone_command(register_model& m, const bytes& request) {
  constexpr std::uint32_t beeper_clock_hz = 921600;
  if (request.size() != 4) return error_answer(err::invalid_length);
  const std::uint32_t quotient = 65536u - static_cast<std::uint32_t>(request[1] << 8 | request[2]);
  ++m.beeps;
  m.tones.push_back({(beeper_clock_hz + quotient / 2) / quotient, request[3] * 10u});
  return success_answer();
}

}  // namespace

void add_printing_commands(command_table& table) {
  table.add({0x4C}, print_plain_line);
  table.add({0x87}, print_formatted_line);
  table.add({0x6C}, print_cliche);
  table.add({0x75}, [](register_model& m, const bytes& request) {
    if (request.size() != 2 || request[1] > 1) return error_answer(err::invalid_data);
    m.tape.cut(request[1] == 1);
    return success_answer();
  });
  table.add({0xC1}, print_barcode);
  table.add({0x80}, [](register_model& m, const bytes&) {
    ++m.drawer_openings;
    return success_answer();
  });
  table.add({0x85}, [](register_model& m, const bytes& request) {
    std::uint64_t timeout = 0;
    if (request.size() != 3 || !bcd_to_number64(request, 1, 2, timeout)) return error_answer(err::invalid_data);
    ++m.drawer_openings;
    return success_answer();
  });
  table.add({0x47}, [](register_model& m, const bytes&) {
    ++m.beeps;
    return success_answer();
  });
  table.add({0x88}, beep_tone_command);
  table.add({0x8E}, print_raster);
  table.add({0x8B}, append_row);
  table.add({0x9E}, close_picture);
  table.add({0x8D}, print_picture);
  table.add({0x90}, picture_info);
  table.add({0x86}, next_row);
  table.add({0x8A, 0x00}, [](register_model& m, const bytes&) {
    m.pictures = picture_memory_state{};
    return success_answer();
  });
}

}  // namespace ts::kkt_emulator
