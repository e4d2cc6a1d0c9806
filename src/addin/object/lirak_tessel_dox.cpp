#include "object/lirak_tessel_dox.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <variant>

#include "libkvit.h"
#include "log/log_value.h"
#include "object/values.h"
#include "text/conversions.h"
#include "xml/escape.h"

#ifndef TS_ADDIN_DOWNLOAD_URL
#define TS_ADDIN_DOWNLOAD_URL ""
#endif

namespace {

#if defined(_WIN32)
constexpr int interface_revision = 3009;
#else
constexpr int interface_revision = 3004;
#endif
constexpr std::size_t log_file_size = 2 * 1024 * 1024;

}  // namespace

LirakTesselDOX::LirakTesselDOX() {
  using T = LirakTesselDOX;
  AddMethod(L"GetInterfaceRevision", L"ПолучитьРевизиюИнтерфейса", this, &T::getInterfaceRevision);
  AddMethod(L"GetDescription", L"ПолучитьОписание", this, &T::getDescription);
  AddMethod(L"GetLastError", L"ПолучитьОшибку", this, &T::getLastError);
  AddMethod(L"GetParameters", L"ПолучитьПараметры", this, &T::getParameters);
  AddMethod(L"SetParameter", L"УстановитьПараметр", this, &T::setParameter);
  AddMethod(L"Open", L"Подключить", this, &T::open);
  AddMethod(L"Close", L"Отключить", this, &T::close);
  AddMethod(L"DeviceTest", L"ТестУстройства", this, &T::deviceTest);
  AddMethod(L"GetAdditionalActions", L"ПолучитьДополнительныеДействия", this, &T::getAdditionalActions);
  AddMethod(L"DoAdditionalAction", L"ВыполнитьДополнительноеДействие", this, &T::doAdditionalAction);
  AddMethod(L"GetDataKKT", L"ПолучитьПараметрыККТ", this, &T::getDataKKT);
  AddMethod(L"OperationFN", L"ОперацияФН", this, &T::operationFN);
  AddMethod(L"OpenShift", L"ОткрытьСмену", this, &T::openShift);
  AddMethod(L"CloseShift", L"ЗакрытьСмену", this, &T::closeShift);
  AddMethod(L"ProcessCheck", L"СформироватьЧек", this, &T::processCheck);
  AddMethod(L"ProcessCorrectionCheck", L"СформироватьЧекКоррекции", this, &T::processCorrectionCheck);
  AddMethod(L"PrintTextDocument", L"НапечататьТекстовыйДокумент", this, &T::printTextDocument);
  AddMethod(L"CashInOutcome", L"НапечататьЧекВнесенияВыемки", this, &T::cashInOutcome);
  AddMethod(L"PrintXReport", L"НапечататьОтчетБезГашения", this, &T::printXReport);
  AddMethod(L"PrintCheckCopy", L"НапечататьКопиюЧека", this, &T::printCheckCopy);
  AddMethod(L"GetCurrentStatus", L"ПолучитьТекущееСостояние", this, &T::getCurrentStatus);
  AddMethod(L"ReportCurrentStatusOfSettlements", L"ОтчетОТекущемСостоянииРасчетов", this,
            &T::reportCurrentStatusOfSettlements);
  AddMethod(L"OpenCashDrawer", L"ОткрытьДенежныйЯщик", this, &T::openCashDrawer);
  AddMethod(L"GetLineLength", L"ПолучитьШиринуСтроки", this, &T::getLineLength);
  AddMethod(L"OpenSessionRegistrationKM", L"ОткрытьСессиюРегистрацииКМ", this, &T::openSessionRegistrationKM);
  AddMethod(L"CloseSessionRegistrationKM", L"ЗакрытьСессиюРегистрацииКМ", this, &T::closeSessionRegistrationKM);
  AddMethod(L"RequestKM", L"ЗапросКМ", this, &T::requestKM);
  AddMethod(L"GetProcessingKMResult", L"ПолучитьРезультатыЗапросаКМ", this, &T::getProcessingKMResult);
  AddMethod(L"ConfirmKM", L"ПодтвердитьКМ", this, &T::confirmKM);
  AddMethod(L"GetLocalizationPattern", L"ПолучитьШаблонЛокализации", this, &T::GetLocalizationPattern);
  AddMethod(L"SetLocalization", L"УстановитьЛокализацию", this, &T::SetLocalization);
}

LirakTesselDOX::~LirakTesselDOX() = default;

std::string LirakTesselDOX::extensionName() { return "LirakTesselDOX"; }

// The log ---------------------------------------------------------------------------------------

namespace {

// The one log of the process, made by whichever object logs first. A 1C server makes its
// sessions' objects at once from several threads: looking the log up and making it is one step
// under the lock, or two threads that find none both make it and one of them fails. The registry
// is the process's, shared with any other module that makes the log, so a log made there in the
// meantime is taken as well.
std::shared_ptr<spdlog::logger> process_log(const std::optional<log_location>& location) {
  static std::mutex making;
  const std::lock_guard<std::mutex> lock(making);
  if (std::shared_ptr<spdlog::logger> made = spdlog::get("dox")) return made;
#if defined(_WIN32)
  if (!location)
    throw std::runtime_error("no folder for the add-in log: the application data folder and APPDATA are unknown");
#else
  if (!location) throw std::runtime_error("no folder for the add-in log: XDG_CONFIG_HOME and HOME are not set");
#endif
  std::shared_ptr<spdlog::logger> logger;
  try {
#if defined(_WIN32)
    // The wide file name (spdlog with SPDLOG_WCHAR_FILENAMES opens it with _wfsopen and makes
    // its folders with _wmkdir): a user folder of any characters works.
    logger = spdlog::rotating_logger_mt("dox", location->file, log_file_size, 1, false);
#else
    logger = spdlog::rotating_logger_mt("dox", Protocol::Kvit::str(location->file), log_file_size, 1, false);
#endif
  } catch (const spdlog::spdlog_ex&) {
    if (std::shared_ptr<spdlog::logger> made = spdlog::get("dox")) return made;
    throw;
  }
  logger->set_level(spdlog::level::debug);
  logger->flush_on(spdlog::level::debug);
#if !defined(_WIN32)
  spdlog::flush_every(std::chrono::seconds(3));
#endif
  // Windows: no flush thread. Every line is flushed as it is written, and a thread of the
  // library's own hangs the host's exit at random: the system ends it wherever it stands, its
  // lock held perhaps, and unloading the library then waits for that lock for ever.
  return logger;
}

}  // namespace

void LirakTesselDOX::logger(const std::string& text) {
  if (!log_handle) {
    // Every object of the process writes to one log; each still reports where it lies.
    const std::optional<log_location> location = current_log_location();
    log_handle = process_log(location);
    if (location) log_folder = location->folder;
  }
  log_handle->debug(text);
}

// The driver ------------------------------------------------------------------------------------

void LirakTesselDOX::create_kvit() {
  auto kvit = std::make_shared<Protocol::Kvit::Kvit>(std::wstring());
  kvit_for_xdo = std::move(kvit);
  logger("Create kvit with version {" + log_value(kvit_for_xdo->version()) + "}");
}

bool LirakTesselDOX::check_device_id(const variant_value& deviceId) {
  const std::string& text = value_as<std::string>(deviceId);
  if (text.empty()) {
    logger("DeviceID пустой!");
    return refuse(LIBKVIT_ERROR_INVALID_PARAM, "DeviceID пуст: укажите номер, который выдал метод Подключить");
  }
  // The log keeps the conversion's own text; 1C is told which DeviceID was refused.
  const std::string device = addin_values::named("DeviceID", text) + ": ";
  int number = 0;
  try {
    number = addin_values::leading_integer(text);
  } catch (const std::out_of_range& e) {
    throw addin_values::refused_range(e.what(), LIBKVIT_ERROR_INVALID_PARAM, device + "число вне диапазона");
  } catch (const std::invalid_argument& e) {
    throw addin_values::refused_argument(e.what(), LIBKVIT_ERROR_INVALID_PARAM, device + "не число");
  }
  if (number > device_count) {
    logger("DeviceID больше кол-ва девайсов!");
    return refuse(LIBKVIT_ERROR_INVALID_PARAM,
                  device + "устройство не найдено, подключено устройств: " + std::to_string(device_count));
  }
  return require_driver();
}

bool LirakTesselDOX::require_driver() {
  // A call while nothing is bound (before the first Open, or after a Close of another number)
  // has no driver to reach.
  if (kvit_for_xdo) return true;
  logger("DeviceID: драйвер не подключен!");
  return refuse(LIBKVIT_ERROR_NO_CONNECTION, "Устройство не подключено: сначала вызовите метод Подключить");
}

bool LirakTesselDOX::refuse(int code, const std::string& text) {
  last_error = method_error{code, text};
  return false;
}

void LirakTesselDOX::settle_error(const char* name) {
  if (last_error) return;
  try {
    if (kvit_for_xdo && kvit_for_xdo->errorCode() != 0) {
      last_error = method_error{kvit_for_xdo->errorCode(), Protocol::Kvit::str(kvit_for_xdo->errorDescription())};
      return;
    }
  } catch (const std::exception&) {
    // A driver that cannot tell its error leaves the method's own text.
  }
  refuse(LIBKVIT_ERROR_UNKNOWN, std::string("Метод ") + name + " не выполнен");
}

void LirakTesselDOX::refuse_exception(const char* name, const std::exception& e) {
  if (const auto* own = dynamic_cast<const addin_values::refusal*>(&e)) {
    refuse(own->code(), own->text());
  } else if (dynamic_cast<const std::bad_variant_access*>(&e) != nullptr) {
    refuse(LIBKVIT_ERROR_INVALID_PARAM, std::string("Аргумент метода ") + name + " не того типа");
  } else {
    refuse(LIBKVIT_ERROR_INTERNAL, std::string("Метод ") + name + " не выполнен: " + e.what());
  }
}

std::string LirakTesselDOX::driver_error() {
  return "[" + std::to_string(kvit_for_xdo->errorCode()) + "] " + Protocol::Kvit::str(kvit_for_xdo->errorDescription());
}

// Service methods -------------------------------------------------------------------------------

variant_value LirakTesselDOX::getInterfaceRevision() {
  logger("getInterfaceRevision " + std::to_string(interface_revision));
  return std::int32_t{interface_revision};
}

std::string LirakTesselDOX::getDescriptionHelper(bool driverBound) {
  const std::pair<const char*, std::string> attributes[] = {
      {"Name", "Драйвер ККТ ЛИРАК"},
      {"Description", "Драйвер ККТ ЛИРАК"},
      {"EquipmentType", "ККТ"},
      {"IntegrationComponent", "true"},
      {"IsEmulator", "false"},
      {"MainDriverInstalled", driverBound ? "true" : "false"},
      {"DriverVersion", driverBound ? kvit_for_xdo->version() : ""},
      {"IntegrationComponentVersion", addin_version},
      {"DownloadURL", TS_ADDIN_DOWNLOAD_URL},
      {"LogIsEnabled", "true"},
      {"LogPath", log_folder},
  };
  std::string document = "<?xml version='1.0' encoding='UTF-8'?>\n<DriverDescription";
  for (const auto& [name, value] : attributes) document += std::string("\n") + name + " = '" + xml::escape(value) + "'";
  return document + "/>";
}

variant_value LirakTesselDOX::getDescription(variant_value& description) {
  logger("getDescription");
  const bool bound_here = !kvit_for_xdo;
  if (bound_here) {
    try {
      create_kvit();
    } catch (...) {
      description = getDescriptionHelper(false);
      return true;
    }
  }
  description = getDescriptionHelper(true);
  logger(log_value(value_as<std::string>(description)));
  if (bound_here) kvit_for_xdo.reset();
  return true;
}

variant_value LirakTesselDOX::getLastError(variant_value& text) {
  logger("getLastError");
  if (last_error) {
    text = last_error->text;
    logger("Error: " + log_value(last_error->text));
    return std::int32_t{last_error->code};
  }
  const bool bound_here = !kvit_for_xdo;
  if (bound_here) create_kvit();
  const std::string description = Protocol::Kvit::str(kvit_for_xdo->errorDescription());
  text = description;
  const int code = kvit_for_xdo->errorCode();
  if (bound_here) {
    logger("getLastError Kvit reset");
    kvit_for_xdo.reset();
  }
  logger("Error: " + log_value(description));
  return std::int32_t{code};
}
