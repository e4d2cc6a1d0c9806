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

#include "support/picture_bytes.h"
#include "support/temp_dir.h"

namespace {

namespace gil = boost::gil;
namespace err = ts::driver::error;
using ts::driver::dot_image;

// std::filesystem hands the path over as narrow bytes and QString::fromStdString decodes them as
// UTF-8, so a name reaches the loader as the text it was built from.
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// One row of RGBA pixels written as a PNG of `format`.
void write_rgba_png(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, unsigned width,
                    unsigned height) {
  // Zeroing the struct matters: libpng's simplified API needs the `opaque` pointer to be null
  // before a write and `version` to be set, or it refuses the image.
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = width;
  out.height = height;
  out.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng that the rows are packed tightly, so `rgba` must hold width *
  // height * 4 bytes. A failed ASSERT here leaves only this helper. The calling test runs on and
  // then fails when it loads the file.
  ASSERT_NE(png_image_write_to_file(&out, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

// Flattens the image row by row from the top, turning any non-zero channel into 1. Tests thus
// compare which dots print and not the value a printed dot is stored as. The shape is lost on the
// way, so width and height need their own check.
std::vector<std::uint8_t> dots_of(const dot_image& image) {
  std::vector<std::uint8_t> out;
  for (const auto& px : gil::const_view(image)) out.push_back(px[0] != 0 ? 1 : 0);
  return out;
}

// Pins both sides of the threshold: a mean of 127 prints and 128 does not. Colours count by the
// plain mean of their channels, and a fully transparent pixel stays blank however dark it is.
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
  // In the order written: 127 is under 128 and prints, 128 does not, transparent black does not,
  // red at 85 prints and yellow at 170 does not.
  EXPECT_EQ(dots_of(image), (std::vector<std::uint8_t>{1, 1, 0, 0, 1, 0}));
}

// Three pixels of 24 bits take 9 bytes, which BMP pads to 12, so the second row comes out right
// only if the reader skips the padding.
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
  // The size is asserted before the dots because the list is flat: a 2 x 3 image would give six
  // dots as well.
  ASSERT_EQ(image.width(), 3);
  ASSERT_EQ(image.height(), 2);
  EXPECT_EQ(dots_of(image), (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0}));
}

// The expected side of the comparison: 'X' becomes 1 and any other character 0, in the same
// top-to-bottom, left-to-right order that dots_of uses.
std::vector<std::uint8_t> dots_of_rows(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> out;
  for (const std::string& row : rows)
    for (const char c : row) out.push_back(c == 'X' ? 1 : 0);
  return out;
}

// Nine pixels a row, so that no row fills its bytes, each row of its own.
const std::vector<std::string> nine = {"X.XX..X.X", ".X..XX.X.", "XX.X....X"};

// Makes a pattern that repeats every five pixels and shifts from row to row. Row 0 starts "X..X."
// and row 1 ".X..X", so a row that is flipped, skipped or read at the wrong offset no longer
// matches.
std::vector<std::string> wide_rows(std::size_t width, std::size_t height) {
  std::vector<std::string> rows(height, std::string(width, '.'));
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if ((x * 7 + y * 3) % 5 < 2) rows[y][x] = 'X';
  return rows;
}

// Writes the same picture in each header, depth and compression of the table and expects the same
// dots back. The initialisers of `kind` run: header length, bits a pixel, compression, top-down,
// number of colours.
TEST(picture_dots, every_ordinary_kind_of_bmp_gives_its_own_dots) {
  using ts::test::bmp_kind;
  struct bmp_case {
    const char* name;
    bmp_kind kind;
    std::vector<std::string> rows;
  };
  // Red is in the top 5 bits, green in the middle 6 and blue in the low 5; the fourth mask, for
  // alpha, is empty.
  const std::uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
  const std::uint32_t argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const std::uint32_t bgr32[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0};
  // `k` is taken by value and returned, so each table entry gets its own masks. `m` is a reference
  // to an array of exactly four, which keeps std::begin and std::end usable on it.
  const auto with_masks = [](bmp_kind k, const std::uint32_t(&m)[4]) {
    std::copy(std::begin(m), std::end(m), std::begin(k.masks));
    return k;
  };
  // Nine pixels leave padding at each uncompressed depth below 32 bits: 2 bytes padded to 4 at 1
  // bit, 5 to 8 at 4 bits, 9 to 12 at 8 bits, 18 to 20 at 16 bits and 27 to 28 at 24 bits. The
  // 64-pixel rows at 4 bits take 32 bytes and need none.
  const bmp_case cases[] = {
      {"1-bit", {40, 1}, nine},
      {"1-bit core", {12, 1}, nine},
      {"4-bit", {40, 4}, nine},
      {"4-bit 64 x 8, 16 colours", {40, 4}, wide_rows(64, 8)},
      {"4-bit of 6 colours", {40, 4, 0, false, 6}, nine},
      {"8-bit", {40, 8}, nine},
      {"8-bit of 4 colours", {40, 8, 0, false, 4}, nine},
      {"8-bit top-down", {40, 8, 0, true}, nine},
      {"8-bit core", {12, 8}, nine},
      {"RLE8", {40, 8, 1}, nine},
      {"RLE8 of 10 colours", {40, 8, 1, false, 10}, wide_rows(40, 5)},
      {"RLE4", {40, 4, 2}, nine},
      {"RLE4 wide", {40, 4, 2}, wide_rows(33, 4)},
      {"16-bit 5-5-5", {40, 16}, nine},
      {"16-bit 5-6-5 masks after the header", with_masks({40, 16, 3}, rgb565), nine},
      {"24-bit", {40, 24}, nine},
      {"24-bit core", {12, 24}, nine},
      {"32-bit", {40, 32}, nine},
      {"32-bit masks in a 52-byte header", with_masks({52, 32, 3}, bgr32), nine},
      {"32-bit V4 with alpha", with_masks({108, 32, 3}, argb), nine},
      {"24-bit V4 top-down", {108, 24, 0, true}, nine},
      {"32-bit V5 top-down", {124, 32, 0, true}, nine},
      {"8-bit V5", {124, 8}, nine},
      {"16-bit V5 top-down 5-6-5", with_masks({124, 16, 3, true}, rgb565), nine},
  };
  ts::test::temp_dir dir;
  for (const bmp_case& c : cases) {
    const auto path = dir.path() / "kind.bmp";
    ts::test::write_bytes(path, ts::test::bmp_file(c.rows, c.kind));
    dot_image image;
    QString why;
    // The ASSERT ends the whole table at the first file refused, since an image that was not
    // loaded has nothing to compare. The message names the case and gives the loader's own reason.
    ASSERT_EQ(ts::driver::load_picture_dots(qpath(path), image, &why), err::ok) << c.name << ": " << why.toStdString();
    EXPECT_EQ(image.width(), static_cast<std::ptrdiff_t>(c.rows[0].size())) << c.name;
    EXPECT_EQ(image.height(), static_cast<std::ptrdiff_t>(c.rows.size())) << c.name;
    // The rows of `nine` differ from each other, so a top-down file read as bottom-up, or the
    // reverse, fails here even though its size is right.
    EXPECT_EQ(dots_of(image), dots_of_rows(c.rows)) << c.name;
  }
}

// Each case starts from a well-formed file and breaks one thing in it. The loader must return the
// expected code and a text that tells what is wrong and in which file.
TEST(picture_dots, a_bmp_that_does_not_hold_what_it_announces_is_refused_with_why) {
  using ts::test::bmp_kind;
  using ts::test::bytes;
  using ts::test::put16;
  using ts::test::put32;
  const auto file = [](const bmp_kind& k, const std::vector<std::string>& rows = nine) {
    return ts::test::bmp_file(rows, k);
  };
  // Overwrites 1, 2 or 4 bytes at `at` and returns the result; any other width changes nothing.
  // `b` is a copy, so a base file such as rle8 can serve several cases.
  const auto changed = [](bytes b, std::size_t at, std::uint32_t v, int width = 4) {
    if (width == 1) b[at] = static_cast<std::uint8_t>(v);
    if (width == 2) put16(b, at, v);
    if (width == 4) put32(b, at, v);
    return b;
  };
  // Reads the little-endian offset of the pixel data from byte 10 of the file header. It moves
  // with the palette's length, so cases that touch pixels compute it instead of fixing a number.
  const auto offset_of = [](const bytes& b) {
    return static_cast<std::size_t>(b[10] | b[11] << 8 | b[12] << 16 | b[13] << 24);
  };
  const bytes two_colours = file({40, 8, 0, false, 2});
  const bytes one_colour = file({40, 1, 0, false, 1});  // a dark pixel takes index 1
  const bytes rle8 = file({40, 8, 1});
  const bytes rle8_ten = file({40, 8, 1, false, 10});
  const bytes rle4 = file({40, 4, 2});
  const bytes wide24 = file({40, 24}, wide_rows(64, 8));
  // The last 6 bytes are dropped, so the compressed data stops before the picture is complete
  // while the header still announces all of it.
  bytes cut_rle = rle8;
  cut_rle.resize(cut_rle.size() - 6);
  bmp_kind rgb565{40, 16, 3};
  const std::uint32_t masks565[4] = {0xF800, 0x07E0, 0x001F, 0};
  std::copy(std::begin(masks565), std::end(masks565), std::begin(rgb565.masks));
  bytes no_masks = file({40, 16});
  put32(no_masks, 30, 3);  // bit fields, with the pixels right after the header

  // `why` is only a part of the expected message, looked up with find, so the wording around it
  // may change.
  struct refused_case {
    const char* name;
    bytes file;
    int expected;
    const char* why;
  };
  // Patched offsets, counted from the file's start with a 40-byte header: 10 pixel data, 14 header
  // length, 18 width, 22 height, 26 planes, 28 bits a pixel, 30 compression, 46 colours, 54 first
  // mask. A 12-byte header has its bits at 24. The last case holds 65536 * 1025 = 67,174,400
  // pixels, one row of 65536 over 64 Mi.
  const refused_case cases[] = {
      {"8-bit index 255 of 2 colours", changed(two_colours, offset_of(two_colours), 255, 1), 155,
       "номер цвета 255 в строке 0 BMP вне палитры из 2 цветов"},
      {"1-bit index 1 of 1 colour", one_colour, 155, "вне палитры из 1 цветов"},
      // The bottom row's first run: 1 pixel of index 200.
      {"RLE8 index 200", changed(rle8_ten, offset_of(rle8_ten) + 1, 200, 1), 155,
       "номер цвета 200 в строке 0 BMP вне палитры из 10 цветов"},
      // The bottom row's absolute run one pixel longer than what is left of the row.
      {"RLE4 absolute run past the row", changed(rle4, offset_of(rle4) + 3, 9, 1), 155, "выходит за строку"},
      {"RLE8 run longer than the row", changed(rle8, offset_of(rle8), 10, 1), 155, "выходит за строку"},
      {"RLE8 cut before its end", cut_rle, 155, "обрываются"},
      {"height INT_MIN", changed(file({40, 24}), 22, 0x80000000u), 155, "высота BMP -2147483648"},
      {"2^26 colours in 1,078 bytes", changed(file({40, 8}), 46, 1u << 26), 155, "в палитре BMP 67108864 цветов"},
      {"cut after 200 bytes", bytes(wide24.begin(), wide24.begin() + 200), 155, "нет всех строк"},
      {"pixels past the end", changed(file({40, 24}), 10, 100000), 155, "начинаются с байта 100000"},
      {"0 bits a pixel", changed(file({40, 24}), 28, 0, 2), 155, "0 бит на точку"},
      {"7 bits a pixel", changed(file({40, 24}), 28, 7, 2), 155, "7 бит на точку"},
      {"64 bits a pixel", changed(file({40, 24}), 28, 64, 2), 155, "64 бит на точку"},
      {"16-bit core", changed(file({12, 24}), 24, 16, 2), 155, "16 бит на точку"},
      {"bit fields without masks", no_masks, 155, "нет масок"},
      {"compression 4", changed(file({40, 24}), 30, 4), 155, "сжатие BMP 4"},
      {"RLE8 at 4 bits", changed(rle8, 28, 4, 2), 155, "RLE8 при 4 битах"},
      {"RLE top-down", changed(rle8, 22, static_cast<std::uint32_t>(-3)), 155, "сверху вниз"},
      {"masks that overlap", changed(file(rgb565), 54, 0x07E0), 155, "маска цвета BMP 0x000007e0"},
      {"a 64-byte header", changed(file({40, 24}), 14, 64), 155, "заголовок BMP длиной 64"},
      {"two planes", changed(file({40, 24}), 26, 2, 2), 155, "плоскость"},
      {"a header cut", bytes(wide24.begin(), wide24.begin() + 30), 155, "заголовок BMP обрезан"},
      {"width 0", changed(file({40, 24}), 18, 0), 155, "размер BMP 0"},
      {"65536 x 1025 pixels", changed(changed(file({40, 1}), 18, 65536), 22, 1025), 156, "64 Mi"},
  };
  ts::test::temp_dir dir;
  for (const refused_case& c : cases) {
    // The name holds a real line break. The message must show it as a backslash and an n, so that
    // a file name cannot split the text over two lines.
    const auto path = dir.path() / "bad\nname.bmp";
    ts::test::write_bytes(path, c.file);
    dot_image image;
    QString why;
    EXPECT_EQ(ts::driver::load_picture_dots(qpath(path), image, &why), c.expected) << c.name;
    EXPECT_NE(why.toStdString().find(c.why), std::string::npos) << c.name << ": " << why.toStdString();
    EXPECT_NE(why.toStdString().find("bad\\nname.bmp"), std::string::npos) << c.name << ": " << why.toStdString();
  }
}

// A name cut at a U+0000 would name another file: the file before the U+0000 is there, and
// still the name is refused, with why.
TEST(picture_dots, a_file_name_holding_u0000_is_refused) {
  ts::test::temp_dir dir;
  const auto path = dir.path() / "logo.bmp";
  ts::test::write_bytes(path, ts::test::bmp_file(nine, {40, 24}));
  dot_image image;
  QString why;
  // Loading the plain name first proves that the file is there and readable, so the refusal below
  // can come only from the longer name.
  EXPECT_EQ(ts::driver::load_picture_dots(qpath(path), image, &why), err::ok) << why.toStdString();
  // QString keeps its own length, so the U+0000 and the ".png" after it survive here. A conversion
  // to a C string would stop at "logo.bmp" and open that file.
  const QString cut = qpath(path) + QChar(0) + QStringLiteral(".png");
  EXPECT_EQ(ts::driver::load_picture_dots(cut, image, &why), err::file_not_found);
  EXPECT_TRUE(why.contains(QStringLiteral("в имени файла есть символ U+0000"))) << why.toStdString();
  EXPECT_TRUE(why.contains(QStringLiteral("logo.bmp\\x00.png"))) << why.toStdString();
}

TEST(picture_dots, files_that_are_no_picture_or_too_big_are_refused) {
  ts::test::temp_dir dir;
  const auto text = dir.path() / "notes.txt";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the loader opens it.
  std::ofstream(text) << "not a picture at all";
  dot_image image;
  EXPECT_EQ(ts::driver::load_picture_dots(qpath(text), image), err::file_not_found);
  // A missing file gives the same code as a file that is no picture.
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
    // With a null buffer libpng only reports in `size` how many bytes the PNG needs; the second
    // call then writes it into a buffer of that size.
    ASSERT_NE(png_image_write_to_memory(&out, nullptr, &size, 0, &pixel, 0, nullptr), 0);
    std::vector<std::uint8_t> bytes(size);
    ASSERT_NE(png_image_write_to_memory(&out, bytes.data(), &size, 0, &pixel, 0, nullptr), 0);
    // IHDR's width and height sit at bytes 16 to 23, its CRC (over type and data) at 29.
    const std::uint8_t dims[8] = {0x00, 0x00, 0x4E, 0x20, 0x00, 0x00, 0x4E, 0x20};
    std::copy(std::begin(dims), std::end(dims), bytes.begin() + 16);
    // 17 bytes are covered: 4 of chunk type from byte 12 and 13 of data. Without a fresh CRC the
    // header would count as damaged, and the size check would not be what refuses it.
    const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));
    // The CRC goes in high byte first, as PNG wants: i = 0 shifts by 24 and i = 3 by 0.
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    std::ofstream(huge, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EQ(ts::driver::load_picture_dots(qpath(huge), image), err::picture_too_big);
}

TEST(picture_dots, scaling_packing_and_the_png_written_back) {
  // Any non-zero byte is a dot, so the 9 counts like a 1. The leftmost dot takes the highest bit:
  // 11001100 is 0xCC, and the last two dots, 10, are filled up with zeros to 0x80.
  const dot_image wide = ts::driver::image_from_bytes({1, 1, 0, 0, 1, 1, 0, 0, 9, 0}, 10);
  EXPECT_EQ(ts::driver::packed_row(wide, 0), (std::vector<std::uint8_t>{0xCC, 0x80}));

  dot_image half;
  // 40 bytes at 10 a row make 10 x 4; halving the width halves the height too, giving 5 x 2.
  ASSERT_TRUE(ts::driver::scale_to_width(ts::driver::image_from_bytes(std::vector<std::uint8_t>(40, 1), 10), 5, half));
  EXPECT_EQ(half.width(), 5);
  EXPECT_EQ(half.height(), 2);
  dot_image none;
  EXPECT_FALSE(ts::driver::scale_to_width(ts::driver::image_from_bytes(std::vector<std::uint8_t>(10, 1), 10), 5, none))
      << "one row scaled to half has no row left";

  // 0xA0 is 10100000: each set bit becomes the second argument, 9, and each clear bit the third,
  // 1.
  EXPECT_EQ(ts::driver::unpack_rows({0xA0}, 9, 1), (std::vector<std::uint8_t>{9, 1, 9, 1, 1, 1, 1, 1}));

  ts::test::temp_dir dir;
  const auto path = dir.path() / "back.png";
  // Gray 0 must come back as a dot and 255 as blank, which closes the circle between writer and
  // loader.
  ASSERT_TRUE(ts::driver::write_gray_png(qpath(path), {0, 255, 255, 0}, 2, 2));
  dot_image read;
  ASSERT_EQ(ts::driver::load_picture_dots(qpath(path), read), err::ok);
  EXPECT_EQ(dots_of(read), (std::vector<std::uint8_t>{1, 0, 0, 1}));
  // Writing into a missing directory fails, and the check after it makes sure that the directory
  // was not created on the way.
  EXPECT_FALSE(ts::driver::write_gray_png(qpath(dir.path() / "none" / "back.png"), {0, 0}, 2, 1));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
}

}  // namespace
