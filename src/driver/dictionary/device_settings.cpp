/*
 * Keeps the driver's connection settings as JSON values in two maps: defaults_ fixes which keys
 * exist and which JSON type each accepts, and values_ holds what is in force. A whole JSON text
 * enters through set_settings, which checks the keys that choose the link before laying the text
 * over the defaults. Single settings enter as text through set_single_setting, and
 * apply_single_settings lays such changes over another object's values and sends the result
 * through the same checks. make_interface then turns the port and its address keys into a
 * serialized protobuf description of the connection.
 */
#include "dictionary/device_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <climits>
#include <cmath>
#include <utility>

#include "libkvit_settings.h"
#include "tessel.pb.h"

namespace ts::driver {

namespace setting_key {
// These constants are built during dynamic initialization, so a device_settings constructed by a
// static object in another source file may run before they exist.
const QString access_password = QString::fromWCharArray(LIBKVIT_SETTING_ACCESS_PASSWORD);
const QString auto_disable_bluetooth = QString::fromWCharArray(LIBKVIT_SETTING_BT_AUTODISABLE);
const QString auto_enable_bluetooth = QString::fromWCharArray(LIBKVIT_SETTING_BT_AUTOENABLE);
const QString auto_measurement_unit = QString::fromWCharArray(LIBKVIT_SETTING_AUTO_MEASUREMENT_UNIT);
const QString auto_reconnect = QString::fromWCharArray(LIBKVIT_SETTING_AUTO_RECONNECT);
const QString baud_rate = QString::fromWCharArray(LIBKVIT_SETTING_BAUDRATE);
const QString bits = QString::fromWCharArray(LIBKVIT_SETTING_BITS);
const QString com_file = QString::fromWCharArray(LIBKVIT_SETTING_COM_FILE);
const QString documents_journal_path = QString::fromWCharArray(LIBKVIT_SETTING_DOCUMENTS_JOURNAL_PATH);
const QString ip_address = QString::fromWCharArray(LIBKVIT_SETTING_IPADDRESS);
const QString ip_port = QString::fromWCharArray(LIBKVIT_SETTING_IPPORT);
const QString invert_cash_drawer_status = QString::fromWCharArray(LIBKVIT_SETTING_INVERT_CASH_DRAWER_STATUS);
const QString library_path = QString::fromWCharArray(LIBKVIT_SETTING_LIBRARY_PATH);
const QString mac_address = QString::fromWCharArray(LIBKVIT_SETTING_MACADDRESS);
const QString model = QString::fromWCharArray(LIBKVIT_SETTING_MODEL);
const QString ofd_channel = QString::fromWCharArray(LIBKVIT_SETTING_OFD_CHANNEL);
const QString parity = QString::fromWCharArray(LIBKVIT_SETTING_PARITY);
const QString port = QString::fromWCharArray(LIBKVIT_SETTING_PORT);
const QString remote_server_addr = QString::fromWCharArray(LIBKVIT_SETTING_REMOTE_SERVER_ADDR);
const QString remote_server_connection_timeout =
    QString::fromWCharArray(LIBKVIT_SETTING_REMOTE_SERVER_CONNECTION_TIMEOUT);
const QString scripts_path = QString::fromWCharArray(LIBKVIT_SETTING_SCRIPTS_PATH);
const QString stop_bits = QString::fromWCharArray(LIBKVIT_SETTING_STOPBITS);
const QString usb_device_path = QString::fromWCharArray(LIBKVIT_SETTING_USB_DEVICE_PATH);
const QString use_documents_journal = QString::fromWCharArray(LIBKVIT_SETTING_USE_DOCUMENTS_JOURNAL);
const QString user_password = QString::fromWCharArray(LIBKVIT_SETTING_USER_PASSWORD);
const QString validate_marks_with_fnm_only = QString::fromWCharArray(LIBKVIT_SETTING_VALIDATE_MARK_WITH_FNM_ONLY);
// This key has no entry in defaults_, so contains() gives false for it and both setters pass over
// it.
const QString existed_com_files = QString::fromWCharArray(LIBKVIT_SETTING_EXISTED_COM_FILES);
}  // namespace setting_key

namespace {

// A JSON number rounded to an int. False for anything else, and for numbers
// an int cannot hold.
bool rounded_int(const QJsonValue& value, int& out) {
  // On failure out is left untouched, which lets callers preset a fallback.
  if (!value.isDouble()) {
    return false;
  }
  const double rounded = std::round(value.toDouble());
  // The range is tested before the cast because converting an out-of-range double to int is
  // undefined. 2147483647.4 rounds to INT_MAX and passes; 2147483647.5 rounds one higher and is
  // rejected. NaN would slip through both comparisons, hence isfinite.
  if (!std::isfinite(rounded) || rounded < INT_MIN || rounded > INT_MAX) {
    return false;
  }
  out = static_cast<int>(rounded);
  return true;
}

// The int a setting is read as where the driver uses it; 0 when it is
// missing, not a number, or out of range.
int int_of(const QJsonValue& value) {
  int result = 0;
  return rounded_int(value, result) ? result : 0;
}

// A number as text: an integral value exactly ("1000000", never "1e+06"), so
// that it reads back in; other values with six significant digits.
QString number_text(const QJsonValue& value) {
  const QVariant variant = value.toVariant();
  // Where QJsonValue keeps an integer natively the variant is a LongLong, and printing it from
  // there preserves digits that a double loses above 2^53.
  if (variant.type() == QVariant::LongLong) {
    return QString::number(variant.toLongLong());
  }
  const double d = value.toDouble();
  if (std::isfinite(d) && d == std::floor(d)) {
    // The bound sits just under 2^63, about 9.223e18, so the cast to qint64 cannot overflow.
    // Larger integral values are printed in fixed notation instead.
    if (std::fabs(d) < 9.2e18) {
      return QString::number(static_cast<qint64>(d));
    }
    return QString::number(d, 'f', 0);
  }
  return QString::number(d, 'g', 6);
}

// A value that is not a JSON string gives empty text; a number is not turned into its digits.
std::string utf8_of(const QJsonValue& value) { return value.toString().toUtf8().toStdString(); }

}  // namespace

// The match is exact and case-sensitive. A new password key has to be added here to count as
// secret.
bool is_secret_setting(const QString& key) {
  return key == setting_key::access_password || key == setting_key::user_password;
}

// Without defaults values_ starts empty and collects only what set_single_setting stores, so the
// object can serve as a set of changes for apply_single_settings. defaults_ is filled either way,
// because the setters look up types in it.
device_settings::device_settings(bool with_defaults) {
  namespace key = setting_key;
  // The JSON type of a default is also the type accepted for its key: com_file is text, so a
  // numeric 1 for it is refused by set_settings. Changing a default from number to text changes
  // what callers may send.
  defaults_ = {
      {key::access_password, QString()},
      {key::auto_disable_bluetooth, false},
      {key::auto_enable_bluetooth, true},
      {key::auto_measurement_unit, false},
      {key::auto_reconnect, true},
      {key::baud_rate, 115200},
      {key::bits, 8},
      {key::com_file, QStringLiteral("1")},
      {key::documents_journal_path, QString()},
      {key::ip_address, QStringLiteral("192.168.1.10")},
      {key::ip_port, 5005},
      {key::invert_cash_drawer_status, false},
      {key::library_path, QString()},
      {key::mac_address, QStringLiteral("FF:FF:FF:FF:FF:FF")},
      {key::model, 500},
      {key::ofd_channel, 2},
      {key::parity, 0},
      {key::port, 2},
      {key::remote_server_addr, QString()},
      {key::remote_server_connection_timeout, 10000},
      {key::scripts_path, QString()},
      {key::stop_bits, 0},
      {key::usb_device_path, QStringLiteral("auto")},
      {key::use_documents_journal, false},
      {key::user_password, QString()},
      {key::validate_marks_with_fnm_only, false},
  };
  if (with_defaults) {
    reset();
  }
}

void device_settings::reset() { values_ = defaults_; }

// Returns 0, or -1 with refusal, if given, pointing at a string literal the caller must not free.
// On success refusal is not written.
int device_settings::set_settings(const QString& json, const char** refusal) {
  // Resetting first means that keys absent from the text fall back to defaults rather than to
  // earlier values. It also means that after a refusal the object holds the defaults.
  reset();
  const auto refuse = [refusal](const char* reason) {
    if (refusal != nullptr) *refusal = reason;
    return -1;
  };

  const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
  // Text that does not parse, or whose root is not an object, becomes an empty object and is
  // refused by the Model check below.
  const QJsonObject object = document.isObject() ? document.object() : QJsonObject();

  if (!object.contains(setting_key::model)) {
    return refuse("settings has no Model");
  }
  if (!object.contains(setting_key::port)) {
    return refuse("settings has no Port");
  }
  // Only a number is taken as Port: a text or boolean Port would pass here as
  // one connection kind and then be dropped for its type, leaving the default
  // connection kind in force.
  int port = 0;
  // Fractions are rounded, so 1.6 counts as port 2. The stored value stays 1.6, and make_interface
  // rounds it the same way and reaches the same kind.
  if (!rounded_int(object.value(setting_key::port), port)) {
    return refuse("settings has not supported Port");
  }
  // The keys that choose the register and its link are taken only in their own type: one
  // dropped for its type would leave its default in force, and the default address can be
  // another till's register.
  static const std::pair<const QString*, const char*> link_keys[] = {
      {&setting_key::ip_address, "settings has not supported IPAddress"},
      {&setting_key::ip_port, "settings has not supported IPPort"},
      {&setting_key::com_file, "settings has not supported ComFile"},
      {&setting_key::baud_rate, "settings has not supported BaudRate"},
  };
  for (const auto& [key, reason] : link_keys) {
    // Absent keys pass here; the switch below demands those the chosen port needs, while a missing
    // baud rate keeps its default of 115200. The type check applies whatever the port, so a baud
    // rate given as text is refused even for a TCP link.
    if (object.contains(*key) && object.value(*key).type() != defaults_.at(*key).type()) {
      return refuse(reason);
    }
  }
  switch (port) {
    case 0:
      if (!object.contains(setting_key::com_file)) {
        return refuse("settings has ComPort but no ComFile");
      }
      break;
    case 2:
      if (!object.contains(setting_key::ip_address) || !object.contains(setting_key::ip_port)) {
        return refuse("settings has IpPort but no IPAddress or IPPort");
      }
      break;
    case 1:
      break;
    default:
      return refuse("settings has not supported Port");
  }

  for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
    const auto held = values_.find(member.key());
    // Unknown keys and values of another type are skipped without an error: a remote server
    // timeout sent as the text "5000" leaves 10000 in force.
    if (held != values_.end() && held->second.type() == member.value().type()) {
      held->second = member.value();
    }
  }
  return 0;
}

// The text includes the values is_secret_setting names, unmasked, so it is as sensitive as they
// are. It holds only the keys present in values_, which may be few if the object was built without
// defaults.
QString device_settings::get_settings() const {
  QJsonObject object;
  for (const auto& [key, value] : values_) {
    object.insert(key, value);
  }
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

bool device_settings::contains(const QString& key) const { return values_.count(key) != 0; }

// An unknown or unset key gives an empty string, just as an empty text setting does; contains()
// tells the two apart.
QString device_settings::get_single_setting(const QString& key) const {
  const auto held = values_.find(key);
  if (held == values_.end()) {
    return QString();
  }
  const QJsonValue& value = held->second;
  switch (value.type()) {
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double:
      return number_text(value);
    case QJsonValue::String:
      return value.toString();
    default:
      return QString();
  }
}

void device_settings::set_single_setting(const QString& key, const QString& value) {
  // The type comes from defaults_, not values_, so a setting can be stored in an object that
  // started empty.
  const auto found = defaults_.find(key);
  if (found == defaults_.end()) {
    return;
  }
  switch (found->second.type()) {
    case QJsonValue::Bool: {
      // Only "0" and "false" in any letter case switch a flag off; other text, even empty,
      // switches it on.
      const bool off = value.toLower() == QLatin1String("false") || value == QLatin1String("0");
      values_[key] = !off;
      break;
    }
    case QJsonValue::Double: {
      bool ok = false;
      // Only a whole decimal number within int range is taken. For "1.5" or "abc" the earlier
      // value stays, or the key stays absent if it had none.
      const int number = value.toInt(&ok, 10);
      if (ok) {
        values_[key] = number;
      }
      break;
    }
    case QJsonValue::String:
      values_[key] = value;
      break;
    default:
      break;
  }
}

// other is a copy, so the caller's object does not change. If this object holds only an IP port of
// 6000 and other is a full TCP set, the result is other's set with port 6000, loaded into this
// object.
int device_settings::apply_single_settings(device_settings other, const char** refusal) {
  for (const auto& [key, value] : values_) {
    QString text;
    switch (value.type()) {
      case QJsonValue::Bool:
        // Either spelling of a flag, this one or the "1" and "0" of get_single_setting, reads back
        // the same in set_single_setting.
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
      case QJsonValue::Double:
        text = number_text(value);
        break;
      case QJsonValue::String:
        text = value.toString();
        break;
      default:
        break;
    }
    other.set_single_setting(key, text);
  }
  // The merged JSON is built before set_settings resets values_, so the changes survive the reset.
  // A refusal leaves this object at its defaults, with the changes gone.
  return set_settings(other.get_settings(), refusal);
}

int device_settings::make_interface(std::string& out) const {
  ts::protobuf::device_interface description;
  // "<port>:<speed>" or "<host>:<port>"; joined rather than filled into a
  // pattern, so that a '%' in the texts stays as it is.
  const auto address = [this](const QString& first, const QString& second) {
    return (value_of(first).toString() + QLatin1Char(':') + QString::number(int_of(value_of(second))))
        .toUtf8()
        .toStdString();
  };
  const int port = int_of(value_of(setting_key::port));
  if (port == 0) {
    description.set_type(ts::protobuf::COM);
    description.set_data(address(setting_key::com_file, setting_key::baud_rate));
  } else if (port == 2) {
    description.set_type(ts::protobuf::TCP);
    description.set_data(address(setting_key::ip_address, setting_key::ip_port));
  } else {
    return -1;
  }
  description.set_dir(ts::protobuf::DIR_IN);
  description.set_module(ts::protobuf::MAIN);

  // Serializing into a local string keeps out unchanged on failure; it is swapped in only once the
  // bytes are complete.
  std::string bytes;
  if (!description.SerializeToString(&bytes)) {
    return -1;
  }
  out.swap(bytes);
  return 0;
}

// Gives 2 with the defaults, but 0 for an object built without them until the key is set.
int device_settings::ofd_channel() const { return int_of(value_of(setting_key::ofd_channel)); }

std::string device_settings::scripts_path() const { return utf8_of(value_of(setting_key::scripts_path)); }

std::string device_settings::user_password() const { return utf8_of(value_of(setting_key::user_password)); }

// A missing key reads as null, that is 0 or empty text; the lookup leaves the
// values as they are.
QJsonValue device_settings::value_of(const QString& key) const {
  const auto held = values_.find(key);
  return held == values_.end() ? QJsonValue() : held->second;
}

}  // namespace ts::driver
