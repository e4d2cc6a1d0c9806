// Printing outside documents: the cliché, text lines (plain, or formatted and run as a text
// area), line feeds, cuts, barcodes, the drawer, and clearing the stored pictures.
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

std::uint8_t low_byte(const params::param* p, std::uint8_t fallback) {
  return p != nullptr ? static_cast<std::uint8_t>(p->to_int() & 0xFF) : fallback;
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

void queue_print_text(command_engine& e, const std::string&) {
  const parameter_store& p = e.params();
  const params::param* text = p.input(LIBKVIT_PARAM_TEXT);
  if (text == nullptr || text->to_string().isEmpty()) {
    e.queue(step::text_print, {0x00});
    return;
  }
  const bool formatted = p.has_input(LIBKVIT_PARAM_FONT) || p.has_input(LIBKVIT_PARAM_FONT_DOUBLE_WIDTH) ||
                         p.has_input(LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT) || p.has_input(LIBKVIT_PARAM_LINESPACING);
  std::vector<std::uint8_t> data;
  if (formatted) {
    const std::uint8_t line = low_byte(p.input(LIBKVIT_PARAM_LINESPACING), low_byte(p.input(LIBKVIT_PARAM_FONT), 0));
    data = {0x00, 0x01, line, size_attribute(p), 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
  }
  codec::write_uint8(low_byte(p.input(LIBKVIT_PARAM_ALIGNMENT), 0), data);
  codec::write_text(text->to_string(), data);
  if (!formatted) {
    e.queue(step::text_print, std::move(data));
    return;
  }
  // The result reads it as a text area; the reply names the command the caller sent.
  e.run_as(command_type::PRINT_TEXT_AREA);
  e.queue(step::text_area_print, std::move(data));
}

void queue_line_feed(command_engine& e, const std::string&) { e.queue(step::text_print, {0x00, 0x20}); }

void queue_cut(command_engine& e, const std::string&) {
  e.queue(step::paper_cut, {low_byte(e.params().input(LIBKVIT_PARAM_CUT_TYPE), 0)});
}

void queue_print_barcode(command_engine& e, const std::string&) {
  const parameter_store& p = e.params();
  const params::param* barcode = p.input(LIBKVIT_PARAM_BARCODE);
  const params::param* type = p.input(LIBKVIT_PARAM_BARCODE_TYPE);
  if (barcode == nullptr || type == nullptr) {
    e.finish_with_error(error::no_required_param);
    return;
  }
  const std::uint64_t kind = type->to_int();
  if (kind != LIBKVIT_BT_EAN_13 && kind != LIBKVIT_BT_QR) {
    e.finish_with_error(error::not_supported);
    return;
  }
  if (barcode->to_string().isEmpty()) {
    e.finish_with_error(error::no_required_param);
    return;
  }
  const std::uint8_t alignment = low_byte(p.input(LIBKVIT_PARAM_ALIGNMENT), 1);
  const std::uint8_t scale = low_byte(p.input(LIBKVIT_PARAM_SCALE), 4);
  std::vector<std::uint8_t> data;
  if (kind == LIBKVIT_BT_EAN_13) {
    data = {0x02, alignment, scale,
            0x00, 0x00,      static_cast<std::uint8_t>(p.input_true(LIBKVIT_PARAM_BARCODE_PRINT_TEXT) ? 0x02 : 0x00),
            0x00, 0x00};
  } else {
    data = {0x00, alignment, scale, low_byte(p.input(LIBKVIT_PARAM_BARCODE_VERSION), 0),
            0x00, 0x01,      0x01,  low_byte(p.input(LIBKVIT_PARAM_BARCODE_CORRECTION), 0)};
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
