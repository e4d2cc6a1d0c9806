/*
 * Composes each list as JSON text straight from constants: a chain of exact comparisons picks the
 * setting, and a helper joins its entries or numbers the COM ports.
 */
#include "fiscal/connection_settings_lists.h"

#include <initializer_list>
#include <utility>

namespace ts::driver {

namespace {

using list_entry = std::pair<const char*, const char*>;  // description (UTF-8), key

// Entries go into the text unescaped, so a description or key must hold no quote, backslash or
// control character. The two-argument arg() fills both places in one pass, so a "%2" inside a
// description would stay as it is.
QString list_of(std::initializer_list<list_entry> entries) {
  QString json = QStringLiteral("[");
  for (const list_entry& e : entries) {
    // A size above 1 means that an entry already follows the opening bracket.
    if (json.size() > 1) json += QLatin1Char(',');
    json += QStringLiteral("{\"description\":\"%1\",\"key\":\"%2\"}")
                .arg(QString::fromUtf8(e.first), QString::fromUtf8(e.second));
  }
  return json + QLatin1Char(']');
}

// The format names %1 twice and one arg() fills both, so port 7 gives
// {"description":"COM7","key":"7"}.
QString com_ports() {
  QString json = QStringLiteral("[");
  for (int port = 1; port <= 256; ++port) {
    if (port > 1) json += QLatin1Char(',');
    json += QStringLiteral("{\"description\":\"COM%1\",\"key\":\"%1\"}").arg(port);
  }
  return json + QLatin1Char(']');
}

}  // namespace

QString connection_settings_lists(const QString& key) {
  if (key == QLatin1String("Model") || key == QLatin1String("1COnlyModels"))
    return list_of({{"Автоматически (ЛИРАК)", "500"}, {"ЛИРАК-03-Ф", "93"}});
  if (key == QLatin1String("Port")) return list_of({{"COM / VCOM", "0"}, {"TCP/IP", "2"}});
  if (key == QLatin1String("BaudRate"))
    return list_of({{"1200 бод", "1200"},
                    {"2400 бод", "2400"},
                    {"4800 бод", "4800"},
                    {"9600 бод", "9600"},
                    {"19200 бод", "19200"},
                    {"38400 бод", "38400"},
                    {"57600 бод", "57600"},
                    {"115200 бод", "115200"},
                    {"230400 бод", "230400"},
                    {"460800 бод", "460800"},
                    {"921600 бод", "921600"}});
  if (key == QLatin1String("Bits")) return list_of({{"7 бит", "7"}, {"8 бит", "8"}});
  if (key == QLatin1String("Parity"))
    return list_of({{"Нет", "0"}, {"Четность", "1"}, {"Нечетность", "2"}, {"Установлен", "3"}, {"Сброшен", "4"}});
  // The key is a code and not the number of bits: one stop bit has the key "0".
  if (key == QLatin1String("StopBits")) return list_of({{"1 бит", "0"}, {"2 бита", "2"}});
  if (key == QLatin1String("ComFile")) return com_ports();
  if (key == QLatin1String("UsbDevicePath")) return list_of({{"Автоматически", "auto"}});
  if (key == QLatin1String("OfdChannel")) return list_of({{"Нет", "0"}, {"Автоматически", "2"}});
  return QStringLiteral("[]");
}

}  // namespace ts::driver
