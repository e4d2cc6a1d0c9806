// Reports: the shift's closing (Z) and X reports, the OFD exchange status, copies of the last
// document and of FN documents by number, the FN registrations, the register's information,
// the OFD connection test (then the mode polled until the test is done) and the service
// report. Each answers with the text it printed.
#include "codec/codec_writers.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// The OFD test runs on after its request is answered: the mode is read once it has had time.
constexpr std::int64_t ofd_test_first_read_ms = 2000;

// The document number of a report by number; false (the command ended) when it is missing or
// does not fit its field.
bool document_number(command_engine& e, std::uint64_t limit, std::uint64_t& number) {
  const params::param* p = e.params().input(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  if (p == nullptr) return refuse_missing(e, LIBKVIT_PARAM_DOCUMENT_NUMBER);
  number = p->to_int();
  if (number > limit) {
    e.log(QStringLiteral("error document number %1 does not fit the register's field").arg(number));
    e.finish_with_error(error::invalid_param);
    return false;
  }
  return true;
}

void queue_report(command_engine& e, const std::string&) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_REPORT_TYPE);
  if (type == nullptr) {
    refuse_missing(e, LIBKVIT_PARAM_REPORT_TYPE);
    return;
  }
  std::uint64_t number = 0;
  switch (type->to_int()) {
    case LIBKVIT_RT_CLOSE_SHIFT:
      if (!write_shift_report_tags(e)) return;
      e.queue(step::shift_close,
              {static_cast<std::uint8_t>(e.params().input_true(LIBKVIT_PARAM_REPORT_ELECTRONICALLY))});
      return;
    case LIBKVIT_RT_X:
      e.queue(step::x_report, {0x01});
      return;
    case LIBKVIT_RT_LAST_DOCUMENT:
      e.queue(step::last_document_print);
      return;
    case LIBKVIT_RT_OFD_EXCHANGE_STATUS:
      if (!write_shift_report_tags(e)) return;
      e.queue(step::x_report, {0x09});
      return;
    case LIBKVIT_RT_KKT_INFO:
      e.queue(step::report_print, {0x01, 0x01, 0x00});
      return;
    case LIBKVIT_RT_OFD_TEST:
      if (e.queue(step::report_print, {0x01, 0x06, 0x00}) && e.queue(step::mode_read, {}, true, ofd_test_first_read_ms))
        e.queue(step::mode_poll, {0x55, 0x00, 0x00}, no_reply);
      return;
    case LIBKVIT_RT_FN_DOC_BY_NUMBER: {
      if (!document_number(e, 9999999999ull, number)) return;
      std::vector<std::uint8_t> data;
      (void)codec::write_bcd(number, 5, data);  // ten digits checked above
      e.queue(step::document_print, std::move(data));
      return;
    }
    case LIBKVIT_RT_FN_REGISTRATIONS:
      e.queue(step::registrations_print);
      return;
    case LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER: {
      if (!document_number(e, 0xFFFFFFFFull, number)) return;
      std::vector<std::uint8_t> data = {0x01, 0x1E};
      codec::write_uint32_le(static_cast<std::uint32_t>(number), data);
      e.queue(step::report_print, std::move(data));
      return;
    }
    case 31:
      e.queue(step::report_print, {0x01, 0x1F, 0x00});
      return;
    default:
      refuse_unsupported(e, LIBKVIT_PARAM_REPORT_TYPE, type->to_int());
      return;
  }
}

// The shift's closing report and the report on the settlements' state are FN documents: they
// take the cashier and the place of settlement. The other reports are none and take no tag.
bool report_tag(const command_engine& e, int tag) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_REPORT_TYPE);
  if (type == nullptr) return false;
  const std::uint64_t report = type->to_int();
  if (report == LIBKVIT_RT_CLOSE_SHIFT) return shift_report_tag(tag);
  if (report == LIBKVIT_RT_OFD_EXCHANGE_STATUS) return tag == 1009 || tag == 1187;
  return false;
}

bool report_result(command_engine& e) {
  const params::param* type = e.params().input(LIBKVIT_PARAM_REPORT_TYPE);
  if (type == nullptr) return true;
  switch (type->to_int()) {
    case LIBKVIT_RT_CLOSE_SHIFT:
      e.store_text(step::shift_close, 3);
      break;
    case LIBKVIT_RT_X:
    case LIBKVIT_RT_OFD_EXCHANGE_STATUS:
      e.store_text(step::x_report, 3);
      break;
    case LIBKVIT_RT_LAST_DOCUMENT:
      e.store_text(step::last_document_print, 3);
      break;
    case LIBKVIT_RT_FN_DOC_BY_NUMBER:
      e.store_text(step::document_print, 3);
      break;
    case LIBKVIT_RT_FN_REGISTRATIONS:
      e.store_text(step::registrations_print, 3);
      break;
    case LIBKVIT_RT_KKT_INFO:
    case LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER:
    case 31:
      e.store_text(step::report_print, 3);
      break;
    case LIBKVIT_RT_OFD_TEST:
      e.store_text(step::report_print, 3);
      e.store_text(step::mode_read, 3);  // stored only when report_print gave no text
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void add_report_commands(command_registry& registry) {
  registry.add(
      command_row{command_type::REPORT, wait_class::report, queue_report, report_result, {}, nullptr, report_tag});
}

}  // namespace ts::driver
