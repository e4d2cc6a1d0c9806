#include <QTextCodec>

#include "codec/codec_readers.h"
#include "command/command_engine.h"
#include "libkvit.h"
#include "logger/logger_base.h"

namespace ts::driver {

void command_engine::decode_ibm866_text(const std::vector<std::uint8_t>& answer, std::size_t offset) {
  if (offset >= answer.size()) return;
  static QTextCodec* const codec = QTextCodec::codecForName("IBM 866");
  const auto* begin = reinterpret_cast<const char*>(answer.data()) + offset;
  const int size = static_cast<int>(answer.size() - offset);
  const QString text = codec != nullptr ? codec->toUnicode(begin, size) : QString::fromLatin1(begin, size);
  params_.set_output_string(LIBKVIT_PARAM_TEXT, text);
}

void command_engine::store_text(std::int32_t step, std::size_t offset) {
  // A missing or short answer leaves no text: the register printed nothing to report.
  const device_request* request = requests_.find_first_request(step);
  if (request != nullptr) decode_ibm866_text(request->answer, offset);
}

void command_engine::build_report_result() {
  const params::param* type = params_.input(LIBKVIT_PARAM_REPORT_TYPE);
  if (type == nullptr) return;
  switch (type->to_int()) {
    case 0:
      store_text(55, 3);
      break;
    case 1:
    case 3:
      store_text(54, 3);
      break;
    case 2:
      store_text(74, 3);
      break;
    case 7:
      store_text(75, 3);
      break;
    case 12:
      store_text(76, 3);
      break;
    case 5:
    case 30:
    case 31:
      store_text(73, 3);
      break;
    case 6:
      store_text(73, 3);
      store_text(4, 3);  // stored only when step 73 gave no text
      break;
    default:
      break;
  }
}

void command_engine::build_command_result() {
  bool available = false;
  switch (command_) {
    case command_type::OPEN_DEVICE: {
      codec::byte_cursor in = answer_from(requests_.find_first_request(12), 2, available);
      if (!available) {
        log(QStringLiteral("kkt version not reported"));
        break;
      }
      const std::uint64_t major = codec::read_bcd(in, 1);
      const std::uint64_t minor = codec::read_bcd(in, 1);
      const std::uint64_t build = codec::read_bcd(in, 2);
      if (in.failed()) {
        layout_failed(12);
        return finish_with_error(error::unknown);
      }
      firmware_version_ = static_cast<std::int64_t>(major * 10000000 + minor * 100000 + build);
      log(QStringLiteral("Start work with kkt version: %1").arg(firmware_version_));
      break;
    }
    case command_type::REPORT:
      build_report_result();
      break;
    case command_type::CASH_INCOME:
      store_text(30, 3);
      break;
    case command_type::CASH_OUTCOME:
      store_text(31, 3);
      break;
    case command_type::OPEN_SHIFT:
      store_text(29, 3);
      break;
    case command_type::CHECK_DOCUMENT_CLOSED: {
      codec::byte_cursor in = answer_from(requests_.find_first_request(3), 18, available);
      const std::uint8_t receipt = codec::read_uint8(in);
      if (in.failed()) {
        layout_failed(3);
        return finish_with_error(error::unknown);
      }
      params_.set_output_bool(LIBKVIT_PARAM_DOCUMENT_CLOSED, receipt == 0);
      params_.set_output_bool(LIBKVIT_PARAM_DOCUMENT_PRINTED, true);
      break;
    }
    case command_type::PRINT_CLICHE:
      store_text(37, 3);
      break;
    case command_type::PRINT_TEXT:
    case command_type::LINE_FEED:
      store_text(33, 2);
      break;
    case command_type::PRINT_TEXT_AREA:
      store_text(34, 3);
      // A formatted text line runs as this command; the caller sent PRINT_TEXT.
      command_ = command_type::PRINT_TEXT;
      break;
    case command_type::RUN_COMMAND: {
      const device_request* request = requests_.find_first_request(44);
      if (request == nullptr) {
        layout_failed(44);
        return finish_with_error(error::unknown);
      }
      params_.set_output_bytes(LIBKVIT_PARAM_ANSWER_BUFFER, request->answer);
      break;
    }
    case command_type::WRITE_DATE_TIME:
      store_text(45, 3);
      break;
    case command_type::INIT_DEVICE:
      store_text(45, 3);
      store_text(48, 3);  // stored only when step 45 gave no text
      break;
    case command_type::PAYMENT: {
      codec::byte_cursor in = answer_from(requests_.find_first_request(66), 2, available);
      const std::uint64_t remainder = codec::read_bcd(in, 5);
      const std::uint64_t change = codec::read_bcd(in, 5);
      if (in.failed()) {
        layout_failed(66);
        return finish_with_error(error::unknown);
      }
      params_.set_output_double(LIBKVIT_PARAM_REMAINDER, static_cast<double>(remainder) / 100.0);
      params_.set_output_double(LIBKVIT_PARAM_CHANGE, static_cast<double>(change) / 100.0);
      break;
    }
    case command_type::CLOSE_RECEIPT:
      store_text(67, 3);
      break;
    case command_type::FN_OPERATION: {
      const params::param* type = params_.input(LIBKVIT_PARAM_FN_OPERATION_TYPE);
      const std::uint64_t t = type != nullptr ? type->to_int() : ~0ull;
      if (t <= 2) store_text(70, 3);
      if (t == 3) store_text(71, 3);
      break;
    }
    case command_type::READ_MODEL_FLAGS:
      params_.set_output_bool(LIBKVIT_PARAM_CAP_54FZ, true);
      params_.set_output_bool(LIBKVIT_PARAM_CAP_MANUAL_CLICHE_CONTROL, true);
      params_.set_output_bool(LIBKVIT_PARAM_CAP_DISABLE_PRINT_REPORTS, true);
      params_.set_output_int(LIBKVIT_PARAM_CAP_PAYMENTS_COUNT, 10);
      params_.set_output_bool(LIBKVIT_PARAM_NEW_PLATFORM, false);
      break;
    default:
      // The other commands report through their requests' codes alone.
      break;
  }
  finish_with_error(error::ok);
}

}  // namespace ts::driver
