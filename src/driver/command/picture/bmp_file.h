#pragma once

// BMP files read by the driver's own reader. A BMP comes from anywhere, so the whole file is
// checked against itself before a pixel is taken: the header's kind and size, the bits per pixel,
// the compression and its colour masks, the palette against the bits and the file, the pixel
// offset and every row against the file's length, and every palette index and run against the
// palette and the row. What does not pass is refused with what is wrong, never read past.

#include <QIODevice>
#include <QString>

#include "command/picture/picture_dots.h"

namespace ts::driver {

// The BMP at the start of `in` into dots by the rule of load_picture_dots: 1-, 4-, 8-, 16-, 24-
// and 32-bit pixels, RLE4 and RLE8, bit fields, with a core, info, V4 or V5 header, bottom-up or
// top-down. 0; picture_too_big when the header announces more than max_picture_pixels;
// file_not_found with `why` saying, in words, what in the file is wrong.
error::value read_bmp_dots(QIODevice& in, dot_image& out, QString& why);

}  // namespace ts::driver
