#pragma once

// The add-in object 1C creates: its 31 methods, the driver it binds through the interface
// wrapper, the connection numbers it hands out as DeviceID, the settings 1C sends before a
// connection and the add-in's own log.

#include <spdlog/logger.h>

#include <ctime>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "component/component.h"
#include "log/log_location.h"
#include "wrapper/kvit.h"

// The add-in's own version, reported to 1C.
inline constexpr const char* addin_version = "1.2.40.1000";

class LirakTesselDOX : public Component {
 public:
  LirakTesselDOX();
  ~LirakTesselDOX() override;

  std::string extensionName() override;

  // One line of the add-in log, created on the first line of the process. Throws when the log
  // cannot be made: nothing in the add-in works without it.
  void logger(const std::string& text);
  // Binds the driver anew; throws what the wrapper's construction throws, changing nothing.
  void create_kvit();
  // Whether the DeviceID may be used: a text whose number is at most the connection count,
  // with a driver bound. Throws for a value that is no text or no number.
  bool check_device_id(const variant_value& deviceId);
  std::string getDescriptionHelper(bool driverBound);

  // Service and connection methods.
  variant_value getInterfaceRevision();
  variant_value getDescription(variant_value& description);
  variant_value getLastError(variant_value& text);
  variant_value getParameters(variant_value& table);
  variant_value setParameter(const variant_value& name, const variant_value& value);
  variant_value open(variant_value& deviceId);
  variant_value close(const variant_value& deviceId);
  variant_value deviceTest(variant_value& description, variant_value& demoMode);
  variant_value getAdditionalActions(variant_value& actions);
  variant_value doAdditionalAction(const variant_value& action);
  variant_value GetLocalizationPattern(const variant_value& pattern);
  variant_value SetLocalization(const variant_value& language, const variant_value& pattern);

  // Register operations.
  variant_value getDataKKT(const variant_value& deviceId, variant_value& tableParameters);
  variant_value operationFN(const variant_value& deviceId, const variant_value& operationType,
                            const variant_value& parametersFiscal);
  variant_value openShift(const variant_value& deviceId, const variant_value& input, variant_value& output);
  variant_value closeShift(const variant_value& deviceId, const variant_value& input, variant_value& output);
  variant_value processCheck(const variant_value& deviceId, const variant_value& electronically,
                             const variant_value& checkPackage, variant_value& result);
  variant_value processCorrectionCheck(const variant_value& deviceId, const variant_value& checkPackage,
                                       variant_value& result);
  variant_value printTextDocument(const variant_value& deviceId, const variant_value& document);
  variant_value cashInOutcome(const variant_value& deviceId, const variant_value& input, const variant_value& amount);
  variant_value printXReport(const variant_value& deviceId, const variant_value& input);
  variant_value printCheckCopy(const variant_value& deviceId, const variant_value& checkNumber);
  variant_value getCurrentStatus(const variant_value& deviceId, const variant_value& input, variant_value& output);
  variant_value reportCurrentStatusOfSettlements(const variant_value& deviceId, const variant_value& input,
                                                 variant_value& output);
  variant_value openCashDrawer(const variant_value& deviceId);
  variant_value getLineLength(const variant_value& deviceId, variant_value& lineLength);
  variant_value openSessionRegistrationKM(const variant_value& deviceId);
  variant_value closeSessionRegistrationKM(const variant_value& deviceId);
  variant_value requestKM(const variant_value& deviceId, const variant_value& request, variant_value& result);
  variant_value getProcessingKMResult(const variant_value& deviceId, variant_value& result, variant_value& status);
  variant_value confirmKM(const variant_value& deviceId, const variant_value& guid, const variant_value& confirmation);

  // Helpers of the methods.
  static std::wstring tm_to_wstr(const tm& time);
  static tm str_to_tm(const char* text);
  static std::string ffd_convert_version(int code);
  static int param_version_convert_ffd(int code);
  static int ffd_version_convert_str_to_int(std::string text);
  int receipt_type_request();
  static std::string replace_symbol(std::string text);
  static std::wstring replace_symbol(std::wstring text);
  static std::vector<std::string> split_string(const std::string& text, std::string delimiters);
  static std::string wrap_attribute_into_xmlstruct(const pugi::xml_node& position);
  void loggingParseErrors(const std::string& text, const pugi::xml_document& document,
                          const pugi::xml_parse_result& result);
  // Sets the cashier (and logs in) and the place of settlement of an InputParameters
  // document; the login's result, 0 when there is no cashier.
  int set_cashier_and_place(const pugi::xml_document& document);

  int connectionCount() const { return device_count; }
  bool driverBound() const { return static_cast<bool>(kvit_for_xdo); }

 private:
  // Runs `body` as a method's guarded part: a standard exception is logged as "<name> error:
  // <text>" and ends the method with false.
  template <typename Body>
  variant_value guard(const char* name, Body body);
  // A method that the register operations will fill: logged, and false.
  variant_value not_built(const char* name);
  // Sends the pending settings to the driver and applies them; the apply's result.
  int apply_pending_settings();
  // Connects when the register is not open yet; whether the connection is made.
  bool connect(int applied);
  std::string driver_error();

  std::shared_ptr<Protocol::Kvit::Kvit> kvit_for_xdo;
  std::shared_ptr<spdlog::logger> log_handle;
  std::string log_folder = "\\Lirak\\logs";
  std::wstring log_file_tail = log_file_tail_text;
  std::map<std::string, std::wstring> pending_settings;
  int device_count = 0;
  std::string m_kmGuid;
  bool m_kmWaitForResult = true;
  int m_kmPlannedStatus = 1;
  int m_kmOnlineResult = 0;
};
