// The closing of a task's fiscal document, fiscalised once whatever the link does:
// beginDocument(kind) before the task sends anything, closeDocument(kind) in place of the
// closing command. The course itself is the device's document_once, over the heap's device.
#include <QString>
#include <stdexcept>
#include <string>
#include <thread>

#include "device/device_base.h"
#include "device/document_once.h"
#include "duktape/duk_text.h"
#include "duktape/engine.h"
#include "duktape/kvit/kvit_parts.h"
#include "duktape/kvit/native.h"
#include "libkvit.h"
#include "logger/logger_base.h"

namespace ts::driver::kvit {

namespace {

// The register of the course: the heap's device, called as the task scripts call it.
class device_register final : public closing_register {
 public:
  device_register(device_base& device, logger::logger_base* log) : device_(device), log_(log) {}

  int close_document(fiscal_document kind) override {
    switch (kind) {
      case fiscal_document::receipt:
        return device_.close_receipt();
      case fiscal_document::cash_income:
        return device_.cash_income();
      case fiscal_document::cash_outcome:
        return device_.cash_outcome();
      case fiscal_document::shift_opening:
        return device_.open_shift();
      case fiscal_document::shift_closing:
        return device_.report();
      case fiscal_document::registration:
        return device_.fn_operation();
      case fiscal_document::exchange_report:
        return device_.report();
    }
    return -1;
  }
  int query_data(int data_type) override {
    device_.set_param_int(LIBKVIT_PARAM_DATA_TYPE, data_type);
    return device_.query_data();
  }
  int fn_document(std::uint32_t number) override {
    device_.set_param_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_DOCUMENT_BY_NUMBER);
    device_.set_param_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<std::int32_t>(number));
    return device_.fn_query_data();
  }
  std::int32_t get_int(int id) override { return device_.get_param_int(id); }
  int cancel_receipt() override { return device_.cancel_receipt(); }
  bool opened() override { return device_.is_opened(); }
  int reopen() override { return device_.open(); }
  void closing_made(fiscal_document kind) override {
    if (kind == fiscal_document::receipt) device_.closing_confirmed();
  }
  int error_code() override { return device_.error_code(); }
  std::string error_text() override { return device_.error_description().toStdString(); }
  void fail(int code, const std::string& text) override { device_.fail_with(code, QString::fromStdString(text)); }
  void log(const std::string& line) override {
    if (log_ != nullptr)
      log_->write(
          QStringLiteral("[%1][script] %2").arg(QString::fromStdString(device_.uid()), QString::fromStdString(line)),
          0);
  }
  void pause(std::chrono::milliseconds wait) override { std::this_thread::sleep_for(wait); }

 private:
  device_base& device_;
  logger::logger_base* log_;
};

fiscal_document kind_at(duk_context* ctx) {
  const std::string name = duk::utf8_at(ctx, 0);
  const std::optional<fiscal_document> kind = fiscal_document_of(name);
  if (!kind) throw std::invalid_argument("no document kind \"" + name + "\"");
  return *kind;
}

// (kind): -1 when the register cannot be asked (the error is the device's), 0 when the task
// goes on, 1 when the register made the document of this same task before, its closing's
// answer lost (for an FN document the outputs are the FN's answer about it).
duk_ret_t begin_document(duk_context* ctx) {
  device_base& device = device_of(ctx);
  duk_require_string(ctx, 0);
  document_once* documents = engine::get_documents(ctx);
  const std::string* request = engine::get_request(ctx);
  if (documents == nullptr || request == nullptr) return duk_error(ctx, DUK_ERR_ERROR, "the script heap has no engine");
  return guarded(ctx, [&] {
    device_register r(device, engine::get_logger(ctx));
    const document_once::outcome o = documents->begin(r, kind_at(ctx), *request);
    duk_push_int(ctx, o == document_once::outcome::failed ? -1 : o == document_once::outcome::held ? 1 : 0);
    return 1;
  });
}

// (kind): the closing: -1 failed (the closing's error, a receipt left open cancelled, or that
// the document may have been fiscalised), 0 closed, 1 closed although its answer was lost.
duk_ret_t close_document(duk_context* ctx) {
  device_base& device = device_of(ctx);
  duk_require_string(ctx, 0);
  document_once* documents = engine::get_documents(ctx);
  if (documents == nullptr) return duk_error(ctx, DUK_ERR_ERROR, "the script heap has no engine");
  return guarded(ctx, [&] {
    device_register r(device, engine::get_logger(ctx));
    const document_once::outcome o = documents->close(r, kind_at(ctx));
    duk_push_int(ctx, o == document_once::outcome::failed ? -1 : o == document_once::outcome::recovered ? 1 : 0);
    return 1;
  });
}

}  // namespace

const std::vector<function_entry>& document_functions() {
  static const std::vector<function_entry> functions = {
      {"beginDocument", &begin_document, 1},
      {"closeDocument", &close_document, 1},
  };
  return functions;
}

}  // namespace ts::driver::kvit
