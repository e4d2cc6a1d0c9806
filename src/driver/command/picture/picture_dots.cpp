#include "command/picture/picture_dots.h"

#include <png.h>

#include <QFile>
#include <boost/gil.hpp>
#include <boost/gil/extension/io/bmp.hpp>
#include <boost/gil/extension/numeric/resample.hpp>
#include <boost/gil/extension/numeric/sampler.hpp>

#include "common/owned_file.h"

namespace ts::driver {

namespace gil = boost::gil;

namespace {

std::uint8_t dot_of(unsigned r, unsigned g, unsigned b, unsigned a) {
  return a != 0 && (r + g + b) / 3 < 128 ? 255 : 0;
}

bool load_png(const QByteArray& name, dot_image& out, bool& too_big) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, name.constData()) == 0) return false;
  if (static_cast<std::uint64_t>(image.width) * image.height > max_picture_pixels) {
    png_image_free(&image);
    too_big = true;
    return false;
  }
  // Every kind of PNG, gray with alpha among them, is read as RGBA.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  out = dot_image(static_cast<std::ptrdiff_t>(image.width), static_cast<std::ptrdiff_t>(image.height));
  auto v = gil::view(out);
  const std::uint8_t* p = pixels.data();
  for (std::ptrdiff_t y = 0; y < v.height(); ++y)
    for (std::ptrdiff_t x = 0; x < v.width(); ++x, p += 4) v(x, y) = gil::gray8_pixel_t(dot_of(p[0], p[1], p[2], p[3]));
  return true;
}

bool load_bmp(const std::string& name, dot_image& out, bool& too_big) {
  try {
    const auto info = gil::read_image_info(name, gil::bmp_tag());
    const std::int64_t width = info._info._width;
    const std::int64_t height = info._info._height < 0 ? -std::int64_t{info._info._height} : info._info._height;
    if (width <= 0 || height <= 0) return false;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_picture_pixels) {
      too_big = true;
      return false;
    }
    gil::rgba8_image_t rgba;
    gil::read_and_convert_image(name, rgba, gil::bmp_tag());
    out = dot_image(rgba.width(), rgba.height());
    auto from = gil::const_view(rgba);
    auto to = gil::view(out);
    for (std::ptrdiff_t y = 0; y < from.height(); ++y) {
      for (std::ptrdiff_t x = 0; x < from.width(); ++x) {
        const auto& px = from(x, y);
        to(x, y) = gil::gray8_pixel_t(dot_of(gil::at_c<0>(px), gil::at_c<1>(px), gil::at_c<2>(px), gil::at_c<3>(px)));
      }
    }
    return true;
  } catch (...) {
    // The reader reports a file it cannot read by throwing; here it is just no picture.
    return false;
  }
}

const QByteArray png_signature("\x89PNG\r\n\x1a\n", 8);

}  // namespace

error::value load_picture_dots(const QString& path, dot_image& out, QString* why) {
  const auto refuse = [why](error::value code, const QString& reason) {
    if (why != nullptr) *why = QStringLiteral("Картинка не прочитана: %1").arg(reason);
    return code;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return refuse(error::file_not_found, QStringLiteral("файл «%1» не найден или не открывается для чтения").arg(path));
  // Each reader takes only files of its own kind: read as a BMP, a PNG gave a size out of its
  // own bytes.
  const QByteArray start = file.read(8);
  file.close();
  const QByteArray name = QFile::encodeName(path);
  const QString too_many = QStringLiteral("в картинке «%1» больше 64 Mi точек").arg(path);
  bool too_big = false;
  if (start == png_signature) {
    if (load_png(name, out, too_big)) return error::ok;
    return too_big ? refuse(error::picture_too_big, too_many)
                   : refuse(error::file_not_found, QStringLiteral("файл PNG «%1» повреждён").arg(path));
  }
  if (start.startsWith("BM")) {
    if (load_bmp(name.toStdString(), out, too_big)) return error::ok;
    return too_big ? refuse(error::picture_too_big, too_many)
                   : refuse(error::file_not_found, QStringLiteral("файл BMP «%1» повреждён или записан в виде, "
                                                                  "которого драйвер не читает: сохраните его как PNG")
                                                       .arg(path));
  }
  return refuse(error::file_not_found, QStringLiteral("файл «%1» не является картинкой PNG или BMP").arg(path));
}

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

bool scale_to_width(const dot_image& in, std::size_t width, dot_image& out) {
  const auto from_width = static_cast<std::size_t>(in.width());
  if (from_width == 0 || width == 0) return false;
  const std::size_t height = static_cast<std::size_t>(in.height()) * width / from_width;
  if (height < 1) return false;
  out = dot_image(static_cast<std::ptrdiff_t>(width), static_cast<std::ptrdiff_t>(height));
  if (width == from_width && height == static_cast<std::size_t>(in.height())) {
    gil::copy_pixels(gil::const_view(in), gil::view(out));
    return true;
  }
  gil::resize_view(gil::const_view(in), gil::view(out), gil::bilinear_sampler());
  return true;
}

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
  if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) return false;
  std::vector<std::uint8_t> encoded(size);
  if (png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr) == 0) return false;
  safe_file_writer file(path);
  return file.open() && file.write(reinterpret_cast<const char*>(encoded.data()), static_cast<qint64>(size)) &&
         file.commit();
}

}  // namespace ts::driver
