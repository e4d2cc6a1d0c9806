#pragma once

// Picture files built byte by byte for the readers' tests: a BMP of every kind a reader meets
// (and its hostile neighbours, by changing bytes of one), and a PNG of a given colour type, bit
// depth and gamma chunk. A picture is given as rows of 'X' (a dark, opaque pixel) and '.' (a
// light one), top row first.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ts::test {

using bytes = std::vector<std::uint8_t>;

inline void put16(bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

struct bmp_kind {
  std::uint32_t header = 40;      // 12 core, 40 info, 52/56 info with masks, 108 V4, 124 V5
  std::uint16_t bits = 24;        // 1, 4, 8, 16, 24, 32
  std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  bool top_down = false;
  std::uint32_t colours_used = 0;  // 0: as many as the bits take
  std::uint32_t masks[4] = {0, 0, 0, 0};
};

// The palette: an even index light, an odd one dark, each colour of its own.
inline std::uint32_t palette_colour(std::uint32_t i) {
  const std::uint32_t level = i % 2 == 0 ? 0xF0 - i / 2 : 0x10 + i / 2;
  return level << 16 | (level ^ 0x08) << 8 | level;
}

// The index of a pixel: varies along the row, even when light and odd when dark.
inline std::uint32_t pixel_index(char c, std::size_t x, std::uint32_t colours) {
  const std::uint32_t pairs = colours / 2 == 0 ? 1 : colours / 2;
  const std::uint32_t i = static_cast<std::uint32_t>(x % pairs) * 2 + (c == 'X' ? 1 : 0);
  return i < colours ? i : c == 'X' ? 1 : 0;
}

// One pixel of 16 or 32 bits through the masks (5-5-5 or 8-8-8 without them).
inline std::uint32_t masked_pixel(char c, const bmp_kind& k) {
  std::uint32_t m[4] = {k.masks[0], k.masks[1], k.masks[2], k.masks[3]};
  if (k.compression != 3) {
    if (k.bits == 16) {
      m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
    } else {
      m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
    }
    m[3] = 0;
  }
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (m[i] == 0) continue;
    unsigned shift = 0;
    while (((m[i] >> shift) & 1) == 0) ++shift;
    const std::uint32_t top = m[i] >> shift;
    // Dark 0x20 of 0xFF, light 0xE0; alpha always full.
    const std::uint32_t level = i == 3 ? top : (c == 'X' ? 0x20 : 0xE0) * top / 0xFF;
    v |= level << shift;
  }
  return v;
}

// RLE rows, bottom row first: the row's first pixel as a run of one, the rest as one absolute
// run when three or more are left (else as runs of one), each row ended, then the end mark.
inline bytes rle_rows(const std::vector<std::string>& rows, const bmp_kind& k, std::uint32_t colours) {
  bytes out;
  const bool four = k.compression == 2;
  for (std::size_t r = rows.size(); r-- > 0;) {
    const std::string& row = rows[r];
    std::vector<std::uint32_t> idx;
    for (std::size_t x = 0; x < row.size(); ++x) idx.push_back(pixel_index(row[x], x, colours));
    const auto run_of_one = [&](std::uint32_t i) {
      out.push_back(1);
      out.push_back(static_cast<std::uint8_t>(four ? i << 4 : i));
    };
    run_of_one(idx[0]);
    const std::size_t rest = idx.size() - 1;
    if (rest >= 3) {
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(rest));
      bytes run;
      for (std::size_t i = 0; i < rest; ++i) {
        if (!four) {
          run.push_back(static_cast<std::uint8_t>(idx[1 + i]));
        } else if (i % 2 == 0) {
          run.push_back(static_cast<std::uint8_t>(idx[1 + i] << 4));
        } else {
          run.back() |= static_cast<std::uint8_t>(idx[1 + i]);
        }
      }
      if (run.size() % 2 != 0) run.push_back(0);
      out.insert(out.end(), run.begin(), run.end());
    } else {
      for (std::size_t i = 1; i < idx.size(); ++i) run_of_one(idx[i]);
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

// The rows as a BMP of the kind.
inline bytes bmp_file(const std::vector<std::string>& rows, const bmp_kind& k) {
  const std::uint32_t width = static_cast<std::uint32_t>(rows.at(0).size());
  const std::uint32_t height = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t colours = k.bits > 8 ? 0 : k.colours_used != 0 ? k.colours_used : 1u << k.bits;
  const std::uint32_t entry = k.header == 12 ? 3 : 4;
  const std::uint32_t extra_masks = k.header == 40 && k.compression == 3 ? 12 : 0;
  const std::uint32_t offset = 14 + k.header + extra_masks + colours * entry;
  bytes pixels;
  if (k.compression == 1 || k.compression == 2) {
    pixels = rle_rows(rows, k, colours);
  } else {
    const std::size_t row_bytes = (std::size_t{width} * k.bits + 31) / 32 * 4;
    for (std::uint32_t n = 0; n < height; ++n) {
      const std::string& row = rows[k.top_down ? n : height - 1 - n];
      bytes line(row_bytes, 0);
      for (std::size_t x = 0; x < width; ++x) {
        if (k.bits <= 8) {
          const std::size_t bit = x * k.bits;
          line[bit / 8] |= static_cast<std::uint8_t>(pixel_index(row[x], x, colours) << (8 - k.bits - bit % 8));
        } else if (k.bits == 24) {
          const std::uint8_t level = row[x] == 'X' ? 0x20 : 0xE0;
          line[x * 3] = line[x * 3 + 1] = line[x * 3 + 2] = level;
        } else {
          const std::uint32_t v = masked_pixel(row[x], k);
          for (unsigned i = 0; i < k.bits / 8u; ++i)
            line[x * (k.bits / 8) + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
      }
      pixels.insert(pixels.end(), line.begin(), line.end());
    }
  }
  bytes b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(offset + pixels.size()));
  put32(b, 10, offset);
  put32(b, 14, k.header);
  if (k.header == 12) {
    put16(b, 18, width);
    put16(b, 20, height);
    put16(b, 22, 1);
    put16(b, 24, k.bits);
  } else {
    put32(b, 18, width);
    put32(b, 22, k.top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)) : height);
    put16(b, 26, 1);
    put16(b, 28, k.bits);
    put32(b, 30, k.compression);
    put32(b, 34, static_cast<std::uint32_t>(pixels.size()));
    put32(b, 38, 2835);
    put32(b, 42, 2835);
    put32(b, 46, k.colours_used);
    if (k.compression == 3) {
      const std::size_t at = 14 + 40;
      const int count = k.header >= 56 ? 4 : 3;
      for (int i = 0; i < count; ++i) put32(b, at + 4 * static_cast<std::size_t>(i), k.masks[i]);
    }
    if (k.header >= 108) put32(b, 14 + 56, 0x73524742);  // "sRGB" colour space
  }
  const std::uint32_t palette_at = 14 + k.header + extra_masks;
  for (std::uint32_t i = 0; i < colours; ++i) {
    const std::uint32_t c = palette_colour(i);
    b[palette_at + i * entry] = static_cast<std::uint8_t>(c);
    b[palette_at + i * entry + 1] = static_cast<std::uint8_t>(c >> 8);
    b[palette_at + i * entry + 2] = static_cast<std::uint8_t>(c >> 16);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

inline void write_bytes(const std::filesystem::path& path, const bytes& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A PNG of one colour type and bit depth from its samples as stored (16-bit samples big-endian,
// a pair of bytes each), with the palette and transparent colour given, and a gAMA chunk of
// `gamma` (in 100000ths) when it is not 0.
struct png_spec {
  int colour_type = PNG_COLOR_TYPE_GRAY;
  int depth = 8;
  std::uint32_t width = 8;
  std::uint32_t height = 1;
  bytes samples;
  std::vector<png_color> palette;
  png_uint_32 gamma = 0;
  bool srgb = false;
};

inline void write_png_spec(const std::filesystem::path& path, const png_spec& s) {
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (s.gamma != 0) png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(s.gamma));
  if (s.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  const std::size_t row = s.samples.size() / s.height;
  for (std::uint32_t y = 0; y < s.height; ++y) png_write_row(png, const_cast<png_bytep>(s.samples.data() + row * y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

}  // namespace ts::test
