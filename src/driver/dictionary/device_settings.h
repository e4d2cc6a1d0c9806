#pragma once

#include <QJsonValue>
#include <QString>
#include <map>
#include <string>

namespace ts::driver {

// The names of the driver settings keys, built once when the library loads.
namespace setting_key {
extern const QString access_password;
extern const QString auto_disable_bluetooth;
extern const QString auto_enable_bluetooth;
extern const QString auto_measurement_unit;
extern const QString auto_reconnect;
extern const QString baud_rate;
extern const QString bits;
extern const QString com_file;
extern const QString documents_journal_path;
extern const QString ip_address;
extern const QString ip_port;
extern const QString invert_cash_drawer_status;
extern const QString library_path;
extern const QString mac_address;
extern const QString model;
extern const QString ofd_channel;
extern const QString parity;
extern const QString port;
extern const QString remote_server_addr;
extern const QString remote_server_connection_timeout;
extern const QString scripts_path;
extern const QString stop_bits;
extern const QString usb_device_path;
extern const QString use_documents_journal;
extern const QString user_password;
extern const QString validate_marks_with_fnm_only;
// A name only: never stored, ignored when given.
extern const QString existed_com_files;
}  // namespace setting_key

// True for the settings keys whose values are passwords: whoever logs settings
// must mask them.
bool is_secret_setting(const QString& key);

// One set of driver settings: how the driver reaches a register and behaves
// towards it. A plain value type, used by one thread at a time.
class device_settings {
 public:
  // With `with_defaults` the values start as the 26 defaults, otherwise empty
  // (a collection of changes).
  explicit device_settings(bool with_defaults);

  // The values become the defaults.
  void reset();

  // Resets, then validates the JSON settings object and takes every known
  // member of the default's JSON type. 0, or -1 for an unacceptable object
  // (the values then hold the defaults) with the one-line reason in *refusal;
  // the reason names no value.
  int set_settings(const QString& json, const char** refusal = nullptr);

  // The values as indented JSON, keys in UTF-16 order.
  QString get_settings() const;

  bool contains(const QString& key) const;

  // A boolean as "1" or "0", a number as text, a string unchanged; empty
  // text for a missing key.
  QString get_single_setting(const QString& key) const;

  // Stores the text converted by the type of the key's default; ignores
  // unknown keys and texts that do not convert.
  void set_single_setting(const QString& key, const QString& value);

  // Writes these values over `other`, validates the merged whole and makes
  // it the content of this instance. 0 or -1 as set_settings, with the reason
  // in *refusal.
  int apply_single_settings(device_settings other, const char** refusal = nullptr);

  // The serialized ts::protobuf::device_interface of the connection: 0, or
  // -1 with `out` unchanged when Port is neither 0 (serial) nor 2 (TCP).
  int make_interface(std::string& out) const;

  int ofd_channel() const;
  std::string scripts_path() const;   // UTF-8
  std::string user_password() const;  // UTF-8

 private:
  using value_map = std::map<QString, QJsonValue>;

  QJsonValue value_of(const QString& key) const;

  value_map values_;
  value_map defaults_;
};

}  // namespace ts::driver
