// The X report and the two status documents: the shift's, the cash drawer's and the FN's state.
#include <memory>

#include "libkvit.h"
#include "log/log_value.h"
#include "object/method_frame.h"
#include "object/values.h"

using addin_values::sum_text;
using addin_values::unsigned_text;

// The report type is set only after the cashier is registered, directly before the report that
// uses it. A failed device check or cashier step returns before anything is printed.
variant_value LirakTesselDOX::printXReport(const variant_value& deviceId, const variant_value& input) {
  logger("printXReport");
  return guard("printXReport", [&]() -> variant_value {
    if (!check_device_id(deviceId)) return false;
    if (!cashier_block(input, "printXReport error operatorLogin()", false)) return false;
    kvit_for_xdo->setParam(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_X);
    if (kvit_for_xdo->report() != 0) {
      logger("printXReport error report()");
      return false;
    }
    return true;
  });
}

// Runs a chain of queries and copies what each one answers before the next is sent, since they
// share the driver's parameters: the date and document number, for example, are read after
// different queries with different meanings. The first query that fails ends the call with false
// and leaves `output` as it was.
variant_value LirakTesselDOX::getCurrentStatus(const variant_value& deviceId, const variant_value& input,
                                               variant_value& output) {
  logger("getCurrentStatus test");
  // A binding made for this call alone is released however the call ends, after the guard has
  // taken the driver's error of a failure.
  std::shared_ptr<void> release;
  return guard("getCurrentStatus", [&]() -> variant_value {
    // A binding that already exists is used as it is and outlives the call: `release` then stays
    // empty and has nothing to run.
    if (!kvit_for_xdo) {
      logger("getCurrentStatus make_shared Kvit");
      create_kvit();
      // The pointer is only borrowed: the deleter does not free the object, it resets the driver
      // member, so the next call again finds no binding.
      release.reset(this, [](LirakTesselDOX* self) {
        self->logger("getCurrentStatus make_shared Kvit reset");
        self->kvit_for_xdo.reset();
      });
    }
    logger(log_value(value_as<std::string>(input)));
    if (!check_device_id(deviceId)) return false;
    if (!cashier_block(input, "getCurrentStatus error operatorLogin()", false)) return false;
    const char* query_failure = "getCurrentStatus error queryData()";
    const char* fn_failure = "getCurrentStatus error fnQueryData()";
    if (!register_query(LIBKVIT_DT_STATUS, query_failure)) return false;
    // Outside fiscal mode the last document is not asked for, and the check number stays "0".
    std::string check = "0";
    if (kvit_for_xdo->getParamBool(LIBKVIT_PARAM_FN_FISCAL)) {
      if (!fn_query(LIBKVIT_FNDT_LAST_DOCUMENT, fn_failure)) return false;
      check = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_DOCUMENT_NUMBER));
    }
    // One answer supplies both numbers, and the receipt number goes into ShiftClosingCheckNumber.
    if (!fn_query(LIBKVIT_FNDT_SHIFT, fn_failure)) return false;
    const std::string receipt = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_RECEIPT_NUMBER));
    const std::string shift = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_SHIFT_NUMBER));
    if (!register_query(LIBKVIT_DT_CASH_SUM, query_failure)) return false;
    const std::string cash = sum_text(kvit_for_xdo->getParamDouble(LIBKVIT_PARAM_SUM));
    backlog ofd;
    if (!backlog_query(fn_failure, ofd)) return false;
    if (!register_query(LIBKVIT_DT_SHIFT_STATE, query_failure)) return false;
    // The driver's state is moved up by one: 0 becomes "1" and 1 becomes "2", the same scale on
    // which closeShift writes 1 and openShift writes 2.
    const std::string state = std::to_string(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_SHIFT_STATE) + 1);
    if (!fn_query(LIBKVIT_FNDT_VALIDITY, "getCurrentStatus error method fnQueryData()")) return false;
    const std::string validity = date_text(LIBKVIT_PARAM_DATE_TIME);
    const std::string indent(21, ' ');
    // The 33 spaces are the indent of 21 plus the 12 characters that open the Parameters element,
    // so each attribute lines up under the first.
    const std::string line = "\n" + std::string(33, ' ');
    // The values go in without escaping, as they are numbers and dates formatted by the helpers
    // and not free text.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + indent + "<OutputParameters>\n" + indent +
        "<Parameters ShiftNumber=\"" + shift + "\"" + line + "ShiftState=\"" + state + "\"" + line + "CheckNumber=\"" +
        check + "\" " + line + "ShiftClosingCheckNumber=\"" + receipt + "\" " + line + "CashBalance=\"" + cash + "\" " +
        line + "BacklogDocumentsCounter=\"" + ofd.count + "\"  " + line + "BacklogDocumentFirstNumber=\"" +
        ofd.first_number + "\" " + line + "BacklogDocumentFirstDateTime=\"" + ofd.first_date + "\" FNValidityDate=\"" +
        validity + "\"/>\n" + indent + "</OutputParameters>";
    output = document;
    logger(log_value(document));
    return true;
  });
}

// Prints the settlements report first and then gathers the status, so a false from one of the
// later queries does not mean that nothing was printed. The answer is a shorter relative of
// getCurrentStatus's: it has no shift, check or receipt number.
variant_value LirakTesselDOX::reportCurrentStatusOfSettlements(const variant_value& deviceId,
                                                               const variant_value& input, variant_value& output) {
  logger("reportCurrentStatusOfSettlements");
  return guard("reportCurrentStatusOfSettlements", [&]() -> variant_value {
    if (!check_device_id(deviceId)) return false;
    if (!cashier_block(input, "reportCurrentStatusOfSettlements error operatorLogin()")) return false;
    kvit_for_xdo->setParam(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_OFD_EXCHANGE_STATUS);
    if (kvit_for_xdo->report() != 0) return false;
    // The null text makes the helper fail silently; the same goes for the backlog and shift state
    // queries below, and only the validity query writes a line of its own to the log.
    if (!register_query(LIBKVIT_DT_CASH_SUM, nullptr)) return false;
    const std::string cash = sum_text(kvit_for_xdo->getParamDouble(LIBKVIT_PARAM_SUM));
    backlog ofd;
    if (!backlog_query(nullptr, ofd)) return false;
    if (!register_query(LIBKVIT_DT_SHIFT_STATE, nullptr)) return false;
    // Shifted by one as in getCurrentStatus, so both documents report the state on the same scale.
    const std::string state = std::to_string(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_SHIFT_STATE) + 1);
    if (!fn_query(LIBKVIT_FNDT_VALIDITY, "reportCurrentStatusOfSettlements error method fnQueryData()")) return false;
    const std::string validity = date_text(LIBKVIT_PARAM_DATE_TIME);
    // Written on one line with single quotes, unlike getCurrentStatus, whose document is laid out
    // over several lines with double quotes.
    const std::string result = "<?xml version='1.0' encoding='UTF-8'?><OutputParameters><Parameters ShiftState='" +
                               state + "' CashBalance='" + cash + "' BacklogDocumentsCounter='" + ofd.count +
                               "' BacklogDocumentFirstNumber='" + ofd.first_number +
                               "' BacklogDocumentFirstDateTime='" + ofd.first_date + "' FNValidityDate='" + validity +
                               "'/></OutputParameters>";
    logger(log_value(result));
    output = result;
    return true;
  });
}
