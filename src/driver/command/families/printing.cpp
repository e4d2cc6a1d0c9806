// Printing outside documents: the cliché, text lines (plain, or formatted and run as a text
// area, wrapped to the register's line when asked), line feeds, cuts, barcodes, the drawer,
// and clearing the stored pictures.
#include <algorithm>
#include <optional>

#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// A number the register takes in one byte: the caller's value, or `fallback` when not given;
// nullopt, with the command ended with `refusal`, for a value past `limit`: cut to its byte,
// font 300 would print in font 44 and an alignment of 3 come back from the register as 5.
std::optional<std::uint8_t> byte_input(command_engine& e, int id, std::uint8_t fallback, std::uint64_t limit = 0xFF,
                                       error::value refusal = error::invalid_param) {
  const params::param* p = e.params().input(id);
  if (p == nullptr) return fallback;
  const std::uint64_t value = p->to_int();
  if (value <= limit) return static_cast<std::uint8_t>(value);
  e.log(QStringLiteral("error parameter %1 = %2 is past %3").arg(id).arg(value).arg(limit));
  e.finish_with_error(refusal);
  return std::nullopt;
}

std::optional<std::uint8_t> alignment_input(command_engine& e, std::uint8_t fallback) {
  return byte_input(e, LIBKVIT_PARAM_ALIGNMENT, fallback, LIBKVIT_ALIGNMENT_RIGHT, error::invalid_alignment);
}

void queue_print_cliche(command_engine& e, const std::string&) { e.queue(step::cliche_print); }

// The size attribute of a formatted line: double width and height, one of them, or neither.
std::uint8_t size_attribute(const parameter_store& p) {
  const params::param* width = p.input(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH);
  const params::param* height = p.input(LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT);
  if (width == nullptr && height == nullptr) return 0;
  const bool w = width != nullptr && width->to_bool();
  const bool h = height != nullptr && height->to_bool();
  if (w && h) return 5;
  if (w) return 4;
  if (h) return 1;
  return 3;
}

bool formatted_line(const parameter_store& p) {
  return p.has_input(LIBKVIT_PARAM_FONT) || p.has_input(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH) ||
         p.has_input(LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT) || p.has_input(LIBKVIT_PARAM_LINESPACING);
}

// The text line's bytes up to its text: the format header of a formatted line, then the
// alignment; nullopt (the command ended) for a value the register's byte cannot hold.
std::optional<std::vector<std::uint8_t>> line_head(command_engine& e) {
  const std::optional<std::uint8_t> font = byte_input(e, LIBKVIT_PARAM_FONT, 0);
  const std::optional<std::uint8_t> spacing = font ? byte_input(e, LIBKVIT_PARAM_LINESPACING, *font) : std::nullopt;
  const std::optional<std::uint8_t> alignment = spacing ? alignment_input(e, 0) : std::nullopt;
  if (!alignment) return std::nullopt;
  std::vector<std::uint8_t> data;
  if (formatted_line(e.params()))
    data = {0x00, 0x01, *spacing, size_attribute(e.params()), 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
  codec::write_uint8(*alignment, data);
  return data;
}

// One line: plain (4C), or formatted (87) and read back as a text area.
void queue_text_line(command_engine& e, const std::vector<std::uint8_t>& head, const QString& text) {
  std::vector<std::uint8_t> data = head;
  codec::write_text(text, data);
  e.queue(formatted_line(e.params()) ? step::text_area_print : step::text_print, std::move(data));
}

// The lines of a text at most `width` characters long: cut anywhere, or between words with a
// word longer than a line cut. A line break of the text begins a line in either way.
std::vector<QString> wrapped_lines(const QString& text, int width, bool words) {
  std::vector<QString> lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    if (!words) {
      if (paragraph.isEmpty()) lines.emplace_back();
      for (int at = 0; at < paragraph.size(); at += width) lines.push_back(paragraph.mid(at, width));
      continue;
    }
    QString line;
    bool begun = false;
    for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (begun && line.size() + 1 + word.size() <= width) {
        line += QLatin1Char(' ') + word;
        continue;
      }
      if (begun) lines.push_back(line);
      while (word.size() > width) {
        lines.push_back(word.left(width));
        word = word.mid(width);
      }
      line = word;
      begun = true;
    }
    lines.push_back(line);
  }
  return lines;
}

void queue_print_text(command_engine& e, const std::string&) {
  const parameter_store& p = e.params();
  const params::param* text = p.input(LIBKVIT_PARAM_TEXT);
  const std::optional<std::uint8_t> wrap = byte_input(e, LIBKVIT_PARAM_TEXT_WRAP, LIBKVIT_TW_NONE, LIBKVIT_TW_CHARS);
  const std::optional<std::vector<std::uint8_t>> head = wrap ? line_head(e) : std::nullopt;
  if (!head) return;
  if (text == nullptr || text->to_string().isEmpty()) {
    e.queue(step::text_print, {0x00});
    return;
  }
  // The result reads a formatted line as a text area; the reply names the command the caller sent.
  if (formatted_line(p)) e.run_as(command_type::PRINT_TEXT_AREA);
  if (*wrap == LIBKVIT_TW_NONE) {
    queue_text_line(e, *head, text->to_string());
    return;
  }
  // Wrapped to the register's line: its characters, in the line's own font when one is given.
  if (!queue_print_line_reads(e)) return;
  if (const params::param* font = p.input(LIBKVIT_PARAM_FONT);
      font != nullptr && !e.queue(step::font_info_read, {static_cast<std::uint8_t>(font->to_int())}))
    return;
  e.queue(step::picture_parameters, {}, no_reply);
}

void queue_line_feed(command_engine& e, const std::string&) { e.queue(step::text_print, {0x00, 0x20}); }

void queue_cut(command_engine& e, const std::string&) {
  if (const std::optional<std::uint8_t> type = byte_input(e, LIBKVIT_PARAM_CUT_TYPE, LIBKVIT_CT_FULL, LIBKVIT_CT_PART))
    e.queue(step::paper_cut, {*type});
}

void queue_print_barcode(command_engine& e, const std::string&) {
  const parameter_store& p = e.params();
  const params::param* barcode = p.input(LIBKVIT_PARAM_BARCODE);
  const params::param* type = p.input(LIBKVIT_PARAM_BARCODE_TYPE);
  if (barcode == nullptr || type == nullptr) {
    refuse_missing(e, barcode == nullptr ? LIBKVIT_PARAM_BARCODE : LIBKVIT_PARAM_BARCODE_TYPE);
    return;
  }
  const std::uint64_t kind = type->to_int();
  if (kind != LIBKVIT_BT_EAN_13 && kind != LIBKVIT_BT_QR) {
    refuse_unsupported(e, LIBKVIT_PARAM_BARCODE_TYPE, kind);
    return;
  }
  if (barcode->to_string().isEmpty()) {
    refuse_missing(e, LIBKVIT_PARAM_BARCODE);
    return;
  }
  const std::optional<std::uint8_t> alignment = alignment_input(e, 1);
  const std::optional<std::uint8_t> scale = alignment ? byte_input(e, LIBKVIT_PARAM_SCALE, 4) : std::nullopt;
  if (!scale) return;
  std::vector<std::uint8_t> data;
  if (kind == LIBKVIT_BT_EAN_13) {
    data = {0x02, *alignment, *scale,
            0x00, 0x00,       static_cast<std::uint8_t>(p.input_true(LIBKVIT_PARAM_BARCODE_PRINT_TEXT) ? 0x02 : 0x00),
            0x00, 0x00};
  } else {
    const std::optional<std::uint8_t> version = byte_input(e, LIBKVIT_PARAM_BARCODE_VERSION, 0);
    const std::optional<std::uint8_t> correction =
        version ? byte_input(e, LIBKVIT_PARAM_BARCODE_CORRECTION, 0) : std::nullopt;
    if (!correction) return;
    data = {0x00, *alignment, *scale, *version, 0x00, 0x01, 0x01, *correction};
  }
  data.resize(14, 0x00);
  codec::write_text(barcode->to_string(), data);
  e.queue(step::barcode_print, std::move(data));
}

void queue_open_drawer(command_engine& e, const std::string&) {
  const params::param* timeout = e.params().input(LIBKVIT_PARAM_DRAWER_ON_TIMEOUT);
  if (timeout == nullptr) {
    e.queue(step::drawer_open);
    return;
  }
  std::vector<std::uint8_t> data;
  if (!append_number_bcd(timeout->to_int(), 2, data)) {
    e.log(QStringLiteral("error the drawer timeout has more than four digits"));
    e.finish_with_error(error::invalid_param);
    return;
  }
  e.queue(step::drawer_impulse, std::move(data));
}

void queue_clear_pictures(command_engine& e, const std::string&) { e.queue(step::pictures_clear); }

bool print_text_result(command_engine& e) {
  e.store_text(step::text_print, 2);
  return true;
}

bool print_text_area_result(command_engine& e) {
  e.store_text(step::text_area_print, 3);
  return true;
}

bool print_cliche_result(command_engine& e) {
  e.store_text(step::cliche_print, 3);
  return true;
}

}  // namespace

void queue_wrapped_text(command_engine& e, std::uint32_t characters) {
  std::uint32_t width = characters;
  // In the line's own font the register says how many of its characters a line holds.
  if (const device_request* font = e.requests().find_first_request(step::font_info_read)) {
    bool available = false;
    codec::byte_cursor in = e.answer_from(font, 2, available);
    width = codec::read_uint8(in);
    if (in.failed()) {
      e.layout_failed(step::font_info_read);
      return;
    }
  }
  // Twice as wide, half as many.
  if (e.params().input_true(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH)) width /= 2;
  const std::optional<std::vector<std::uint8_t>> head = line_head(e);
  if (!head) return;
  const bool words = e.params().input(LIBKVIT_PARAM_TEXT_WRAP)->to_int() == LIBKVIT_TW_WORDS;
  for (const QString& line : wrapped_lines(e.params().input(LIBKVIT_PARAM_TEXT)->to_string(),
                                           std::max<int>(1, static_cast<int>(width)), words))
    queue_text_line(e, *head, line);
}

void add_printing_commands(command_registry& registry) {
  registry.add(plain_command(command_type::PRINT_TEXT, queue_print_text, print_text_result));
  registry.add(plain_command(command_type::LINE_FEED, queue_line_feed, print_text_result));
  registry.add(plain_command(command_type::PRINT_TEXT_AREA, queue_nothing, print_text_area_result));
  registry.add(plain_command(command_type::PRINT_CLICHE, queue_print_cliche, print_cliche_result));
  registry.add(plain_command(command_type::CUT, queue_cut));
  registry.add(plain_command(command_type::PRINT_BARCODE, queue_print_barcode));
  registry.add(plain_command(command_type::OPEN_DRAWER, queue_open_drawer));
  registry.add(plain_command(command_type::OPEN_DRAWER_IMPULSE, queue_nothing));
  registry.add(plain_command(command_type::CLEAR_PICTURES, queue_clear_pictures));
}

}  // namespace ts::driver
