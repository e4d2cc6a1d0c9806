#pragma once

// Picture files for the picture commands' tests: striped rasters written as PNG, in colour or
// as gray with an alpha channel.
#include <gtest/gtest.h>
#include <png.h>

#include <boost/gil.hpp>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace ts::test {

// A picture `width` dots wide: black stripes of two rows over white, so that every row alternates.
inline boost::gil::rgb8_image_t striped(std::ptrdiff_t width, std::ptrdiff_t height) {
  namespace gil = boost::gil;
  gil::rgb8_image_t image(width, height);
  auto v = gil::view(image);
  for (std::ptrdiff_t y = 0; y < height; ++y)
    for (std::ptrdiff_t x = 0; x < width; ++x)
      v(x, y) = (y / 2) % 2 == 0 ? gil::rgb8_pixel_t(0, 0, 0) : gil::rgb8_pixel_t(255, 255, 255);
  return image;
}

// The picture as a PNG of RGB pixels, or with `gray_alpha` of gray and alpha ("LA", as many
// editors save a gray picture), every pixel opaque.
inline void write_png(const std::filesystem::path& path, const boost::gil::rgb8_image_t& image,
                      bool gray_alpha = false) {
  namespace gil = boost::gil;
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(image.width());
  out.height = static_cast<png_uint_32>(image.height());
  out.format = gray_alpha ? PNG_FORMAT_GA : PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels;
  for (const auto& px : gil::const_view(image)) {
    if (gray_alpha) {
      pixels.push_back(gil::at_c<0>(px));
      pixels.push_back(255);
      continue;
    }
    pixels.push_back(gil::at_c<0>(px));
    pixels.push_back(gil::at_c<1>(px));
    pixels.push_back(gil::at_c<2>(px));
  }
  ASSERT_NE(png_image_write_to_file(&out, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
}

}  // namespace ts::test
