// The closing of the fiscal documents of the add-in's methods (receipts, corrections, cash in
// and out, the shift's opening and closing), fiscalised once whatever the link does: the
// driver's course over the bound driver, with its lines in the add-in's log and its failures
// for GetLastError.
#include <thread>

#include "libkvit.h"
#include "log/log_value.h"
#include "object/lirak_tessel_dox.h"
#include "text/conversions.h"

using ts::driver::document_once;
using ts::driver::fiscal_document;

class LirakTesselDOX::document_register final : public ts::driver::closing_register {
 public:
  explicit document_register(LirakTesselDOX& object) : object_(object), kvit_(*object.kvit_for_xdo) {}

  int close_document(fiscal_document kind) override {
    switch (kind) {
      case fiscal_document::receipt:
        return kvit_.closeReceipt();
      case fiscal_document::cash_income:
        return kvit_.cashIncome();
      case fiscal_document::cash_outcome:
        return kvit_.cashOutcome();
      case fiscal_document::shift_opening:
        return kvit_.openShift();
      case fiscal_document::shift_closing:
        return kvit_.report();
      case fiscal_document::registration:
        return kvit_.fnOperation();
      case fiscal_document::exchange_report:
        return kvit_.report();
    }
    return -1;
  }
  int query_data(int data_type) override {
    kvit_.setParam(LIBKVIT_PARAM_DATA_TYPE, data_type);
    return kvit_.queryData();
  }
  int fn_document(std::uint32_t number) override {
    kvit_.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_DOCUMENT_BY_NUMBER);
    kvit_.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<unsigned int>(number));
    return kvit_.fnQueryData();
  }
  std::int32_t get_int(int id) override { return kvit_.getParamInt(id); }
  int cancel_receipt() override { return kvit_.cancelReceipt(); }
  bool opened() override { return kvit_.isOpened(); }
  int reopen() override { return kvit_.open(); }
  // The add-in keeps nothing to print after a document.
  void closing_made(fiscal_document) override {}
  int error_code() override { return kvit_.errorCode(); }
  std::string error_text() override { return Protocol::Kvit::str(kvit_.errorDescription()); }
  void fail(int code, const std::string& text) override { object_.refuse(code, text); }
  void log(const std::string& line) override { object_.logger(log_value(line)); }
  void pause(std::chrono::milliseconds wait) override { std::this_thread::sleep_for(wait); }

 private:
  LirakTesselDOX& object_;
  Protocol::Kvit::Kvit& kvit_;
};

document_once::outcome LirakTesselDOX::begin_document(fiscal_document kind, const std::string& request) {
  document_register r(*this);
  return documents.begin(r, kind, request);
}

document_once::outcome LirakTesselDOX::close_document(fiscal_document kind) {
  document_register r(*this);
  return documents.close(r, kind);
}

bool LirakTesselDOX::answer_unread() {
  document_register r(*this);
  documents.answer_lost(r);
  return false;
}
