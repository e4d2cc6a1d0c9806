// Receipts and correction receipts: one CheckPackage document of 1C to one fiscal receipt, and
// the fiscal data of the new document back.
#include <iterator>
#include <map>
#include <string>

#include "codec/base64.h"
#include "libkvit.h"
#include "log/log_value.h"
#include "object/method_frame.h"
#include "object/receipt_tags.h"
#include "object/values.h"
#include "text/conversions.h"
#include "xml/escape.h"

using addin_values::unsigned_text;
using ts::driver::document_once;
using ts::driver::fiscal_document;

namespace {

// Takes a receipt package through a fixed sequence: parse it, check its values, begin the
// document, build the compound tags, open the receipt, register positions and payments, close it
// and read the fiscal data back. Both public entries end in createCheck, whose body runs inside
// guard, so a refusal thrown by a conversion reaches the caller as false. The steps share one
// driver object, kvit_for_xdo: values go in through setParam and the next driver call works on
// them, so the order of the calls matters. A step that fails ends the sequence, and the output is
// written only once the whole answer has been read.
const member_tag user_members[] = {
    {"Name", 1085, member_tag::kind::text},
    {"Value", 1086, member_tag::kind::text},
};

// The text must match a key exactly: "2" gives LIBKVIT_RT_SELL_RETURN, or
// LIBKVIT_RT_SELL_RETURN_CORRECTION for a correction, while "02" gives -1. The -1 is no driver
// value, so callers test for it before they set the type.
int receipt_type(const std::string& operation, bool correction) {
  static const std::map<std::string, std::pair<int, int>> types = {
      {"1", {LIBKVIT_RT_SELL, LIBKVIT_RT_SELL_CORRECTION}},
      {"2", {LIBKVIT_RT_SELL_RETURN, LIBKVIT_RT_SELL_RETURN_CORRECTION}},
      {"3", {LIBKVIT_RT_BUY, LIBKVIT_RT_BUY_CORRECTION}},
      {"4", {LIBKVIT_RT_BUY_RETURN, LIBKVIT_RT_BUY_RETURN_CORRECTION}},
  };
  const auto found = types.find(operation);
  if (found == types.end()) return -1;
  return correction ? found->second.second : found->second.first;
}

// The driver opens no receipt without its type, and its refusal would not name the attribute.
void check_operation_type(const pugi::xml_node& parameters, bool correction) {
  // pugixml gives an empty string for an absent attribute, so a missing OperationType and an empty
  // one take the same branch.
  const char* operation = parameters.attribute("OperationType").value();
  if (*operation == 0)
    throw addin_values::refused_argument("OperationType is missing", LIBKVIT_ERROR_NO_REQUIRED_PARAM,
                                         "OperationType не указан: тип операции 1-4");
  // The correction flag picks the half of the pair but not the accepted texts: "1" to "4" pass
  // with either value of it.
  if (receipt_type(operation, correction) < 0)
    throw addin_values::refused_argument(
        addin_values::named("OperationType", operation) + " is no operation type", LIBKVIT_ERROR_INVALID_RECEIPT_TYPE,
        addin_values::named("OperationType", operation) +
            ": тип операции 1 (приход), 2 (возврат прихода), 3 (расход) или 4 (возврат расхода)");
}

// An electronic receipt is neither printed nor sent anywhere without the buyer's e-mail or
// phone (tag 1008): the register would fiscalise a receipt nobody receives.
void check_electronic_contact(const pugi::xml_node& parameters, bool electronic) {
  // One filled contact is enough, and a paper receipt passes with neither. Only emptiness is
  // tested here, not the form of the address or number.
  if (!electronic || *parameters.attribute("CustomerEmail").value() != 0 ||
      *parameters.attribute("CustomerPhone").value() != 0)
    return;
  throw addin_values::refused_argument("CustomerEmail and CustomerPhone are missing for an electronic receipt",
                                       LIBKVIT_ERROR_NO_REQUIRED_PARAM,
                                       "CustomerEmail или CustomerPhone не указан: электронный чек некуда отправить");
}

}  // namespace

// An empty Type on CorrectionData counts as none: with Type="" there and Type="1" on Parameters
// the result is "1". With neither the result is an empty string, not null. The pointer leads into
// the parsed document and is valid only while that document lives.
const char* LirakTesselDOX::correction_type(const pugi::xml_node& parameters) {
  if (const char* own = parameters.child("CorrectionData").attribute("Type").value(); *own != 0) return own;
  return parameters.attribute("Type").value();
}

// Called twice for one receipt, by check_receipt_values before the document begins and by
// createCheck when it sets tag 1173, so both apply the same range. A text such as "2" reads as an
// integer and is then refused by the range test.
int LirakTesselDOX::read_correction_type(const std::string& text) {
  const int type = addin_values::read_integer(text, "Type");
  if (type != 0 && type != 1)
    throw addin_values::refused_range(
        addin_values::named("Type", text) + " is no correction type", LIBKVIT_ERROR_INVALID_PARAM,
        addin_values::named("Type", text) + ": тип коррекции 0 (самостоятельно) или 1 (по предписанию)");
  return type;
}

// Puts one member among the driver's current parameters, where utilFormTlv later finds it. Whether
// an empty value belongs there was decided by wanted before this call. A text that doesn't convert
// and a tag the driver refuses both end in an exception, so a block is never formed with that
// member left out.
void LirakTesselDOX::set_member_tag(const member_tag& member, const pugi::xml_attribute& attribute) {
  const std::string value = attribute.value();
  switch (member.type) {
    case member_tag::kind::text:
      kvit_for_xdo->setParam(member.tag, Protocol::Kvit::wstr(value));
      break;
    case member_tag::kind::integer:
      kvit_for_xdo->setParam(member.tag, addin_values::read_integer(value, member.attribute));
      break;
    case member_tag::kind::date_time:
      kvit_for_xdo->setParam(member.tag, addin_values::read_date_time(value, member.attribute));
      break;
    case member_tag::kind::base64: {
      // The string is built from the range of bytes and not from a C string, so a zero byte within
      // the decoded code does not cut it short here.
      const std::vector<unsigned char> bytes = base64_decode(value);
      kvit_for_xdo->setParam(member.tag, Protocol::Kvit::wstr(std::string(bytes.begin(), bytes.end())));
      break;
    }
    case member_tag::kind::plain:
    // Both kinds are set as they stand. They differ only in wanted, which lets an empty plain
    // value through and holds an empty filled_text back.
    case member_tag::kind::filled_text:
      kvit_for_xdo->setParam(member.tag, Protocol::Kvit::wstr(value));
      break;
  }
  // A tag the driver refused would be missing from the document while the method answered true.
  if (const int refused = kvit_for_xdo->errorCode(); refused != 0)
    throw addin_values::refused_argument(
        addin_values::named(member.attribute, value) + " is refused by the driver: error " + std::to_string(refused),
        refused,
        addin_values::named(member.attribute, value) + ": " + Protocol::Kvit::str(kvit_for_xdo->errorDescription()));
}

// Decides between an absent member and an empty one. For the customer, Info="" still sends tag
// 1227 with an empty text, while DocumentTypeCode="" sends nothing, because an empty integer has
// no value to convert.
bool LirakTesselDOX::wanted(const member_tag& member, const pugi::xml_attribute& attribute) {
  if (!attribute) return false;
  // Integers and date-times are set only when they hold something.
  return member.type == member_tag::kind::text || member.type == member_tag::kind::base64 ||
         member.type == member_tag::kind::plain || *attribute.value() != 0;
}

// Sets the wanted members as driver parameters, has utilFormTlv pack them and takes the packed
// bytes from LIBKVIT_PARAM_TAG_VALUE. This goes through the same driver object as the receipt's
// own parameters, so callers build all their blocks before they set those. With no member set and
// always false it returns an empty vector without forming anything.
std::vector<unsigned char> LirakTesselDOX::tlv_block(const pugi::xml_node& element, const member_tag* members,
                                                     std::size_t count, bool always, const pugi::xml_node& fallback) {
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    // The element's own value wins. With VendorName="" on the element and VendorName="A" on the
    // fallback, "A" is sent. Without a fallback an empty value stays and is left to wanted.
    pugi::xml_attribute attribute = element.attribute(members[i].attribute);
    if (fallback && *attribute.value() == 0 && fallback.attribute(members[i].attribute))
      attribute = fallback.attribute(members[i].attribute);
    // Where there is something to fall back on, an empty value is none: nothing is sent for it.
    if (fallback && *attribute.value() == 0) continue;
    if (!wanted(members[i], attribute)) continue;
    set_member_tag(members[i], attribute);
    any = true;
  }
  // With always set, a block is formed even when no member was wanted; the correction basis is
  // built that way.
  if (!any && !always) return {};
  kvit_for_xdo->utilFormTlv();
  return kvit_for_xdo->getParamByteArray(LIBKVIT_PARAM_TAG_VALUE);
}

// The counterpart of tlv_block's empty result: a block without members leaves its tag out of the
// document instead of sending it empty.
void LirakTesselDOX::set_block(int tag, const std::vector<unsigned char>& block) {
  if (!block.empty()) kvit_for_xdo->setParam(tag, block);
}

variant_value LirakTesselDOX::processCheck(const variant_value& deviceId, const variant_value& electronically,
                                           const variant_value& checkPackage, variant_value& result) {
  logger("processCheck");
  logger(log_value(value_as<std::string>(checkPackage)));
  return createCheck(deviceId, electronically, checkPackage, result, false);
}

// A correction has no electronic form here: the fixed false makes it a paper receipt, so
// check_electronic_contact asks for no contact and the package's text lines are printed.
variant_value LirakTesselDOX::processCorrectionCheck(const variant_value& deviceId, const variant_value& checkPackage,
                                                     variant_value& result) {
  logger("processCorrectionCheck");
  logger(log_value(value_as<std::string>(checkPackage)));
  return createCheck(deviceId, false, checkPackage, result, true);
}

// Each false returned from the body makes guard call settle_error, and each exception derived from
// std::exception becomes a refusal and false. The caller's output stays as it was unless
// receipt_answer succeeds.
variant_value LirakTesselDOX::createCheck(const variant_value& deviceId, const variant_value& electronically,
                                          const variant_value& document, variant_value& output, bool correction) {
  logger("createCheck");
  return guard("createCheck", [&]() -> variant_value {
    if (!check_device_id(deviceId)) return false;
    const std::string& text = value_as<std::string>(document);
    pugi::xml_document parsed;
    // pugixml's load_string parses its own copy, so text is still whole for the error log and for
    // the request string below.
    const pugi::xml_parse_result read = parsed.load_string(text.c_str());
    if (!read) {
      logger("ParseResult in createcheck");
      loggingParseErrors(text, parsed, read);
      return false;
    }
    // Absent elements give null nodes whose attributes read as empty. XML without CheckPackage
    // therefore gets past the parser but stops at the missing OperationType.
    const pugi::xml_node package = parsed.child("CheckPackage");
    const pugi::xml_node parameters = package.child("Parameters");
    // Everything a receipt carries is read before the register is asked anything: a document
    // that is refused sends nothing and leaves no receipt behind.
    check_receipt_values(package, correction);
    check_operation_type(package.child("Parameters"), correction);
    const bool electronic = value_as<bool>(electronically);
    check_electronic_contact(parameters, electronic);
    // 1C repeats a receipt it was told failed: one whose closing's answer was lost is answered
    // from the FN when the register made it.
    const bool* paper_off = std::get_if<bool>(&electronically);
    // Identifies the request by method, paper flag and raw text, each on its own line: a paper
    // receipt begins with "ProcessCheck", then "0", then the XML. A flag that is no bool gives
    // "?", which keeps it apart from a plain false. The text goes in unchanged, so one more space
    // in the package makes another request.
    const std::string request = std::string(correction ? "ProcessCorrectionCheck" : "ProcessCheck") + "\n" +
                                (paper_off == nullptr ? "?"
                                 : *paper_off         ? "1"
                                                      : "0") +
                                "\n" + text;
    // Only go_on and recovered lead to a new receipt. With held the receipt exists already and
    // just its data is read, since going on would fiscalise the same sale twice.
    switch (begin_document(fiscal_document::receipt, request)) {
      case document_once::outcome::failed:
        logger("createCheck error queryData()");
        return false;
      case document_once::outcome::held:
        return receipt_answer(output, true) || answer_unread();
      case document_once::outcome::go_on:
      case document_once::outcome::recovered:
        break;
    }
    // A nonzero type is taken as a receipt still open from earlier work. It is cancelled so that
    // the new one starts from nothing, and a failed cancel stops the method before any parameter
    // is set.
    if (receipt_type_request() != 0 && kvit_for_xdo->cancelReceipt() != 0) {
      logger("сreateCheck error cancelReceipt()");
      return false;
    }

    // The blocks come before the cashier and the receipt's parameters because each tlv_block call
    // sets and packs parameters of its own. The counts must equal the lengths of the tables: a
    // larger one would read past the array, a smaller one would silently drop members.
    const auto industry = tlv_block(parameters.child("IndustryAttribute"), industry_members, 4, false);
    const auto user = tlv_block(parameters.child("UserAttribute"), user_members, 2, false);
    const auto customer = tlv_block(parameters.child("CustomerDetail"), customer_members, 7, false);
    const auto operational = tlv_block(parameters.child("OperationalAttribute"), operational_members, 3, false);
    const pugi::xml_node correction_data = parameters.child("CorrectionData");
    std::vector<unsigned char> correction_block;
    if (correction)
      correction_block = tlv_block(correction_data, correction_members, std::size(correction_members), true);

    // The name and INN are set just before operatorLogin so that the login takes them. A
    // CashierINN without CashierName is not used, and no login is made.
    if (const pugi::xml_attribute cashier = parameters.attribute("CashierName")) {
      kvit_for_xdo->setParam(1021, Protocol::Kvit::wstr(cashier.value()));
      if (const pugi::xml_attribute inn = parameters.attribute("CashierINN"))
        kvit_for_xdo->setParam(1203, Protocol::Kvit::wstr(inn.value()));
      // A login the register refuses leaves the receipt without any cashier: it is not opened.
      if (kvit_for_xdo->operatorLogin() != 0) {
        logger("processCheck error operatorLogin()");
        return false;
      }
    }
    const int type = receipt_type(parameters.attribute("OperationType").value(), correction);
    if (type >= 0) kvit_for_xdo->setParam(LIBKVIT_PARAM_RECEIPT_TYPE, type);
    kvit_for_xdo->setParam(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, electronic);
    const int taxation = taxation_system(parameters.attribute("TaxationSystem").value());
    // Only a missing or empty TaxationSystem gives -1 here, and then tag 1055 is not set; an
    // unknown text was refused by check_receipt_values.
    if (taxation >= 0) kvit_for_xdo->setParam(1055, taxation);
    set_block(1256, customer);
    const std::pair<const char*, int> texts[] = {{"CustomerEmail", 1008}, {"CustomerPhone", 1008},
                                                 {"SenderEmail", 1117},   {"SaleAddress", 1009},
                                                 {"SaleLocation", 1187},  {"AutomatNumber", 1036}};
    for (const auto& [name, tag] : texts)
      if (const pugi::xml_attribute attribute = parameters.attribute(name))
        kvit_for_xdo->setParam(tag, Protocol::Kvit::wstr(attribute.value()));
    // Both tags depend on the CorrectionData element: without it a Type on Parameters is not sent
    // either. An empty type leaves out tag 1173 but not the basis in tag 1174.
    if (correction && correction_data) {
      if (const char* kind = correction_type(parameters); *kind != 0)
        kvit_for_xdo->setParam(1173, read_correction_type(kind));
      set_block(1174, correction_block);
    }
    set_block(1084, user);
    if (const pugi::xml_attribute additional = parameters.attribute("AdditionalAttribute"))
      kvit_for_xdo->setParam(1192, Protocol::Kvit::wstr(additional.value()));
    set_block(1270, operational);
    set_block(1261, industry);
    // Takes the parameters set since the login. From here until the closing, a false return or an
    // exception does not cancel the receipt in this method; the cancelReceipt step of the next
    // call clears one that is still open.
    if (kvit_for_xdo->openReceipt() != 0) {
      logger("processCheck error openReceipt()");
      return false;
    }

    // An electronic receipt prints nothing: its lines would be a strip of paper without a receipt.
    for (const pugi::xml_node position : package.child("Positions").children()) {
      // The children are walked in document order, so a text line or barcode is printed between
      // the positions it stands between. Elements with other names are skipped.
      if (std::string(position.name()) == "FiscalString") {
        if (!register_position(position, parameters)) return false;
      } else if (!electronic &&
                 (std::string(position.name()) == "TextString" || std::string(position.name()) == "Barcode")) {
        printTextDocument(deviceId, wrap_attribute_into_xmlstruct(position));
        // The receipt goes on whatever the line gave: a refused line is not the receipt's error.
        last_error.reset();
      }
    }

    const pugi::xml_node payments = package.child("Payments");
    // The table sets the order, not the XML: with Cash="100" written before
    // ElectronicPayment="50", the electronic 50 is still registered first.
    for (const auto& [name, payment_type] : payment_attributes) {
      const pugi::xml_attribute sum = payments.attribute(name);
      if (!sum || *sum.value() == 0) continue;
      kvit_for_xdo->setParam(LIBKVIT_PARAM_PAYMENT_TYPE, payment_type);
      kvit_for_xdo->setParam(LIBKVIT_PARAM_PAYMENT_SUM, addin_values::read_amount(sum.value(), name));
      // A refused payment would close a receipt whose payments differ from 1C's document.
      if (kvit_for_xdo->payment() != 0) {
        logger("processCheck error payment()");
        return false;
      }
    }
    // Only failed ends in an error. With any other outcome the receipt counts as made, and just
    // its data remains to be read.
    if (close_document(fiscal_document::receipt) == document_once::outcome::failed) {
      logger("processCheck error closeReceipt()");
      return false;
    }
    // The receipt is made: a read of its output document that fails leaves it for 1C's repeat.
    return receipt_answer(output, false) || answer_unread();
  });
}

// Runs its queries one after another and copies the values out after each, because the next query
// answers through the same driver parameters. For a held document the first query is skipped: its
// data is taken as already standing in the driver.
bool LirakTesselDOX::receipt_answer(variant_value& output, bool held) {
  const char* failure = "processCheck error fnQueryData()";
  if (!held && !fn_query(LIBKVIT_FNDT_LAST_DOCUMENT, failure)) return false;
  const std::string check = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_DOCUMENT_NUMBER));
  const std::string date = date_text(LIBKVIT_PARAM_DATE_TIME);
  const std::string sign = Protocol::Kvit::str(kvit_for_xdo->getParamString(LIBKVIT_PARAM_FISCAL_SIGN));
  // The shift query gives the receipt number that goes out as ShiftClosingCheckNumber; CheckNumber
  // is the document number from the earlier data.
  if (!fn_query(LIBKVIT_FNDT_SHIFT, failure)) return false;
  const std::string receipt = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_RECEIPT_NUMBER));
  const std::string shift = unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_SHIFT_NUMBER));
  // The site's address may be missing from the registration; a read the link failed is no
  // missing address.
  kvit_for_xdo->setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_REGISTRATION);
  // An error is tolerated while the connection is still open, and only a closed one makes the
  // whole answer fail.
  if (kvit_for_xdo->fnQueryData() != 0 && !kvit_for_xdo->isOpened()) return false;
  // The count serves as the number of the latest registration: with 3 registrations, tag 1060 is
  // read from number 3.
  const int registrations = kvit_for_xdo->getParamInt(LIBKVIT_PARAM_REGISTRATIONS_COUNT);
  kvit_for_xdo->setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REGISTRATION_TLV);
  kvit_for_xdo->setParam(LIBKVIT_PARAM_REGISTRATION_NUMBER, registrations);
  kvit_for_xdo->setParam(LIBKVIT_PARAM_TAG_NUMBER, 1060);
  if (kvit_for_xdo->fnQueryData() != 0 && !kvit_for_xdo->isOpened()) return false;
  const std::string site = Protocol::Kvit::str(kvit_for_xdo->getParamString(LIBKVIT_PARAM_TAG_VALUE));
  // The attributes stand in single quotes, so the two values that come from the driver as strings
  // are escaped; an apostrophe in the site's address would otherwise end its attribute.
  const std::string answer =
      "<?xml version='1.0' encoding='UTF-8'?><DocumentOutputParameters><Parameters CheckNumber='" + check +
      "' ShiftClosingCheckNumber='" + receipt + "' ShiftNumber='" + shift + "' AddressSiteInspections='" +
      xml::escape(site) + "' DateTime='" + date + "' FiscalSign='" + xml::escape(sign) +
      "'/></DocumentOutputParameters>";
  logger(log_value(answer));
  output = answer;
  return true;
}
