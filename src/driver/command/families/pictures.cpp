// Pictures: a PNG or BMP file or the caller's pixel buffer printed at once as a raster or
// stored in the register's picture memory, a stored picture printed by number, and a stored
// picture read back into a PNG file or a pixel buffer. The print width comes from the
// register's line settings, read first; a text wrapped to the line reads them the same way.
#include <QFileInfo>
#include <cmath>

#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "command/picture/picture_dots.h"
#include "libkvit.h"
#include "logger/log_value.h"

namespace ts::driver {

namespace {

// Prints, stores and reads back register pictures as queued device requests. A print or upload
// checks its inputs, queues the two line-setting reads, and then a reply-less step that turns the
// answers into a width in dots, loads and scales the image and queues the rasters or rows.
// Printing by number and downloading first read the stored picture's information, and a second
// reply-less step queues what depends on it. The stages share no variables: each finds the earlier
// answers again in the engine's request list, so the order of queueing matters. Finish functions
// turn the last answers into outputs.
const std::vector<std::uint8_t> line_length_cell = {0x02, 0x00, 0x01, 0x37};  // characters per line
const std::vector<std::uint8_t> font_cell = {0x02, 0x00, 0x01, 0x20};         // the receipt font
// Tested after a row is added, so a chunk may pass this by up to one row.
constexpr std::size_t raster_chunk_limit = 16384;
constexpr std::uint8_t raster_header = 0x03;

// Keeps the low 32 bits and reads them as signed, so a stored 0xFFFFFFF8 comes back as -8. The
// fallback stands only for a parameter not given; a given 0 stays 0.
std::int64_t signed_input(const command_engine& e, int id, std::int64_t fallback) {
  const params::param* p = e.params().input(id);
  return p != nullptr ? static_cast<std::int32_t>(p->to_int() & 0xFFFFFFFFu) : fallback;
}

// Checks of the pixel buffer that need no line settings: present, a width, whole rows, and at
// most max_picture_pixels once repeated.
error::value check_pixel_buffer(const command_engine& e, std::int64_t copies) {
  const params::param* buffer = e.params().input(LIBKVIT_PARAM_PIXEL_BUFFER);
  const params::param* width = e.params().input(LIBKVIT_PARAM_WIDTH);
  if (buffer == nullptr || width == nullptr) return error::no_required_param;
  const std::uint64_t w = width->to_int();
  // Must come before the remainder below, which would divide by zero.
  if (w == 0) return error::invalid_param;
  const std::uint64_t size = buffer->to_bytearray().size();
  // The buffer holds one byte per pixel, so a width of 384 with 1000 bytes leaves 232 over and is
  // refused.
  if (size % w != 0) return error::picture_too_big;
  // A zero or negative count skips this test, since cast to unsigned a negative one would become
  // huge. Otherwise 384 by 100 pixels repeated 10 times count as 384000.
  if (copies > 0 && size / w * static_cast<std::uint64_t>(copies) * w > max_picture_pixels)
    return error::picture_too_big;
  return error::ok;
}

// The repeat number counts for the print only; an upload gets 1 whatever the caller set.
std::int64_t print_copies(const command_engine& e) {
  return e.command() == command_type::PRINT_PIXEL_BUFFER ? signed_input(e, LIBKVIT_PARAM_REPEAT_NUMBER, 1) : 1;
}

// Runs the buffer check again before using the inputs, which is what makes the unchecked pointers
// below valid. As the buffer holds whole rows, each copy starts on a new row and the copies stack
// downwards.
error::value image_from_pixel_buffer(const command_engine& e, std::int64_t copies, dot_image& out) {
  if (const error::value code = check_pixel_buffer(e, copies)) return code;
  const std::vector<std::uint8_t> one = e.params().input(LIBKVIT_PARAM_PIXEL_BUFFER)->to_bytearray();
  std::vector<std::uint8_t> all;
  for (std::int64_t i = 0; i < copies; ++i) all.insert(all.end(), one.begin(), one.end());
  out = image_from_bytes(all, e.params().input(LIBKVIT_PARAM_WIDTH)->to_int());
  return error::ok;
}

// The inputs each picture command needs, checked before the line settings are read; `why`
// says what is wrong with a file named.
error::value check_picture_inputs(const command_engine& e, QString& why) {
  // One rule for every print: a picture's alignment is one of the three, as a text's and a
  // barcode's are; 9 is no way to place it.
  const bool printed = e.command() == command_type::PRINT_PICTURE || e.command() == command_type::PRINT_PIXEL_BUFFER ||
                       e.command() == command_type::PRINT_PICTURE_BY_NUMBER;
  // Uploads skip this test, as they store the image without placing it on the line.
  const params::param* alignment = e.params().input(LIBKVIT_PARAM_ALIGNMENT);
  if (printed && alignment != nullptr && alignment->to_int() > LIBKVIT_ALIGNMENT_RIGHT) {
    why = QStringLiteral("Недопустимое значение выравнивания: %1 (0 слева, 1 по центру, 2 справа)")
              .arg(static_cast<std::int64_t>(alignment->to_int()));
    return error::invalid_alignment;
  }
  switch (e.command()) {
    case command_type::PRINT_PICTURE:
    case command_type::UPLOAD_PICTURE_MEMORY: {
      const params::param* file = e.params().input(LIBKVIT_PARAM_FILENAME);
      if (file == nullptr) return error::no_required_param;
      const QString name = file->to_string();
      // A name cut at a U+0000 would name another file.
      if (name.contains(QChar(0))) {
        why = QStringLiteral("Картинка «%1» не прочитана: в имени файла есть символ U+0000")
                  .arg(logger::shown_text(name));
        return error::file_not_found;
      }
      // Only the file's presence is settled here. Its contents are decoded after the line settings
      // arrive, so a file that is no picture fails later, in picture_parameters.
      if (QFileInfo(name).isFile()) return error::ok;
      why = QStringLiteral("Картинка не прочитана: файла «%1» нет").arg(logger::shown_text(name));
      return error::file_not_found;
    }
    case command_type::PRINT_PIXEL_BUFFER:
    case command_type::UPLOAD_PIXEL_BUFFER_MEMORY:
      return check_pixel_buffer(e, print_copies(e));
    case command_type::PRINT_PICTURE_BY_NUMBER: {
      const params::param* number = e.params().input(LIBKVIT_PARAM_PICTURE_NUMBER);
      if (number == nullptr) return error::no_required_param;
      // The number travels as one byte; 256 would be cut to picture 0.
      return number->to_int() > 0xFF ? error::invalid_param : error::ok;
    }
    default:
      return error::ok;
  }
}

// Nothing is queued until the inputs pass, so a bad call ends without any exchange with the
// register. The step queued last has no reply of its own: it is the point where picture_parameters
// runs with both settings already answered.
void queue_line_settings(command_engine& e, const std::string&) {
  QString why;
  if (const error::value code = check_picture_inputs(e, why)) {
    e.finish_with_error(code, why);
    return;
  }
  if (queue_print_line_reads(e)) e.queue(step::picture_parameters, {}, no_reply);
}

// The characters per line and the receipt font the command read; false (and 15 stored) when an
// answer does not hold them.
bool line_settings(command_engine& e, std::uint32_t (&values)[2]) {
  const std::vector<std::uint8_t>* cells[2] = {&line_length_cell, &font_cell};
  for (int i = 0; i < 2; ++i) {
    bool available = false;
    // Both reads use the same step, so each is found by its cell bytes; searching by step alone
    // could not tell the length from the font. The value starts at offset 2 of the answer and is
    // one BCD byte, so 0x48 means 48.
    codec::byte_cursor in = e.answer_from(e.requests().find_request(step::setting_read, *cells[i]), 2, available);
    values[i] = static_cast<std::uint32_t>(codec::read_bcd(in, 1));
    if (in.failed()) {
      e.layout_failed(step::setting_read);
      return false;
    }
  }
  return true;
}

// The printable width in dots from the line settings the command read; nullopt (and 15
// stored) when an answer does not hold them.
std::optional<std::uint32_t> max_width(command_engine& e) {
  std::uint32_t values[2] = {};
  if (!line_settings(e, values)) return std::nullopt;
  // The multiplier is the width of one character of the font in dots: 48 characters in font 2 give
  // 576 dots.
  switch (values[1]) {
    case 1:
      return values[0] * 18;
    case 2:
      return values[0] * 12;
    case 7:
      return values[0] * 9;
    default:
      return values[0];
  }
}

std::int64_t scale_percent(const command_engine& e) { return signed_input(e, LIBKVIT_PARAM_SCALE_PERCENT, 100); }

// 0 left, 1 centre, 2 right (checked before).
std::int64_t alignment_offset(std::int64_t free, std::int64_t alignment) {
  // An odd remainder rounds down, so 5 free dots give an offset of 2.
  if (alignment == 1) return free / 2;
  if (alignment == 2) return free;
  return 0;
}

// The image as rasters of at most about 16 KiB, each with its header.
error::value queue_print_image(command_engine& e, const dot_image& image, std::uint32_t width_limit) {
  const std::int64_t left = signed_input(e, LIBKVIT_PARAM_LEFT_MARGIN, 0);
  if (left < 0) return error::invalid_left_margin;
  // The margin drops to a multiple of 8 dots: 13 becomes 8.
  std::int64_t margin = left / 8 * 8;
  // The margin is part of the total compared with the line. An image 200 wide at 50 percent with
  // margin 8 makes 108, of which 100 is the image itself.
  const auto total = static_cast<std::int64_t>(std::floor(static_cast<double>(image.width()) *
                                                          static_cast<double>(scale_percent(e)) / 100.0)) +
                     margin;
  const auto limit = static_cast<std::int64_t>(width_limit);
  if (total > limit) return error::picture_too_big;
  const std::int64_t w = total - margin;
  dot_image scaled;
  // A scale so small, zero or negative that no whole dot is left ends here, before scaling is
  // tried.
  if (w < 1 || !scale_to_width(image, static_cast<std::size_t>(w), scaled)) return error::picture_not_found;
  // Alignment shares out only the space right of the margin. With a 576-dot line, margin 8 and
  // width 100, centring adds 468 / 2 = 234, for a final margin of 242.
  if (w < limit - margin) margin += alignment_offset(limit - margin - w, signed_input(e, LIBKVIT_PARAM_ALIGNMENT, 0));

  std::vector<std::uint8_t> header = {raster_header};
  // The width goes in bytes rounded up, so 100 dots are sent as 13, while the margin stays in
  // dots. Every chunk repeats this 5-byte header, so that each raster is complete by itself.
  codec::write_uint16_be(static_cast<std::uint16_t>((w + 7) / 8), header);
  codec::write_uint16_be(static_cast<std::uint16_t>(margin), header);
  std::vector<std::uint8_t> chunk = header;
  for (std::ptrdiff_t y = 0; y < scaled.height(); ++y) {
    codec::write_bytes(packed_row(scaled, static_cast<std::size_t>(y)), chunk);
    // With 13-byte rows a chunk goes out after 1260 of them, at 5 + 16380 = 16385 bytes.
    if (chunk.size() > raster_chunk_limit) {
      if (!e.queue(step::raster_print, std::move(chunk))) return error::ok;  // the queue stored its error
      // The chunk was moved from, so it is filled anew with the header before the next row.
      chunk = header;
    }
  }
  // A chunk holding the header alone has no rows, which happens when the last row has just filled
  // one; it is not sent.
  if (chunk.size() > header.size()) e.queue(step::raster_print, std::move(chunk));
  return error::ok;
}

// The image stored row by row, then closed into a picture.
error::value queue_upload_image(command_engine& e, const dot_image& image, std::uint32_t width_limit) {
  // No margin or alignment enters here: only the scaled width has to fit the line. Rounding down
  // means 3 dots at 33 percent give 0, which is refused below.
  const auto d = static_cast<std::int64_t>(
      std::floor(static_cast<double>(scale_percent(e)) * static_cast<double>(image.width()) / 100.0));
  if (d > static_cast<std::int64_t>(width_limit)) return error::picture_too_big;
  dot_image scaled;
  if (d < 1 || !scale_to_width(image, static_cast<std::size_t>(d), scaled)) return error::picture_not_found;
  for (std::ptrdiff_t y = 0; y < scaled.height(); ++y)
    if (!e.queue(step::picture_row_append, packed_row(scaled, static_cast<std::size_t>(y)))) return error::ok;
  // Closing comes after the last row, and its answer carries the picture number that finish_upload
  // reads. If a row could not be queued, the loop has already returned and no close is sent.
  e.queue(step::picture_close);
  return error::ok;
}

// Relies on check_picture_inputs having found the file name; the pointer is not tested again.
error::value picture_from_file(command_engine& e, dot_image& image, QString& why) {
  return load_picture_dots(e.params().input(LIBKVIT_PARAM_FILENAME)->to_string(), image, &why);
}

// The line settings are in: the command's own requests follow.
std::optional<reply_source> picture_parameters(command_engine& e, const device_request&) {
  // A wrapped text queues this same step from the text commands, and a formatted one arrives here
  // as PRINT_TEXT_AREA. It needs characters rather than dots, so the font multiplier is not
  // applied.
  if (e.command() == command_type::PRINT_TEXT || e.command() == command_type::PRINT_TEXT_AREA) {
    std::uint32_t values[2] = {};
    if (line_settings(e, values)) queue_wrapped_text(e, values[0]);
    return std::nullopt;
  }
  const std::optional<std::uint32_t> limit = max_width(e);
  if (!limit) return std::nullopt;
  dot_image image;
  error::value code = error::ok;
  QString why;
  switch (e.command()) {
    case command_type::PRINT_PICTURE:
      code = picture_from_file(e, image, why);
      if (code == error::ok) code = queue_print_image(e, image, *limit);
      break;
    case command_type::PRINT_PIXEL_BUFFER:
      code = image_from_pixel_buffer(e, print_copies(e), image);
      if (code == error::ok) code = queue_print_image(e, image, *limit);
      break;
    case command_type::PRINT_PICTURE_BY_NUMBER: {
      const auto number = static_cast<std::uint8_t>(e.params().input(LIBKVIT_PARAM_PICTURE_NUMBER)->to_int());
      // Alignment needs the stored picture's width, so its information is read first and the print
      // itself is built one step later.
      if (e.queue(step::picture_info_read, {number})) e.queue(step::picture_print_queue, {}, no_reply);
      break;
    }
    case command_type::UPLOAD_PICTURE_MEMORY:
      code = picture_from_file(e, image, why);
      if (code == error::ok) code = queue_upload_image(e, image, *limit);
      break;
    case command_type::UPLOAD_PIXEL_BUFFER_MEMORY:
      code = image_from_pixel_buffer(e, 1, image);
      if (code == error::ok) code = queue_upload_image(e, image, *limit);
      break;
    default:
      break;
  }
  // The queueing functions return ok when the queue itself failed, so the error already stored is
  // not replaced here. The text stays empty unless loading the file filled it.
  if (code != error::ok) e.finish_with_error(code, why);
  return std::nullopt;
}

// The stored picture's width in bytes and row count, from the picture information read.
bool picture_info(command_engine& e, std::uint8_t& width_bytes, std::uint16_t& rows) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::picture_info_read), 2, available);
  width_bytes = codec::read_uint8(in);
  rows = codec::read_uint16_be(in);
  // One test after both reads covers a short answer at either field.
  if (in.failed()) {
    e.layout_failed(step::picture_info_read);
    return false;
  }
  return true;
}

// A stored picture printed at the margin, moved by the alignment within the print line.
std::optional<reply_source> picture_print_queue(command_engine& e, const device_request&) {
  const std::optional<std::uint32_t> limit = max_width(e);
  std::uint8_t width_bytes = 0;
  std::uint16_t rows = 0;
  if (!limit || !picture_info(e, width_bytes, rows)) return std::nullopt;
  const std::int64_t width = std::int64_t{width_bytes} * 8;
  // The print takes the margin in 16 bits: cut to them, -8 would be a margin of 65528 dots.
  const std::int64_t margin = signed_input(e, LIBKVIT_PARAM_LEFT_MARGIN, 0);
  if (margin < 0 || margin > 0xFFFF) {
    e.log(QStringLiteral("error the left margin %1 is outside 0 to 65535").arg(margin));
    e.stop_with(margin < 0 ? error::invalid_left_margin : error::invalid_param);
    return std::nullopt;
  }
  // May be negative when the margin lies beyond the line; the picture then gets no offset and
  // prints at the margin as given.
  const std::int64_t free = static_cast<std::int64_t>(*limit) - margin;
  // On a 576-dot line with margin 0, a picture 20 bytes wide is 160 dots, and right alignment adds
  // 416.
  const std::int64_t extra =
      width < free ? alignment_offset(free - width, signed_input(e, LIBKVIT_PARAM_ALIGNMENT, 0)) : 0;
  std::vector<std::uint8_t> data = {
      0x01, static_cast<std::uint8_t>(e.params().input(LIBKVIT_PARAM_PICTURE_NUMBER)->to_int())};
  codec::write_uint16_be(static_cast<std::uint16_t>(margin + extra), data);
  e.queue(step::picture_print, std::move(data));
  return std::nullopt;
}

// The file name is required only when the result goes to a file. When both inputs are missing, the
// picture number is the one reported.
void queue_download(command_engine& e, bool needs_file) {
  const params::param* number = e.params().input(LIBKVIT_PARAM_PICTURE_NUMBER);
  if (number == nullptr || (needs_file && !e.params().has_input(LIBKVIT_PARAM_FILENAME))) {
    refuse_missing(e, number == nullptr ? LIBKVIT_PARAM_PICTURE_NUMBER : LIBKVIT_PARAM_FILENAME);
    return;
  }
  if (number->to_int() > 0xFF) {
    e.finish_with_error(error::invalid_param);
    return;
  }
  if (e.queue(step::picture_info_read, {static_cast<std::uint8_t>(number->to_int())}))
    e.queue(step::picture_rows_queue, {}, no_reply);
}

void queue_download_picture(command_engine& e, const std::string&) { queue_download(e, true); }
void queue_download_pixel_buffer(command_engine& e, const std::string&) { queue_download(e, false); }

// Queues one read per stored row, and the requests carry no row number, so their order is the
// order of the rows. A picture of no rows queues nothing, and the finish function then works on
// empty data.
std::optional<reply_source> picture_rows_queue(command_engine& e, const device_request&) {
  std::uint8_t width_bytes = 0;
  std::uint16_t rows = 0;
  if (!picture_info(e, width_bytes, rows)) return std::nullopt;
  for (std::uint16_t i = 0; i < rows; ++i)
    if (!e.queue(step::picture_row_read)) break;
  return std::nullopt;
}

// The rows read back, joined; false (15 stored) when one is shorter than the picture's width.
bool collect_rows(command_engine& e, std::uint8_t width_bytes, std::vector<std::uint8_t>& packed) {
  for (const device_request* row : e.requests().find_requests(step::picture_row_read)) {
    bool available = false;
    codec::byte_cursor in = e.answer_from(row, 2, available);
    // Takes exactly the picture's width from each answer, so bytes past it are ignored and the
    // joined rows stay evenly spaced.
    const std::vector<std::uint8_t> bytes = codec::read_bytes(in, width_bytes);
    if (in.failed()) {
      e.layout_failed(step::picture_row_read);
      return false;
    }
    codec::write_bytes(bytes, packed);
  }
  return true;
}

// Hands the caller the number the register gave the stored picture, under the same parameter that
// printing and downloading take as input.
bool finish_upload(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::picture_close), 2, available);
  const std::uint8_t number = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::picture_close);
    return false;
  }
  e.params().set_output_int(LIBKVIT_PARAM_PICTURE_NUMBER, number);
  return true;
}

bool finish_download_picture(command_engine& e) {
  std::uint8_t width_bytes = 0;
  std::uint16_t rows = 0;
  std::vector<std::uint8_t> packed;
  if (!picture_info(e, width_bytes, rows) || !collect_rows(e, width_bytes, packed)) return false;
  const std::size_t width = std::size_t{width_bytes} * 8;
  // The height follows from the bytes collected: 2000 bytes at a width of 160 give 100 rows. A
  // zero width gives zero height instead of a division by zero.
  const std::size_t height = width == 0 ? 0 : packed.size() * 8 / width;
  // Black where the register prints a dot.
  if (!write_gray_png(e.params().input(LIBKVIT_PARAM_FILENAME)->to_string(), unpack_rows(packed, 0, 255), width,
                      height)) {
    e.log(QStringLiteral("error the picture file cannot be written"));
    e.stop_with(error::file_not_found);
    return false;
  }
  return true;
}

// The width is in whole bytes, so it is always a multiple of 8. The pixel values are the reverse
// of the PNG's: a printed dot is 255 here and 0 there.
bool finish_download_pixel_buffer(command_engine& e) {
  std::uint8_t width_bytes = 0;
  std::uint16_t rows = 0;
  std::vector<std::uint8_t> packed;
  if (!picture_info(e, width_bytes, rows) || !collect_rows(e, width_bytes, packed)) return false;
  e.params().set_output_int(LIBKVIT_PARAM_WIDTH, std::int64_t{width_bytes} * 8);
  e.params().set_output_int(LIBKVIT_PARAM_HEIGHT, rows);
  e.params().set_output_bytes(LIBKVIT_PARAM_PIXEL_BUFFER, unpack_rows(packed, 255, 0));
  return true;
}

}  // namespace

// Outside the unnamed namespace because text wrapping queues the same reads. The font is not
// requested when the first read could not be queued, and false tells the caller to queue nothing
// more.
bool queue_print_line_reads(command_engine& e) {
  return e.queue(step::setting_read, line_length_cell) && e.queue(step::setting_read, font_cell);
}

// The five print and upload commands share one queue function and part ways in picture_parameters
// by command type, so a new one needs a case there and in check_picture_inputs. Prints have no
// finish function, as they return no values.
void add_picture_commands(command_registry& registry) {
  registry.add(command_row{
      command_type::PRINT_PICTURE, wait_class::picture_transfer, queue_line_settings, nullptr, {}, nullptr});
  registry.add(plain_command(command_type::PRINT_PIXEL_BUFFER, queue_line_settings));
  registry.add(plain_command(command_type::PRINT_PICTURE_BY_NUMBER, queue_line_settings));
  registry.add(command_row{command_type::UPLOAD_PICTURE_MEMORY,
                           wait_class::picture_transfer,
                           queue_line_settings,
                           finish_upload,
                           {},
                           nullptr});
  registry.add(plain_command(command_type::UPLOAD_PIXEL_BUFFER_MEMORY, queue_line_settings, finish_upload));
  registry.add(command_row{command_type::DOWNLOAD_PICTURE,
                           wait_class::picture_transfer,
                           queue_download_picture,
                           finish_download_picture,
                           {},
                           nullptr});
  registry.add(
      plain_command(command_type::DOWNLOAD_PIXEL_BUFFER, queue_download_pixel_buffer, finish_download_pixel_buffer));
  // These rows tie the reply-less steps to the handlers that queue the follow-up requests; the
  // names must match the steps queued above.
  registry.add(pseudo_step_row{step::picture_parameters, picture_parameters});
  registry.add(pseudo_step_row{step::picture_print_queue, picture_print_queue});
  registry.add(pseudo_step_row{step::picture_rows_queue, picture_rows_queue});
}

}  // namespace ts::driver
