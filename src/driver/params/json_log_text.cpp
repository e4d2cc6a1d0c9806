#include "params/json_log_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <optional>
#include <string>

#include "codec/json_keys.h"
#include "dictionary/device_setting_info.h"
#include "dictionary/param_names.h"
#include "logger/log_value.h"

namespace ts::driver {

namespace {

// The words of a member's name: split at every character that is no letter (digits, '_', '-',
// '.', blanks) and where a lower-case letter meets an upper-case one ("userPin": user, pin) or
// an upper-case run meets a capitalised word ("PINCode": pin, code); lower case.
QStringList name_words(const QString& name) {
  QStringList words;
  QString word;
  for (int i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (!c.isLetter()) {
      if (!word.isEmpty()) words.append(word.toLower());
      word.clear();
      continue;
    }
    const bool starts_word =
        !word.isEmpty() && c.isUpper() && (word.back().isLower() || (i + 1 < name.size() && name.at(i + 1).isLower()));
    if (starts_word) {
      words.append(word.toLower());
      word.clear();
    }
    word += c;
  }
  if (!word.isEmpty()) words.append(word.toLower());
  return words;
}

// Whether a member's name names a secret, in any case: one that holds a long name of a secret
// anywhere ("userpassword", "api_token", "clientSecret"), or that has a short one as a word of
// its own ("pw", "userPin", "PIN_2", "x-pass"). The short names are too common inside other
// words ("shipping", "opinion", "compass") to match there.
bool secret_name(const QString& name) {
  static const char* const anywhere[] = {"password", "passwd", "pwd", "secret", "token"};
  static const char* const whole_words[] = {"pw", "pin", "pass"};
  const QString lower = name.toLower();
  if (lower.contains(QString::fromUtf8("пароль"))) return true;
  for (const char* part : anywhere)
    if (lower.contains(QLatin1String(part))) return true;
  const QStringList words = name_words(name);
  for (const char* word : whole_words)
    if (words.contains(QLatin1String(word))) return true;
  return false;
}

QJsonValue masked(const QJsonValue& value);

QJsonValue mask_value(const QJsonValue& value) {
  if (value.isNull() || (value.isString() && value.toString().isEmpty())) return value;
  return QString::fromLatin1(secret_value_mask);
}

QJsonObject masked_object(QJsonObject object) {
  // A register setting by its number: {"key": 94, "value": "30"}.
  const QJsonValue key = object.value(QLatin1String("key"));
  bool secret_setting = false;
  if (key.isDouble() && key.toDouble() >= 0 && key.toDouble() <= 0xFFFF && key.toDouble() == key.toInt())
    secret_setting = find_device_setting_info(static_cast<std::uint16_t>(key.toInt())).secret;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (secret_name(it.key()) || (secret_setting && it.key() == QLatin1String("value")))
      it.value() = mask_value(it.value());
    else
      it.value() = masked(it.value());
  }
  return object;
}

QJsonValue masked(const QJsonValue& value) {
  if (value.isObject()) return masked_object(value.toObject());
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(masked(v));
    return out;
  }
  return value;
}

}  // namespace

QString json_log_text(const QString& json) {
  if (json.isEmpty()) return json;
  // Qt's reader keeps one of two equal keys and loses the other's memory; such a task is
  // refused anyway.
  if (const std::optional<std::string> key = codec::repeated_key(json.toStdString()))
    return QStringLiteral("<JSON with the key \"%1\" twice, %2 characters>")
        .arg(QString::fromStdString(*key))
        .arg(json.size());
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || document.isNull())
    return QStringLiteral("<no JSON, %1 characters>").arg(json.size());
  const QJsonDocument out = document.isObject() ? QJsonDocument(masked_object(document.object()))
                                                : QJsonDocument(masked(QJsonValue(document.array())).toArray());
  return logger::log_value(QString::fromUtf8(out.toJson(QJsonDocument::Compact)));
}

QString script_code_log_text(const QString& code) { return QStringLiteral("<script, %1 characters>").arg(code.size()); }

}  // namespace ts::driver
