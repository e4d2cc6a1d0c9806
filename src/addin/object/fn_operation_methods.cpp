// FN operations: the fiscal registration, the change of its parameters and the closing of the
// FN, with the registration data of 1C's ParametersFiscal document.
#include <cctype>
#include <cstdint>
#include <map>

#include "libkvit.h"
#include "log/log_value.h"
#include "object/method_frame.h"
#include "object/values.h"
#include "text/conversions.h"

namespace {

// Ties 1C's OperationType to the text for the log and to the driver's constant, which need not be
// the same number as the type.
struct fn_operation {
  int type;
  const char* name;
  int operation;
};

// A new row is enough for operationFN to find the type, but fiscal_parameters tests for types 1
// and 2 by itself: a type that needs the registration data has to be added there as well.
const fn_operation fn_operations[] = {
    {1, "operationFN - Регистрация", LIBKVIT_FNOP_REGISTRATION},
    {2, "operationFN - Изменение параметров регистрации", LIBKVIT_FNOP_CHANGE_PARAMETERS},
    {3, "operationFN - Закрытие ФН", LIBKVIT_FNOP_CLOSE_ARCHIVE},
};

bool flag(const std::string& text) { return addin_values::is_true_text(text); }

// The bits of a comma-separated list whose pieces name them.
std::uint32_t bit_set(const std::string& text, const std::map<std::string, int>& bits) {
  // Pieces are compared whole, so " 2" with its blank is not found, and unknown pieces are dropped
  // silently. With the taxation bits "0,2" gives 1 + 4 = 5; a repeated piece changes nothing.
  std::uint32_t set = 0;
  for (const std::string& piece : LirakTesselDOX::split_string(text, ","))
    if (const auto found = bits.find(piece); found != bits.end()) set |= 1u << found->second;
  return set;
}

// Codes 15 and 16 are not taken under FFD 1.2. There "1,15,21" gives 2 + 2097152 = 2097154, while
// another version adds 32768 for code 15 and gives 2129922.
std::uint32_t label_codes(const std::string& text, int ffd) {
  std::map<std::string, int> bits;
  for (int bit = 0; bit <= 21; ++bit)
    if ((bit != 15 && bit != 16) || ffd != LIBKVIT_FFD_1_2) bits[std::to_string(bit)] = bit;
  // Codes 22 to 30 are dropped. Code 31 sets the top bit, 0x80000000, the same value that
  // reason_code gives for a code it does not know.
  bits["31"] = 31;
  return bit_set(text, bits);
}

// Takes one code and not a list: "3" gives 4, the third bit, while "5" or "1,2" is not in the
// table and gives the top bit alone.
std::uint32_t reason_code(const std::string& text) {
  static const std::map<std::string, std::uint32_t> codes = {{"1", 1}, {"2", 2}, {"3", 4}, {"4", 8}};
  const auto found = codes.find(text);
  return found != codes.end() ? found->second : 0x80000000u;
}

}  // namespace

// Logs the cashier in and fills the driver's parameters for the fnOperation() that operationFN
// calls afterwards. A false result stops operationFN before that call.
bool LirakTesselDOX::fiscal_parameters(int operation, const variant_value& document) {
  pugi::xml_document parsed;
  if (!parse_document(document, parsed)) return false;
  const pugi::xml_node element = root_element(parsed, "ParametersFiscal");
  // CashierINN is read only beside a CashierName, and both are set before operatorLogin(), which
  // takes them from the parameters.
  if (const pugi::xml_attribute cashier = element.attribute("CashierName")) {
    kvit_for_xdo->setParam(1021, Protocol::Kvit::wstr(cashier.value()));
    if (const pugi::xml_attribute inn = element.attribute("CashierINN"))
      kvit_for_xdo->setParam(1203, Protocol::Kvit::wstr(inn.value()));
    if (kvit_for_xdo->operatorLogin() != 0) {
      logger("operationFN error operatorLogin()");
      return false;
    }
  }
  // Closing the FN ends here: it takes the cashier from the document and none of the registration
  // data.
  if (operation != 1 && operation != 2) return true;
  // The version is settled before the loop because some attributes depend on it and may stand
  // before it. A missing or empty FFDVersion counts as 1.2. An unknown text gives
  // LIBKVIT_FFD_UNKNOWN, which is still set as 1209 and matches neither version test below.
  const pugi::xml_attribute version = element.attribute("FFDVersion");
  const int ffd =
      version && *version.value() ? ffd_version_convert_str_to_int(version.value()) : static_cast<int>(LIBKVIT_FFD_1_2);
  kvit_for_xdo->setParam(1209, ffd);

  static const std::map<std::string, int> texts = {
      {"KKTNumber", 1037},     {"CompanyName", 1048},  {"INN", 1018},
      {"SaleAddress", 1009},   {"SaleLocation", 1187}, {"OFDCompany", 1046},
      {"OFDCompanyINN", 1017}, {"SenderEmail", 1117},  {"FNSURL", 1060},
  };
  // Only flags present in the element are set; a missing one is not sent as false.
  static const std::map<std::string, int> flags = {
      {"IsOffline", 1002},   {"IsEncrypted", 1056}, {"IsService", 1109},
      {"IsExcisable", 1207}, {"IsGambling", 1193},  {"IsLottery", 1126},
      {"BSOSing", 1110},     {"IsOnline", 1108},    {"IsAutomaticPrinter", 1221},
  };
  static const std::map<std::string, int> activities = {
      {"IsMarking", LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS},
      {"IsPawnshop", LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY},
      {"IsAssurance", LIBKVIT_PARAM_INSURANCE_ACTIVITY},
      {"IsVendingMachine", LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY},
      {"IsCateringServices", LIBKVIT_PARAM_CATERING_ACTIVITY},
      {"IsWholesaleTrade", LIBKVIT_PARAM_WHOLESALE_ACTIVITY},
  };
  // There is no "3" here, so "1,3,5" gives 2 + 32 = 34.
  static const std::map<std::string, int> taxation_bits = {{"0", 0}, {"1", 1}, {"2", 2}, {"4", 4}, {"5", 5}};
  static const std::map<std::string, int> agent_bits = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3},
                                                        {"4", 4}, {"5", 5}, {"6", 6}};
  // The automatic device's number goes with a true IsAutomatic wherever the two stand in the
  // element: XML gives its attributes no order, and 1C's writer may put the number first.
  const bool automatic = flag(element.attribute("IsAutomatic").value());
  for (const pugi::xml_attribute attribute : element.attributes()) {
    const std::string name = attribute.name();
    const std::string value = attribute.value();
    if (const auto text_tag = texts.find(name); text_tag != texts.end()) {
      kvit_for_xdo->setParam(text_tag->second, Protocol::Kvit::wstr(value));
    } else if (const auto flag_tag = flags.find(name); flag_tag != flags.end()) {
      kvit_for_xdo->setParam(flag_tag->second, flag(value));
    } else if (const auto activity = activities.find(name); activity != activities.end()) {
      // These activities go to the driver under FFD 1.2 only; under another version the attribute
      // is recognised and skipped.
      if (ffd == LIBKVIT_FFD_1_2) kvit_for_xdo->setParam(activity->second, flag(value));
    } else if (name == "IsAutomatic") {
      kvit_for_xdo->setParam(1001, automatic);
    } else if (name == "AutomaticNumber") {
      if (automatic) kvit_for_xdo->setParam(1036, Protocol::Kvit::wstr(value));
    } else if (name == "TaxationSystems") {
      kvit_for_xdo->setParam(1062, static_cast<int>(bit_set(value, taxation_bits)));
    } else if (name == "AgentTypes") {
      // Agent types go only under FFD 1.1: "0,6" gives 1 + 64 = 65.
      if (ffd == LIBKVIT_FFD_1_1) kvit_for_xdo->setParam(1057, static_cast<int>(bit_set(value, agent_bits)));
    } else if (name == "RegistrationReasonCode") {
      // Both reason attributes fill the same 1205, and only for a change of parameters. The value
      // stays unsigned, since 0x80000000 does not fit a positive int.
      if (operation == 2) kvit_for_xdo->setParam(1205, static_cast<unsigned int>(reason_code(value)));
    } else if (name == "RegistrationLabelCodes") {
      if (operation == 2) kvit_for_xdo->setParam(1205, static_cast<unsigned int>(label_codes(value, ffd)));
    }
  }
  return true;
}

variant_value LirakTesselDOX::operationFN(const variant_value& deviceId, const variant_value& operationType,
                                          const variant_value& parametersFiscal) {
  logger("operationFN");
  return guard("operationFN", [&]() -> variant_value {
    if (!check_device_id(deviceId)) return false;
    const std::int32_t type = value_as<std::int32_t>(operationType);
    const fn_operation* operation = nullptr;
    for (const fn_operation& o : fn_operations)
      if (o.type == type) operation = &o;
    // Another OperationType reads no document and sets no FN operation: the driver refuses the
    // operation without its type.
    if (operation != nullptr) {
      logger(operation->name);
      logger(log_value(value_as<std::string>(parametersFiscal)));
      // The document comes first: a parse or login failure returns before the operation type is
      // set and before fnOperation() is reached.
      if (!fiscal_parameters(type, parametersFiscal)) {
        logger(std::string(operation->name) + " error set_parametrs()");
        return false;
      }
      kvit_for_xdo->setParam(LIBKVIT_PARAM_FN_OPERATION_TYPE, operation->operation);
    }
    // The call has no arguments and works from the parameters set above, so it must stay after
    // them.
    if (kvit_for_xdo->fnOperation() != 0) {
      logger("operationFN - error fnOperation() in operationType = " + std::to_string(type));
      return false;
    }
    return true;
  });
}
