#include <QTextCodec>

#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/deferred_print.h"
#include "libkvit.h"

namespace ts::driver {

void command_engine::decode_ibm866_text(const std::vector<std::uint8_t>& answer, std::size_t offset) {
  if (offset >= answer.size()) return;
  static QTextCodec* const codec = QTextCodec::codecForName("IBM 866");
  const auto* begin = reinterpret_cast<const char*>(answer.data()) + offset;
  const int size = static_cast<int>(answer.size() - offset);
  const QString text = codec != nullptr ? codec->toUnicode(begin, size) : QString::fromLatin1(begin, size);
  params_.set_output_string(LIBKVIT_PARAM_TEXT, text);
}

void command_engine::store_text(step code, std::size_t offset) {
  const device_request* request = requests_.find_first_request(code);
  if (request != nullptr) decode_ibm866_text(request->answer, offset);
}

void command_engine::build_command_result() {
  // A kept print sent at its place leaves the document command's outputs as they were.
  const command_row* row = keep_outputs_ ? nullptr : registered_commands().find(command_);
  if (row != nullptr && row->result != nullptr && !row->result(*this)) {
    // A reader that fails stores why (15 for an answer that does not fit its layout).
    const params::param* stop = params_.output(LIBKVIT_PARAM_ERROR_CODE);
    return finish_with_error(
        stop != nullptr ? error::from_int(static_cast<int>(stop->to_int() & 0xFFFF)) : error::unknown, stop_reason_);
  }
  // A document tells whether all that was kept to print with it printed; the prints kept to go
  // after it follow and may still clear the flag.
  if (!keep_outputs_ && (makes_document(sent_command_) || sent_command_ == command_type::CLOSE_RECEIPT))
    params_.set_output_bool(LIBKVIT_PARAM_DOCUMENT_PRINTED, unprinted_.isEmpty());
  finish_with_error(error::ok);
}

}  // namespace ts::driver
