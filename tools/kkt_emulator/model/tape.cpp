/*
 * Keeps the printed lines in memory and mirrors them to a file when a path is set. Lines go
 * through append, which opens the file anew for each; print also ends a growing picture, while
 * print_raster replaces the last line as long as chunks of one width follow each other.
 */
#include "kkt_emulator/model/tape.h"

#include <fstream>

#include "kkt_emulator/model/pictures.h"

namespace ts::kkt_emulator {

namespace {

std::string raster_line(unsigned width, unsigned rows) {
  return "[PIC 0 " + std::to_string(width) + "x" + std::to_string(rows) + "]";
}

unsigned from_bcd(std::uint8_t b) { return (b >> 4) * 10u + (b & 0x0Fu); }

}  // namespace

// Both settings are packed BCD: 0x32 characters in font 0x02 are 32 * 12 = 384 dots.
std::uint32_t line_settings::width_dots() const {
  const unsigned c = from_bcd(characters_per_line);
  switch (from_bcd(font)) {
    case 1:
      return c * 18;
    case 2:
      return c * 12;
    case 7:
      return c * 9;
    default:
      return c;
  }
}

void paper_tape::append(const std::string& line) {
  lines_.push_back(line);
  if (path_.empty()) return;
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  out << line << '\n';
}

void paper_tape::print(const std::string& line) {
  raster_open_ = false;
  append(line);
}

void paper_tape::print(const std::vector<std::string>& lines) {
  for (const auto& line : lines) print(line);
}

void paper_tape::print_raster(unsigned width_dots, unsigned rows) {
  // Chunks of 384x24 and 384x24 leave one line, "[PIC 0 384x48]".
  if (raster_open_ && raster_width_ == width_dots && !lines_.empty()) {
    raster_rows_ += rows;
    lines_.back() = raster_line(raster_width_, raster_rows_);
    if (!path_.empty()) {  // rare: the file is written anew with the grown marker
      std::ofstream out(path_, std::ios::trunc | std::ios::binary);
      for (const auto& line : lines_) out << line << '\n';
    }
    return;
  }
  // The picture counts as open only once its marker is the last line, the one a later chunk
  // overwrites.
  append(raster_line(width_dots, rows));
  raster_open_ = true;
  raster_width_ = width_dots;
  raster_rows_ = rows;
}

void paper_tape::cut(bool partial) { print(partial ? "[CUT PARTIAL]" : "[CUT]"); }

std::string paper_tape::joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace ts::kkt_emulator
