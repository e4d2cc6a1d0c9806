#pragma once

// The register's paper: every printed line, in order, and, when a file is named, the same lines
// appended to that file in UTF-8. Documents, text lines, barcodes ("[EAN13:...]", "[QR:...]"),
// pictures ("[PIC n WxH]") and cuts ("[CUT]", "[CUT PARTIAL]") all go here.

#include <string>
#include <vector>

namespace ts::kkt_emulator {

class paper_tape {
 public:
  // Lines from now on also go to the file (appended); an empty path: memory only.
  void write_to(const std::string& path) { path_ = path; }
  const std::string& file() const { return path_; }

  void print(const std::string& line);
  void print(const std::vector<std::string>& lines);
  // A picture printed at once: the chunks of one width the register prints one right after the
  // other form one picture, until end_raster() or another line.
  void print_raster(unsigned width_dots, unsigned rows);
  // The register carried out another command: the next chunk starts a picture of its own.
  void end_raster() { raster_open_ = false; }
  void cut(bool partial);

  const std::vector<std::string>& lines() const { return lines_; }
  // The lines joined with line ends, as a document answer carries them.
  static std::string joined(const std::vector<std::string>& lines);

 private:
  void append(const std::string& line);

  std::vector<std::string> lines_;
  std::string path_;
  bool raster_open_ = false;  // the last line is a raster still growing
  unsigned raster_width_ = 0;
  unsigned raster_rows_ = 0;
};

}  // namespace ts::kkt_emulator
