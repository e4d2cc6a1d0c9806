// Printing outside receipts, reports, pictures and the service commands through the exported
// interface on the emulated register: what lands on its tape, in its FN and its picture memory,
// and the driver's refusals that send nothing.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/gil.hpp>
#include <boost/gil/extension/io/bmp.hpp>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "register_session.h"
#include "support/png_files.h"

namespace ts::kkt_emulator {
void PrintTo(const beep_tone& t, std::ostream* out) { *out << t.frequency_hz << " Hz " << t.duration_ms << " ms"; }
}  // namespace ts::kkt_emulator

namespace {

namespace gil = boost::gil;
namespace doc = ts::kkt_emulator::fn_document_type;

using ts::test::striped;
using ts::test::write_png;

class documents : public ts::test::register_session {
 protected:
  void SetUp() override {
    register_session::SetUp();
    start();
  }
  std::vector<std::string> tape() const { return device().tape.lines(); }
  std::string last_line() const {
    const auto lines = tape();
    return lines.empty() ? std::string() : lines.back();
  }
  ts::test::temp_dir files_;
};

TEST_F(documents, text_cliche_barcodes_cut_feed_drawer_and_beep_reach_the_register) {
  set_str(LIBKVIT_PARAM_TEXT, "Спасибо за покупку");
  ASSERT_EQ(code(libkvit_print_text(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "Спасибо за покупку");
  // The characters where the register's set differs from code page 866 print as given.
  set_str(LIBKVIT_PARAM_TEXT, "Чек №7: $5 или 4,60 € ■");
  ASSERT_EQ(code(libkvit_print_text(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "Чек №7: $5 или 4,60 € ■");
  set_str(LIBKVIT_PARAM_TEXT, "КРУПНО");
  set_bool(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, true);
  ASSERT_EQ(code(libkvit_print_text(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[LINE 0, DOUBLE WIDTH, LEFT] КРУПНО");

  // The cliché the register's settings hold at first: twenty lines, the first a greeting.
  ASSERT_EQ(code(libkvit_print_cliche(handle_)), 0) << why();
  ASSERT_GE(tape().size(), 20u);
  EXPECT_EQ(tape()[tape().size() - 20], "          ЖДЕМ ВАС СНОВА!");
  EXPECT_EQ(tape()[tape().size() - 19], std::string(36, '~'));

  set_str(LIBKVIT_PARAM_BARCODE, "4607012345677");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_EAN_13);
  ASSERT_EQ(code(libkvit_print_barcode(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[EAN13:4607012345677]");
  set_str(LIBKVIT_PARAM_BARCODE, "https://127.0.0.1/чек?n=1");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_QR);
  ASSERT_EQ(code(libkvit_print_barcode(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[QR:https://127.0.0.1/чек?n=1]");

  // Another barcode type is the driver's refusal.
  const std::size_t before = register_commands().size();
  set_str(LIBKVIT_PARAM_BARCODE, "12345");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_CODE_39);
  EXPECT_EQ(code(libkvit_print_barcode(handle_)), 11);
  EXPECT_EQ(register_commands().size(), before);

  ASSERT_EQ(code(libkvit_line_feed(handle_)), 0) << why();
  set_int(LIBKVIT_PARAM_CUT_TYPE, LIBKVIT_CT_PART);
  ASSERT_EQ(code(libkvit_cut(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[CUT PARTIAL]");
  ASSERT_EQ(code(libkvit_open_drawer(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_beep(handle_)), 0) << why();
  set_int(LIBKVIT_PARAM_FREQUENCY, 2000);
  set_int(LIBKVIT_PARAM_DURATION, 200);
  ASSERT_EQ(code(libkvit_beep(handle_)), 0) << why();
  EXPECT_EQ(device().drawer_openings, 1);
  EXPECT_EQ(device().beeps, 2);
}

// Each line prints with the attributes the register took: its alignment, and for a formatted
// line its line byte (the font, or the line spacing when one is given) and its size, so that
// double width and double height, or the font and the spacing, cannot stand in for each other.
TEST_F(documents, each_text_line_prints_with_its_size_font_and_alignment) {
  struct line_row {
    const char* text;
    int alignment;  // -1: not given
    int width;      // -1: not given, else false or true
    int height;
    int font;  // -1: not given
    int spacing;
    const char* printed;
  };
  const line_row rows[] = {
      {"Простая", -1, -1, -1, -1, -1, "Простая"},
      {"Слева", LIBKVIT_ALIGNMENT_LEFT, -1, -1, -1, -1, "Слева"},
      {"По центру", LIBKVIT_ALIGNMENT_CENTER, -1, -1, -1, -1, "[CENTER] По центру"},
      {"Справа", LIBKVIT_ALIGNMENT_RIGHT, -1, -1, -1, -1, "[RIGHT] Справа"},
      {"Широкая", -1, 1, -1, -1, -1, "[LINE 0, DOUBLE WIDTH, LEFT] Широкая"},
      {"Высокая", -1, -1, 1, -1, -1, "[LINE 0, DOUBLE HEIGHT, LEFT] Высокая"},
      {"Крупная", LIBKVIT_ALIGNMENT_CENTER, 1, 1, -1, -1, "[LINE 0, DOUBLE WIDTH AND HEIGHT, CENTER] Крупная"},
      {"Высокая справа", LIBKVIT_ALIGNMENT_RIGHT, 0, 1, -1, -1, "[LINE 0, DOUBLE HEIGHT, RIGHT] Высокая справа"},
      {"Обычная", -1, 0, 0, -1, -1, "[LINE 0, NORMAL SIZE, LEFT] Обычная"},
      {"Шрифт", -1, -1, -1, 2, -1, "[LINE 2, DEFAULT SIZE, LEFT] Шрифт"},
      {"Интервал", LIBKVIT_ALIGNMENT_RIGHT, -1, -1, 2, 5, "[LINE 5, DEFAULT SIZE, RIGHT] Интервал"},
      {"Широкий шрифт", LIBKVIT_ALIGNMENT_CENTER, 1, 0, 3, -1, "[LINE 3, DOUBLE WIDTH, CENTER] Широкий шрифт"},
  };
  for (const line_row& r : rows) {
    SCOPED_TRACE(r.text);
    set_str(LIBKVIT_PARAM_TEXT, r.text);
    if (r.alignment >= 0) set_int(LIBKVIT_PARAM_ALIGNMENT, r.alignment);
    if (r.width >= 0) set_bool(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, r.width == 1);
    if (r.height >= 0) set_bool(LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT, r.height == 1);
    if (r.font >= 0) set_int(LIBKVIT_PARAM_FONT, r.font);
    if (r.spacing >= 0) set_int(LIBKVIT_PARAM_LINESPACING, r.spacing);
    ASSERT_EQ(code(libkvit_print_text(handle_)), 0) << why();
    EXPECT_EQ(last_line(), r.printed);
  }
}

// A number the register takes in one byte goes out as given up to the byte's limit; one past it
// (or an alignment or cut type the register has not) is refused and nothing is sent: cut to its
// byte, font 300 printed in font 44, and alignment 3 came back from the register as 5.
TEST_F(documents, print_values_past_their_fields_are_refused_before_anything_is_sent) {
  struct value_case {
    const char* name;
    int (*call)(libkvit_handle);
    int id;
    int value;
    int expected;                           // 0: sent
    std::vector<std::uint8_t> sent_prefix;  // the command's bytes up to the value, when sent
  };
  const std::vector<std::uint8_t> formatted = {0x87, 0x00, 0x01};
  const std::vector<std::uint8_t> qr = {0xC1, 0x00, 0x01, 0x04};
  const value_case cases[] = {
      {"font 254", libkvit_print_text, LIBKVIT_PARAM_FONT, 254, 0, formatted},
      {"font 300", libkvit_print_text, LIBKVIT_PARAM_FONT, 300, LIBKVIT_ERROR_INVALID_PARAM, {}},
      {"font -1", libkvit_print_text, LIBKVIT_PARAM_FONT, -1, LIBKVIT_ERROR_INVALID_PARAM, {}},
      {"spacing 255", libkvit_print_text, LIBKVIT_PARAM_LINESPACING, 255, 0, formatted},
      {"spacing 257", libkvit_print_text, LIBKVIT_PARAM_LINESPACING, 257, LIBKVIT_ERROR_INVALID_PARAM, {}},
      {"text alignment 2", libkvit_print_text, LIBKVIT_PARAM_ALIGNMENT, 2, 0, {0x4C}},
      {"text alignment 3", libkvit_print_text, LIBKVIT_PARAM_ALIGNMENT, 3, LIBKVIT_ERROR_INVALID_ALIGNMENT, {}},
      {"text alignment -1", libkvit_print_text, LIBKVIT_PARAM_ALIGNMENT, -1, LIBKVIT_ERROR_INVALID_ALIGNMENT, {}},
      {"wrap 3", libkvit_print_text, LIBKVIT_PARAM_TEXT_WRAP, 3, LIBKVIT_ERROR_INVALID_PARAM, {}},
      {"barcode alignment 3", libkvit_print_barcode, LIBKVIT_PARAM_ALIGNMENT, 3, LIBKVIT_ERROR_INVALID_ALIGNMENT, {}},
      {"scale 253", libkvit_print_barcode, LIBKVIT_PARAM_SCALE, 253, 0, {0xC1, 0x00, 0x01}},
      {"scale 300", libkvit_print_barcode, LIBKVIT_PARAM_SCALE, 300, LIBKVIT_ERROR_INVALID_PARAM, {}},
      {"version 252", libkvit_print_barcode, LIBKVIT_PARAM_BARCODE_VERSION, 252, 0, qr},
      {"version 300", libkvit_print_barcode, LIBKVIT_PARAM_BARCODE_VERSION, 300, LIBKVIT_ERROR_INVALID_PARAM, {}},
      {"correction 251",
       libkvit_print_barcode,
       LIBKVIT_PARAM_BARCODE_CORRECTION,
       251,
       0,
       {0xC1, 0x00, 0x01, 0x04, 0x00, 0x00, 0x01, 0x01}},
      {"correction 260", libkvit_print_barcode, LIBKVIT_PARAM_BARCODE_CORRECTION, 260, LIBKVIT_ERROR_INVALID_PARAM, {}},
      {"cut 1", libkvit_cut, LIBKVIT_PARAM_CUT_TYPE, 1, 0, {0x75}},
      {"cut 2", libkvit_cut, LIBKVIT_PARAM_CUT_TYPE, 2, LIBKVIT_ERROR_INVALID_PARAM, {}},
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.name);
    set_str(LIBKVIT_PARAM_TEXT, "Текст");
    set_str(LIBKVIT_PARAM_BARCODE, "https://127.0.0.1/q");
    set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_QR);
    set_int(c.id, c.value);
    const std::size_t before = register_commands().size();
    EXPECT_EQ(code(c.call(handle_)), c.expected) << why();
    const auto sent = register_commands();
    if (c.expected != 0) {
      EXPECT_EQ(sent.size(), before) << "nothing sent";
      continue;
    }
    ASSERT_EQ(sent.size(), before + 1);
    std::vector<std::uint8_t> expected = c.sent_prefix;
    expected.push_back(static_cast<std::uint8_t>(c.value));
    ASSERT_GE(sent.back().size(), expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(sent.back().begin(), sent.back().begin() + expected.size()), expected)
        << ts::kkt_emulator::to_hex(sent.back());
  }
}

// A text wrapped as asked prints as lines of the register's line (48 characters, 32 in font 1,
// half as many in double width): cut anywhere, or between words with a word longer than a line
// cut; unwrapped it goes out as one line.
TEST_F(documents, a_text_wrapped_prints_as_lines_of_the_register_line) {
  // 127 characters: six words of 9 characters, each with a blank after it, and one of 67 last.
  std::string text;
  for (int i = 0; i < 6; ++i) text += "слово" + std::to_string(i) + "abc ";
  text += "абвгдеёжзийклмнопрстуфхцчшщъыьэюя" + std::string(34, 'z');
  ASSERT_EQ(QString::fromStdString(text).size(), 127);
  const QString all = QString::fromStdString(text);
  const auto cut = [&all](int from, int count) { return all.mid(from, count).toStdString(); };
  struct wrap_case {
    const char* name;
    int wrap;  // -1: not given
    int font;  // -1: not given
    bool double_width;
    std::vector<std::string> lines;
  };
  const std::string formatted = "[LINE 1, DEFAULT SIZE, LEFT] ";
  const std::string wide = "[LINE 0, DOUBLE WIDTH, LEFT] ";
  const wrap_case cases[] = {
      {"unwrapped", -1, -1, false, {text}},
      {"none", LIBKVIT_TW_NONE, -1, false, {text}},
      {"chars", LIBKVIT_TW_CHARS, -1, false, {cut(0, 48), cut(48, 48), cut(96, 31)}},
      {"words", LIBKVIT_TW_WORDS, -1, false, {cut(0, 39), cut(40, 19), cut(60, 48), cut(108, 19)}},
      {"chars in font 1",
       LIBKVIT_TW_CHARS,
       1,
       false,
       {formatted + cut(0, 32), formatted + cut(32, 32), formatted + cut(64, 32), formatted + cut(96, 31)}},
      {"chars in double width",
       LIBKVIT_TW_CHARS,
       -1,
       true,
       {wide + cut(0, 24), wide + cut(24, 24), wide + cut(48, 24), wide + cut(72, 24), wide + cut(96, 24),
        wide + cut(120, 7)}},
  };
  for (const wrap_case& c : cases) {
    SCOPED_TRACE(c.name);
    set_str(LIBKVIT_PARAM_TEXT, text);
    if (c.wrap >= 0) set_int(LIBKVIT_PARAM_TEXT_WRAP, c.wrap);
    if (c.font >= 0) set_int(LIBKVIT_PARAM_FONT, c.font);
    if (c.double_width) set_bool(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH, true);
    const std::size_t printed = tape().size();
    ASSERT_EQ(code(libkvit_print_text(handle_)), 0) << why();
    const auto lines = tape();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(printed), lines.end()), c.lines);
  }
}

// Print commands given a deferral wait for their place: PRE items print before the receipt,
// POST items after it, overlay text after its barcode, each in the order given and with the
// parameters it was given, while the receipt's own parameters and its outputs stay as they
// were; a cancelled receipt drops what was kept, and a deferral the driver does not know is
// refused with nothing printed.
TEST_F(documents, deferred_prints_go_to_their_place_in_the_receipt) {
  const auto text = [this](const std::string& line, int defer) {
    set_str(LIBKVIT_PARAM_TEXT, line);
    set_int(LIBKVIT_PARAM_DEFER, defer);
    return code(libkvit_print_text(handle_));
  };
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  const std::size_t printed = tape().size();
  const std::size_t sent = register_commands().size();
  // A deferral beyond the known ones, and an overlay that is no text, are refused.
  EXPECT_EQ(text("НИКОГДА", 7), LIBKVIT_ERROR_INVALID_PARAM);
  set_str(LIBKVIT_PARAM_BARCODE, "4607012345677");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_EAN_13);
  set_int(LIBKVIT_PARAM_DEFER, LIBKVIT_DEFER_OVERLAY);
  EXPECT_EQ(code(libkvit_print_barcode(handle_)), LIBKVIT_ERROR_INVALID_PARAM);

  ASSERT_EQ(text("ПОСЛЕ 1", LIBKVIT_DEFER_POST), 0) << why();
  ASSERT_EQ(text("ДО 1", LIBKVIT_DEFER_PRE), 0) << why();
  set_str(LIBKVIT_PARAM_BARCODE, "4607012345677");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_EAN_13);
  set_int(LIBKVIT_PARAM_DEFER, LIBKVIT_DEFER_PRE);
  ASSERT_EQ(code(libkvit_print_barcode(handle_)), 0) << why();
  ASSERT_EQ(text("ПОСЛЕ 2", LIBKVIT_DEFER_POST), 0) << why();
  EXPECT_EQ(tape().size(), printed) << "nothing prints before its place";
  EXPECT_EQ(register_commands().size(), sent) << "nothing is sent before its place";

  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Чай", 150, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 200), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  const std::string receipt_text = get_str(LIBKVIT_PARAM_TEXT);
  EXPECT_NE(receipt_text.find("Чай"), std::string::npos) << "the receipt's text outlives the prints after it";

  const auto state = device();
  const std::vector<std::string> lines(state.tape.lines().begin() + static_cast<std::ptrdiff_t>(printed),
                                       state.tape.lines().end());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "ДО 1");
  EXPECT_EQ(lines[1], "[EAN13:4607012345677]");
  EXPECT_EQ(lines[2], "КАССОВЫЙ ЧЕК");
  EXPECT_EQ(lines[lines.size() - 2], "ПОСЛЕ 1");
  EXPECT_EQ(lines.back(), "ПОСЛЕ 2");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "НИКОГДА"), 0);

  // An overlay text waits for the next barcode and prints beside it; a receipt cancelled drops
  // what was kept for it.
  ASSERT_EQ(text("ПОДПИСЬ", LIBKVIT_DEFER_OVERLAY), 0) << why();
  set_str(LIBKVIT_PARAM_BARCODE, "https://127.0.0.1/q");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_QR);
  ASSERT_EQ(code(libkvit_print_barcode(handle_)), 0) << why();
  EXPECT_EQ(tape()[tape().size() - 2], "[QR:https://127.0.0.1/q]");
  EXPECT_EQ(last_line(), "ПОДПИСЬ");
  ASSERT_EQ(text("ОТМЕНЁН", LIBKVIT_DEFER_POST), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(code(libkvit_cancel_receipt(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Сахар", 50, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 50), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  const auto after = tape();
  EXPECT_EQ(std::count(after.begin(), after.end(), "ОТМЕНЁН"), 0);
}

// A tone goes to the register as the divisor of its beeper's clock (921600 Hz) and the tens of
// milliseconds; the register sounds what those bytes say. A beep without both its frequency and
// its duration is the register's own beep.
TEST_F(documents, each_tone_reaches_the_beeper_as_its_divisor_and_duration) {
  struct tone_row {
    int hz;
    int ms;
    ts::kkt_emulator::bytes frame;
    ts::kkt_emulator::beep_tone sounded;
  };
  const tone_row rows[] = {
      {15, 2559, {0x88, 0x10, 0x00, 0xFF}, {15, 2550}},          // the lowest and the longest
      {400, 10, {0x88, 0xF7, 0x00, 0x01}, {400, 10}},            // 2304 beeper periods
      {1024, 95, {0x88, 0xFC, 0x7C, 0x09}, {1024, 90}},          // tens of milliseconds, cut
      {2000, 200, {0x88, 0xFE, 0x34, 0x14}, {2003, 200}},        // 460 periods: the nearest tone
      {3600, 777, {0x88, 0xFF, 0x00, 0x4D}, {3600, 770}},        // 256 periods
      {921600, 1230, {0x88, 0xFF, 0xFF, 0x7B}, {921600, 1230}},  // the highest: one period
  };
  std::vector<ts::kkt_emulator::beep_tone> sounded;
  for (const tone_row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hz) + " Hz " + std::to_string(r.ms) + " ms");
    set_int(LIBKVIT_PARAM_FREQUENCY, r.hz);
    set_int(LIBKVIT_PARAM_DURATION, r.ms);
    ASSERT_EQ(code(libkvit_beep(handle_)), 0) << why();
    EXPECT_EQ(register_commands().back(), r.frame);
    sounded.push_back(r.sounded);
  }
  // Only the frequency, only the duration, neither: the register's own beep, no tone.
  set_int(LIBKVIT_PARAM_FREQUENCY, 1200);
  ASSERT_EQ(code(libkvit_beep(handle_)), 0) << why();
  EXPECT_EQ(register_commands().back(), ts::kkt_emulator::bytes{0x47});
  set_int(LIBKVIT_PARAM_DURATION, 300);
  ASSERT_EQ(code(libkvit_beep(handle_)), 0) << why();
  EXPECT_EQ(register_commands().back(), ts::kkt_emulator::bytes{0x47});
  ASSERT_EQ(code(libkvit_beep(handle_)), 0) << why();
  EXPECT_EQ(register_commands().back(), ts::kkt_emulator::bytes{0x47});

  const auto state = device();
  EXPECT_EQ(state.tones, sounded);
  EXPECT_EQ(state.beeps, static_cast<int>(std::size(rows)) + 3);
}

TEST_F(documents, beeps_the_beeper_cannot_sound_are_refused) {
  const std::size_t before = register_commands().size();
  for (const auto& [hz, ms] : std::vector<std::pair<int, int>>{{0, 100}, {14, 100}, {921601, 100}, {1000, 2560}}) {
    set_int(LIBKVIT_PARAM_FREQUENCY, hz);
    set_int(LIBKVIT_PARAM_DURATION, ms);
    EXPECT_EQ(code(libkvit_beep(handle_)), 13) << hz << " Hz " << ms << " ms";
  }
  EXPECT_EQ(register_commands().size(), before);
  EXPECT_EQ(device().beeps, 0);
  EXPECT_TRUE(device().tones.empty());
}

TEST_F(documents, every_report_type_prints_and_the_z_report_closes_the_shift) {
  const std::uint32_t registered = device().fn.last_number();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 45.50, 1), 0) << why();
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 45.50), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  const std::uint32_t receipt_number = device().fn.last_number();

  struct report_case {
    int type;
    int document_number;  // 0: none
    const char* first_line;
  };
  const report_case reports[] = {
      {LIBKVIT_RT_X, 0, "ОТЧЕТ БЕЗ ГАШЕНИЯ"},
      {LIBKVIT_RT_LAST_DOCUMENT, 0, "КОПИЯ"},
      {LIBKVIT_RT_OFD_EXCHANGE_STATUS, 0, "ОТЧЕТ О СОСТОЯНИИ ОБМЕНА С ОФД"},
      {LIBKVIT_RT_KKT_INFO, 0, "ИНФОРМАЦИЯ О ККТ"},
      {LIBKVIT_RT_OFD_TEST, 0, nullptr},
      {LIBKVIT_RT_FN_DOC_BY_NUMBER, static_cast<int>(receipt_number), "КОПИЯ"},
      {LIBKVIT_RT_FN_REGISTRATIONS, 0, "ИТОГИ РЕГИСТРАЦИЙ"},
      {LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER, static_cast<int>(receipt_number), nullptr},
      {31, 0, nullptr},
  };
  for (const report_case& r : reports) {
    const std::size_t lines_before = tape().size();
    set_int(LIBKVIT_PARAM_REPORT_TYPE, r.type);
    if (r.document_number != 0) set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, r.document_number);
    ASSERT_EQ(code(libkvit_report(handle_)), 0) << "report " << r.type << ": " << why();
    const auto lines = tape();
    ASSERT_GT(lines.size(), lines_before) << "report " << r.type << " printed nothing";
    if (r.first_line != nullptr) {
      EXPECT_EQ(lines[lines_before], r.first_line) << "report " << r.type;
    }
  }
  EXPECT_TRUE(device().shift.open) << "no report but Z closes the shift";

  const std::size_t before = register_commands().size();
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_QUANTITY);
  EXPECT_EQ(code(libkvit_report(handle_)), 11) << "a report type the driver does not run";
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_FN_DOC_BY_NUMBER);
  EXPECT_EQ(code(libkvit_report(handle_)), 8) << "no document number";
  EXPECT_EQ(register_commands().size(), before);

  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  const auto state = device();
  EXPECT_FALSE(state.shift.open);
  ASSERT_EQ(state.fn.of_type(doc::shift_close).size(), 1u);
  // Shift opened, the receipt, the registered FN's OFD-exchange report, the shift closed: the
  // other reports are no fiscal documents.
  std::vector<int> signed_types;
  for (const auto& d : state.fn.documents())
    if (d.number > registered) signed_types.push_back(d.type);
  EXPECT_EQ(signed_types, (std::vector<int>{doc::shift_open, doc::receipt, doc::exchange_status, doc::shift_close}));
}

TEST_F(documents, a_png_a_bmp_and_a_pixel_buffer_print_as_rasters_within_the_line) {
  const auto png = files_.path() / "logo.png";
  write_png(png, striped(384, 10));
  set_str(LIBKVIT_PARAM_FILENAME, png.string());
  set_int(LIBKVIT_PARAM_ALIGNMENT, LIBKVIT_ALIGNMENT_CENTER);
  ASSERT_EQ(code(libkvit_print_picture(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[PIC 0 384x10]");

  // Gray with an alpha channel, as many editors save a gray picture.
  const auto gray = files_.path() / "gray.png";
  write_png(gray, striped(64, 8), true);
  set_str(LIBKVIT_PARAM_FILENAME, gray.string());
  ASSERT_EQ(code(libkvit_print_picture(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[PIC 0 64x8]");

  const auto bmp = files_.path() / "logo.bmp";
  gil::write_view(bmp.string(), gil::const_view(striped(200, 40)), gil::bmp_tag());
  set_str(LIBKVIT_PARAM_FILENAME, bmp.string());
  set_int(LIBKVIT_PARAM_SCALE_PERCENT, 50);
  ASSERT_EQ(code(libkvit_print_picture(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[PIC 0 104x20]") << "100 dots in whole bytes";

  // Five bytes a row, repeated three times: six rows.
  set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
  set_int(LIBKVIT_PARAM_WIDTH, 5);
  set_int(LIBKVIT_PARAM_REPEAT_NUMBER, 3);
  ASSERT_EQ(code(libkvit_print_pixel_buffer(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[PIC 0 8x6]");

  // The same picture printed again is a picture of its own; one too tall for one command goes
  // in several and is still one.
  set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
  set_int(LIBKVIT_PARAM_WIDTH, 5);
  set_int(LIBKVIT_PARAM_REPEAT_NUMBER, 3);
  ASSERT_EQ(code(libkvit_print_pixel_buffer(handle_)), 0) << why();
  ASSERT_GE(tape().size(), 2u);
  EXPECT_EQ(tape()[tape().size() - 2], "[PIC 0 8x6]");
  EXPECT_EQ(last_line(), "[PIC 0 8x6]");
  const auto tall = files_.path() / "tall.png";
  write_png(tall, striped(576, 300));
  set_str(LIBKVIT_PARAM_FILENAME, tall.string());
  const std::size_t sent = register_commands().size();
  ASSERT_EQ(code(libkvit_print_picture(handle_)), 0) << why();
  const auto commands = register_commands();
  EXPECT_GE(std::count_if(commands.begin() + static_cast<std::ptrdiff_t>(sent), commands.end(),
                          [](const ts::kkt_emulator::bytes& c) { return c.front() == 0x8E; }),
            2)
      << "the picture went in more than one command";
  EXPECT_EQ(last_line(), "[PIC 0 576x300]");
  EXPECT_EQ(tape()[tape().size() - 2], "[PIC 0 8x6]");
}

TEST_F(documents, pictures_the_driver_cannot_print_are_refused_before_any_picture_is_sent) {
  const auto wide_png = files_.path() / "wide.png";
  write_png(wide_png, striped(600, 4));  // the line is 576 dots
  const auto not_a_picture = files_.path() / "notes.txt";
  std::ofstream(not_a_picture) << "not a picture";
  // A PNG cut after its header: a PNG still, which no other reader is to take.
  const auto cut_png = files_.path() / "cut.png";
  write_png(cut_png, striped(64, 8));
  std::filesystem::resize_file(cut_png, 40);

  struct picture_case {
    const char* name;
    int (*call)(libkvit_handle);
    std::string file;  // empty: a pixel buffer
    std::vector<std::uint8_t> pixels;
    int width;
    int expected;
    const char* why;  // what the description says of a file that cannot be read
  };
  const picture_case cases[] = {
      {"too wide", libkvit_print_picture, wide_png.string(), {}, 0, 156, nullptr},
      {"no such file", libkvit_print_picture, (files_.path() / "none.png").string(), {}, 0, 155, "нет"},
      {"not a picture",
       libkvit_upload_picture_memory,
       not_a_picture.string(),
       {},
       0,
       155,
       "не является картинкой PNG или BMP"},
      {"a cut PNG", libkvit_print_picture, cut_png.string(), {}, 0, 155, "файл PNG"},
      {"a cut PNG stored", libkvit_upload_picture_memory, cut_png.string(), {}, 0, 155, "повреждён"},
      {"rows not whole", libkvit_print_pixel_buffer, "", std::vector<std::uint8_t>(10, 1), 4, 156, nullptr},
      {"width 0", libkvit_print_pixel_buffer, "", std::vector<std::uint8_t>(10, 1), 0, 13, nullptr},
      {"buffer too wide", libkvit_upload_pixel_buffer_memory, "", std::vector<std::uint8_t>(1200, 1), 600, 156,
       nullptr},
  };
  const std::size_t before = register_commands().size();
  for (const picture_case& c : cases) {
    if (!c.file.empty()) {
      set_str(LIBKVIT_PARAM_FILENAME, c.file);
    } else {
      set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, c.pixels);
      set_int(LIBKVIT_PARAM_WIDTH, c.width);
    }
    EXPECT_EQ(code(c.call(handle_)), c.expected) << c.name;
    if (c.why == nullptr) continue;
    // The description names the file and what is wrong with it.
    const std::string said = why();
    EXPECT_NE(said.find(c.why), std::string::npos) << c.name << ": " << said;
    EXPECT_NE(said.find(c.file), std::string::npos) << c.name << ": " << said;
  }
  EXPECT_EQ(code(libkvit_print_picture(handle_)), 8) << "no file name";
  // At most the line settings were read (the width needs them): no picture went out.
  const auto sent = register_commands();
  for (std::size_t i = before; i < sent.size(); ++i)
    EXPECT_EQ(sent[i].front(), 0x46) << ts::kkt_emulator::to_hex(sent[i]);
  EXPECT_TRUE(device().pictures.pictures.empty());
  EXPECT_EQ(tape().size(), 0u);
}

TEST_F(documents, a_picture_uploaded_prints_by_number_and_comes_back_as_it_was_stored) {
  const auto png = files_.path() / "logo.png";
  write_png(png, striped(100, 50));
  set_str(LIBKVIT_PARAM_FILENAME, png.string());
  ASSERT_EQ(code(libkvit_upload_picture_memory(handle_)), 0) << why();
  const int number = libkvit_get_param_int(handle_, LIBKVIT_PARAM_PICTURE_NUMBER);
  EXPECT_EQ(number, 1);
  const auto stored = device().pictures.pictures;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].width_bytes, 13);
  ASSERT_EQ(stored[0].rows.size(), 50u);
  EXPECT_EQ(stored[0].rows[0][0], 0xFF) << "black rows are dots";
  EXPECT_EQ(stored[0].rows[2][0], 0x00);

  set_int(LIBKVIT_PARAM_PICTURE_NUMBER, number);
  set_int(LIBKVIT_PARAM_LEFT_MARGIN, 13);
  ASSERT_EQ(code(libkvit_print_picture_by_number(handle_)), 0) << why();
  EXPECT_EQ(last_line(), "[PIC 1 104x50]");

  // Into a pixel buffer: a dot as 255.
  set_int(LIBKVIT_PARAM_PICTURE_NUMBER, number);
  ASSERT_EQ(code(libkvit_download_pixel_buffer(handle_)), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_WIDTH), 104);
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_HEIGHT), 50);
  const auto pixels = get_bytes(LIBKVIT_PARAM_PIXEL_BUFFER);
  ASSERT_EQ(pixels.size(), 104u * 50u);
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[99], 255);
  EXPECT_EQ(pixels[100], 0) << "the bits after the picture's last dot";
  EXPECT_EQ(pixels[2 * 104], 0);

  // Into a PNG: black where the register prints a dot.
  const auto back = files_.path() / "back.png";
  set_int(LIBKVIT_PARAM_PICTURE_NUMBER, number);
  set_str(LIBKVIT_PARAM_FILENAME, back.string());
  ASSERT_EQ(code(libkvit_download_picture(handle_)), 0) << why();
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&read, back.c_str()), 0);
  ASSERT_EQ(read.width, 104u);
  ASSERT_EQ(read.height, 50u);
  read.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> gray(PNG_IMAGE_SIZE(read));
  ASSERT_NE(png_image_finish_read(&read, nullptr, gray.data(), 0, nullptr), 0);
  EXPECT_EQ(gray[0], 0);
  EXPECT_EQ(gray[2 * 104], 255);

  // A file that cannot be written: the command says so and leaves nothing behind.
  const auto nowhere = files_.path() / "no-such-folder" / "back.png";
  set_int(LIBKVIT_PARAM_PICTURE_NUMBER, number);
  set_str(LIBKVIT_PARAM_FILENAME, nowhere.string());
  EXPECT_EQ(code(libkvit_download_picture(handle_)), 155);
  EXPECT_FALSE(std::filesystem::exists(nowhere));

  set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, std::vector<std::uint8_t>(16 * 3, 1));
  set_int(LIBKVIT_PARAM_WIDTH, 16);
  ASSERT_EQ(code(libkvit_upload_pixel_buffer_memory(handle_)), 0) << why();
  EXPECT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_PICTURE_NUMBER), 2);
  ASSERT_EQ(code(libkvit_clear_pictures(handle_)), 0) << why();
  EXPECT_TRUE(device().pictures.pictures.empty());
}

// The cliché prints the lines its settings (184 to 203) hold as the driver wrote them: a text,
// a picture of the register's memory by its reference, a line with the doubling mark in double
// width; a reference to a picture the memory does not hold prints nothing.
TEST_F(documents, the_cliche_prints_the_lines_its_settings_hold) {
  const auto write = [this](int setting, const std::string& value) {
    set_int(LIBKVIT_PARAM_SETTING_ID, setting);
    set_str(LIBKVIT_PARAM_SETTING_VALUE, value);
    return code(libkvit_write_device_setting(handle_));
  };
  set_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, std::vector<std::uint8_t>(16 * 3, 1));
  set_int(LIBKVIT_PARAM_WIDTH, 16);
  ASSERT_EQ(code(libkvit_upload_pixel_buffer_memory(handle_)), 0) << why();
  ASSERT_EQ(libkvit_get_param_int(handle_, LIBKVIT_PARAM_PICTURE_NUMBER), 1);
  ASSERT_EQ(write(184, "ООО Ромашка"), 0) << why();
  ASSERT_EQ(write(185,
                  "\xC2\xB6"
                  "1,1001\xC2\xB6"),
            0)
      << why();
  ASSERT_EQ(write(186,
                  "\xC2\xB6"
                  "9,0\xC2\xB6"),
            0)
      << why();
  ASSERT_EQ(write(187, "СПАСИБО!\xC2\xBB"), 0) << why();
  ASSERT_EQ(write(203, "г. Тверь"), 0) << why();

  const std::size_t before = tape().size();
  ASSERT_EQ(code(libkvit_print_cliche(handle_)), 0) << why();
  const auto lines = tape();
  ASSERT_EQ(lines.size(), before + 19) << "twenty lines, one a picture the register does not hold";
  EXPECT_EQ(lines[before], "ООО Ромашка");
  EXPECT_EQ(lines[before + 1], "[PIC 1 16x3]");
  EXPECT_EQ(lines[before + 2], "[DOUBLE WIDTH] СПАСИБО!");
  EXPECT_EQ(lines.back(), "г. Тверь");
}

// A register prints as it goes: a receipt's header at its opening, each position as it is
// taken, a text or a barcode printed between them in its place, and the rest at the closing.
TEST_F(documents, a_receipt_prints_its_header_positions_and_the_texts_between_them_in_order) {
  const auto text = [this](const std::string& line) {
    set_str(LIBKVIT_PARAM_TEXT, line);
    return code(libkvit_print_text(handle_));
  };
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  const std::size_t before = tape().size();
  ASSERT_EQ(open_receipt(LIBKVIT_RT_BUY_RETURN), 0) << why();
  ASSERT_EQ(text("ПЕРЕД ПОЗИЦИЯМИ"), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 45.50, 2), 0) << why();
  ASSERT_EQ(text("МЕЖДУ ПОЗИЦИЯМИ"), 0) << why();
  ASSERT_EQ(register_position("Молоко", 80, 1.5), 0) << why();
  set_str(LIBKVIT_PARAM_BARCODE, "4607012345677");
  set_int(LIBKVIT_PARAM_BARCODE_TYPE, LIBKVIT_BT_EAN_13);
  ASSERT_EQ(code(libkvit_print_barcode(handle_)), 0) << why();
  EXPECT_EQ(tape().size(), before + 9) << "all but the closing is on the paper";
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 300), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();

  const auto lines = tape();
  const std::vector<std::string> expected = {"КАССОВЫЙ ЧЕК", "ВОЗВРАТ РАСХОДА",       "ПЕРЕД ПОЗИЦИЯМИ",
                                             "Хлеб",         "  2 x 45.50 =91.00",    "МЕЖДУ ПОЗИЦИЯМИ",
                                             "Молоко",       "  1.5 x 80.00 =120.00", "[EAN13:4607012345677]",
                                             "ИТОГ =211.00", "НАЛИЧНЫМИ =300.00"};
  ASSERT_GE(lines.size(), before + expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before),
                                     lines.begin() + static_cast<std::ptrdiff_t>(before + expected.size())),
            expected);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Хлеб"), 1) << "each position prints once";
  EXPECT_EQ(lines.back().rfind("ФД ", 0), 0u) << lines.back();
  // The document's copy is the fiscal document: its header, positions and closing.
  const std::vector<std::string> copy = device().fn.last()->text;
  ASSERT_GE(copy.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(copy.begin(), copy.begin() + 7),
            (std::vector<std::string>{"КАССОВЫЙ ЧЕК", "ВОЗВРАТ РАСХОДА", "Хлеб", "  2 x 45.50 =91.00", "Молоко",
                                      "  1.5 x 80.00 =120.00", "ИТОГ =211.00"}));
}

// A receipt prints what its FN document holds: each payment under the name the register's
// payment settings give its type (the prepayment 1215 renamed), the buyer (1227, 1228) and the
// buyer's telephone or e-mail address (1008), the cashier and the cashier's INN (1021, 1203).
TEST_F(documents, a_receipt_prints_its_payments_by_their_names_the_buyer_and_the_cashier) {
  set_int(LIBKVIT_PARAM_SETTING_ID, 241);
  set_str(LIBKVIT_PARAM_SETTING_VALUE, "АВАНСОМ");
  ASSERT_EQ(code(libkvit_write_device_setting(handle_)), 0) << why();
  set_str(1021, "Петрова А.");
  set_str(1203, "500100732259");
  ASSERT_EQ(code(libkvit_operator_login(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  set_str(1227, "Петров");
  set_str(1228, "7700000002");
  ASSERT_EQ(code(libkvit_util_form_tlv(handle_)), 0) << why();
  const std::vector<std::uint8_t> buyer = get_bytes(LIBKVIT_PARAM_TAG_VALUE);

  struct buyer_case {
    const char* contact;
    const char* printed;
  };
  const buyer_case cases[] = {{"+79990000001", "ТЕЛЕФОН ПОКУПАТЕЛЯ +79990000001"},
                              {"buyer@example.com", "ЭЛ. АДРЕС ПОКУПАТЕЛЯ buyer@example.com"}};
  for (const buyer_case& c : cases) {
    SCOPED_TRACE(c.contact);
    const std::size_t before = tape().size();
    set_str(1008, c.contact);
    set_bytes(1256, buyer);
    ASSERT_EQ(open_receipt(), 0) << why();
    ASSERT_EQ(register_position("Чайник", 100, 1), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_PREPAID, 10), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_CREDIT, 20), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_OTHER, 30), 0) << why();
    ASSERT_EQ(pay(LIBKVIT_PT_ELECTRONICALLY, 40), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
    const ts::kkt_emulator::fn_document d = *device().fn.last();
    ASSERT_NE(d.tag(1215), nullptr);
    EXPECT_EQ(d.tag(1215)->number(), 1000u);
    ASSERT_NE(d.tag(1216), nullptr);
    EXPECT_EQ(d.tag(1216)->number(), 2000u);

    const auto all = tape();
    const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    const auto at = [&lines](const std::string& line) {
      return static_cast<int>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    };
    const int total = at("ИТОГ =100.00");
    ASSERT_LT(total, static_cast<int>(lines.size()));
    EXPECT_EQ(at("АВАНСОМ =10.00"), total + 1);
    EXPECT_EQ(at("ПОСЛЕДУЮЩАЯ ОПЛАТА (КРЕДИТ) =20.00"), total + 2);
    EXPECT_EQ(at("ИНАЯ ФОРМА ОПЛАТЫ =30.00"), total + 3);
    EXPECT_EQ(at("БЕЗНАЛИЧНЫМИ =40.00"), total + 4);
    const int name = at("ПОКУПАТЕЛЬ Петров");
    EXPECT_GT(name, total + 4);
    EXPECT_EQ(at("ИНН ПОКУПАТЕЛЯ 7700000002"), name + 1);
    EXPECT_EQ(at(c.printed), name + 2);
    const int cashier = at("КАССИР Петрова А.");
    EXPECT_GT(cashier, name + 2);
    EXPECT_EQ(at("ИНН КАССИРА 500100732259"), cashier + 1);
    EXPECT_LT(cashier + 1, static_cast<int>(lines.size()));
  }
}

// A register prints no report and no cliché inside a receipt: the X report, the report on the
// state of settlements, the last document's copy, a document's copy by its number, the
// registrations' totals and the cliché are refused with 82, nothing is printed or signed, and
// the receipt goes on.
TEST_F(documents, reports_and_the_cliche_are_refused_inside_a_receipt) {
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(open_receipt(), 0) << why();
  ASSERT_EQ(register_position("Хлеб", 45.50, 1), 0) << why();
  struct refused {
    const char* what;
    int report;           // 0: the cliché
    int document_number;  // 0: none
  };
  const refused rows[] = {{"the X report", LIBKVIT_RT_X, 0},
                          {"the state of settlements", LIBKVIT_RT_OFD_EXCHANGE_STATUS, 0},
                          {"the last document's copy", LIBKVIT_RT_LAST_DOCUMENT, 0},
                          {"a document's copy by its number", LIBKVIT_RT_FN_DOC_BY_NUMBER, 1},
                          {"the registrations' totals", LIBKVIT_RT_FN_REGISTRATIONS, 0},
                          {"the cliché", 0, 0}};
  for (const refused& r : rows) {
    SCOPED_TRACE(r.what);
    const std::size_t lines = tape().size();
    const std::uint32_t documents = device().fn.last_number();
    int result = 0;
    if (r.report != 0) {
      set_int(LIBKVIT_PARAM_REPORT_TYPE, r.report);
      if (r.document_number != 0) set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, r.document_number);
      result = code(libkvit_report(handle_));
    } else {
      result = code(libkvit_print_cliche(handle_));
    }
    EXPECT_EQ(result, LIBKVIT_ERROR_DENIED_IN_OPENED_RECEIPT);
    EXPECT_EQ(tape().size(), lines);
    EXPECT_EQ(device().fn.last_number(), documents);
    EXPECT_TRUE(device().receipt.open);
  }
  ASSERT_EQ(pay(LIBKVIT_PT_CASH, 45.50), 0) << why();
  ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  EXPECT_EQ(device().fn.last()->type, doc::receipt);
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
}

// The printer's switches: with the cover open or the paper out the register's status says so,
// and a command that would print is refused with the register's error (the cover: the printer's
// mechanical fault, 47; the paper: 44) and carried out in no part: no shift opens, no document
// is signed. What prints nothing still runs. Each refusal fires the switch once.
TEST_F(documents, an_open_cover_or_no_paper_shows_in_the_status_and_stops_every_print) {
  using ts::kkt_emulator::fault;
  struct switch_case {
    fault kind;
    int status_param;
    bool status_when_on;
    int refusal;
  };
  const switch_case cases[] = {
      {fault::cover_open, LIBKVIT_PARAM_COVER_OPENED, true, LIBKVIT_ERROR_MECHANICAL_FAULT},
      {fault::paper_out, LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT, false, LIBKVIT_ERROR_NO_PAPER},
  };
  const auto status = [this](int param) {
    set_int(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
    EXPECT_EQ(code(libkvit_query_data(handle_)), 0) << why();
    return libkvit_get_param_bool(handle_, param) == 1;
  };
  const auto print = [this](const char* line) {
    set_str(LIBKVIT_PARAM_TEXT, line);
    return code(libkvit_print_text(handle_));
  };
  for (const switch_case& c : cases) {
    SCOPED_TRACE(ts::kkt_emulator::fault_name(c.kind));
    ASSERT_EQ(status(c.status_param), !c.status_when_on);
    ts::kkt_emulator::fault_rule rule;
    rule.kind = c.kind;
    rule.count = -1;
    register_->faults().add(rule);
    EXPECT_EQ(status(c.status_param), c.status_when_on);
    const std::size_t lines = tape().size();
    const std::uint32_t documents = device().fn.last_number();
    EXPECT_EQ(print("НЕ НАПЕЧАТАНО"), c.refusal);
    EXPECT_EQ(code(libkvit_open_shift(handle_)), c.refusal);
    EXPECT_EQ(tape().size(), lines);
    EXPECT_EQ(device().fn.last_number(), documents);
    EXPECT_FALSE(device().shift.open);
    set_int(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_SHIFT_STATE);
    EXPECT_EQ(code(libkvit_query_data(handle_)), 0) << "a query prints nothing";

    // Armed for one refusal: the first print is refused, the next prints.
    register_->faults().clear();
    EXPECT_EQ(status(c.status_param), !c.status_when_on);
    rule.count = 1;
    register_->faults().add(rule);
    EXPECT_EQ(print("НЕ НАПЕЧАТАНО"), c.refusal);
    EXPECT_EQ(status(c.status_param), !c.status_when_on);
    ASSERT_EQ(print("НАПЕЧАТАНО"), 0) << why();
    EXPECT_EQ(last_line(), "НАПЕЧАТАНО");
    const auto printed = tape();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "НЕ НАПЕЧАТАНО"), 0);
  }
}

TEST_F(documents, the_service_commands_reach_the_register) {
  libkvit_set_param_datetime(handle_, LIBKVIT_PARAM_DATE_TIME, 2031, 5, 17, 10, 30, 0);
  ASSERT_EQ(code(libkvit_write_date_time(handle_)), 0) << why();
  const std::time_t now = static_cast<std::time_t>(device().clock.now());
  std::tm moment{};
  gmtime_r(&now, &moment);
  EXPECT_EQ(moment.tm_year + 1900, 2031);
  EXPECT_EQ(moment.tm_mon + 1, 5);
  EXPECT_EQ(moment.tm_mday, 17);
  libkvit_set_param_datetime(handle_, LIBKVIT_PARAM_DATE_TIME, 2100, 1, 1, 0, 0, 0);
  EXPECT_EQ(code(libkvit_write_date_time(handle_)), 13) << "a year the register does not keep";

  ASSERT_EQ(code(libkvit_init_settings(handle_)), 0) << why();
  ASSERT_EQ(code(libkvit_reset_settings(handle_)), 0) << why();
  EXPECT_EQ(device().settings_resets, 2);
  ASSERT_EQ(code(libkvit_init_mgm(handle_)), 0) << why();
  EXPECT_EQ(device().mgm_inits, 1);

  set_str(1021, "Кассир Иванов");
  ASSERT_EQ(code(libkvit_operator_login(handle_)), 0) << why();
  ASSERT_FALSE(device().cashier.empty());
  EXPECT_EQ(device().cashier.front().text(), "Кассир Иванов");

  set_bytes(LIBKVIT_PARAM_COMMAND_BUFFER, {0x3F});
  ASSERT_EQ(code(libkvit_run_command(handle_)), 0) << why();
  EXPECT_FALSE(get_bytes(LIBKVIT_PARAM_ANSWER_BUFFER).empty());

  ASSERT_EQ(code(libkvit_device_reboot(handle_)), 0) << why();
  EXPECT_EQ(device().reboots, 1);
}

// The driver's log file, as the logger names it in the process's settings folder.
std::filesystem::path driver_log() {
  return ts::test::process_config_home().path() / "Lirak" / "logs" / "tessel_driver.log";
}

// A file the user agreed to replace (the test program asks first) is replaced whole by the copy,
// which leaves nothing of its own beside it.
TEST_F(documents, the_log_copy_replaces_a_file_already_there) {
  const auto copy = files_.path() / "driver.log";
  { std::ofstream(copy, std::ios::binary) << "an older copy 4711\n" << std::string(200000, 'x'); }
  set_str(LIBKVIT_PARAM_FILENAME, copy.string());
  ASSERT_EQ(code(libkvit_copy_log_file(handle_)), 0) << why();
  const std::string copied = ts::test::read_file(copy);
  EXPECT_EQ(copied.find("an older copy 4711"), std::string::npos);
  EXPECT_EQ(copied.find("xxxx"), std::string::npos);
  ASSERT_FALSE(copied.empty());
  EXPECT_EQ(ts::test::read_file(driver_log()).compare(0, copied.size(), copied), 0) << "the log as it was copied";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(files_.path())) left.push_back(entry.path().string());
  EXPECT_EQ(left, std::vector<std::string>{copy.string()});
}

// In a folder every user may write, a link planted at the named path is replaced by the copy,
// never written through (to the till's own file, or to a place of the planter's choosing); the
// copy holds the cashier's data and is the user's alone, whatever the umask.
TEST_F(documents, the_log_copy_replaces_a_planted_link_and_is_the_users_alone) {
  namespace fs = std::filesystem;
  ts::test::temp_dir shared;
  fs::permissions(shared.path(), fs::perms::all | fs::perms::sticky_bit);
  const auto victim = files_.path() / "till_secret";
  std::ofstream(victim) << "the till's own";
  const auto chosen = shared.path() / "chosen_by_them";
  const mode_t mask = ::umask(0);
  for (const fs::path& points_to : {victim, chosen}) {
    SCOPED_TRACE(points_to.string());
    const auto copy = shared.path() / "driver.log";
    fs::remove(copy);
    fs::create_symlink(points_to, copy);
    set_str(LIBKVIT_PARAM_FILENAME, copy.string());
    EXPECT_EQ(code(libkvit_copy_log_file(handle_)), 0) << why();
    EXPECT_FALSE(fs::is_symlink(copy));
    const std::string copied = ts::test::read_file(copy);
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(ts::test::read_file(driver_log()).compare(0, copied.size(), copied), 0) << "the log as it was copied";
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ts::test::read_file(victim), "the till's own");
    EXPECT_FALSE(fs::exists(chosen));
  }
  ::umask(mask);
}

// Each failure answers 155 with its own reason, and what was at the path stays as it was.
TEST_F(documents, a_failed_log_copy_tells_why_and_changes_nothing) {
  std::filesystem::create_directory(files_.path() / "a folder");
  struct failure {
    const char* name;
    std::string path;  // empty: no file name given
    const char* reason;
  };
  const failure failures[] = {
      {"a folder that is not there", (files_.path() / "absent" / "driver.log").string(), "не записывается"},
      {"a folder", (files_.path() / "a folder").string(), "папка"},
      {"no file name", std::string(), "LIBKVIT_PARAM_FILENAME"},
      {"the driver's log itself", driver_log().string(), "и есть файл логов драйвера"},
  };
  for (const failure& f : failures) {
    SCOPED_TRACE(f.name);
    const auto log_size = std::filesystem::file_size(driver_log());
    if (!f.path.empty()) set_str(LIBKVIT_PARAM_FILENAME, f.path);
    EXPECT_EQ(code(libkvit_copy_log_file(handle_)), LIBKVIT_ERROR_FILE_NOT_FOUND);
    const std::string reason = why();
    EXPECT_NE(reason.find("Файл логов не скопирован: "), std::string::npos) << reason;
    EXPECT_NE(reason.find(f.reason), std::string::npos) << reason;
    if (!f.path.empty()) {
      EXPECT_NE(reason.find(f.path), std::string::npos) << reason;
    }
    EXPECT_GE(std::filesystem::file_size(driver_log()), log_size) << "the log is still the one written";
  }
  EXPECT_FALSE(std::filesystem::exists(files_.path() / "absent"));
  EXPECT_TRUE(std::filesystem::is_empty(files_.path() / "a folder"));
}

}  // namespace
