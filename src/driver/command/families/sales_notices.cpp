// The sales notices of marked goods: the FN's notices read in pieces, written with a fixed
// header and check values into the caller's report file, then confirmed to the FN one by one.
// A notice is confirmed only once the report holding it is on disk: the file is written beside
// its target and renamed over it, and a file that cannot be written ends the command before any
// confirmation is sent.
#include <zlib.h>

#include <array>

#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "common/owned_file.h"
#include "common/version.h"
#include "fiscal/fiscal_tag_values.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// The FN hands a notice out in pieces of at most this many bytes.
constexpr std::size_t piece_size = 1024;
// The report header: its fields' widths, then the CRC-32 of the whole file.
constexpr std::size_t title_width = 66;
constexpr std::size_t module_width = 256;
constexpr std::size_t registration_width = 20;
constexpr std::size_t serial_width = 16;
constexpr std::size_t header_check_offset = 371;
constexpr std::size_t header_size = 375;
// The registration number is tag 1037; the FFD versions are register counter 36.
constexpr std::uint16_t registration_number_tag = 1037;
constexpr std::uint8_t ffd_versions_counter = 0x36;
// The FN's highest FFD in the answer of the FFD versions.
constexpr std::size_t fn_max_ffd_offset = 9;
// A notice is at least its CRC-16's ranges: bytes 0 and 1, then bytes 4 on.
constexpr std::size_t min_notice_size = 4;

void queue_sales_notices(command_engine& e, const std::string&) {
  if (!e.params().has_input(LIBKVIT_PARAM_FN_DOCUMENT_TYPE)) {
    refuse_missing(e, LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
    return;
  }
  std::vector<std::uint8_t> tag;
  codec::write_uint16_le(registration_number_tag, tag);
  if (e.queue(step::fn_registration_read, std::move(tag)) && e.queue(step::fn_number_read) &&
      e.queue(step::register_read, {ffd_versions_counter, 0x00, 0x00}) && e.queue(step::sales_notice_counters, {0x01}))
    e.queue(step::sales_notice_begin, {}, no_reply);
}

// The count of notices waiting, from the counters' answer; nullopt when it does not fit.
std::optional<std::uint16_t> waiting_notices(const command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_last_request(step::sales_notice_counters), 2, available);
  const std::uint16_t waiting = codec::read_uint16_le(in);
  (void)codec::read_uint32_le(in);
  (void)codec::read_uint16_le(in);
  (void)codec::read_uint32_le(in);
  if (in.failed()) return std::nullopt;
  return waiting;
}

std::optional<reply_source> notices_begin(command_engine& e, const device_request&) {
  const std::optional<std::uint16_t> waiting = waiting_notices(e);
  if (!waiting) {
    e.layout_failed(step::sales_notice_counters);
  } else if (*waiting != 0 && e.queue(step::sales_notice_next, {0x00})) {
    e.queue(step::sales_notice_pieces, {}, no_reply);
  }
  return std::nullopt;
}

codec::byte_cursor failed_cursor() {
  codec::byte_cursor none;
  none.fail();
  return none;
}

// The answer as stored, whatever code it came with; failed when there is none.
codec::byte_cursor raw_answer(const device_request* request) {
  return request != nullptr && request->answered ? codec::byte_cursor(request->answer) : failed_cursor();
}

// The next notice's length and number, or the end of the list. The answer is read as stored:
// "no more data" comes with an error code the command accepts.
std::optional<reply_source> notice_pieces(command_engine& e, const device_request&) {
  const device_request* next = e.requests().find_last_request(step::sales_notice_next);
  codec::byte_cursor in = raw_answer(next);
  in.skip(1);
  const std::uint8_t none_left = codec::read_uint8(in);
  if (in.ok() && none_left != 0) {
    e.queue(step::sales_notice_confirm_queue, {}, no_reply);
    return std::nullopt;
  }
  const std::uint16_t length = codec::read_uint16_le(in);
  const std::uint32_t number = codec::read_uint32_le(in);
  if (in.failed() || next->answer_code != error::ok) {
    e.layout_failed(step::sales_notice_next);
    return std::nullopt;
  }
  if (length < min_notice_size) {
    e.log(QStringLiteral("error sales notice %1 holds %2 bytes").arg(number).arg(length));
    e.stop_with(error::unknown);
    return std::nullopt;
  }
  std::uint8_t pieces = 0;
  for (std::size_t offset = 0; offset < length; offset += piece_size, ++pieces) {
    std::vector<std::uint8_t> data;
    codec::write_uint16_le(static_cast<std::uint16_t>(offset), data);
    codec::write_uint16_le(static_cast<std::uint16_t>(std::min(piece_size, length - offset)), data);
    if (!e.queue(step::sales_notice_piece_read, std::move(data))) return std::nullopt;
  }
  std::vector<std::uint8_t> data;
  codec::write_uint32_le(number, data);
  codec::write_uint8(pieces, data);
  e.queue(step::sales_notice_collect, std::move(data), no_reply);
  return std::nullopt;
}

// Joins the pieces just read into the notice, kept as this request's answer.
std::optional<reply_source> notice_collect(command_engine& e, const device_request& request) {
  codec::byte_cursor own(request.data);
  (void)codec::read_uint32_le(own);
  const std::uint8_t pieces = codec::read_uint8(own);
  if (own.failed() || pieces > request.number) {
    e.layout_failed(step::sales_notice_collect);
    return std::nullopt;
  }
  std::vector<std::uint8_t> notice;
  for (std::uint16_t n = static_cast<std::uint16_t>(request.number - pieces); n < request.number; ++n) {
    const device_request* piece = e.requests().find_by_number(n);
    bool available = false;
    codec::byte_cursor in = e.answer_from(piece, 2, available);
    codec::byte_cursor asked = piece != nullptr ? codec::byte_cursor(piece->data) : failed_cursor();
    (void)codec::read_uint16_le(asked);
    const std::uint16_t length = codec::read_uint16_le(asked);
    const std::vector<std::uint8_t> bytes = codec::read_bytes(in, length);
    if (in.failed() || asked.failed() || piece->step != step::sales_notice_piece_read) {
      e.layout_failed(step::sales_notice_piece_read);
      return std::nullopt;
    }
    codec::write_bytes(bytes, notice);
  }
  e.requests().store_answer(request.number, notice, error::ok);
  if (e.queue(step::sales_notice_next, {0x01})) e.queue(step::sales_notice_pieces, {}, no_reply);
  return std::nullopt;
}

// The text in the register's code page in a field of `width` bytes, padded with spaces.
void append_field(const QString& text, std::size_t width, std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> bytes = codec::encode_text(text);
  bytes.resize(width, ' ');
  codec::write_bytes(bytes, out);
}

std::uint16_t notice_crc16(const std::vector<std::uint8_t>& notice) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < notice.size(); ++i) {
    if (i == 2 || i == 3) continue;  // the notice's own check field
    crc ^= static_cast<std::uint16_t>(notice[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
  }
  return crc;
}

struct notice {
  std::uint32_t number = 0;
  const std::vector<std::uint8_t>* bytes = nullptr;
};

// Text of `width` characters from `offset` of the first answer of the step; nullopt when short.
std::optional<QString> answer_text(const command_engine& e, step code, std::size_t offset, std::size_t width) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(code), offset, available);
  const std::vector<std::uint8_t> bytes = codec::read_bytes(in, width);
  if (in.failed()) return std::nullopt;
  return codec::decode_text(bytes);
}

// The registration number: the value of tag 1037 in the FN's answer.
std::optional<QString> registration_number(const command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::fn_registration_read), 1, available);
  const std::uint8_t status = codec::read_uint8(in);
  in.skip(1);
  (void)codec::read_uint16_le(in);
  const std::uint16_t length = codec::read_uint16_le(in);
  const std::vector<std::uint8_t> value = codec::read_bytes(in, length);
  if (in.failed() || status != 0) return std::nullopt;
  return codec::decode_text(value);
}

std::optional<std::uint8_t> fn_max_ffd(const command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(
      e.requests().find_request(step::register_read, {ffd_versions_counter, 0x00, 0x00}), fn_max_ffd_offset, available);
  const std::uint8_t code = codec::read_uint8(in);
  if (in.failed()) return std::nullopt;
  return code;
}

bool write_report(const QString& path, const std::vector<std::uint8_t>& bytes) {
  safe_file_writer file(path);
  return file.open() && file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) &&
         file.commit();
}

std::optional<reply_source> notices_report(command_engine& e, const device_request&) {
  const std::optional<QString> regno = registration_number(e);
  const std::optional<QString> serial = answer_text(e, step::fn_number_read, 2, serial_width);
  const std::optional<std::uint8_t> ffd = fn_max_ffd(e);
  if (!regno || !serial || !ffd) {
    e.layout_failed(step::sales_notice_confirm_queue);
    return std::nullopt;
  }
  std::vector<notice> notices;
  for (const device_request* r : e.requests().find_requests(step::sales_notice_collect)) {
    codec::byte_cursor in(r->data);
    notices.push_back({codec::read_uint32_le(in), &r->answer});
  }
  const std::uint32_t first = notices.empty() ? 0 : notices.front().number;
  const std::uint32_t last = notices.empty() ? 0 : notices.back().number;
  const std::uint64_t ffd_version = ffd_version_to_param(*ffd);

  std::vector<std::uint8_t> report;
  append_field(QStringLiteral("Отчет о реализации маркированного товара"), title_width, report);
  append_field(QStringLiteral("Модуль чтения архива документов из ФН, версия %1.%2.%3. Тессел")
                   .arg(version_major())
                   .arg(version_minor())
                   .arg(version_patch()),
               module_width, report);
  append_field(*regno, registration_width, report);
  append_field(*serial, serial_width, report);
  codec::write_uint8(static_cast<std::uint8_t>(ffd_version), report);
  codec::write_uint32_le(first, report);
  codec::write_uint32_le(last, report);
  codec::write_uint32_le(static_cast<std::uint32_t>(notices.size()), report);
  codec::write_uint32_le(0, report);
  for (const notice& n : notices) codec::write_bytes(*n.bytes, report);
  const std::uint32_t crc =
      static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), report.data(), static_cast<uInt>(report.size())));
  for (std::size_t i = 0; i < 4; ++i) report[header_check_offset + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  static_assert(title_width + module_width + registration_width + serial_width + 1 + 4 * 3 == header_check_offset);
  static_assert(header_check_offset + 4 == header_size);

  const QString path = e.params().input(LIBKVIT_PARAM_FN_DOCUMENT_TYPE)->to_string();
  if (!write_report(path, report)) {
    // The notices stay unconfirmed in the FN: the report was their only copy.
    e.log(QStringLiteral("error the sales-notice report cannot be written"));
    e.stop_with(error::file_not_found);
    return std::nullopt;
  }
  parameter_store& p = e.params();
  p.set_output_string(LIBKVIT_PARAM_SERIAL_NUMBER, *serial);
  p.set_output_int(LIBKVIT_PARAM_FN_MAX_FFD_VERSION, static_cast<std::int64_t>(ffd_version));
  p.set_output_int(LIBKVIT_PARAM_NOTICE_IS_BEGIN, first);
  p.set_output_int(LIBKVIT_PARAM_DOCUMENT_NUMBER_END, last);
  p.set_output_int(LIBKVIT_PARAM_NOTICE_COUNT, static_cast<std::int64_t>(notices.size()));
  for (const notice& n : notices) {
    std::vector<std::uint8_t> confirm = {0x01};
    codec::write_uint32_le(n.number, confirm);
    codec::write_uint16_le(notice_crc16(*n.bytes), confirm);
    if (!e.queue(step::sales_notice_confirm, {0x00}) || !e.queue(step::sales_notice_confirm, std::move(confirm)))
      return std::nullopt;
  }
  return std::nullopt;
}

// "No more data" ends the list of notices.
bool sales_notices_accept(const command_engine&, const device_request& request, error::value code) {
  return code == error::fn_no_more_data && request.step == step::sales_notice_next;
}

}  // namespace

void add_sales_notice_commands(command_registry& registry) {
  registry.add(command_row{command_type::SALE_OF_LABELED_PRODUCTS,
                           wait_class::device_command,
                           queue_sales_notices,
                           nullptr,
                           {},
                           sales_notices_accept});
  registry.add(pseudo_step_row{step::sales_notice_begin, notices_begin});
  registry.add(pseudo_step_row{step::sales_notice_pieces, notice_pieces});
  registry.add(pseudo_step_row{step::sales_notice_collect, notice_collect});
  registry.add(pseudo_step_row{step::sales_notice_confirm_queue, notices_report});
}

}  // namespace ts::driver
