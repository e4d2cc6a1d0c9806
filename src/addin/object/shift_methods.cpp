// Shift opening and closing: the open receipt cancelled, the cashier and place registered, the
// shift operation, and the shift's and the FN's state (with the shift counters on closing).
#include "libkvit.h"
#include "log/log_value.h"
#include "object/method_frame.h"
#include "object/values.h"
#include "text/conversions.h"

using addin_values::sum_text;
using addin_values::unsigned_text;
using ts::driver::document_once;
using ts::driver::fiscal_document;

namespace {

// The result completes the name of a counters element in closeShift: a sell return gives "2" and
// so CountersOperationType2. A type outside the four gives an empty text, and the element's name
// then ends without a number.
std::string operation_number(int receipt_type) {
  switch (receipt_type) {
    case LIBKVIT_RT_SELL:
      return "1";
    case LIBKVIT_RT_SELL_RETURN:
      return "2";
    case LIBKVIT_RT_BUY:
      return "3";
    case LIBKVIT_RT_BUY_RETURN:
      return "4";
    default:
      return "";
  }
}

}  // namespace

// Takes the date from the current answer. Several queries put different dates under the same
// parameter, so the caller has to read it right after the query it belongs to.
std::string LirakTesselDOX::date_text(int id) {
  return Protocol::Kvit::str(tm_to_wstr(kvit_for_xdo->getParamDateTime(id)));
}

// Selects the kind of data and runs the query; the results stay in the driver's parameters, where
// the caller picks them up before the next query. With a null `failure` the error goes unlogged
// here, and the caller learns of it only from the result.
bool LirakTesselDOX::fn_query(int type, const char* failure) {
  kvit_for_xdo->setParam(LIBKVIT_PARAM_FN_DATA_TYPE, type);
  if (kvit_for_xdo->fnQueryData() == 0) return true;
  if (failure != nullptr) logger(failure);
  return false;
}

// The counterpart of fn_query for the register's own data. It uses another type parameter and
// another driver call, so the type constants of the two are not interchangeable.
bool LirakTesselDOX::register_query(int type, const char* failure) {
  kvit_for_xdo->setParam(LIBKVIT_PARAM_DATA_TYPE, type);
  if (kvit_for_xdo->queryData() == 0) return true;
  if (failure != nullptr) logger(failure);
  return false;
}

// Fills all three texts or, when the query fails, none of them. It overwrites the current answer,
// so a document number or date of an earlier query has to be copied before this call.
bool LirakTesselDOX::backlog_query(const char* failure, backlog& out) {
  if (!fn_query(LIBKVIT_FNDT_OFD_EXCHANGE_STATUS, failure)) return false;
  out.count = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_DOCUMENTS_COUNT));
  out.first_number = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_DOCUMENT_NUMBER));
  out.first_date = date_text(LIBKVIT_PARAM_DATE_TIME);
  return true;
}

// Builds a fragment to be spliced into an attribute list in single quotes: it starts with the
// quote that closes the preceding value and leaves its own last value open. After a shift number
// of 12 the text reads ShiftNumber='12' FNError='0' FNOverflow='0' FNFail='0, and the caller's
// next piece supplies the missing quote.
bool LirakTesselDOX::fn_flags_query(const char* failure, std::string& flags) {
  if (!fn_query(LIBKVIT_FNDT_FN_INFO, failure)) return false;
  const bool need_replacement = kvit_for_xdo->getParamBool(LIBKVIT_PARAM_FN_NEED_REPLACEMENT);
  const bool exhausted = kvit_for_xdo->getParamBool(LIBKVIT_PARAM_FN_RESOURCE_EXHAUSTED);
  const bool overflow = kvit_for_xdo->getParamBool(LIBKVIT_PARAM_FN_MEMORY_OVERFLOW);
  flags = std::string("' FNError='") + (need_replacement ? "1" : "0") + "' FNOverflow='" + (overflow ? "1" : "0") +
          "' FNFail='" + (exhausted ? "1" : "0");
  return true;
}

// On a failed parse the details are logged here, so callers only have to return. The text is
// passed as a C string, which means that parsing ends at the first zero character.
bool LirakTesselDOX::parse_document(const variant_value& text, pugi::xml_document& document) {
  const std::string& xml = value_as<std::string>(text);
  const pugi::xml_parse_result parsed = document.load_string(xml.c_str());
  if (!parsed) loggingParseErrors(xml, document, parsed);
  return static_cast<bool>(parsed);
}

// Finds the element in three shapes of document: as the root, inside a root of the same name, or
// one level below a root of any other name. A null node comes back when none of them fits, and
// callers can test for it.
pugi::xml_node LirakTesselDOX::root_element(const pugi::xml_document& document, const char* name) {
  if (const pugi::xml_node element = document.child(name)) {
    // <RequestKM><RequestKM GUID="…"/></RequestKM>: a root of that name without attributes that
    // wraps its element.
    if (const pugi::xml_node inner = element.child(name); inner && !element.first_attribute()) return inner;
    return element;
  }
  // With the name Parameters, a document whose root is InputParameters is resolved here to the
  // Parameters element inside it. For an empty document first_child gives a null node, and child
  // on that gives a null node again.
  return document.first_child().child(name);
}

// The input is parsed anew for this step and dropped afterwards. `login_failure` is logged only
// when registering the cashier or place fails; a parse error has already been logged by
// parse_document.
bool LirakTesselDOX::cashier_block(const variant_value& input, const char* login_failure, bool with_place) {
  pugi::xml_document document;
  if (!parse_document(input, document)) return false;
  if (set_cashier_and_place(document, with_place) != 0) {
    logger(login_failure);
    return false;
  }
  return true;
}

// The common start of openShift and closeShift. False means stop; true with `held` unset means the
// caller must still carry out the shift operation; true with `held` set means the operation must
// be skipped and only its result read.
bool LirakTesselDOX::shift_head(const char* name, const variant_value& deviceId, const variant_value& input,
                                fiscal_document kind, bool& held) {
  held = false;
  if (!check_device_id(deviceId)) return false;
  // 1C repeats a shift document it was told failed: one whose answer was lost is not made twice.
  const std::string* text = std::get_if<std::string>(&input);
  // The key joins the method's name and the whole input text, so the same text sent to openShift
  // and to closeShift counts as two documents, while an identical repeat to the same method gives
  // the same key. Input that is not a string is keyed by the name alone.
  switch (begin_document(kind, std::string(name) + "\n" + (text != nullptr ? *text : std::string()))) {
    case document_once::outcome::failed:
      logger(std::string(name) + " error method queryData()");
      return false;
    // Returns before the receipt is cancelled or the cashier registered, so a repeat of a document
    // already made goes straight to reading the answer.
    case document_once::outcome::held:
      held = true;
      return true;
    case document_once::outcome::go_on:
    case document_once::outcome::recovered:
      break;
  }
  // Without a receipt in progress the first condition ends the test and no cancel is sent.
  if (receipt_type_request() != 0 && kvit_for_xdo->cancelReceipt() != 0) {
    logger(std::string(name) + "() error cancelReceipt()");
    return false;
  }
  // The temporary string behind the pointer lives until the call returns, which is long enough
  // because cashier_block only logs it.
  return cashier_block(input, (std::string(name) + " error method operatorLogin()").c_str());
}

// Two phases with different failures: up to the shift operation a failure returns false, and after
// it answer_unread is returned, since the operation itself has succeeded.
variant_value LirakTesselDOX::openShift(const variant_value& deviceId, const variant_value& input,
                                        variant_value& output) {
  logger("openShift");
  return guard("openShift", [&]() -> variant_value {
    bool held = false;
    if (!shift_head("openShift", deviceId, input, fiscal_document::shift_opening, held)) return false;
    // For a held document the first condition ends the test, so the operation is not carried out a
    // second time.
    if (!held && close_document(fiscal_document::shift_opening) == document_once::outcome::failed) {
      logger("openShift error method openShift()");
      return false;
    }
    // The shift is open: a read of its output document that fails leaves it for 1C's repeat.
    const char* failure = "openShift error method fnQueryData()";
    if (!fn_query(LIBKVIT_FNDT_LAST_DOCUMENT, failure)) return answer_unread();
    // Read before the following queries, because the validity date further down comes from the
    // same parameter.
    const std::string date = date_text(LIBKVIT_PARAM_DATE_TIME);
    if (!fn_query(LIBKVIT_FNDT_SHIFT, failure)) return answer_unread();
    const std::string shift = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_SHIFT_NUMBER));
    std::string flags;
    if (!fn_flags_query(failure, flags)) return answer_unread();
    if (!fn_query(LIBKVIT_FNDT_VALIDITY, failure)) return answer_unread();
    const std::string validity = date_text(LIBKVIT_PARAM_DATE_TIME);
    // The state is the literal 2, as this point is reached only with the shift opened. No quote is
    // written between the shift number and the flags, because the flags bring it with them.
    const std::string document =
        "<?xml version='1.0' encoding='UTF-8'?><OutputParameters><Parameters ShiftState='2' DateTime='" + date +
        "' ShiftNumber='" + shift + flags + "' FNValidityDate='" + validity + "'/></OutputParameters>";
    logger(log_value(document));
    output = document;
    return true;
  });
}

// Follows openShift's two phases, with a longer answer: the cash balance, the backlog and the
// counters per type of operation are added. The text is put together in `document` and given to
// `output` only once the counters have been read.
variant_value LirakTesselDOX::closeShift(const variant_value& deviceId, const variant_value& input,
                                         variant_value& output) {
  logger("closeShift");
  return guard("closeShift", [&]() -> variant_value {
    bool held = false;
    if (!shift_head("closeShift", deviceId, input, fiscal_document::shift_closing, held)) return false;
    if (!held) {
      // Set after shift_head and directly before the operation, so that no step of the common
      // start comes between the type and its use.
      kvit_for_xdo->setParam(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
      if (close_document(fiscal_document::shift_closing) == document_once::outcome::failed) {
        logger("closeShift error method report()");
        return false;
      }
    }
    // The shift is closed: a read of its output document that fails leaves it for 1C's repeat.
    const char* fn_failure = "closeShift error method fnQueryData()";
    if (!fn_query(LIBKVIT_FNDT_LAST_DOCUMENT, fn_failure)) return answer_unread();
    // Must be copied at once: the backlog query later puts the number of another document under
    // the same parameter.
    const std::string check = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_DOCUMENT_NUMBER));
    const std::string date = date_text(LIBKVIT_PARAM_DATE_TIME);
    if (!fn_query(LIBKVIT_FNDT_SHIFT, fn_failure)) return answer_unread();
    const std::string receipt = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_RECEIPT_NUMBER));
    const std::string shift = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_SHIFT_NUMBER));
    if (!register_query(LIBKVIT_DT_CASH_SUM, "closeShift error method queryData()")) return answer_unread();
    const std::string cash = sum_text(kvit_for_xdo->getParamDouble(LIBKVIT_PARAM_SUM));
    backlog ofd;
    if (!backlog_query(fn_failure, ofd)) return answer_unread();
    std::string flags;
    if (!fn_flags_query(fn_failure, flags)) return answer_unread();
    if (!fn_query(LIBKVIT_FNDT_VALIDITY, fn_failure)) return answer_unread();
    const std::string validity = date_text(LIBKVIT_PARAM_DATE_TIME);
    // The Parameters element is left open here, because the counters are added as its children; it
    // is closed after the loop.
    std::string document =
        "<?xml version='1.0' encoding='UTF-8'?><OutputParameters><Parameters ShiftState='1' CheckNumber='" + check +
        "' DateTime='" + date + "' ShiftClosingCheckNumber='" + receipt + "' ShiftNumber='" + shift +
        "' CashBalance='" + cash + "' BacklogDocumentsCounter='" + ofd.count + "' BacklogDocumentFirstNumber='" +
        ofd.first_number + "' BacklogDocumentFirstDateTime='" + ofd.first_date + flags + "' FNValidityDate='" +
        validity + "'>";

    kvit_for_xdo->setParam(LIBKVIT_PARAM_RECORDS_TYPE, LIBKVIT_RT_FN_SUM_COUNTERS);
    kvit_for_xdo->setParam(LIBKVIT_PARAM_FN_COUNTERS_TYPE, LIBKVIT_FNCT_SHIFT);
    // A failure here no longer concerns the closing itself, so it too is reported as an unread
    // answer.
    if (kvit_for_xdo->beginReadRecords() != 0) {
      logger("closeShift error method beginReadRecords()");
      return answer_unread();
    }
    // The id of this reading is kept in a local copy and set again before every further read and
    // before the end, since the parameters are shared and each of those calls has to address the
    // same reading.
    const std::wstring records = kvit_for_xdo->getParamString(LIBKVIT_PARAM_RECORDS_ID);
    kvit_for_xdo->setParam(LIBKVIT_PARAM_RECORDS_ID, records);
    // One pass per record; any result other than zero ends the loop. Without a single record the
    // document simply has no counters elements.
    while (kvit_for_xdo->readNextRecord() == 0) {
      const std::string n = operation_number(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_RECEIPT_TYPE));
      const std::string receipts = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_RECEIPTS_COUNT));
      const std::string corrections = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_CORRECTIONS_COUNT));
      const std::string receipts_sum = sum_text(kvit_for_xdo->getParamDouble(LIBKVIT_PARAM_RECEIPTS_SUM));
      const std::string corrections_sum = sum_text(kvit_for_xdo->getParamDouble(LIBKVIT_PARAM_CORRECTIONS_SUM));
      document += "<CountersOperationType" + n + "><Parameters CheckCount='" + receipts + "' TotalChecksAmount='" +
                  receipts_sum + "' CorrectionCheckCount='" + corrections + "' TotalCorrectionChecksAmount='" +
                  corrections_sum + "'/></CountersOperationType" + n + ">";
      kvit_for_xdo->setParam(LIBKVIT_PARAM_RECORDS_ID, records);
    }
    kvit_for_xdo->setParam(LIBKVIT_PARAM_RECORDS_ID, records);
    // Ends the reading that beginReadRecords started; the return for a failed beginReadRecords
    // does not come through here because no reading was begun.
    kvit_for_xdo->endReadRecords();
    document += "</Parameters></OutputParameters>";
    logger(log_value(document));
    output = document;
    return true;
  });
}
