/*
 * Decodes PNG and BMP pictures into dot images, and converts between such images, packed one-bit
 * rows and gray PNG files. Loading by path opens the file and passes it to the device reader,
 * which looks at the first bytes and hands over to libpng or the BMP reader; the reason for a
 * refusal travels back up and gets the file's name on the way. Decoded pixels are 0 or 255,
 * scaling may blend them into grays, and packing counts any value but 0 as a dot.
 */
#include "command/picture/picture_dots.h"

#include <png.h>

#include <QFile>
#include <boost/gil.hpp>
#include <boost/gil/extension/numeric/resample.hpp>
#include <boost/gil/extension/numeric/sampler.hpp>
#include <cstdio>

#include "command/picture/bmp_file.h"
#include "common/owned_file.h"
#include "logger/log_value.h"

namespace ts::driver {

namespace gil = boost::gil;

namespace {

// The same rule as bmp_dot in bmp_file.cpp, answered as the pixel's byte; the two must stay alike.
std::uint8_t dot_of(unsigned r, unsigned g, unsigned b, unsigned a) {
  return a != 0 && (r + g + b) / 3 < 128 ? 255 : 0;
}

// libpng reports a broken file by a long jump back to the read; the message is kept for the
// caller. Nothing with a destructor lives between the jump's start and its end.
struct png_state {
  // One object serves as libpng's read pointer and its error pointer, so both callbacks find it.
  QIODevice* in = nullptr;
  char message[160] = {};
  bool too_big = false;
};

void png_read_from(png_structp png, png_bytep data, png_size_t length) {
  // libpng takes a return from here as all `length` bytes delivered, so a short read has to end in
  // png_error, which does not come back.
  auto* state = static_cast<png_state*>(png_get_io_ptr(png));
  if (state->in->read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) != static_cast<qint64>(length))
    png_error(png, "the file ends inside the picture");
}

void png_failed(png_structp png, png_const_charp message) {
  auto* state = static_cast<png_state*>(png_get_error_ptr(png));
  // Copied before the jump and cut to 159 characters and the closing zero.
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing its warnings to stderr.
void png_warned(png_structp, png_const_charp) {}

// The rows as 8-bit RGBA: palette and gray expanded, a transparent colour made alpha, a 16-bit
// sample cut to its high byte, a missing alpha 255. The file's gamma, chromaticities, sRGB and
// ICC profile are not applied: the dot rule takes the values the file holds.
bool read_png_rows(png_structp png, png_infop info, png_state& state, std::vector<std::uint8_t>& pixels,
                   std::vector<png_bytep>& rows, png_uint_32& width, png_uint_32& height) {
  // Set before the first call that reads the file: an error in a later call arrives here as a
  // non-zero result. The vectors belong to read_png, so the jump passes over no destructor of
  // theirs.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, &state, png_read_from);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  // Checked from the header alone, before memory for the pixels is taken, and in 64 bits so that
  // the product cannot wrap.
  if (std::uint64_t{width} * height > max_picture_pixels) {
    state.too_big = true;
    return false;
  }
  const png_byte type = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // png_set_expand already turns tRNS into alpha, so the filler is asked for when the file has
  // neither.
  if ((type & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Brings `info` up to date with the conversions asked for above; the row size tested next would
  // otherwise be that of the file.
  png_read_update_info(png, info);
  // The buffer has four bytes a pixel, and longer rows would be written past its end.
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) png_error(png, "the rows are not 8-bit RGBA");
  pixels.resize(std::size_t{width} * height * 4);
  rows.resize(height);
  // The pointers lead into `pixels`, which must not be resized from here on.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + std::size_t{y} * width * 4;
  png_read_image(png, rows.data());
  // Reads on to the end of the PNG, so a file cut off after its last row is refused too.
  png_read_end(png, nullptr);
  return true;
}

error::value read_png(QIODevice& in, dot_image& out, QString& why) {
  png_state state;
  state.in = &in;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, png_failed, png_warned);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // Covers both failures, as `info` is also null when `png` is; the destroy call accepts a null
  // `png`.
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    why = QStringLiteral("нет памяти для чтения PNG");
    return error::file_not_found;
  }
  std::vector<std::uint8_t> pixels;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  const bool read = read_png_rows(png, info, state, pixels, rows, width, height);
  // Before the outcome is looked at, so that each way out below has freed libpng's structures.
  png_destroy_read_struct(&png, &info, nullptr);
  // Tested ahead of `read`, which is false in this case as well but has no libpng message to show.
  if (state.too_big) {
    why = QStringLiteral("в картинке больше 64 Mi точек");
    return error::picture_too_big;
  }
  if (!read) {
    why = QStringLiteral("файл PNG повреждён (%1)").arg(QString::fromUtf8(state.message));
    return error::file_not_found;
  }
  out = dot_image(static_cast<std::ptrdiff_t>(width), static_cast<std::ptrdiff_t>(height));
  auto v = gil::view(out);
  const std::uint8_t* p = pixels.data();
  for (std::ptrdiff_t y = 0; y < v.height(); ++y)
    for (std::ptrdiff_t x = 0; x < v.width(); ++x, p += 4) v(x, y) = gil::gray8_pixel_t(dot_of(p[0], p[1], p[2], p[3]));
  return error::ok;
}

const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);

}  // namespace

error::value read_picture_dots(QIODevice& in, dot_image& out, QString& why) {
  // Peeking leaves the position at the start, where the chosen reader expects it.
  const QByteArray start = in.peek(8);
  if (start == png_signature) return read_png(in, out, why);
  if (start.startsWith("BM")) return read_bmp_dots(in, out, why);
  why = QStringLiteral("файл не является картинкой PNG или BMP");
  return error::file_not_found;
}

error::value load_picture_dots(const QString& path, dot_image& out, QString* why) {
  QString reason;
  // Passes the code through, so a refusal is one return; `reason` has to be filled in before the
  // call.
  const auto refuse = [&](error::value code) {
    if (why != nullptr) *why = QStringLiteral("Картинка «%1» не прочитана: %2").arg(logger::shown_text(path), reason);
    return code;
  };
  // A name cut at a U+0000 would name another file.
  if (path.contains(QChar(0))) {
    reason = QStringLiteral("в имени файла есть символ U+0000");
    return refuse(error::file_not_found);
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    reason = QStringLiteral("файл не найден или не открывается для чтения");
    return refuse(error::file_not_found);
  }
  const error::value code = read_picture_dots(file, out, reason);
  return code == error::ok ? code : refuse(code);
}

// Bytes that do not fill a last row are left out: 10 bytes at width 4 make 2 rows. Width 0 gives
// an empty image.
dot_image image_from_bytes(const std::vector<std::uint8_t>& bytes, std::size_t width) {
  const std::size_t height = width == 0 ? 0 : bytes.size() / width;
  dot_image image(static_cast<std::ptrdiff_t>(width), static_cast<std::ptrdiff_t>(height));
  auto v = gil::view(image);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      v(static_cast<std::ptrdiff_t>(x), static_cast<std::ptrdiff_t>(y)) =
          gil::gray8_pixel_t(bytes[y * width + x] != 0 ? 255 : 0);
  return image;
}

// `in` and `out` must be different images, since `out` is replaced before `in` is read. On false
// `out` is untouched.
bool scale_to_width(const dot_image& in, std::size_t width, dot_image& out) {
  const auto from_width = static_cast<std::size_t>(in.width());
  if (from_width == 0 || width == 0) return false;
  // Rounded down: 100 × 50 brought to width 30 is 15 rows high, while 100 × 3 comes to 90 / 100 =
  // 0 and is refused.
  const std::size_t height = static_cast<std::size_t>(in.height()) * width / from_width;
  if (height < 1) return false;
  out = dot_image(static_cast<std::ptrdiff_t>(width), static_cast<std::ptrdiff_t>(height));
  // At the same size the pixels are copied as they are, without going through the sampler.
  if (width == from_width && height == static_cast<std::size_t>(in.height())) {
    gil::copy_pixels(gil::const_view(in), gil::view(out));
    return true;
  }
  gil::resize_view(gil::const_view(in), gil::view(out), gil::bilinear_sampler());
  return true;
}

// The caller keeps y below the height. Ten pixels take 2 bytes: pixel 9 is bit 0x40 of the second,
// and the six bits after it stay 0.
std::vector<std::uint8_t> packed_row(const dot_image& image, std::size_t y) {
  const auto width = static_cast<std::size_t>(image.width());
  std::vector<std::uint8_t> row((width + 7) / 8, 0);
  auto v = gil::const_view(image);
  for (std::size_t x = 0; x < width; ++x) {
    if (v(static_cast<std::ptrdiff_t>(x), static_cast<std::ptrdiff_t>(y))[0] != 0) {
      row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return row;
}

// Padding bits come back as pixels too: a packed row of 10 pixels returns as 16, the last six
// blank, so the row width of the result is a multiple of 8.
std::vector<std::uint8_t> unpack_rows(const std::vector<std::uint8_t>& packed, std::uint8_t dot, std::uint8_t blank) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(packed.size() * 8);
  for (const std::uint8_t byte : packed)
    for (int bit = 7; bit >= 0; --bit) pixels.push_back((byte >> bit) & 1 ? dot : blank);
  return pixels;
}

bool write_gray_png(const QString& path, const std::vector<std::uint8_t>& pixels, std::size_t width,
                    std::size_t height) {
  if (width == 0 || height == 0 || pixels.size() < width * height) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // With no buffer this call only works out the size; the second one writes the picture.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) return false;
  std::vector<std::uint8_t> encoded(size);
  if (png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr) == 0) return false;
  safe_file_writer file(path);
  // The commit is reached only after a successful open and write.
  return file.open() && file.write(reinterpret_cast<const char*>(encoded.data()), static_cast<qint64>(size)) &&
         file.commit();
}

}  // namespace ts::driver
