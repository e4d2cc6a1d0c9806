#pragma once

// Pictures as the register's printer sees them: one byte per pixel, 0 no dot, anything else a
// dot; loaded from PNG or BMP files, scaled, packed into one-bit rows and written back as PNG.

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

// A PNG (libpng, every colour type, into RGBA 8) or a BMP (the image library's reader), told
// by the file's first bytes, into dots: a pixel is a dot when its alpha is not 0 and
// (R + G + B) / 3 is below 128. 0, file_not_found for a file that cannot be opened, is neither
// or cannot be read as what it is, picture_too_big when its header announces more than
// max_picture_pixels; `why`, when given, then says which, in words a user can act on.
error::value load_picture_dots(const QString& path, dot_image& out, QString* why = nullptr);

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
