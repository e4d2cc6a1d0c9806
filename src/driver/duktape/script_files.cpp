/*
 * Decides which script text answers a task and loads it. A user's file is admitted by its name,
 * place and owner, a bundled one is known by its type name, and for any other type a small script
 * is generated here. user_task_file builds the candidate path and regular_file_inside rules on it.
 * read_script registers the bundle itself before opening, so its callers need no earlier call. The
 * state kept between calls is two function-local statics: the set of type names and the
 * registration flag.
 */
#include "duktape/script_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <set>

#include "common/owned_file.h"
#include "duktape/duk_text.h"

// Outside any namespace, as the resource system names its registration functions.
static void init_scripts_resource() { Q_INIT_RESOURCE(scripts); }

namespace ts::driver::duk {

namespace {

// Built on the first call and kept for the life of the process. Lookups are exact, so "sell" is
// found and "Sell" is not.
const std::set<std::string>& builtin_types() {
  static const std::set<std::string> types = {
      "acceptMarkingCode",
      "addMarksToBuffer",
      "beginMarkingCodeValidation",
      "buy",
      "buyCorrection",
      "buyReturn",
      "buyReturnCorrection",
      "cancelMarkingCodeValidation",
      "cashIn",
      "cashOut",
      "changeRegistrationParameters",
      "checkImcTime",
      "checkImcWorkState",
      "checkMarkingCodeValidationsReady",
      "clearMarkingCodeValidationResult",
      "closeArchive",
      "closeShift",
      "continuePrint",
      "declineMarkingCode",
      "fnChange",
      "getCashDrawerStatus",
      "getDeviceInfo",
      "getDeviceParameters",
      "getDeviceStatus",
      "getFnDocument",
      "getFnInfo",
      "getFnStatus",
      "getMarkingCodeValidationStatus",
      "getMcu",
      "getOverallTotals",
      "getRegistrationInfo",
      "getShiftStatus",
      "getShiftTotals",
      "ismExchangeStatus",
      "nonFiscal",
      "ofdExchangeStatus",
      "openCashDrawer",
      "openShift",
      "pingIsm",
      "printDocumentsFromJournal",
      "printFnDocument",
      "printLastReceiptCopy",
      "registration",
      "reportDepartments",
      "reportOfdExchangeStatus",
      "reportX",
      "sell",
      "sellCorrection",
      "sellReturn",
      "sellReturnCorrection",
      "setDateTime",
      "setDeviceParameters",
      "validateMarks",
  };
  return types;
}

// The type becomes part of a file name, so '/', '\' and '.' must not pass: "../x" fails on its
// first character. Comparing ASCII ranges keeps the result independent of the locale.
bool is_plain_name(const std::string& type) {
  if (type.empty()) return false;
  for (const char c : type) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A script text literal that holds `text` as data: everything but letters, digits and spaces
// is escaped, so no text can end the literal or the line.
std::string string_literal(const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
  std::string literal = "\"";
  // Backslash, 'u', four hex digits and the closing zero take seven bytes, and a 16-bit unit never
  // needs more digits.
  char escaped[8];
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' || u == '_') {
      literal += static_cast<char>(u);
    } else {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(u));
      literal += escaped;
    }
  }
  return literal + "\"";
}

}  // namespace

void register_bundle() {
  // The comma expression runs the registration once, when the static is initialised; later calls
  // only pass over it.
  static const bool registered = (init_scripts_resource(), true);
  (void)registered;
}

std::optional<std::string> read_script(const QString& path) {
  register_bundle();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fputs("file not opened!\n", stdout);
    std::fflush(stdout);
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  return to_heap_text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// `refusal` is written only when an ownership check fails. An empty result with `refusal`
// untouched therefore means that the file is missing, is not a regular file or lies outside the
// folder.
QString regular_file_inside(const QString& folder, const QString& path, QString* refusal) {
  const QFileInfo file(path);
  if (folder.isEmpty() || !file.isFile()) return QString();
  // A link may point anywhere: what runs must lie in the folder itself.
  const QString real_folder = QDir(folder).canonicalPath();
  const QString real_file = file.canonicalFilePath();
  if (real_folder.isEmpty() || real_file.isEmpty()) return QString();
  // The closing slash makes the prefix test stop at a folder boundary: without it
  // "/opt/scripts2/a.js" would pass for "/opt/scripts". The root folder already ends with one.
  const QString inside = real_folder.endsWith(QLatin1Char('/')) ? real_folder : real_folder + QLatin1Char('/');
  if (!real_file.startsWith(inside)) return QString();
  // A script runs as the till: one that another user wrote, or may still change (the file or the
  // folder it lies in), is not run.
  QString why = untrusted_because(real_folder);
  if (why.isEmpty()) why = untrusted_because(real_file);
  if (!why.isEmpty()) {
    if (refusal != nullptr) *refusal = why;
    return QString();
  }
  return real_file;
}

// The resolved path serves only for the verdict; the caller gets the path as built from the
// setting. "/opt/ts" and "sell" give "/opt/ts/json_sell.js".
QString user_task_file(const std::string& scripts_path, const std::string& type, QString* refusal) {
  if (scripts_path.empty() || !is_plain_name(type)) return QString();
  const QString folder = QString::fromStdString(scripts_path);
  const QString file = folder + QStringLiteral("/json_") + QString::fromStdString(type) + QStringLiteral(".js");
  return regular_file_inside(folder, file, refusal).isEmpty() ? QString() : file;
}

bool is_builtin_type(const std::string& type) { return builtin_types().count(type) != 0; }

// Both entry points return the same answer, so the task ends with 503 whether it is validated or
// executed first.
std::string unsupported_type_script(const std::string& type) {
  const std::string answer =
      "return Kvit.result(503, \"type: \" + " + string_literal(type) + " + \" не поддерживается\");";
  return "function validateTask(task) { " + answer + " }\nfunction execute(task) { " + answer + " }\n";
}

}  // namespace ts::driver::duk
