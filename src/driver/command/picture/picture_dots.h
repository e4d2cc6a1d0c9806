#pragma once

// Pictures as the register's printer sees them: one byte per pixel, 0 no dot, anything else a
// dot; loaded from PNG or BMP files, scaled, packed into one-bit rows and written back as PNG.

#include <QIODevice>
#include <QString>
#include <boost/gil/image.hpp>
#include <boost/gil/typedefs.hpp>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dictionary/error.h"

namespace ts::driver {

using dot_image = boost::gil::gray8_image_t;

// No picture of more pixels than this is decoded or built: its memory would be the driver's.
inline constexpr std::uint64_t max_picture_pixels = 64ull * 1024 * 1024;

// A PNG (libpng) or a BMP (the driver's own checked reader, bmp_file.h), told by the file's
// first bytes, into dots. Every PNG colour type is expanded to 8-bit RGBA values: gray to
// R = G = B, a palette to its colours, a transparent colour (tRNS) to alpha 0, a 16-bit sample
// cut to its high byte, a missing alpha 255; the file's gamma, chromaticities, sRGB and ICC
// profile are not applied. A pixel is then a dot when its alpha is not 0 and (R + G + B) / 3 is
// below 128. 0; file_not_found for a file that cannot be opened, a name holding U+0000, a file
// that is neither or cannot be read as what it is; picture_too_big when its header announces
// more than max_picture_pixels. `why`, when given, then names the file (control characters
// escaped) and what is wrong with it, in words a user can act on.
error::value load_picture_dots(const QString& path, dot_image& out, QString* why = nullptr);

// The same from an open device, positioned at the file's start; `why` says what is wrong
// without naming a file.
error::value read_picture_dots(QIODevice& in, dot_image& out, QString& why);

// Each byte one pixel, 255 when it is not 0; `width` bytes a row.
dot_image image_from_bytes(const std::vector<std::uint8_t>& bytes, std::size_t width);

// Resampled to `width` with the bilinear sampler, the height in proportion; false when the
// height would be below one row.
bool scale_to_width(const dot_image& in, std::size_t width, dot_image& out);

// One packed row: ceil(width / 8) bytes, pixel 0 in bit 7 of the first byte, a dot as 1.
std::vector<std::uint8_t> packed_row(const dot_image& image, std::size_t y);

// Packed rows (a set bit a dot) back to pixels: `dot` for a set bit, `blank` for a clear one.
std::vector<std::uint8_t> unpack_rows(const std::vector<std::uint8_t>& packed, std::uint8_t dot, std::uint8_t blank);

// Writes an 8-bit gray PNG through a temporary file renamed when complete; false when the file
// could not be written (nothing is left at the path then).
bool write_gray_png(const QString& path, const std::vector<std::uint8_t>& pixels, std::size_t width,
                    std::size_t height);

}  // namespace ts::driver
