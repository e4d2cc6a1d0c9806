// Connection and settings methods: the settings table, settings, Open, Close, DeviceTest, the
// additional actions and the localization.
#include <map>

#include "libkvit.h"
#include "libkvit_settings.h"
#include "log/log_value.h"
#include "object/method_frame.h"
#include "text/conversions.h"
#include "xml/settings_table.h"

namespace {

using Protocol::Kvit::str;
using Protocol::Kvit::wstr;

// How SetParameter stores a setting's value and under which driver key Open applies it.
struct setting {
  const wchar_t* key;
  // The kind fixes which alternative SetParameter expects: number and com_port take a 32-bit
  // integer, text takes UTF-8.
  enum class kind { number, text, com_port } value;
};

// Built on the first call and shared afterwards; setParameter and apply_pending_settings look
// names up in the same table, so a new setting needs only a row here.
const std::map<std::string, setting>& settings() {
  static const std::map<std::string, setting> table = {
      {"Model", {LIBKVIT_SETTING_MODEL, setting::kind::number}},
      {"UserPassword", {LIBKVIT_SETTING_USER_PASSWORD, setting::kind::text}},
      {"Port", {LIBKVIT_SETTING_PORT, setting::kind::number}},
      {"ComFile", {LIBKVIT_SETTING_COM_FILE, setting::kind::com_port}},
      {"BaudRate", {LIBKVIT_SETTING_BAUDRATE, setting::kind::number}},
      {"IPAddress", {LIBKVIT_SETTING_IPADDRESS, setting::kind::text}},
      {"IPPort", {LIBKVIT_SETTING_IPPORT, setting::kind::number}},
      {"OfdChannel", {LIBKVIT_SETTING_OFD_CHANNEL, setting::kind::number}},
  };
  return table;
}

// The log line of a setting: the user password never shows its value.
std::string setting_line(const char* verb, const std::string& name, const std::wstring& value) {
  if (name == "UserPassword") return std::string(verb) + " " + name;
  // The name is shortened too, since setParameter accepts names outside the table, of any length.
  return std::string(verb) + " " + log_value(name) + " " + log_value(str(value));
}

// Thousands carry the major number and the remainder the minor one, so 3004 becomes "3.4". A
// revision not listed gives "0" and needs its own case.
std::string revision_text(int revision) {
  switch (revision) {
    case 3004:
      return "3.4";
    case 3009:
      return "3.9";
    case 4001:
      return "4.1";
    default:
      return "0";
  }
}

}  // namespace

variant_value LirakTesselDOX::getParameters(variant_value& table) {
  logger("getParameters");
  return guard("getParameters", [&]() -> variant_value {
    // Without a driver, one is created for this call alone and released at the end; a driver that
    // was already there, perhaps with an open connection, is left in place.
    const bool bound_here = !kvit_for_xdo;
    if (bound_here) create_kvit();
    xml::writer writer;
    using choice_setter = void (xml::writer::*)(const std::string&);
    // Pairs each driver key with the writer method that takes its list of choices, so one loop
    // serves them all.
    const std::pair<const wchar_t*, choice_setter> lists[] = {
        {LIBKVIT_SETTING_MODEL, &xml::writer::set_choice_model},
        {LIBKVIT_SETTING_PORT, &xml::writer::set_choice_port},
        {LIBKVIT_SETTING_COM_FILE, &xml::writer::set_choice_comfile},
        {LIBKVIT_SETTING_BAUDRATE, &xml::writer::set_choice_baudrate},
        {LIBKVIT_SETTING_OFD_CHANNEL, &xml::writer::set_choice_ofdchannel},
    };
    for (const auto& [key, set_choice] : lists) {
      // The order matters: the key is set first, utilMapping works on it, and only then is the
      // mapping value read back.
      kvit_for_xdo->setParam(LIBKVIT_PARAM_MAPPING_KEY, std::wstring(key));
      kvit_for_xdo->utilMapping();
      (writer.*set_choice)(str(kvit_for_xdo->getParamString(LIBKVIT_PARAM_MAPPING_VALUE)));
    }
    table = writer.serialize();
    if (bound_here) {
      logger("getParameters Kvit reset");
      kvit_for_xdo.reset();
    }
    return true;
  });
}

// Only stores the value as wide text; the driver gets it when open or deviceTest next runs
// apply_pending_settings, so no driver is needed here. A value of the wrong alternative throws
// before pending_settings is touched.
variant_value LirakTesselDOX::setParameter(const variant_value& name, const variant_value& value) {
  return guard("setParameter", [&]() -> variant_value {
    const std::string& setting_name = value_as<std::string>(name);
    std::wstring stored;
    const auto found = settings().find(setting_name);
    if (found != settings().end()) {
      switch (found->second.value) {
        case setting::kind::number:
          stored = std::to_wstring(value_as<std::int32_t>(value));
          break;
        case setting::kind::com_port:
          // The number 3 is stored as "COM3".
          stored = L"COM" + std::to_wstring(value_as<std::int32_t>(value));
          break;
        case setting::kind::text:
          stored = wstr(value_as<std::string>(value));
          break;
      }
    }
    // A name outside the table is kept with an empty value, whatever was passed, and is skipped
    // when settings are applied. Setting a name again replaces its earlier value.
    pending_settings[setting_name] = stored;
    logger(setting_line("setParameter", setting_name, stored));
    return true;
  });
}

// Needs an existing driver, so callers create it first. Returns the driver's result, where 0 is
// success.
int LirakTesselDOX::apply_pending_settings() {
  for (const auto& [name, value] : pending_settings) {
    logger(setting_line("setSettings", name, value));
    const auto found = settings().find(name);
    if (found != settings().end()) kvit_for_xdo->setSingleSetting(found->second.key, value);
  }
  // Each stored value is handed over once; a later call passes on only what was set since.
  pending_settings.clear();
  return kvit_for_xdo->applySingleSettings();
}

// On a connection already open, the result of applying the settings decides; otherwise the result
// of open() does. The argument is evaluated before the call, so the settings reach the driver
// before it opens.
bool LirakTesselDOX::connect(int applied) {
  if (kvit_for_xdo->isOpened()) return applied == 0;
  logger("kvit_for_xdo->open");
  if (kvit_for_xdo->open() != 0) return false;
  // A check of the connection before is no check of this one's.
  km_check_running = false;
  return true;
}

variant_value LirakTesselDOX::open(variant_value& deviceId) {
  logger("open");
  last_error.reset();
  if (!kvit_for_xdo) {
    logger("open Kvit");
    create_kvit();
  }
  return guard("open", [&]() -> variant_value {
    if (!connect(apply_pending_settings())) {
      // A failed open reports "0" and leaves device_count alone; the first success counts to 1 and
      // reports "1".
      deviceId = std::string("0");
      return false;
    }
    ++device_count;
    deviceId = std::to_string(device_count);
    return true;
  });
}

variant_value LirakTesselDOX::close(const variant_value& deviceId) {
  logger("close");
  return guard("close", [&]() -> variant_value {
    // The driver is asked to close only when the id passes the check. If either step fails, the
    // driver object and the count stay as they were.
    if (check_device_id(deviceId) && kvit_for_xdo->close() == 0) {
      --device_count;
      km_check_running = false;
      logger("close Kvit reset");
      // The driver object goes with the connection, so the next open or deviceTest creates a new
      // one.
      kvit_for_xdo.reset();
      return true;
    }
    logger("close error close()");
    return false;
  });
}

variant_value LirakTesselDOX::deviceTest(variant_value& description, variant_value& demoMode) {
  logger("deviceTest");
  last_error.reset();
  if (!kvit_for_xdo) {
    logger("deviceTest Kvit");
    create_kvit();
  }
  return guard("deviceTest", [&]() -> variant_value {
    bool passed = false;
    std::string text;
    // Connects the same way open does, so stored settings are applied here too and a connection
    // already open is reused.
    if (!connect(apply_pending_settings())) {
      text = driver_error();
    } else {
      // The data type selects what queryData fetches; the parameters read below are its answer and
      // are valid only after it returns 0.
      kvit_for_xdo->setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
      if (kvit_for_xdo->queryData() != 0) {
        text = driver_error();
      } else {
        const bool fiscal = kvit_for_xdo->getParamBool(LIBKVIT_PARAM_FISCAL);
        const std::string serial = str(kvit_for_xdo->getParamString(LIBKVIT_PARAM_SERIAL_NUMBER));
        const std::string model = str(kvit_for_xdo->getParamString(LIBKVIT_PARAM_MODEL_NAME));
        const std::string unit = str(kvit_for_xdo->getParamString(LIBKVIT_PARAM_UNIT_VERSION));
        const int revision = value_as<std::int32_t>(getInterfaceRevision());
        text = model + ", №" + serial + ", версия драйвера: " + unit +
               ", версия требований: " + revision_text(revision) + ", версия сборки: " + addin_version +
               (fiscal ? " ФИСК" : " НЕ ФИСК");
        passed = true;
      }
    }
    // Filled on both paths: the device line after a passed test, the driver's error text after a
    // failed one.
    description = text;
    demoMode = std::string();
    return passed;
  });
}

variant_value LirakTesselDOX::getAdditionalActions(variant_value& actions) {
  logger("getAdditionalActions");
  // An empty text reports no additional actions; no driver is needed for the answer.
  actions = std::string();
  return true;
}

variant_value LirakTesselDOX::doAdditionalAction(const variant_value&) {
  logger("doAdditionalAction");
  return true;
}

variant_value LirakTesselDOX::GetLocalizationPattern(const variant_value& pattern) {
  logger("GetLocalizationPattern");
  // The pattern is only logged, shortened to log_value_limit bytes; nothing is kept from it.
  logger(log_value(value_as<std::string>(pattern)));
  return true;
}

variant_value LirakTesselDOX::SetLocalization(const variant_value& language, const variant_value& pattern) {
  logger(log_value(value_as<std::string>(language)));
  logger(log_value(value_as<std::string>(pattern)));
  return true;
}
