/*
 * Tests the collection of connection settings: its JSON form, its access by single key, and the
 * bytes it serializes for opening a connection. An instance starts with the defaults or empty,
 * then takes a whole JSON object through set_settings or one text at a time through
 * set_single_setting. apply_single_settings merges such single changes over a complete set, and
 * make_interface turns the outcome into bytes. The cases also pin down what is left after a
 * refusal and which values a caller may read when a key is absent.
 */
#include "dictionary/device_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <string>
#include <vector>

#include "libkvit_settings.h"
#include "support/hex.h"

namespace {

using ts::driver::device_settings;

// The settings object of a fresh instance, exactly as the driver writes it.
const char* const defaults_text = R"({
    "AccessPassword": "",
    "AutoDisableBluetooth": false,
    "AutoEnableBluetooth": true,
    "AutoMeasurementUnit": false,
    "AutoReconnect": true,
    "BaudRate": 115200,
    "Bits": 8,
    "ComFile": "1",
    "DocumentsJournalPath": "",
    "IPAddress": "192.168.1.10",
    "IPPort": 5005,
    "InvertCashDrawerStatus": false,
    "LibraryPath": "",
    "MACAddress": "FF:FF:FF:FF:FF:FF",
    "Model": 500,
    "OfdChannel": 2,
    "Parity": 0,
    "Port": 2,
    "RemoteServerAddr": "",
    "RemoteServerConnectionTimeout": 10000,
    "ScriptsPath": "",
    "StopBits": 0,
    "UsbDevicePath": "auto",
    "UseDocumentsJournal": false,
    "UserPassword": "",
    "ValidateMarksWithFnmOnly": false
}
)";

// Text that is not JSON, or whose top level is not an object, gives an empty object here rather
// than an error. Tests that expect an empty result therefore accept such text too.
QJsonObject parse_object(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// Builds the expected object by laying the changes over the defaults. insert replaces the value of
// an existing key, so a case needs to name just what differs: {"Port": 1} stands for the whole set
// of 26 with Port changed from 2 to 1.
QJsonObject defaults_with(const QJsonObject& changes) {
  QJsonObject expected = parse_object(QString::fromUtf8(defaults_text));
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    expected.insert(it.key(), it.value());
  }
  return expected;
}

TEST(device_settings_keys, public_constants_name_the_keys) {
  struct key_case {
    const wchar_t* constant;
    // A reference, so the row compares the driver's own constant and not a copy; the constant has
    // to outlive the vector.
    const QString& internal;
    const char* text;
  };
  namespace key = ts::driver::setting_key;
  const std::vector<key_case> cases = {
      {LIBKVIT_SETTING_ACCESS_PASSWORD, key::access_password, "AccessPassword"},
      {LIBKVIT_SETTING_BT_AUTODISABLE, key::auto_disable_bluetooth, "AutoDisableBluetooth"},
      {LIBKVIT_SETTING_BT_AUTOENABLE, key::auto_enable_bluetooth, "AutoEnableBluetooth"},
      {LIBKVIT_SETTING_AUTO_MEASUREMENT_UNIT, key::auto_measurement_unit, "AutoMeasurementUnit"},
      {LIBKVIT_SETTING_AUTO_RECONNECT, key::auto_reconnect, "AutoReconnect"},
      {LIBKVIT_SETTING_BAUDRATE, key::baud_rate, "BaudRate"},
      {LIBKVIT_SETTING_BITS, key::bits, "Bits"},
      {LIBKVIT_SETTING_COM_FILE, key::com_file, "ComFile"},
      {LIBKVIT_SETTING_DOCUMENTS_JOURNAL_PATH, key::documents_journal_path, "DocumentsJournalPath"},
      {LIBKVIT_SETTING_IPADDRESS, key::ip_address, "IPAddress"},
      {LIBKVIT_SETTING_IPPORT, key::ip_port, "IPPort"},
      {LIBKVIT_SETTING_INVERT_CASH_DRAWER_STATUS, key::invert_cash_drawer_status, "InvertCashDrawerStatus"},
      {LIBKVIT_SETTING_LIBRARY_PATH, key::library_path, "LibraryPath"},
      {LIBKVIT_SETTING_MACADDRESS, key::mac_address, "MACAddress"},
      {LIBKVIT_SETTING_MODEL, key::model, "Model"},
      {LIBKVIT_SETTING_OFD_CHANNEL, key::ofd_channel, "OfdChannel"},
      {LIBKVIT_SETTING_PARITY, key::parity, "Parity"},
      {LIBKVIT_SETTING_PORT, key::port, "Port"},
      {LIBKVIT_SETTING_REMOTE_SERVER_ADDR, key::remote_server_addr, "RemoteServerAddr"},
      {LIBKVIT_SETTING_REMOTE_SERVER_CONNECTION_TIMEOUT, key::remote_server_connection_timeout,
       "RemoteServerConnectionTimeout"},
      {LIBKVIT_SETTING_SCRIPTS_PATH, key::scripts_path, "ScriptsPath"},
      {LIBKVIT_SETTING_STOPBITS, key::stop_bits, "StopBits"},
      {LIBKVIT_SETTING_USB_DEVICE_PATH, key::usb_device_path, "UsbDevicePath"},
      {LIBKVIT_SETTING_USE_DOCUMENTS_JOURNAL, key::use_documents_journal, "UseDocumentsJournal"},
      {LIBKVIT_SETTING_USER_PASSWORD, key::user_password, "UserPassword"},
      {LIBKVIT_SETTING_VALIDATE_MARK_WITH_FNM_ONLY, key::validate_marks_with_fnm_only, "ValidateMarksWithFnmOnly"},
      {LIBKVIT_SETTING_EXISTED_COM_FILES, key::existed_com_files, "ExistedComFiles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The public wide-character constant and the internal key are each compared with the same
    // literal, so a typing error in either one is found even if the other agrees with it. The last
    // check also requires that the two password keys, and no others in this list, count as secret.
    EXPECT_EQ(QString::fromWCharArray(c.constant), QString::fromLatin1(c.text));
    EXPECT_EQ(c.internal, QString::fromLatin1(c.text));
    EXPECT_EQ(ts::driver::is_secret_setting(c.internal),
              c.internal == "AccessPassword" || c.internal == "UserPassword");
  }
}

TEST(device_settings_get, defaults_are_the_26_keys_in_order) {
  const device_settings settings(true);
  // Compares the text itself, so indentation, key order and the final newline are part of what is
  // tested. ExistedComFiles is a known key without a default and must stay out of a fresh
  // instance.
  EXPECT_EQ(settings.get_settings(), QString::fromUtf8(defaults_text));
  EXPECT_FALSE(settings.contains("ExistedComFiles"));
}

TEST(device_settings_get, an_instance_without_defaults_is_empty) {
  const device_settings settings(false);
  EXPECT_TRUE(parse_object(settings.get_settings()).isEmpty());
  for (const QString& key : parse_object(QString::fromUtf8(defaults_text)).keys()) {
    // An absent key and an empty text both read as an empty QString, as AccessPassword does among
    // the defaults. contains is what tells the two apart.
    EXPECT_FALSE(settings.contains(key)) << key.toStdString();
    EXPECT_EQ(settings.get_single_setting(key), QString()) << key.toStdString();
  }
}

// set_settings: the validation result, its one-line reason, and
// the values afterwards (the defaults with the listed changes). Every case
// starts from an instance that holds other values, to show the reset.
struct set_case {
  const char* name;
  const char* json;
  int result;
  const char* message;  // the reason; empty: none
  const char* changes;  // JSON object of the values that differ from the defaults
};

class device_settings_set : public ::testing::TestWithParam<set_case> {};

// Runs one row of set_cases. The result is compared as a parsed object, so the order of keys does
// not matter here. On a refusal the row's changes are "{}", meaning that the instance must hold
// the plain defaults and neither the earlier values nor the members of the refused object.
TEST_P(device_settings_set, validates_and_takes_known_members) {
  const set_case& c = GetParam();
  device_settings settings(false);
  // Both values differ from the defaults (115200 and empty), so a set_settings that kept old
  // values would fail the final comparison in rows that do not name these keys.
  settings.set_single_setting("BaudRate", "9600");
  settings.set_single_setting("UserPassword", "secret");

  // Starts as null so that a successful call which leaves it alone can be told from a refusal;
  // null is then compared as an empty reason.
  const char* refusal = nullptr;
  const int result = settings.set_settings(QString::fromUtf8(c.json), &refusal);

  EXPECT_EQ(result, c.result);
  EXPECT_EQ(std::string(refusal != nullptr ? refusal : ""), c.message);
  EXPECT_EQ(parse_object(settings.get_settings()), defaults_with(parse_object(QString::fromUtf8(c.changes))));
}

// The reasons also show the order of the checks: the empty object lacks both Model and Port, yet
// the reason names Model. Members equal to the defaults, such as Model 500 or Port 2, are left out
// of the last column. In unknown_and_mistyped_members_ignored, AutoReconnect "no" and Bits false
// are dropped, so those keys stay at true and 8.
const set_case set_cases[] = {
    {"empty_object", "{}", -1, "settings has no Model", "{}"},
    {"not_json", "Model: 500", -1, "settings has no Model", "{}"},
    {"array", R"([{"Model": 500, "Port": 1}])", -1, "settings has no Model", "{}"},
    {"only_model", R"({"Model": 500})", -1, "settings has no Port", "{}"},
    {"serial_without_com_file", R"({"Model": 500, "Port": 0})", -1, "settings has ComPort but no ComFile", "{}"},
    {"tcp_without_port", R"({"Model": 500, "Port": 2, "IPAddress": "10.0.0.5"})", -1,
     "settings has IpPort but no IPAddress or IPPort", "{}"},
    {"tcp_without_address", R"({"Model": 500, "Port": 2, "IPPort": 7000})", -1,
     "settings has IpPort but no IPAddress or IPPort", "{}"},
    // The defaults would supply both, but the object must name them.
    {"tcp_without_either", R"({"Model": 500, "Port": 2})", -1, "settings has IpPort but no IPAddress or IPPort", "{}"},
    {"bluetooth", R"({"Model": 500, "Port": 3})", -1, "settings has not supported Port", "{}"},
    {"negative_port", R"({"Model": 500, "Port": -1})", -1, "settings has not supported Port", "{}"},
    {"huge_port", R"({"Model": 500, "Port": 1e300})", -1, "settings has not supported Port", "{}"},
    // A Port that is not a number is refused outright: a text "0" would
    // otherwise be validated as serial and leave TCP in force.
    {"port_as_text", R"({"Model": 500, "Port": "0", "ComFile": "5"})", -1, "settings has not supported Port", "{}"},
    {"port_as_boolean", R"({"Model": 500, "Port": true})", -1, "settings has not supported Port", "{}"},
    {"port_null", R"({"Model": 500, "Port": null})", -1, "settings has not supported Port", "{}"},
    // Model needs only to be there; a text is dropped for its type like any member.
    {"model_as_text", R"({"Model": "93", "Port": 1})", 0, "", R"({"Port": 1})"},
    {"usb", R"({"Model": 500, "Port": 1})", 0, "", R"({"Port": 1})"},
    // A key that chooses the register or its link is taken only in its own type, or the object
    // is refused: dropped, its default would pick some other register (192.168.1.10:5005).
    {"serial_with_text_speed", R"({"Model": 93, "Port": 0, "ComFile": "5", "BaudRate": "9600"})", -1,
     "settings has not supported BaudRate", "{}"},
    {"serial_port_as_number", R"({"Model": 93, "Port": 0, "ComFile": 5, "BaudRate": 9600})", -1,
     "settings has not supported ComFile", "{}"},
    {"tcp_port_as_text", R"({"Model": 500, "Port": 2, "IPAddress": "10.0.0.5", "IPPort": "5555"})", -1,
     "settings has not supported IPPort", "{}"},
    {"tcp_address_as_number", R"({"Model": 500, "Port": 2, "IPAddress": 167772165, "IPPort": 5555})", -1,
     "settings has not supported IPAddress", "{}"},
    {"tcp_address_null", R"({"Model": 500, "Port": 2, "IPAddress": null, "IPPort": 5555})", -1,
     "settings has not supported IPAddress", "{}"},
    // Checked whatever the connection kind: the object is one setting of the register.
    {"usb_with_text_speed", R"({"Model": 500, "Port": 1, "BaudRate": "fast"})", -1,
     "settings has not supported BaudRate", "{}"},
    {"unknown_and_mistyped_members_ignored",
     R"({"Model": 500, "Port": 2, "IPAddress": "10.0.0.5", "IPPort": 7000, "ExistedComFiles": ["COM1"],
         "Speed": 1, "AutoReconnect": "no", "Bits": false, "UserPassword": "пароль"})",
     0, "", R"({"IPAddress": "10.0.0.5", "IPPort": 7000, "UserPassword": "пароль"})"},
    {"large_number_kept", R"({"Model": 500, "Port": 1, "RemoteServerConnectionTimeout": 4294967296})", 0, "",
     R"({"Port": 1, "RemoteServerConnectionTimeout": 4294967296})"},
};

// The row's name becomes part of the test name, so it must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, device_settings_set, ::testing::ValuesIn(set_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// get_single_setting: the text of one value.
struct text_case {
  const char* json;  // loaded with set_settings first; nullptr: the defaults
  const char* key;
  const char* text;
};

TEST(device_settings_single_text, values_as_text) {
  // The number rows separate two forms. 1e6 is integral and reads "1000000", whereas six
  // significant digits alone would give "1e+06"; 1234567.5 is not integral and is shortened to
  // "1.23457e+06". A key without a value, known or not, reads as empty text.
  const std::vector<text_case> cases = {
      {nullptr, "AutoReconnect", "1"},
      {nullptr, "AutoDisableBluetooth", "0"},
      {nullptr, "Port", "2"},
      {nullptr, "BaudRate", "115200"},
      {nullptr, "RemoteServerConnectionTimeout", "10000"},
      {nullptr, "UsbDevicePath", "auto"},
      {nullptr, "AccessPassword", ""},
      {nullptr, "ExistedComFiles", ""},
      {nullptr, "NoSuchKey", ""},
      // Integral numbers are exact, so that the text reads back in.
      {R"({"Model": 500, "Port": 1, "RemoteServerConnectionTimeout": 1000000})", "RemoteServerConnectionTimeout",
       "1000000"},
      {R"({"Model": 500, "Port": 1, "BaudRate": 1234567})", "BaudRate", "1234567"},
      {R"({"Model": 500, "Port": 1, "BaudRate": 1e6})", "BaudRate", "1000000"},
      {R"({"Model": 500, "Port": 1, "BaudRate": 12345678901})", "BaudRate", "12345678901"},
      {R"({"Model": 500, "Port": 1, "BaudRate": -2000000})", "BaudRate", "-2000000"},
      {R"({"Model": 500, "Port": 1, "BaudRate": 1e20})", "BaudRate", "100000000000000000000"},
      // Other numbers keep six significant digits.
      {R"({"Model": 500, "Port": 1, "BaudRate": 0.5})", "BaudRate", "0.5"},
      {R"({"Model": 500, "Port": 1, "BaudRate": 1234567.5})", "BaudRate", "1.23457e+06"},
      {R"({"Model": 500, "Port": 1, "UserPassword": "пароль"})", "UserPassword", "пароль"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " after " + (c.json ? c.json : "defaults"));
    // A new instance for each row keeps a value loaded by one case from showing up in the next.
    // Rows without JSON read the defaults directly.
    device_settings settings(true);
    if (c.json) {
      ::testing::internal::CaptureStdout();
      ASSERT_EQ(settings.set_settings(QString::fromUtf8(c.json)), 0);
      ::testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(settings.get_single_setting(QString::fromLatin1(c.key)), QString::fromUtf8(c.text));
  }
}

// set_single_setting on an empty collection: what it stores, if anything.
struct store_case {
  const char* key;
  const char* text;
  // An empty string here differs from nullopt: ComFile set to "" is stored and present, while
  // BaudRate set to "" is not stored at all.
  std::optional<const char*> stored;  // as get_single_setting reads it; nullopt: nothing stored
};

TEST(device_settings_single_store, converts_by_the_default_type) {
  // The type of a key's default decides how its text is read. For a boolean, "0" and the tested
  // spellings of false give 0, while other texts, even "no" and the empty one, give 1. For a
  // number the text must be a whole integer in range, so "9600.0" and 4294967296 (2 to the power
  // 32) store nothing. Strings are kept as they are, spaces included, and a key without a default
  // is ignored.
  const std::vector<store_case> cases = {
      {"AutoReconnect", "FALSE", "0"},
      {"AutoReconnect", "False", "0"},
      {"AutoReconnect", "0", "0"},
      {"AutoReconnect", "no", "1"},
      {"AutoReconnect", "", "1"},
      {"AutoReconnect", "true", "1"},
      {"BaudRate", "9600", "9600"},
      {"BaudRate", "-5", "-5"},
      {"BaudRate", "9600.0", std::nullopt},
      {"BaudRate", "fast", std::nullopt},
      {"BaudRate", "", std::nullopt},
      {"BaudRate", "4294967296", std::nullopt},
      {"ComFile", "3", "3"},
      {"ComFile", "", ""},
      {"IPAddress", " 10.0.0.5 ", " 10.0.0.5 "},
      {"NoSuchKey", "1", std::nullopt},
      {"ExistedComFiles", "COM1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = \"" + c.text + "\"");
    device_settings settings(false);
    const QString key = QString::fromLatin1(c.key);
    settings.set_single_setting(key, QString::fromUtf8(c.text));
    // Presence is checked separately from the value, because get_single_setting alone would return
    // empty text both for a stored empty string and for nothing.
    EXPECT_EQ(settings.contains(key), c.stored.has_value());
    if (c.stored) {
      EXPECT_EQ(settings.get_single_setting(key), QString::fromUtf8(*c.stored));
    }
  }
}

TEST(device_settings_single_store, a_number_that_does_not_read_keeps_the_old_value) {
  device_settings settings(true);
  settings.set_single_setting("BaudRate", "fast");
  EXPECT_EQ(settings.get_single_setting("BaudRate"), "115200");
}

// apply_single_settings: the collected changes merged over a complete set.
class device_settings_apply : public ::testing::Test {
 protected:
  // Loads a complete set whose address, port, file, speed and password all differ from the
  // defaults. A merge that took a value from the defaults instead of from current would therefore
  // be visible.
  void SetUp() override {
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(current.set_settings(R"({"Model": 93, "Port": 2, "IPAddress": "10.0.0.5", "IPPort": 7000,
                                           "ComFile": "7", "BaudRate": 57600, "UserPassword": "1234"})"),
              0);
    ::testing::internal::GetCapturedStdout();
  }

  // Merges into changes itself, with current as the base, and keeps the reason in written so that
  // a test can inspect it after the call. No reason is stored as an empty string.
  int apply(device_settings& changes) {
    const char* refusal = nullptr;
    const int result = changes.apply_single_settings(current, &refusal);
    written = refusal != nullptr ? refusal : "";
    return result;
  }

  device_settings current{true};
  std::string written;
};

TEST_F(device_settings_apply, an_empty_collection_adopts_the_current_settings) {
  // Created without defaults on purpose: a collection holding all the defaults would override the
  // values of current with them.
  device_settings changes(false);
  EXPECT_EQ(apply(changes), 0);
  EXPECT_EQ(changes.get_settings(), current.get_settings());
}

TEST_F(device_settings_apply, changes_override_the_current_values) {
  device_settings changes(false);
  changes.set_single_setting("Port", "0");
  changes.set_single_setting("AutoReconnect", "0");
  EXPECT_EQ(apply(changes), 0);

  // The expectation starts from current, not from the defaults, and replaces the two changed
  // members with a number and a boolean. This shows that the texts "0" were converted to the types
  // of their keys.
  QJsonObject expected = parse_object(current.get_settings());
  expected.insert("Port", 0);
  expected.insert("AutoReconnect", false);
  EXPECT_EQ(parse_object(changes.get_settings()), expected);

  std::string out;
  ASSERT_EQ(changes.make_interface(out), 0);
  // The changes supply Port 0, which selects the serial form, while the file "7" and the speed
  // 57600 come from current. The data "7:57600" has 7 characters, hence the length byte 07.
  EXPECT_EQ(ts::test::to_hex_text(out), "10 01 20 02 2A 07 " + ts::test::to_hex_text("7:57600"));
}

TEST_F(device_settings_apply, large_numbers_survive_the_merge) {
  device_settings changes(false);
  // With six significant digits this number would read "2e+06", which is not accepted as an
  // integer when read back, so the change would be lost if the merge passed it through such a
  // text.
  changes.set_single_setting("RemoteServerConnectionTimeout", "2000000");
  ASSERT_EQ(apply(changes), 0);
  EXPECT_EQ(changes.get_single_setting("RemoteServerConnectionTimeout"), "2000000");

  // A complete collection carries its own large numbers through as well.
  device_settings loaded(false);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(loaded.set_settings(R"({"Model": 500, "Port": 1, "RemoteServerConnectionTimeout": 3000000})"), 0);
  ::testing::internal::GetCapturedStdout();
  // The loaded instance already holds a value for each default key, so its own values win: Port
  // stays 1 although current has 2.
  ASSERT_EQ(apply(loaded), 0);
  EXPECT_EQ(loaded.get_single_setting("RemoteServerConnectionTimeout"), "3000000");
  EXPECT_EQ(loaded.get_single_setting("Port"), "1");
}

TEST_F(device_settings_apply, an_unsupported_port_fails_and_leaves_the_defaults) {
  device_settings changes(false);
  changes.set_single_setting("Port", "3");
  EXPECT_EQ(apply(changes), -1);
  EXPECT_EQ(written, "settings has not supported Port");
  // After a failure the collection holds the defaults, neither the rejected change nor the values
  // of current. A caller that wants to go on with the old settings has to keep them elsewhere, as
  // current does here.
  EXPECT_EQ(changes.get_settings(), QString::fromUtf8(defaults_text));
}

// make_interface: the serialized connection description.
struct interface_case {
  const char* name;
  std::vector<std::pair<const char*, const char*>> singles;  // set on a default instance
  int result;
  std::string bytes;  // hex; for -1 the untouched content of `out`
};

TEST(device_settings_interface, golden_bytes) {
  const std::string untouched = "keep";
  const std::vector<interface_case> cases = {
      // type TCP (10 02), module MAIN (20 02), data; the empty id and DIR_IN are not written.
      {"defaults_tcp", {}, 0, "10 02 20 02 2A 11 " + ts::test::to_hex_text("192.168.1.10:5005")},
      {"serial_defaults", {{"Port", "0"}}, 0, "10 01 20 02 2A 08 " + ts::test::to_hex_text("1:115200")},
      {"serial",
       {{"Port", "0"}, {"ComFile", "12"}, {"BaudRate", "921600"}},
       0,
       "10 01 20 02 2A 09 " + ts::test::to_hex_text("12:921600")},
      {"tcp",
       {{"IPAddress", "kkt.local"}, {"IPPort", "65535"}},
       0,
       "10 02 20 02 2A 0F " + ts::test::to_hex_text("kkt.local:65535")},
      {"percent_signs_stay",
       {{"Port", "0"}, {"ComFile", "%2%1"}},
       0,
       "10 01 20 02 2A 0B " + ts::test::to_hex_text("%2%1:115200")},
      {"utf8_data", {{"IPAddress", "ккт"}}, 0, "10 02 20 02 2A 0B " + ts::test::to_hex_text("ккт:5005")},
      {"usb", {{"Port", "1"}}, -1, ts::test::to_hex_text(untouched)},
      {"bluetooth", {{"Port", "3"}}, -1, ts::test::to_hex_text(untouched)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_settings settings(true);
    for (const auto& [key, value] : c.singles) {
      settings.set_single_setting(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    // Filled beforehand so that a failing call can be seen to leave the output alone, and a
    // successful one to replace the old content instead of appending to it.
    std::string out = untouched;
    EXPECT_EQ(settings.make_interface(out), c.result);
    EXPECT_EQ(ts::test::to_hex_text(out), c.bytes);
  }
}

TEST(device_settings_interface, from_validated_settings) {
  // The fractional ports show rounding to the nearest integer: 1.6 becomes 2, the TCP form, and
  // 0.4 becomes 0, the serial form. Cutting off the fraction would turn 1.6 into 1, which is USB
  // and gives no bytes. The last row names no BaudRate, so the default 115200 appears in its data.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"({"Model": 93, "Port": 0, "ComFile": "5", "BaudRate": 9600})",
       "10 01 20 02 2A 06 " + ts::test::to_hex_text("5:9600")},
      // A fractional Port is validated and used as the same connection kind.
      {R"({"Model": 500, "Port": 1.6, "IPAddress": "10.0.0.5", "IPPort": 7000})",
       "10 02 20 02 2A 0D " + ts::test::to_hex_text("10.0.0.5:7000")},
      {R"({"Model": 500, "Port": 0.4, "ComFile": "2"})", "10 01 20 02 2A 08 " + ts::test::to_hex_text("2:115200")},
  };
  for (const auto& [json, bytes] : cases) {
    SCOPED_TRACE(json);
    device_settings settings(false);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(settings.set_settings(QString::fromUtf8(json)), 0);
    ::testing::internal::GetCapturedStdout();
    std::string out;
    ASSERT_EQ(settings.make_interface(out), 0);
    EXPECT_EQ(ts::test::to_hex_text(out), bytes);
  }
}

// The accessors on an instance that lacks the keys read 0 or empty text and
// leave the instance as it is.
TEST(device_settings_accessors, read_values_without_changing_the_instance) {
  device_settings settings(true);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(settings.set_settings(R"({"Model": 500, "Port": 1, "OfdChannel": 1,
                                        "ScriptsPath": "/opt/скрипты", "UserPassword": "пароль"})"),
            0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(settings.ofd_channel(), 1);
  EXPECT_EQ(settings.scripts_path(), "/opt/скрипты");
  EXPECT_EQ(settings.user_password(), "пароль");
  // The loaded OfdChannel of 1 differs from the default, so the earlier check could not have
  // passed by reading the default; this line fixes that default at 2.
  EXPECT_EQ(device_settings(true).ofd_channel(), 2);

  device_settings empty(false);
  EXPECT_EQ(empty.ofd_channel(), 0);
  EXPECT_EQ(empty.scripts_path(), "");
  EXPECT_EQ(empty.user_password(), "");
  // A missing Port reads as 0 and so selects serial. The missing ComFile gives empty text and the
  // missing BaudRate gives 0, leaving ":0" as the data, two bytes long.
  std::string out;
  EXPECT_EQ(empty.make_interface(out), 0);  // no Port reads as serial
  EXPECT_EQ(ts::test::to_hex_text(out), "10 01 20 02 2A 02 " + ts::test::to_hex_text(":0"));
  // Reading absent keys must not insert them. Otherwise zeros and empty texts would later count as
  // chosen values and override the current ones in apply_single_settings.
  EXPECT_TRUE(parse_object(empty.get_settings()).isEmpty());
}

}  // namespace
