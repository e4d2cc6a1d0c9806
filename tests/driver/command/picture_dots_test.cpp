// Picture files into printer dots: which pixels print, PNG and BMP, files that are no picture
// or announce too many pixels, scaling, packing and the PNG written back.

#include "command/picture/picture_dots.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <boost/gil.hpp>
#include <boost/gil/extension/io/bmp.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace gil = boost::gil;
namespace err = ts::driver::error;
using ts::driver::dot_image;

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// One row of RGBA pixels written as a PNG of `format`.
void write_rgba_png(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, unsigned width,
                    unsigned height) {
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = width;
  out.height = height;
  out.format = PNG_FORMAT_RGBA;
  ASSERT_NE(png_image_write_to_file(&out, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

std::vector<std::uint8_t> dots_of(const dot_image& image) {
  std::vector<std::uint8_t> out;
  for (const auto& px : gil::const_view(image)) out.push_back(px[0] != 0 ? 1 : 0);
  return out;
}

TEST(picture_dots, a_pixel_prints_when_opaque_and_darker_than_middle_gray) {
  ts::test::temp_dir dir;
  const auto path = dir.path() / "pixels.png";
  write_rgba_png(path,
                 {
                     0,   0,   0,   255,  // black
                     127, 127, 127, 255,  // just below the middle
                     128, 128, 128, 255,  // the middle
                     0,   0,   0,   0,    // black but transparent
                     255, 0,   0,   255,  // red: (255 + 0 + 0) / 3 = 85
                     255, 255, 0,   1,    // yellow, barely opaque: 170
                 },
                 6, 1);
  dot_image image;
  ASSERT_EQ(ts::driver::load_picture_dots(qpath(path), image), err::ok);
  EXPECT_EQ(dots_of(image), (std::vector<std::uint8_t>{1, 1, 0, 0, 1, 0}));
}

TEST(picture_dots, a_bmp_is_read_when_the_file_is_no_png) {
  ts::test::temp_dir dir;
  const auto path = dir.path() / "pixels.bmp";
  gil::rgb8_image_t picture(3, 2);
  auto v = gil::view(picture);
  v(0, 0) = gil::rgb8_pixel_t(0, 0, 0);
  v(1, 0) = gil::rgb8_pixel_t(255, 255, 255);
  v(2, 0) = gil::rgb8_pixel_t(10, 10, 10);
  v(0, 1) = gil::rgb8_pixel_t(200, 200, 200);
  v(1, 1) = gil::rgb8_pixel_t(0, 0, 0);
  v(2, 1) = gil::rgb8_pixel_t(255, 255, 255);
  gil::write_view(path.string(), gil::const_view(picture), gil::bmp_tag());
  dot_image image;
  ASSERT_EQ(ts::driver::load_picture_dots(qpath(path), image), err::ok);
  ASSERT_EQ(image.width(), 3);
  ASSERT_EQ(image.height(), 2);
  EXPECT_EQ(dots_of(image), (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0}));
}

TEST(picture_dots, files_that_are_no_picture_or_too_big_are_refused) {
  ts::test::temp_dir dir;
  const auto text = dir.path() / "notes.txt";
  std::ofstream(text) << "not a picture at all";
  dot_image image;
  EXPECT_EQ(ts::driver::load_picture_dots(qpath(text), image), err::file_not_found);
  EXPECT_EQ(ts::driver::load_picture_dots(qpath(dir.path() / "none.png"), image), err::file_not_found);

  // A PNG header that announces 20000 x 20000 pixels, with no image data behind it: refused
  // on the header alone, before anything is allocated for it.
  const auto huge = dir.path() / "huge.png";
  {
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = 1;
    out.height = 1;
    out.format = PNG_FORMAT_GRAY;
    const std::uint8_t pixel = 0;
    png_alloc_size_t size = 0;
    ASSERT_NE(png_image_write_to_memory(&out, nullptr, &size, 0, &pixel, 0, nullptr), 0);
    std::vector<std::uint8_t> bytes(size);
    ASSERT_NE(png_image_write_to_memory(&out, bytes.data(), &size, 0, &pixel, 0, nullptr), 0);
    // IHDR's width and height sit at bytes 16 to 23, its CRC (over type and data) at 29.
    const std::uint8_t dims[8] = {0x00, 0x00, 0x4E, 0x20, 0x00, 0x00, 0x4E, 0x20};
    std::copy(std::begin(dims), std::end(dims), bytes.begin() + 16);
    const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    std::ofstream(huge, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EQ(ts::driver::load_picture_dots(qpath(huge), image), err::picture_too_big);
}

TEST(picture_dots, scaling_packing_and_the_png_written_back) {
  const dot_image wide = ts::driver::image_from_bytes({1, 1, 0, 0, 1, 1, 0, 0, 9, 0}, 10);
  EXPECT_EQ(ts::driver::packed_row(wide, 0), (std::vector<std::uint8_t>{0xCC, 0x80}));

  dot_image half;
  ASSERT_TRUE(ts::driver::scale_to_width(ts::driver::image_from_bytes(std::vector<std::uint8_t>(40, 1), 10), 5, half));
  EXPECT_EQ(half.width(), 5);
  EXPECT_EQ(half.height(), 2);
  dot_image none;
  EXPECT_FALSE(ts::driver::scale_to_width(ts::driver::image_from_bytes(std::vector<std::uint8_t>(10, 1), 10), 5, none))
      << "one row scaled to half has no row left";

  EXPECT_EQ(ts::driver::unpack_rows({0xA0}, 9, 1), (std::vector<std::uint8_t>{9, 1, 9, 1, 1, 1, 1, 1}));

  ts::test::temp_dir dir;
  const auto path = dir.path() / "back.png";
  ASSERT_TRUE(ts::driver::write_gray_png(qpath(path), {0, 255, 255, 0}, 2, 2));
  dot_image read;
  ASSERT_EQ(ts::driver::load_picture_dots(qpath(path), read), err::ok);
  EXPECT_EQ(dots_of(read), (std::vector<std::uint8_t>{1, 0, 0, 1}));
  EXPECT_FALSE(ts::driver::write_gray_png(qpath(dir.path() / "none" / "back.png"), {0, 0}, 2, 1));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
}

}  // namespace
