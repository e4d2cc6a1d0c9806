#include "params/json_log_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "dictionary/device_setting_info.h"
#include "dictionary/param_names.h"
#include "logger/log_value.h"

namespace ts::driver {

namespace {

bool password_like(const QString& name) {
  const QString n = name.toLower();
  return n.contains(QLatin1String("password")) || n.contains(QLatin1String("passwd")) ||
         n.contains(QLatin1String("pwd")) || n.contains(QLatin1String("secret")) || n == QLatin1String("pass") ||
         n.contains(QLatin1String("пароль"));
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
    if (password_like(it.key()) || (secret_setting && it.key() == QLatin1String("value")))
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
