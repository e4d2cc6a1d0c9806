// Receipt positions: one FiscalString to its parameters, fiscal tags and compound tags, and its
// registration inside the open receipt.
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "libkvit.h"
#include "object/lirak_tessel_dox.h"
#include "object/values.h"
#include "text/conversions.h"

namespace {

// Handles the same position data in two passes. The first, check_receipt_values, runs before the
// document begins and throws at the first value that can't be used; the second, register_position,
// runs for each FiscalString inside the open receipt, converts the values again and hands them to
// the driver. Both passes share the tables and readers below, so an attribute that needs
// conversion has to be handled in both, or a bad value would surface only with the receipt already
// open. In the second pass the compound tags are packed first, then the plain parameters are set,
// and registration() takes them all.
const member_tag vendor_members[] = {
    {"VendorPhone", 1171, member_tag::kind::text},
    {"VendorName", 1225, member_tag::kind::text},
};
// MI alone is sent as written; the other members are decoded from Base64 first. The caller passes
// the length, 16, as a number, so a new row needs that number changed too.
const member_tag good_code_members[] = {
    {"NotIdentified", 1300, member_tag::kind::base64},
    {"EAN8", 1301, member_tag::kind::base64},
    {"EAN13", 1302, member_tag::kind::base64},
    {"ITF14", 1303, member_tag::kind::base64},
    {"GS1.0", 1304, member_tag::kind::base64},
    {"GS1.M", 1305, member_tag::kind::base64},
    {"KMK", 1306, member_tag::kind::base64},
    {"MI", 1307, member_tag::kind::plain},
    {"EGAIS20", 1308, member_tag::kind::base64},
    {"EGAIS30", 1309, member_tag::kind::base64},
    {"F1", 1320, member_tag::kind::base64},
    {"F2", 1321, member_tag::kind::base64},
    {"F3", 1322, member_tag::kind::base64},
    {"F4", 1323, member_tag::kind::base64},
    {"F5", 1324, member_tag::kind::base64},
    {"F6", 1325, member_tag::kind::base64},
};
// These members go together into tag 1223. The agent's kind is not among them: CalculationAgent is
// sent separately as tag 1222 through position_integers.
const member_tag agent_members[] = {
    {"AgentOperation", 1044, member_tag::kind::text},        {"AgentPhone", 1073, member_tag::kind::text},
    {"PaymentProcessorPhone", 1074, member_tag::kind::text}, {"AcquirerOperatorPhone", 1075, member_tag::kind::text},
    {"AcquirerOperatorName", 1026, member_tag::kind::text},  {"AcquirerOperatorAddress", 1005, member_tag::kind::text},
    {"AcquirerOperatorINN", 1016, member_tag::kind::text},
};

// The text must match exactly: "20" and "20/120" are different tax types, and "20%" gives -1. An
// empty text gives -1 as well, so a caller that must tell a missing rate from an unknown one tests
// for emptiness itself.
int vat_rate(const std::string& text) {
  static const std::map<std::string, int> rates = {
      {"none", LIBKVIT_TAX_NO},       {"20", LIBKVIT_TAX_VAT20},      {"18", LIBKVIT_TAX_VAT18},
      {"10", LIBKVIT_TAX_VAT10},      {"0", LIBKVIT_TAX_VAT0},        {"20/120", LIBKVIT_TAX_VAT120},
      {"18/118", LIBKVIT_TAX_VAT118}, {"10/110", LIBKVIT_TAX_VAT110},
  };
  const auto found = rates.find(text);
  return found != rates.end() ? found->second : -1;
}

// DiscountAmount and Department stand as attributes or as child elements with a text.
std::string attribute_or_child(const pugi::xml_node& position, const char* name) {
  // An attribute that is present wins even when empty: DiscountAmount="" hides a child element of
  // that name, and callers then treat the discount as not given. With neither form the result is
  // an empty string.
  if (const pugi::xml_attribute attribute = position.attribute(name)) return attribute.value();
  return position.child(name).text().get();
}

// These three are passed to read_amount even when absent, while the optional ones below are read
// only when they hold something.
const char* const amounts[] = {"Quantity", "PriceWithDiscount", "AmountWithDiscount"};
const char* const optional_amounts[] = {"VATAmount", "ExciseAmount"};
// Both passes go through this table, so an integer tag added here is checked before the receipt
// opens as well as sent with the position.
const std::pair<const char*, int> position_integers[] = {
    {"PaymentMethod", 1214}, {"CalculationSubject", 1212}, {"CalculationAgent", 1222}, {"MeasureOfQuantity", 2108}};

// The integer members of the compound tags a receipt and its positions carry, by the element
// that holds them.
void check_integer_members(const pugi::xml_node& element, const member_tag* members, std::size_t count) {
  // The number read is dropped; the call is made for the exception it throws on a bad text. Empty
  // values are passed over, just as wanted passes over them when the block is built.
  for (std::size_t i = 0; i < count; ++i)
    if (members[i].type == member_tag::kind::integer)
      if (const char* value = element.attribute(members[i].attribute).value(); *value != 0)
        addin_values::read_integer(value, members[i].attribute);
}

addin_values::refused_argument undecodable_marking_code(const std::string& text) {
  return addin_values::refused_argument("MarkingCode does not decode: " + text, LIBKVIT_ERROR_INVALID_PARAM,
                                        "MarkingCode: не код в Base64");
}

}  // namespace

// Keeps none of the values it reads. It covers all positions before any is registered, so an
// unreadable price in the second one stops the receipt before the first has reached the register.
// The first bad value ends the check, and the ones after it are not reported.
void LirakTesselDOX::check_receipt_values(const pugi::xml_node& package, bool correction) {
  for (const pugi::xml_node position : package.child("Positions").children("FiscalString")) {
    for (const char* name : amounts) addin_values::read_amount(position.attribute(name).value(), name);
    // A rate the driver does not know would leave the receipt open halfway through its positions.
    if (const char* rate = position.attribute("VATRate").value(); *rate != 0 && vat_rate(rate) < 0)
      throw addin_values::refused_argument(
          addin_values::named("VATRate", rate) + " is no VAT rate", LIBKVIT_ERROR_NOT_SUPPORTED,
          addin_values::named("VATRate", rate) +
              ": ставки НДС нет в интерфейсе ККТ; принимаются none, 0, 10, 18, 20, 10/110, 18/118, 20/120");
    for (const char* name : optional_amounts)
      if (const char* value = position.attribute(name).value(); *value != 0) addin_values::read_amount(value, name);
    // A discount below 0 is a surcharge, which the register takes with its own sign.
    if (const std::string discount = attribute_or_child(position, "DiscountAmount"); !discount.empty())
      addin_values::read_number(discount, "DiscountAmount");
    if (const std::string department = attribute_or_child(position, "Department"); !department.empty())
      addin_values::read_integer(department, "Department");
    for (const auto& [name, tag] : position_integers)
      if (const char* value = position.attribute(name).value(); *value != 0) addin_values::read_integer(value, name);
    // Presence decides here, not content: an empty MarkingCode is passed to the decoder too, and
    // register_position treats it the same way.
    if (const pugi::xml_attribute code = position.attribute("MarkingCode")) {
      std::string decoded;
      if (!decode_marking_code(code.value(), decoded)) throw undecodable_marking_code(code.value());
    }
  }
  // The table is the one createCheck pays from, so a payment's sum is known to be readable before
  // the receipt is opened.
  for (const payment_attribute& payment : payment_attributes)
    if (const char* value = package.child("Payments").attribute(payment.attribute).value(); *value != 0)
      addin_values::read_amount(value, payment.attribute);
  const pugi::xml_node parameters = package.child("Parameters");
  // A taxation system the register does not know would fiscalise the receipt under its default one.
  if (const char* taxation = parameters.attribute("TaxationSystem").value();
      *taxation != 0 && taxation_system(taxation) < 0)
    throw addin_values::refused_argument(
        addin_values::named("TaxationSystem", taxation) + " is no taxation system", LIBKVIT_ERROR_NOT_SUPPORTED,
        addin_values::named("TaxationSystem", taxation) + ": системы налогообложения нет; принимаются 0-5");
  check_integer_members(parameters.child("CustomerDetail"), customer_members, std::size(customer_members));
  check_integer_members(parameters.child("OperationalAttribute"), operational_members, std::size(operational_members));
  // Repeats the conditions under which createCheck sets tag 1173, so a Type that would not be sent
  // is not refused either.
  if (correction && parameters.child("CorrectionData")) {
    if (const char* kind = correction_type(parameters); *kind != 0) read_correction_type(kind);
  }
  // The date-time members are checked here because check_integer_members passes them over. The
  // correction's Date is read whatever the correction flag says.
  const std::pair<pugi::xml_node, const char*> dates[] = {{parameters.child("OperationalAttribute"), "DateTime"},
                                                          {parameters.child("CorrectionData"), "Date"}};
  for (const auto& [element, name] : dates)
    if (const char* value = element.attribute(name).value(); *value != 0) addin_values::read_date_time(value, name);
}

// Needs an open receipt. The second node is the receipt's Parameters, used only for the supplier's
// INN. A driver refusal gives false and a failed conversion throws; either way createCheck stops,
// so no later position or payment is registered.
bool LirakTesselDOX::register_position(const pugi::xml_node& position, const pugi::xml_node& parameters) {
  // The blocks are formed before the first parameter of the position is set, because tlv_block
  // puts its members into the same driver object and packs them there.
  const auto industry = tlv_block(position.child("IndustryAttribute"), industry_members, 4, false);
  // The supplier's data depends on this element being there. Without VendorData the position's own
  // VendorPhone and VendorName are not sent, and neither is an INN.
  const pugi::xml_node vendor = position.child("VendorData");
  // 1C writes the supplier's phone and name on VendorData; where it carries none, the position's
  // own attributes give them.
  const auto supplier = vendor ? tlv_block(vendor, vendor_members, 2, false, position) : std::vector<unsigned char>();
  const auto good_code = tlv_block(position.child("GoodCodeData"), good_code_members, 16, false);
  const auto agent = tlv_block(position.child("AgentData"), agent_members, 7, false);

  kvit_for_xdo->setParam(LIBKVIT_PARAM_COMMODITY_NAME, Protocol::Kvit::wstr(position.attribute("Name").value()));
  const std::pair<const char*, int> amount_parameters[] = {{"Quantity", LIBKVIT_PARAM_QUANTITY},
                                                           {"PriceWithDiscount", LIBKVIT_PARAM_PRICE},
                                                           {"AmountWithDiscount", LIBKVIT_PARAM_POSITION_SUM}};
  for (const auto& [name, parameter] : amount_parameters)
    kvit_for_xdo->setParam(parameter, addin_values::read_amount(position.attribute(name).value(), name));
  // Read with read_number, as in the check, because a surcharge comes as a negative discount: "-5"
  // has to get through.
  if (const std::string discount = attribute_or_child(position, "DiscountAmount"); !discount.empty())
    kvit_for_xdo->setParam(LIBKVIT_PARAM_INFO_DISCOUNT_SUM, addin_values::read_number(discount, "DiscountAmount"));
  if (const std::string department = attribute_or_child(position, "Department"); !department.empty())
    kvit_for_xdo->setParam(LIBKVIT_PARAM_DEPARTMENT, addin_values::read_integer(department, "Department"));
  // Only a missing or empty rate gives -1 here, since an unknown one was refused before the
  // receipt opened. The tax type then stays unset, and the refusal that follows is explained after
  // registration().
  if (const int tax = vat_rate(position.attribute("VATRate").value()); tax >= 0)
    kvit_for_xdo->setParam(LIBKVIT_PARAM_TAX_TYPE, tax);
  if (const char* tax_sum = position.attribute("VATAmount").value(); *tax_sum != 0)
    kvit_for_xdo->setParam(LIBKVIT_PARAM_TAX_SUM, addin_values::read_amount(tax_sum, "VATAmount"));
  for (const auto& [name, tag] : position_integers)
    if (const char* value = position.attribute(name).value(); *value != 0)
      kvit_for_xdo->setParam(tag, addin_values::read_integer(value, name));

  if (const pugi::xml_attribute marking = position.attribute("MarkingCode")) {
    std::string code;
    if (!decode_marking_code(marking.value(), code)) throw undecodable_marking_code(marking.value());
    // The code's own check result; the last ones only for a code that was never checked.
    int planned = m_kmPlannedStatus;
    int online = m_kmOnlineResult;
    // The key is the decoded code, not the Base64 text of the attribute. The lookup uses find, so
    // a code without a result adds no entry to km_results.
    if (const auto found = km_results.find(code); found != km_results.end()) {
      planned = found->second.planned_status;
      online = found->second.online_result;
    }
    // The code goes in together with its status and online result, so the three have to describe
    // the same code; this is why both results are replaced as a pair above.
    kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_CODE, Protocol::Kvit::wstr(code));
    kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_CODE_STATUS, planned);
    kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, online);
    kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_CODE_TYPE, LIBKVIT_MCT12_AUTO);
    kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
  }
  const std::pair<const char*, int> texts[] = {
      {"CountryOfOrigin", 1230}, {"CustomsDeclaration", 1231}, {"AdditionalAttribute", 1191}};
  for (const auto& [name, tag] : texts)
    if (const pugi::xml_attribute attribute = position.attribute(name))
      kvit_for_xdo->setParam(tag, Protocol::Kvit::wstr(attribute.value()));
  if (const char* excise = position.attribute("ExciseAmount").value(); *excise != 0)
    kvit_for_xdo->setParam(1229, addin_values::read_amount(excise, "ExciseAmount"));
  // The two parts are joined as text without arithmetic: Numerator="1" and Denominator="2" give
  // "1/2".
  if (const pugi::xml_node fraction = position.child("FractionalQuantity"))
    kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY,
                           Protocol::Kvit::wstr(std::string(fraction.attribute("Numerator").value()) + "/" +
                                                fraction.attribute("Denominator").value()));
  set_block(1223, agent);
  if (vendor) {
    set_block(1224, supplier);
    // The supplier's INN as 1C writes it, on VendorData, or else the receipt's.
    pugi::xml_attribute inn = vendor.attribute("VendorINN");
    // The position's own supplier goes first: an INN on VendorData is kept, and only an empty or
    // absent one is replaced by the INN on Parameters. When both are empty, tag 1226 is not set.
    if (*inn.value() == 0 && parameters.attribute("VendorINN")) inn = parameters.attribute("VendorINN");
    if (*inn.value() != 0) kvit_for_xdo->setParam(1226, Protocol::Kvit::wstr(inn.value()));
  }
  set_block(1163, good_code);
  set_block(1260, industry);
  // Registers the position from all that was set above. The error code is read right after the
  // failure, before another driver call could change it.
  if (kvit_for_xdo->registration() != 0) {
    logger("processCheck error registration()");
    // A position without VATRate goes without a tax type, which the driver requires: its
    // refusal says a parameter is missing, this one which attribute.
    if (vat_rate(position.attribute("VATRate").value()) < 0 &&
        kvit_for_xdo->errorCode() == LIBKVIT_ERROR_NO_REQUIRED_PARAM)
      return refuse(LIBKVIT_ERROR_NO_REQUIRED_PARAM, "VATRate не указан: позиция \"" +
                                                         std::string(position.attribute("Name").value()) +
                                                         "\" без ставки НДС не регистрируется");
    // Other refusals return a plain false, which createCheck passes up to guard, where
    // settle_error is called.
    return false;
  }
  return true;
}
