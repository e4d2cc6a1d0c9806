// Printing without a fiscal receipt and single register requests: text documents, cash in and
// out, a copy of an FN document, the cash drawer and the receipt line width.
#include <cmath>
#include <cstdio>
#include <map>

#include "codec/base64.h"
#include "libkvit.h"
#include "log/log_value.h"
#include "object/method_frame.h"
#include "object/values.h"
#include "text/conversions.h"

using addin_values::sum_text;
using ts::driver::document_once;
using ts::driver::fiscal_document;

namespace {

// Names are matched whole and with their case: "Code93" is found, while "CODE93" is not. The map
// is built on the first call and shared by the later ones.
const std::map<std::string, int>& barcode_types() {
  static const std::map<std::string, int> table = {
      {"EAN13", LIBKVIT_BT_EAN_13},   {"QR", LIBKVIT_BT_QR},          {"EAN8", LIBKVIT_BT_EAN_8},
      {"CODE39", LIBKVIT_BT_CODE_39}, {"Code93", LIBKVIT_BT_CODE_93}, {"CODE128", LIBKVIT_BT_CODE_128},
      {"PDF417", LIBKVIT_BT_PDF417},  {"ITF14", LIBKVIT_BT_ITF_14},
  };
  return table;
}

// The string is built from the byte range and not from a C string, so a zero byte inside the code
// does not cut it short.
std::string bytes_text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// Positions are printed in document order, each by its own driver call, and the first call that
// fails ends the method with false; what was printed before it stays on the paper. Elements other
// than TextString and Barcode are passed over.
variant_value LirakTesselDOX::printTextDocument(const variant_value& deviceId, const variant_value& document) {
  logger("printTextDocument");
  return guard("printTextDocument", [&]() -> variant_value {
    const std::string& text = value_as<std::string>(document);
    logger(log_value(text));
    pugi::xml_document parsed;
    // The result is looked at only after the device check, so when both the DeviceID and the XML
    // are bad, GetLastError tells of the DeviceID.
    const pugi::xml_parse_result result = parsed.load_string(text.c_str());
    if (!check_device_id(deviceId)) return false;
    if (!result) {
      loggingParseErrors(text, parsed, result);
      return false;
    }
    // The presence of PaperCutFlag counts, not its value: one on any text or barcode position
    // leaves out the feed and cut for the whole document. The one-position documents of
    // wrap_attribute_into_xmlstruct carry an empty flag for this, so lines printed one by one are
    // not cut apart.
    bool closing_cut = true;
    // Without Document or Positions pugixml gives null nodes and an empty range: no position is
    // printed, and the closing feed and cut still follow.
    for (const pugi::xml_node position : parsed.child("Document").child("Positions").children()) {
      const std::string name = position.name();
      if (name == "TextString") {
        for (const pugi::xml_attribute attribute : position.attributes()) {
          const std::string key = attribute.name();
          if (key == "Text") {
            // The line is printed as soon as its Text attribute is met, so a TextString without
            // Text makes no driver call.
            kvit_for_xdo->setParam(LIBKVIT_PARAM_TEXT, Protocol::Kvit::wstr(attribute.value()));
            if (kvit_for_xdo->printText() != 0) {
              logger("printTextDocument error printText()");
              return false;
            }
          } else if (key == "PaperCutFlag") {
            closing_cut = false;
          }
        }
      } else if (name == "Barcode") {
        for (const pugi::xml_attribute attribute : position.attributes()) {
          const std::string key = attribute.name();
          if (key == "Type") {
            const auto type = barcode_types().find(attribute.value());
            if (type == barcode_types().end())
              logger("printTextDocument error printBarcode() not supported type " + log_value(attribute.value()));
            else
              kvit_for_xdo->setParam(LIBKVIT_PARAM_BARCODE_TYPE, type->second);
          } else if (key == "ValueBase64") {
            // The value comes in base64, which lets an XML attribute carry any bytes: "SGVsbG8="
            // sets the code "Hello".
            kvit_for_xdo->setParam(LIBKVIT_PARAM_BARCODE,
                                   Protocol::Kvit::wstr(bytes_text(base64_decode(attribute.value()))));
            kvit_for_xdo->setParam(LIBKVIT_PARAM_ALIGNMENT, LIBKVIT_ALIGNMENT_CENTER);
          } else if (key == "PaperCutFlag") {
            closing_cut = false;
          }
        }
        // The attributes only fill parameters, and the print waits for the end of their loop, so
        // Type and ValueBase64 may stand in either order.
        if (kvit_for_xdo->printBarcode() != 0) {
          logger("printTextDocument error printBarcode()");
          return false;
        }
      }
    }
    if (closing_cut) {
      // The feed has to come before the cut: it leaves the seven lines below the last position, on
      // the piece that is cut off.
      for (int feed = 0; feed < 7; ++feed) {
        if (kvit_for_xdo->lineFeed() != 0) {
          logger("printTextDocument error lineFeed()");
          return false;
        }
      }
      if (kvit_for_xdo->cut() != 0) {
        logger("printTextDocument error cut()");
        return false;
      }
    }
    return true;
  });
}

// The sign of the amount chooses the operation. The arguments are checked first, then
// begin_document settles what became of an earlier move, and only after that are the cashier and
// the sum set and the move made by close_document.
variant_value LirakTesselDOX::cashInOutcome(const variant_value& deviceId, const variant_value& input,
                                            const variant_value& amount) {
  logger("cashInOutcome");
  return guard("cashInOutcome", [&]() -> variant_value {
    pugi::xml_document document;
    if (!parse_document(input, document)) return false;
    double sum = 0;
    // The amount may be an int32 or a double. A text such as "100" is refused and not converted.
    if (const auto* whole = std::get_if<std::int32_t>(&amount)) {
      sum = *whole;
    } else if (const auto* real = std::get_if<double>(&amount)) {
      sum = *real;
    } else {
      logger("cashInOutcome error: the amount is no number");
      return refuse(LIBKVIT_ERROR_INVALID_PARAM, "Сумма внесения или выемки не число");
    }
    // NaN fails every comparison, so without this check the test of the sign below would take it
    // for an outcome.
    if (!std::isfinite(sum)) {
      logger("cashInOutcome error: the amount is no finite number");
      return refuse(LIBKVIT_ERROR_INVALID_PARAM, "Сумма внесения или выемки не конечное число");
    }
    if (!require_driver()) return false;
    // A cashier's DeviceID is checked before the cashier is set, and no cash moves after a
    // failed check or login: an operation reported as failed would be made again by 1C, and
    // a cashier left set would go into the next document.
    const bool cashier = static_cast<bool>(input_parameters(document).attribute("CashierName"));
    // Without a CashierName the DeviceID is not looked at, and the move goes to the bound driver.
    if (cashier && !check_device_id(deviceId)) {
      logger("cashInOutcome error operatorLogin()");
      return false;
    }
    // An amount of 150.5 is an income of 150.5, and -150.5 is an outcome of 150.5. Zero counts as
    // an income.
    const bool deposit = sum >= 0;
    const fiscal_document kind = deposit ? fiscal_document::cash_income : fiscal_document::cash_outcome;
    // 1C repeats a cash move it was told failed: one whose answer was lost is not made twice.
    switch (begin_document(kind, "CashInOutcome\n" + value_as<std::string>(input) + "\n" + sum_text(sum))) {
      case document_once::outcome::failed:
        logger(deposit ? "cashIncome error" : "cashOutcome error");
        return false;
      // 1C gets true here with no cashier set, no sum set and no call of close_document, so no
      // second move is made.
      case document_once::outcome::held:
        logger((deposit ? "cashIncome: " : "cashOutcome: ") + sum_text(std::fabs(sum)));
        return true;
      case document_once::outcome::go_on:
      case document_once::outcome::recovered:
        break;
    }
    // With false only the cashier is set, and the place and PrintRequired are left out. Without a
    // CashierName the result is 0 and the move goes on.
    if (set_cashier_and_place(document, false) != 0) {
      logger("cashInOutcome error operatorLogin()");
      return false;
    }
    // The sum goes without its sign, since kind already holds the direction: by it the register
    // calls cashIncome or cashOutcome.
    kvit_for_xdo->setParam(LIBKVIT_PARAM_SUM, std::fabs(sum));
    const bool done = close_document(kind) != document_once::outcome::failed;
    if (!done) logger(deposit ? "cashIncome error" : "cashOutcome error");
    // This line is written after a failure too, so the sum in the log does not by itself prove
    // that cash was moved.
    logger((deposit ? "cashIncome: " : "cashOutcome: ") + sum_text(std::fabs(sum)));
    return done;
  });
}

variant_value LirakTesselDOX::printCheckCopy(const variant_value& deviceId, const variant_value& checkNumber) {
  logger("printCheckCopy");
  return guard("printCheckCopy", [&]() -> variant_value {
    // The parameters below are set before check_device_id runs, so the driver must be known to be
    // bound here; otherwise they would be set through a null pointer.
    if (!require_driver()) {
      logger("printCheckCopy error report()");
      return false;
    }
    kvit_for_xdo->setParam(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_FN_DOC_BY_NUMBER);
    // The number may be a text, an int32 or a double. Another type sets no number, and the report
    // is still asked for.
    if (const auto* text = std::get_if<std::string>(&checkNumber)) {
      // The whole text is the number, blanks around it aside: read by its prefix, "12abc" would
      // print document 12. An empty text sets no number, which the driver asks for.
      const std::string number = addin_values::trimmed_blanks(*text);
      if (!number.empty())
        kvit_for_xdo->setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, addin_values::read_count(number, "checkNumber"));
      logger("checkNumber " + log_value(*text));
    } else if (const auto* whole = std::get_if<std::int32_t>(&checkNumber)) {
      kvit_for_xdo->setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, static_cast<int>(*whole));
      logger("checkNumber " + std::to_string(*whole));
    } else if (const auto* real = std::get_if<double>(&checkNumber)) {
      kvit_for_xdo->setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, *real);
      logger("checkNumber " + sum_text(*real));
    }
    // The order matters: report() prints from the parameters set above and is reached only when
    // the DeviceID is accepted.
    if (!check_device_id(deviceId) || kvit_for_xdo->report() != 0) {
      logger("printCheckCopy error report()");
      return false;
    }
    return true;
  });
}

variant_value LirakTesselDOX::openCashDrawer(const variant_value& deviceId) {
  logger("openCashDrawer");
  return guard("openCashDrawer", [&]() -> variant_value {
    // check_device_id also makes sure that a driver is bound, so openDrawer() is not called
    // through a null pointer.
    if (!check_device_id(deviceId) || kvit_for_xdo->openDrawer() != 0) {
      logger("openCashDrawer error openDrawer()");
      return false;
    }
    return true;
  });
}

variant_value LirakTesselDOX::getLineLength(const variant_value& deviceId, variant_value& lineLength) {
  logger("getLineLength");
  return guard("getLineLength", [&]() -> variant_value {
    if (!check_device_id(deviceId)) return false;
    // The query has to succeed before the width is read, as getParamInt reads what the query left
    // in the driver. On failure lineLength keeps the value it came with.
    if (!register_query(LIBKVIT_DT_RECEIPT_LINE_LENGTH, "getLineLength error queryData")) return false;
    const int width = kvit_for_xdo->getParamInt(LIBKVIT_PARAM_RECEIPT_LINE_LENGTH);
    lineLength = static_cast<std::int32_t>(width);
    logger("getLineLength: " + std::to_string(width));
    return true;
  });
}
