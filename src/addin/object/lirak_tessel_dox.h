#pragma once

// The add-in object 1C creates: its 31 methods, the driver it binds through the interface
// wrapper, the connection numbers it hands out as DeviceID, the settings 1C sends before a
// connection and the add-in's own log.

#include <spdlog/fwd.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "component/component.h"
#include "device/document_once.h"
#include "log/log_location.h"
#include "object/receipt_tags.h"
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
  // Whether a driver is bound; a call without one is logged as such.
  bool require_driver();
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
  // The element of an InputParameters document that carries its attributes.
  static pugi::xml_node input_parameters(const pugi::xml_document& document);
  // Sets the cashier (and logs in) and the place of settlement of an InputParameters
  // document; the login's result, 0 when there is no cashier. A failed login stops the block
  // before the place. Without `with_place` (an operation that makes no FN document, which alone
  // keeps the place) the place is passed over.
  int set_cashier_and_place(const pugi::xml_document& document, bool with_place = true);

  // The decoded marking code of a Base64 text; false when the text is cut by a character other
  // than padding or white space, or decodes to nothing.
  static bool decode_marking_code(const std::string& text, std::string& code);
  // How long the status queries of a marking check go on for.
  void set_marking_wait(std::chrono::milliseconds limit);

  // Records the add-in's own refusal, which GetLastError reports until the next method, and
  // answers false.
  bool refuse(int code, const std::string& text);

  int connectionCount() const { return device_count; }
  bool driverBound() const { return static_cast<bool>(kvit_for_xdo); }

 private:
  // Runs `body` as a method's guarded part: a standard exception is logged as "<name> error:
  // <text>" and ends the method with false. The error of the method before is forgotten first,
  // and a method that answers false leaves one for GetLastError (see settle_error).
  template <typename Body>
  variant_value guard(const char* name, Body body);
  // After a method of `name` answered false: the add-in's refusal when it made one, else the
  // driver's error while the driver still holds it, else a text that names the method.
  void settle_error(const char* name);
  // The refusal of an exception that ended the method `name`.
  void refuse_exception(const char* name, const std::exception& e);
  // A method that the register operations will fill: logged, and false.
  // A text parameter of the driver, escaped for a document.
  std::string driver_text(int id);
  // OperationFN's parameter step: the cashier and, for a registration or its change, the
  // registration data; false when the handler must stop.
  bool fiscal_parameters(int operation, const variant_value& document);
  // The builder of both receipt methods.
  variant_value createCheck(const variant_value& deviceId, const variant_value& electronically,
                            const variant_value& document, variant_value& output, bool correction);
  // Refuses, before anything is sent, a document whose sums, quantities, payments, integers
  // or dates are no numbers as 1C writes them, negative where an amount stands, or impossible
  // (std::invalid_argument or std::out_of_range naming the attribute and its text).
  void check_receipt_values(const pugi::xml_node& package, bool correction);
  // A correction's type as 1C writes it, on its CorrectionData element, or, when that carries
  // none, on Parameters; the empty text when neither does.
  static const char* correction_type(const pugi::xml_node& parameters);
  // The type's value for tag 1173: 0 (made by the user) or 1 (by the authority's order); a
  // refused_argument or refused_range for anything else.
  static int read_correction_type(const std::string& text);
  // One FiscalString registered; false when the registration fails.
  bool register_position(const pugi::xml_node& position, const pugi::xml_node& parameters);
  // A member tag of a compound tag set from its attribute, and whether the attribute is set.
  void set_member_tag(const member_tag& member, const pugi::xml_attribute& attribute);
  static bool wanted(const member_tag& member, const pugi::xml_attribute& attribute);
  // The compound tag's bytes of `element`'s member tags; empty when none is set, unless `always`.
  // A member that `element` carries not, or empty, is taken from `fallback` when one is given.
  std::vector<unsigned char> tlv_block(const pugi::xml_node& element, const member_tag* members, std::size_t count,
                                       bool always, const pugi::xml_node& fallback = pugi::xml_node());
  void set_block(int tag, const std::vector<unsigned char>& block);
  // The FN or register query of `type`; a failure logs `failure` (when given) and is false.
  bool fn_query(int type, const char* failure);
  bool register_query(int type, const char* failure);
  // A date-time parameter as the output documents write it.
  std::string date_text(int id);
  // The FN's OFD exchange backlog as the status documents write it.
  struct backlog {
    std::string count, first_number, first_date;
  };
  bool backlog_query(const char* failure, backlog& out);
  // The FN's replacement, overflow and exhaustion flags as the shift documents write them,
  // from the closing quote of the value before.
  bool fn_flags_query(const char* failure, std::string& flags);
  // Parses a document argument; a failed parse is logged and false.
  bool parse_document(const variant_value& text, pugi::xml_document& document);
  // The document's root element `name` (1C writes its documents so), or, in a document that
  // wraps it, the root's child of that name (also where the root has that name and no
  // attributes of its own); a null node, whose attributes all read as absent, when the document
  // has neither.
  static pugi::xml_node root_element(const pugi::xml_document& document, const char* name);
  // Parses an InputParameters document and runs the cashier and place block; a failed parse or
  // login (logged as `login_failure`) is false.
  bool cashier_block(const variant_value& input, const char* login_failure, bool with_place = true);
  // The DeviceID, the document begun, the open receipt cancelled and the cashier block of both
  // shift methods; `held` when the register made the shift document of this same call before.
  bool shift_head(const char* name, const variant_value& deviceId, const variant_value& input,
                  ts::driver::fiscal_document kind, bool& held);
  // The fiscal data of the receipt just made, or of the one the FN holds already (`held`: the
  // outputs are the FN's answer about it), as the DocumentOutputParameters document.
  bool receipt_answer(variant_value& output, bool held);
  // A fiscal document of this object is fiscalised once whatever the link does (see
  // device/document_once.h): begun before a method sends anything, `request` being the method
  // and its arguments, and closed through the course. A failure leaves its error for
  // GetLastError.
  ts::driver::document_once::outcome begin_document(ts::driver::fiscal_document kind, const std::string& request);
  ts::driver::document_once::outcome close_document(ts::driver::fiscal_document kind);
  // A read of the output document after the document was made failed: its state is left
  // unknown, so that 1C's repeat of the same method answers the document from the FN; false.
  bool answer_unread();
  class document_register;
  // Sends the pending settings to the driver and applies them; the apply's result.
  int apply_pending_settings();
  // Connects when the register is not open yet; whether the connection is made.
  bool connect(int applied);
  std::string driver_error();

  // The error of the last method that answered false, until the next method; while it is
  // empty GetLastError reports the driver's.
  struct method_error {
    int code;
    std::string text;
  };
  std::optional<method_error> last_error;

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
  // The code of the last request, and what each code's request and check gave: a position
  // takes its own code's values.
  struct km_result {
    int planned_status = 1;
    int online_result = 0;
  };
  std::string m_kmCode;
  std::map<std::string, km_result> km_results;
  // A check this object began on its connection and neither accepted nor cancelled yet: only
  // such a check is cancelled by the session brackets, which 1C calls whether a check runs or
  // not. A new connection, or the connection closed, ends it.
  bool km_check_running = false;
  // Cancels the check this object runs, if any; false when the register refuses for another
  // reason than that no check runs any more.
  bool cancel_running_check();
  std::chrono::milliseconds marking_limit{60000};
  // The documents of this object, across Close and Open: a document whose state was left
  // unknown is asked about when 1C repeats it on the next connection.
  ts::driver::document_once documents;
};
