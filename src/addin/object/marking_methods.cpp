// Marking-code checks: the session, the request of one code, its result, and the code accepted
// or the check cancelled. What each check gave is kept per code for the receipt positions.
#include <cctype>
#include <chrono>
#include <map>

#include "codec/base64.h"
#include "libkvit.h"
#include "log/log_value.h"
#include "object/method_frame.h"
#include "object/values.h"
#include "text/conversions.h"
#include "xml/escape.h"

namespace {

int measurement_unit(const std::string& text) {
  static const std::map<std::string, int> units = {
      {"шт.", 0},    {"ед.", 0},     {"г", 10},      {"кг", 11},    {"т", 12},   {"см", 20},     {"дм", 21},
      {"м", 22},     {"кв. см", 30}, {"кв. дм", 31}, {"кв. м", 32}, {"мл", 40},  {"л", 41},      {"куб. м", 42},
      {"кВт ч", 50}, {"Гкал", 51},   {"сутки", 70},  {"день", 70},  {"час", 71}, {"минута", 72}, {"секунда", 73},
      {"Кбайт", 80}, {"Мбайт", 81},  {"Гбайт", 82},  {"Тбайт", 83},
  };
  const auto found = units.find(text);
  return found != units.end() ? found->second : 255;
}

constexpr std::size_t max_kept_codes = 4096;

bool measured(int status) { return status == LIBKVIT_MES_DRY_FOR_SALE || status == LIBKVIT_MES_DRY_RETURN; }

bool base64_symbol(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/'; }

}  // namespace

bool LirakTesselDOX::decode_marking_code(const std::string& text, std::string& code) {
  // A code is Base64 to its end: the alphabet, then at most the padding that completes its last
  // group, with only blanks around it. The decoding would stop at a blank, a line break or an
  // "=" part-way, and a code cut short there would be checked and sold.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  std::size_t symbols = begin;
  while (symbols < end && base64_symbol(text[symbols])) ++symbols;
  const std::size_t padding = end - symbols;
  if (padding > 2 || text.find_first_not_of('=', symbols) < end) return false;
  if (padding != 0 && (symbols - begin + padding) % 4 != 0) return false;
  const std::vector<unsigned char> bytes = base64_decode(text.substr(begin, symbols - begin));
  code.assign(bytes.begin(), bytes.end());
  return !code.empty();
}

void LirakTesselDOX::set_marking_wait(std::chrono::milliseconds limit) { marking_limit = limit; }

variant_value LirakTesselDOX::openSessionRegistrationKM(const variant_value& deviceId) {
  logger("openSessionRegistrationKM");
  return guard("openSessionRegistrationKM", [&]() -> variant_value {
    if (!check_device_id(deviceId)) return false;
    if (kvit_for_xdo->clearMarkingCodeValidationResult() != 0) {
      logger("openSessionRegistrationKM error clearMarkingCodeValidationResult()");
      return false;
    }
    if (!cancel_running_check()) {
      logger("openSessionRegistrationKM error cancelMarkingCodeValidation()");
      return false;
    }
    // A new session's positions take the results of its own checks.
    km_results.clear();
    return true;
  });
}

bool LirakTesselDOX::cancel_running_check() {
  if (!km_check_running) return true;
  if (kvit_for_xdo->cancelMarkingCodeValidation() != 0) {
    // The register refuses to cancel a check that no longer runs there: the clearing of the
    // session ended it, or its code was accepted while the answer was lost.
    if (kvit_for_xdo->errorCode() != LIBKVIT_ERROR_INVALID_MODE) return false;
    logger("cancelMarkingCodeValidation(): no check runs in the register");
  }
  km_check_running = false;
  return true;
}

variant_value LirakTesselDOX::closeSessionRegistrationKM(const variant_value& deviceId) {
  logger("closeSessionRegistrationKM");
  return guard("closeSessionRegistrationKM", [&]() -> variant_value {
    if (!check_device_id(deviceId) || !cancel_running_check()) {
      logger("closeSessionRegistrationKM error cancelMarkingCodeValidation()");
      return false;
    }
    return true;
  });
}

variant_value LirakTesselDOX::requestKM(const variant_value& deviceId, const variant_value& request,
                                        variant_value& result) {
  logger("requestKM");
  return guard("requestKM", [&]() -> variant_value {
    logger(log_value(value_as<std::string>(request)));
    pugi::xml_document document;
    if (!parse_document(request, document)) return false;
    // The caller is checked before anything is set: parameters left behind by a refused call
    // would go into the next, unrelated operation.
    if (!check_device_id(deviceId)) {
      logger("requestKM error beginMarkingCodeValidation()");
      return false;
    }
    const pugi::xml_node element = root_element(document, "RequestKM");
    // Read everything before anything is set: a code that does not decode sets nothing.
    int status = m_kmPlannedStatus;
    if (const pugi::xml_attribute planned = element.attribute("PlannedStatus"); planned && *planned.value())
      status = addin_values::read_integer(planned.value(), "PlannedStatus");
    double quantity = 0;
    const pugi::xml_attribute quantity_text = element.attribute("Quantity");
    if (quantity_text && measured(status)) quantity = addin_values::read_amount(quantity_text.value(), "Quantity");
    std::string code;
    if (const pugi::xml_attribute marking = element.attribute("MarkingCode")) {
      if (!decode_marking_code(marking.value(), code)) {
        logger("requestKM error MarkingCode does not decode: " + log_value(marking.value()));
        return refuse(LIBKVIT_ERROR_INVALID_PARAM, "MarkingCode: не код в Base64");
      }
    }
    if (const pugi::xml_attribute planned = element.attribute("PlannedStatus"); planned && *planned.value()) {
      m_kmPlannedStatus = status;
      kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_CODE_STATUS, status);
    }
    if (measured(m_kmPlannedStatus)) {
      if (const pugi::xml_node fraction = element.child("FractionalQuantity"))
        kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY,
                               Protocol::Kvit::wstr(std::string(fraction.attribute("Numerator").value()) + "/" +
                                                    fraction.attribute("Denominator").value()));
    }
    for (const pugi::xml_attribute attribute : element.attributes()) {
      const std::string name = attribute.name();
      const std::string value = attribute.value();
      if (name == "GUID") {
        m_kmGuid = value;
      } else if (name == "MarkingCode") {
        kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_CODE, Protocol::Kvit::wstr(code));
        m_kmCode = code;
        // Codes kept from sessions that were never opened anew stay bounded.
        if (km_results.size() >= max_kept_codes && km_results.count(code) == 0) km_results.clear();
        km_results[code].planned_status = m_kmPlannedStatus;
      } else if (name == "WaitForResult") {
        m_kmWaitForResult = addin_values::is_true_text(value);
        kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, m_kmWaitForResult);
      } else if (name == "NotSendToServer") {
        kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, value == "true");
      } else if (name == "Quantity" && measured(m_kmPlannedStatus)) {
        kvit_for_xdo->setParam(LIBKVIT_PARAM_QUANTITY, quantity);
      } else if (name == "MeasureOfQuantity" && measured(m_kmPlannedStatus)) {
        kvit_for_xdo->setParam(LIBKVIT_PARAM_MEASUREMENT_UNIT, measurement_unit(value));
      }
    }
    kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_CODE_TYPE, LIBKVIT_MCT12_AUTO);
    kvit_for_xdo->setParam(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, 0);
    if (kvit_for_xdo->beginMarkingCodeValidation() != 0) {
      logger("requestKM error beginMarkingCodeValidation()");
      return false;
    }
    km_check_running = true;
    const bool checking = kvit_for_xdo->getParamInt(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_RESULT) != 0;
    const bool offline_ok = kvit_for_xdo->getParamInt(LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR) == 0;
    const std::string answer = std::string("<?xml version='1.0' encoding='UTF-8'?> <RequestKMResult Checking='") +
                               (checking ? "true" : "false") + "' CheckingResult='" + (offline_ok ? "true" : "false") +
                               "'/>";
    logger(log_value(answer));
    result = answer;
    return true;
  });
}

variant_value LirakTesselDOX::getProcessingKMResult(const variant_value& deviceId, variant_value& result,
                                                    variant_value& status) {
  logger("getProcessingKMResult");
  return guard("getProcessingKMResult", [&]() -> variant_value {
    if (!check_device_id(deviceId)) return false;
    const char* failure = "getProcessingKMResult error getMarkingCodeValidationStatus()";
    if (kvit_for_xdo->getMarkingCodeValidationStatus() != 0) {
      logger(failure);
      return false;
    }
    if (m_kmWaitForResult) {
      // Asked again at once, for a bounded time: a check that never gets ready is answered as
      // not ready rather than holding 1C's thread.
      const auto until = std::chrono::steady_clock::now() + marking_limit;
      while (!kvit_for_xdo->getParamBool(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY) &&
             std::chrono::steady_clock::now() < until) {
        if (kvit_for_xdo->getMarkingCodeValidationStatus() != 0) {
          logger(failure);
          return false;
        }
      }
    }
    const bool ready = kvit_for_xdo->getParamInt(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY) != 0;
    const bool sent = kvit_for_xdo->getParamBool(LIBKVIT_PARAM_IS_REQUEST_SENT);
    if (ready) {
      m_kmOnlineResult = kvit_for_xdo->getParamInt(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT);
      const int status_info = kvit_for_xdo->getParamInt(2109);
      const int handle_code = kvit_for_xdo->getParamInt(2105);
      const bool item_ok = kvit_for_xdo->getParamInt(2005) != 0;
      if (!m_kmCode.empty()) km_results[m_kmCode].online_result = m_kmOnlineResult;
      const std::string line = "\n" + std::string(50, ' ');
      result = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n" + std::string(30, ' ') + "<ProcessingKMResult GUID=\"" +
               xml::escape(m_kmGuid) + "\"" + line + "Result=\"" + (item_ok ? "true" : "false") + "\"" + line +
               "ResultCode=\"" + std::to_string(m_kmOnlineResult) + "\"" + line + "StatusInfo=\"" +
               std::to_string(status_info) + "\"" + line + "HandleCode=\"" + std::to_string(handle_code) + "\"/>";
      status = static_cast<std::int32_t>(sent ? 0 : 2);
    } else {
      status = static_cast<std::int32_t>(1);
      result = std::string("Validation not ready!");
    }
    logger(log_value(value_as<std::string>(result)));
    return true;
  });
}

variant_value LirakTesselDOX::confirmKM(const variant_value& deviceId, const variant_value& guid,
                                        const variant_value& confirmation) {
  logger("confirmKM");
  return guard("confirmKM", [&]() -> variant_value {
    const std::int32_t type = value_as<std::int32_t>(confirmation);
    // Another confirmation type asks nothing of the register.
    if (type != 0 && type != 1) return true;
    // A confirmation names the request it answers; another request's check is not touched.
    if (const auto* named = std::get_if<std::string>(&guid);
        named != nullptr && !named->empty() && *named != m_kmGuid) {
      logger("confirmKM error GUID " + log_value(*named) + " is not the last request's " + log_value(m_kmGuid));
      return refuse(LIBKVIT_ERROR_INVALID_PARAM, addin_values::named("GUID", *named) +
                                                     ": не GUID последнего запроса кода маркировки (" + m_kmGuid + ")");
    }
    if (type == 0) {
      if (!check_device_id(deviceId) || kvit_for_xdo->acceptMarkingCode() != 0) {
        logger("confirmKM error acceptMarkingCode()");
        return false;
      }
    } else if (!check_device_id(deviceId) || kvit_for_xdo->cancelMarkingCodeValidation() != 0) {
      logger("confirmKM error cancelMarkingCodeValidation()");
      return false;
    }
    km_check_running = false;
    return true;
  });
}
