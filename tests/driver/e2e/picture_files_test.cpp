// Picture files as the register receives them: the raster rows of a print and the rows stored
// in its picture memory, for each PNG colour type, bit depth and gamma chunk and for BMP files
// of the kinds a reader meets, hostile ones among them.
#include <algorithm>
#include <string>
#include <vector>

#include "register_session.h"
#include "support/picture_bytes.h"

namespace {

using ts::test::bytes;
using ts::test::png_spec;

class picture_files : public ts::test::register_session {
 protected:
  void SetUp() override {
    register_session::SetUp();
    start();
  }
  // The rows of the last raster print, without its header (03, row length, margin).
  bytes last_raster() const {
    const auto commands = register_commands();
    for (auto c = commands.rbegin(); c != commands.rend(); ++c)
      if (c->front() == 0x8E) return bytes(c->begin() + 6, c->end());
    return {};
  }
  ts::test::temp_dir files_;
};

// Eight samples of one row whose values give the dots 1 1 0 0 1 1 0 1 (cd): below 128 a dot.
const bytes gray8 = {0x10, 0x7F, 0x80, 0xFF, 0x00, 0x60, 0x90, 0x20};

bytes sixteen(const bytes& high, std::uint8_t low) {
  bytes out;
  for (const std::uint8_t h : high) {
    out.push_back(h);
    out.push_back(low);
  }
  return out;
}

TEST_F(picture_files, a_png_prints_and_is_stored_as_its_values_read_give_whatever_its_depth_or_gamma) {
  // Red 85, yellow 170, blue 85, 130, 126, white, black, 127: 1 0 1 0 1 0 1 1 (ab).
  const bytes rgb8 = {255, 0,   0,  255, 255, 0,   0, 0, 255, 200, 100, 90,
                      190, 100, 90, 255, 255, 255, 0, 0, 0,   127, 127, 127};
  // Gray and alpha: alpha 0 makes no dot, any other alpha leaves the gray: 0 1 0 1 1 0 0 1 (59).
  const bytes gray_alpha = {0x00, 0, 0x00, 1, 0xFF, 255, 0x7F, 255, 0x10, 128, 0x80, 255, 0x7F, 0, 0x00, 255};
  // Two bits a sample: 0 0, 1 0x55, 2 0xAA, 3 0xFF: 0 1 2 3 3 2 1 0 gives 1 1 0 0 0 0 1 1 (c3).
  const bytes gray2 = {0x1B, 0xE4};
  const std::vector<png_color> palette = {{255, 255, 255}, {0, 0, 0}, {200, 10, 10}, {10, 200, 200}, {120, 130, 140}};
  // Indexes 1 2 0 3 4 1 0 2: 1 1 0 0 0 1 0 1 (c5).
  const bytes indexed = {1, 2, 0, 3, 4, 1, 0, 2};

  struct png_case {
    const char* name;
    png_spec spec;
    std::uint8_t dots;
  };
  const auto gray = [](int depth, const bytes& samples, png_uint_32 gamma) {
    return png_spec{PNG_COLOR_TYPE_GRAY, depth, 8, 1, samples, {}, gamma};
  };
  const png_case cases[] = {
      {"8-bit gray", gray(8, gray8, 0), 0xCD},
      {"8-bit gray, gAMA 0.45455", gray(8, gray8, 45455), 0xCD},
      {"8-bit gray, gAMA 1.0", gray(8, gray8, 100000), 0xCD},
      {"8-bit gray, gAMA 0.22", gray(8, gray8, 22000), 0xCD},
      // The low bytes lean the other way: only the high byte counts.
      {"16-bit gray", gray(16, sixteen(gray8, 0xFF), 0), 0xCD},
      {"16-bit gray, low bytes 0", gray(16, sixteen(gray8, 0x00), 0), 0xCD},
      {"16-bit gray, gAMA 1.0", gray(16, sixteen(gray8, 0x80), 100000), 0xCD},
      {"16-bit gray, gAMA 0.22", gray(16, sixteen(gray8, 0x01), 22000), 0xCD},
      {"2-bit gray", gray(2, gray2, 0), 0xC3},
      {"2-bit gray, gAMA 1.0", gray(2, gray2, 100000), 0xC3},
      {"8-bit RGB", {PNG_COLOR_TYPE_RGB, 8, 8, 1, rgb8, {}, 0}, 0xAB},
      {"8-bit RGB, gAMA 0.22", {PNG_COLOR_TYPE_RGB, 8, 8, 1, rgb8, {}, 22000}, 0xAB},
      {"16-bit RGB, gAMA 1.0", {PNG_COLOR_TYPE_RGB, 16, 8, 1, sixteen(rgb8, 0xC0), {}, 100000}, 0xAB},
      {"8-bit RGB, sRGB", {PNG_COLOR_TYPE_RGB, 8, 8, 1, rgb8, {}, 45455, true}, 0xAB},
      {"palette", {PNG_COLOR_TYPE_PALETTE, 8, 8, 1, indexed, palette, 0}, 0xC5},
      {"palette, gAMA 1.0", {PNG_COLOR_TYPE_PALETTE, 8, 8, 1, indexed, palette, 100000}, 0xC5},
      {"gray with alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 8, 1, gray_alpha, {}, 0}, 0x59},
      {"gray with alpha, gAMA 0.22", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 8, 1, gray_alpha, {}, 22000}, 0x59},
      {"16-bit gray with alpha, gAMA 1.0",
       {PNG_COLOR_TYPE_GRAY_ALPHA, 16, 8, 1, sixteen(gray_alpha, 0x00), {}, 100000},
       0x59},
  };
  for (const png_case& c : cases) {
    const auto path = files_.path() / "logo.png";
    ts::test::write_png_spec(path, c.spec);
    set_str(LIBKVIT_PARAM_FILENAME, path.string());
    ASSERT_EQ(code(libkvit_print_picture(handle_)), 0) << c.name << ": " << why();
    EXPECT_EQ(last_raster(), bytes{c.dots}) << c.name;

    set_str(LIBKVIT_PARAM_FILENAME, path.string());
    ASSERT_EQ(code(libkvit_upload_picture_memory(handle_)), 0) << c.name << ": " << why();
    ASSERT_FALSE(device().pictures.pictures.empty());
    EXPECT_EQ(device().pictures.pictures.back().rows, std::vector<bytes>{bytes{c.dots}}) << c.name << " stored";
    ASSERT_EQ(code(libkvit_clear_pictures(handle_)), 0) << why();
  }
}

TEST_F(picture_files, a_bmp_of_every_kind_prints_its_rows_and_a_hostile_one_is_refused_before_any_print) {
  using ts::test::bmp_kind;
  // 16 pixels, two whole bytes a row: 1 0 1 1 0 0 1 0 / 0 1 1 1 1 1 1 0 (b2 7e), then 81 00.
  const std::vector<std::string> rows = {"X.XX..X..XXXXXX.", "X......X........"};
  const bytes expected = {0xB2, 0x7E, 0x81, 0x00};
  const bmp_kind kinds[] = {{40, 4}, {40, 1}, {12, 8}, {40, 8, 1}, {40, 4, 2}, {108, 24, 0, true}, {124, 32, 0, true}};
  for (const bmp_kind& k : kinds) {
    const auto path = files_.path() / "logo.bmp";
    ts::test::write_bytes(path, ts::test::bmp_file(rows, k));
    set_str(LIBKVIT_PARAM_FILENAME, path.string());
    ASSERT_EQ(code(libkvit_print_picture(handle_)), 0) << k.header << "/" << k.bits << ": " << why();
    EXPECT_EQ(last_raster(), expected) << k.header << "/" << k.bits << "/" << k.compression;
  }
  const std::size_t printed = device().tape.lines().size();
  const std::size_t sent = register_commands().size();

  // An index past the two colours the file declares, printed and stored: refused, nothing sent.
  bytes hostile = ts::test::bmp_file(rows, {40, 8, 0, false, 2});
  hostile[hostile.size() - 1] = 255;
  const auto path = files_.path() / "bad\x1b[2Jname\n.bmp";
  ts::test::write_bytes(path, hostile);
  for (auto call : {libkvit_print_picture, libkvit_upload_picture_memory}) {
    set_str(LIBKVIT_PARAM_FILENAME, path.string());
    EXPECT_EQ(code(call(handle_)), 155);
    const std::string said = why();
    EXPECT_NE(said.find("вне палитры из 2 цветов"), std::string::npos) << said;
    EXPECT_NE(said.find("bad\\x1B[2Jname\\n.bmp"), std::string::npos) << "the name's controls written out: " << said;
  }
  const auto commands = register_commands();
  for (std::size_t i = sent; i < commands.size(); ++i) EXPECT_EQ(commands[i].front(), 0x46) << "only the line read";
  EXPECT_EQ(device().tape.lines().size(), printed);
  EXPECT_TRUE(device().pictures.pictures.empty());
}

// A picture's alignment follows the rule of a text's and a barcode's: 0 to 2 place it, any
// other is refused with 153 before anything is sent, a file's, a buffer's and a stored one's.
TEST_F(picture_files, an_alignment_past_right_is_refused_for_every_picture_print) {
  const auto path = files_.path() / "logo.png";
  ts::test::write_png_spec(path, {PNG_COLOR_TYPE_GRAY, 8, 8, 1, gray8, {}, 0});
  set_str(LIBKVIT_PARAM_FILENAME, path.string());
  ASSERT_EQ(code(libkvit_upload_picture_memory(handle_)), 0) << why();
  const int number = libkvit_get_param_int(handle_, LIBKVIT_PARAM_PICTURE_NUMBER);
  struct print {
    const char* name;
    int (*call)(libkvit_handle);
  };
  const print prints[] = {{"file", libkvit_print_picture},
                          {"pixel buffer", libkvit_print_pixel_buffer},
                          {"stored", libkvit_print_picture_by_number}};
  const auto give = [&](int alignment) {
    set_str(LIBKVIT_PARAM_FILENAME, path.string());
    set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, {1, 0, 1, 0, 1, 0, 1, 0});
    set_int(LIBKVIT_PARAM_WIDTH, 8);
    set_int(LIBKVIT_PARAM_PICTURE_NUMBER, number);
    set_int(LIBKVIT_PARAM_ALIGNMENT, alignment);
  };
  for (const print& p : prints) {
    for (const int alignment : {3, 9, -1}) {
      const std::size_t sent = register_commands().size();
      const std::size_t printed = device().tape.lines().size();
      give(alignment);
      EXPECT_EQ(code(p.call(handle_)), LIBKVIT_ERROR_INVALID_ALIGNMENT) << p.name << " " << alignment;
      EXPECT_EQ(register_commands().size(), sent) << p.name << " " << alignment << ": nothing sent";
      EXPECT_EQ(device().tape.lines().size(), printed);
    }
    for (const int alignment : {0, 1, 2}) {
      give(alignment);
      EXPECT_EQ(code(p.call(handle_)), 0) << p.name << " " << alignment << ": " << why();
    }
  }
}

}  // namespace
