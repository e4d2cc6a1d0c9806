// The register's data for 1C: serial numbers and firmware, and for a register in fiscal mode
// the data of its last registration.
#include <map>
#include <utility>
#include <vector>

#include "libkvit.h"
#include "log/log_value.h"
#include "object/method_frame.h"
#include "object/values.h"
#include "text/conversions.h"
#include "xml/escape.h"

namespace {

// One row per kind of activity, saying where its flag is found in the registration data: as a
// boolean of its own tag when the format value is 3, or as one bit, counted from zero, of a single
// mask when it is 4.
struct activity {
  const char* attribute;
  int ffd_1_1_tag;  // 0: false for FFD 1.1
  int ffd_1_2_bit;  // of tag 1290
};

// The order of the rows is the order of the attributes in the document, and getDataKKT splits the
// table after the seventh row to place IsAutomatic there. A row added among the first seven shifts
// that split.
const activity activities[] = {
    {"IsService", 1109, 9},          {"IsExcisable", 1207, 6},    {"IsGambling", 1193, 10},
    {"IsLottery", 1126, 11},         {"BSOSing", 1110, 2},        {"IsOnline", 1108, 5},
    {"IsAutomaticPrinter", 1221, 1}, {"IsMarking", 0, 8},         {"IsPawnshop", 0, 12},
    {"IsAssurance", 0, 13},          {"IsVendingMachine", 0, 14}, {"IsCateringServices", 0, 15},
    {"IsWholesaleTrade", 0, 16},
};

const char* truth(bool value) { return value ? "true" : "false"; }

// Attributes in double quotes, each after the first on a line of its own; `spaced` puts a space
// after the closing quote, as 1C's examples of the document have it.
class attribute_lines {
 public:
  // The separator goes before an attribute, so the first one stands right after the element's name
  // and nothing dangles after the last. The value is written as it comes, so text that may hold a
  // quote or an ampersand must be escaped beforehand, as driver_text does. The 20 spaces are the 8
  // of the element's indent plus the 12 characters of its opening, which aligns the attributes.
  void add(const char* name, const std::string& value, bool spaced = false) {
    if (!text_.empty()) text_ += "\n" + std::string(20, ' ');
    text_ += std::string(name) + "=\"" + value + "\"" + (spaced ? " " : "");
  }
  // Works on a copy of the collected text. When the last attribute was added with `spaced`, its
  // trailing space is dropped, so the closing slash follows the quote directly.
  std::string document() const {
    std::string body = text_;
    if (!body.empty() && body.back() == ' ') body.pop_back();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n" + std::string(8, ' ') + "<Parameters " + body + "/>";
  }

 private:
  std::string text_;
};

}  // namespace

// Reads from the driver's answer to the latest query, so it has to be called before the next query
// is made.
std::string LirakTesselDOX::driver_text(int id) {
  return xml::escape(Protocol::Kvit::str(kvit_for_xdo->getParamString(id)));
}

// Collects everything into local strings first, because each query reuses the driver's parameters,
// and builds the document at the end in the order 1C gets it. Every failure returns before
// `output` is assigned.
variant_value LirakTesselDOX::getDataKKT(const variant_value& deviceId, variant_value& output) {
  logger("getDataKKT");
  return guard("getDataKKT", [&]() -> variant_value {
    if (!require_driver()) return false;
    if (!fn_query(LIBKVIT_FNDT_FN_INFO, "getDataKKT error fnQueryData() serial_number fn")) return false;
    // Copied before the register is queried: the same parameter holds the FN's serial number after
    // this query and the register's own after the next one.
    const std::string fn_serial = driver_text(LIBKVIT_PARAM_SERIAL_NUMBER);
    if (!register_query(LIBKVIT_DT_STATUS, "getDataKKT error queryData()")) return false;
    const std::string serial = driver_text(LIBKVIT_PARAM_SERIAL_NUMBER);
    const std::string firmware = driver_text(LIBKVIT_PARAM_UNIT_VERSION);
    attribute_lines lines;
    if (!kvit_for_xdo->getParamBool(LIBKVIT_PARAM_FN_FISCAL)) {
      lines.add("KKTSerialNumber", serial);
      lines.add("FirmwareVersion", firmware, true);
      lines.add("Fiscal", "false", true);
      lines.add("FNSerialNumber", fn_serial);
    } else {
      // The caller is checked on this path only: a register outside fiscal mode is described to
      // any DeviceID.
      kvit_for_xdo->setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REG_INFO);
      // The device is checked before the query is sent, and a failure of either ends with the same
      // log line.
      if (!check_device_id(deviceId) || kvit_for_xdo->fnQueryData() != 0) {
        logger("getDataKKT error fnQueryData() reg_info");
        return false;
      }
      // The text tags are read together while the registration data is the current answer, and
      // kept by tag number because the document needs them in another order.
      const int tags[] = {1037, 1017, 1048, 1009, 1187, 1117, 1018, 1046, 1060};
      std::map<int, std::string> text;
      for (const int tag : tags) text[tag] = driver_text(tag);
      const int taxation = kvit_for_xdo->getParamInt(1062);
      const bool offline = kvit_for_xdo->getParamBool(1002);
      const bool encrypted = kvit_for_xdo->getParamBool(1056);
      const bool automatic = kvit_for_xdo->getParamBool(1001);
      // Tag 1036 is read only for an automatic device; otherwise the attribute is still written,
      // with an empty value.
      const std::string automatic_number = automatic ? driver_text(1036) : std::string();
      // Chooses the source of the activity flags: 3 takes the separate tags, 4 takes the mask, and
      // with any other value all the flags are false.
      const int ffd = kvit_for_xdo->getParamInt(1209);
      std::vector<bool> flags;
      const int conditions = ffd == 4 ? kvit_for_xdo->getParamInt(1290) : 0;
      for (const activity& a : activities) {
        // A zero tag is answered with false without asking the driver. For the mask, conditions of
        // 576 (64 + 512) have bits 6 and 9 set, which makes IsExcisable and IsService true and the
        // rest false.
        if (ffd == 3)
          flags.push_back(a.ffd_1_1_tag != 0 && kvit_for_xdo->getParamBool(a.ffd_1_1_tag));
        else
          flags.push_back(ffd == 4 && (static_cast<unsigned int>(conditions) >> a.ffd_1_2_bit & 1u) != 0);
      }
      // From here on the registration data is no longer the current answer, so whatever is needed
      // from it has to be read above this line.
      if (!fn_query(LIBKVIT_FNDT_FFD_VERSIONS, "getDataKKT error fnQueryData() version ffd")) return false;
      const std::string ffd_fn = ffd_convert_version(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_FN_FFD_VERSION));
      const std::string ffd_kkt = ffd_convert_version(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_DEVICE_FFD_VERSION));
      if (!fn_query(LIBKVIT_FNDT_LAST_REGISTRATION, "getDataKKT error fnQueryData() last registration")) return false;
      const std::string number = addin_values::unsigned_text(kvit_for_xdo->getParamInt(LIBKVIT_PARAM_DOCUMENT_NUMBER));
      const std::string date = date_text(LIBKVIT_PARAM_DATE_TIME);
      std::string systems;
      // Turns the mask into a list of bit numbers: a taxation of 5 has bits 0 and 2 set and gives
      // "0,2", and a mask of 0 gives an empty text.
      for (int bit = 0; bit <= 5; ++bit)
        if ((taxation >> bit & 1) != 0) systems += (systems.empty() ? "" : ",") + std::to_string(bit);

      lines.add("KKTNumber", text[1037]);
      lines.add("KKTSerialNumber", serial, true);
      lines.add("FirmwareVersion", firmware, true);
      lines.add("Fiscal", "true", true);
      lines.add("FFDVersionFN", ffd_fn, true);
      lines.add("FFDVersionKKT", ffd_kkt);
      lines.add("FNSerialNumber", fn_serial);
      lines.add("DocumentNumber", number, true);
      lines.add("DateTime", date, true);
      lines.add("CompanyName", text[1048]);
      lines.add("INN", text[1018]);
      lines.add("SaleAddress", text[1009], true);
      lines.add("SaleLocation", text[1187], true);
      lines.add("TaxationSystems", systems, true);
      lines.add("IsOffline", truth(offline));
      lines.add("IsEncrypted", truth(encrypted));
      // The flags were pushed in table order, so one index serves both the attribute's name and
      // its value.
      for (std::size_t i = 0; i < 7; ++i) lines.add(activities[i].attribute, truth(flags[i]));
      lines.add("IsAutomatic", truth(automatic));
      for (std::size_t i = 7; i < flags.size(); ++i) lines.add(activities[i].attribute, truth(flags[i]));
      lines.add("AutomaticNumber", automatic_number);
      lines.add("AgentTypes", "", true);
      lines.add("OFDCompany", text[1046], true);
      lines.add("OFDCompanyINN", text[1017], true);
      lines.add("FNSURL", text[1060], true);
      lines.add("SenderEmail", text[1117], true);
    }
    const std::string document = lines.document();
    logger(log_value(document));
    output = document;
    return true;
  });
}
