/*
 * Checks the connection properties dialog against a fake register: which widgets a channel
 * enables, what gets saved, what a connection test reports, and which settings the device is left
 * with. Each case stores starting settings, builds a new dialog, changes widgets by object name
 * and presses a button. The results are then read from the status line, the device's settings and
 * its log. The device outlives the dialogs of a test, so loops reset what their rows depend on
 * before building the next one.
 */
#include "dialogs/properties.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "driver/dialogs/fake_register.h"

namespace {

namespace key = ts::driver::setting_key;

class PropertiesDialog : public ::testing::Test {
 protected:
  void SetUp() override { ts::test::ensure_application(); }

  // Writes to the settings object directly and not through the device, so no "set_settings" line
  // is logged and such lines in the log come from the dialog.
  void start_with(const char* json) { ASSERT_EQ(device.settings.set_settings(QString::fromUtf8(json)), 0); }

  template <typename W>
  static W* child(Properties& d, const char* name) {
    return d.findChild<W*>(QString::fromLatin1(name));
  }
  static void click(Properties& d, const char* name) { child<QPushButton>(d, name)->click(); }
  static QString status(Properties& d) { return child<QLineEdit>(d, "connection_status_le")->text(); }
  QString setting(const QString& k) const { return device.settings.get_single_setting(k); }

  ts::test::fake_register device;
  ts::test::direct_link link{device};
};

// The channel decides which widgets are open and which keys "Ок" writes.
TEST_F(PropertiesDialog, ChannelDecidesWhatIsEditedAndWritten) {
  struct row {
    const char* name;
    const char* settings;
    bool com_enabled;
    bool ip_enabled;
    const char* com_file;  // after "Ок"
    const char* ip_address;
  };
  const row rows[] = {
      {"COM, a port not in the list",
       R"({"Model":500,"Port":0,"ComFile":"1","BaudRate":9600,"IPAddress":"127.0.0.1","IPPort":5005})", true, false,
       "1", "127.0.0.1"},
      {"TCP", R"({"Model":500,"Port":2,"ComFile":"COM2","IPAddress":"127.0.0.1","IPPort":5005})", false, true, "COM2",
       "127.0.0.2"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    start_with(r.settings);
    Properties dialog(nullptr, &link, "1.2.40");
    dialog.show();
    EXPECT_EQ(child<QComboBox>(dialog, "com_port_cb")->isEnabled(), r.com_enabled);
    EXPECT_EQ(child<QComboBox>(dialog, "com_baudrate_cb")->isEnabled(), r.com_enabled);
    EXPECT_EQ(child<QLineEdit>(dialog, "ip_address_le")->isEnabled(), r.ip_enabled);
    EXPECT_EQ(child<QSpinBox>(dialog, "ip_port_sb")->isEnabled(), r.ip_enabled);
    EXPECT_EQ(child<QComboBox>(dialog, "com_port_cb")->currentText(), setting(key::com_file));
    // Setting the text from code works on a disabled field too, so the COM row really has a
    // changed address that "Ок" must leave out.
    child<QLineEdit>(dialog, "ip_address_le")->setText(QStringLiteral("127.0.0.2"));
    click(dialog, "apply_pb");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(setting(key::com_file), QString::fromLatin1(r.com_file));
    EXPECT_EQ(setting(key::ip_address), QString::fromLatin1(r.ip_address));
  }
}

TEST_F(PropertiesDialog, TestConnectionShowsTheRegisterOrTheErrorAndClosesTheConnection) {
  struct row {
    const char* name;
    bool fiscal;
    int open_error;
    const char* shown;
  };
  // A failure is shown as the code in brackets and then the device's text, so open error 2 gives
  // "[2] Нет связи".
  const row rows[] = {
      {"fiscal", true, 0, "ЛИРАК-Ф, №0012345678, версия: 3.0.12, ФИСК"},
      {"not fiscal", false, 0, "ЛИРАК-Ф, №0012345678, версия: 3.0.12, НЕ ФИСК"},
      {"no answer", true, 2, "[2] Нет связи"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    device.fiscal = r.fiscal;
    device.open_error = r.open_error;
    device.log.clear();
    Properties dialog(nullptr, &link, "1.2.40");
    dialog.show();
    click(dialog, "test_connection_pb");
    EXPECT_EQ(status(dialog), QString::fromUtf8(r.shown));
    ASSERT_FALSE(device.log.empty());
    // Holds for the failed open as well: the dialog closes the connection whatever the test gave.
    EXPECT_EQ(device.log.back(), "close");
    EXPECT_FALSE(device.is_opened());
  }
}

// "Отмена" after a test gives the device back the settings it had; Escape and the title bar
// leave it the tested ones.
TEST_F(PropertiesDialog, OnlyCancelAfterATestRestoresTheFirstSettings) {
  struct way {
    const char* name;
    std::function<void(Properties&)> back_out;
    const char* address_after;
  };
  const way ways[] = {
      {"Отмена", [](Properties& d) { click(d, "cancel_pb"); }, "127.0.0.1"},
      {"Escape", [](Properties& d) { QTest::keyClick(&d, Qt::Key_Escape); }, "127.0.0.9"},
      {"title bar", [](Properties& d) { d.close(); }, "127.0.0.9"},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    start_with(R"({"Model":500,"Port":2,"IPAddress":"127.0.0.1","IPPort":5005})");
    Properties dialog(nullptr, &link, "1.2.40");
    dialog.show();
    child<QLineEdit>(dialog, "ip_address_le")->setText(QStringLiteral("127.0.0.9"));
    click(dialog, "test_connection_pb");
    // The test itself hands the edited settings to the device, which is why there is something to
    // restore before "Отмена" is pressed.
    EXPECT_EQ(setting(key::ip_address), QStringLiteral("127.0.0.9"));
    w.back_out(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(setting(key::ip_address), QString::fromUtf8(w.address_after));
  }
}

TEST_F(PropertiesDialog, CancelWithoutATestChangesNothing) {
  start_with(R"({"Model":500,"Port":2,"IPAddress":"127.0.0.1","IPPort":5005})");
  Properties dialog(nullptr, &link, "1.2.40");
  dialog.show();
  child<QLineEdit>(dialog, "ip_address_le")->setText(QStringLiteral("127.0.0.9"));
  click(dialog, "cancel_pb");
  // Checks the log and not the address: writing back the same settings would leave the address
  // equal but still be a needless call.
  EXPECT_TRUE(device.log_of("set_settings").empty());
}

// Settings the device refuses are reported, and the dialog stays open to correct them; a test
// or the register's settings are not opened with the settings the device kept instead.
TEST_F(PropertiesDialog, RefusedSettingsAreShownAndKeepTheDialogOpen) {
  // The dialog offers what the mapping lists, while the device checks values on its own. Key 7 can
  // therefore be picked but is refused. The mapping has to be in place before the dialog is built.
  device.mappings[QStringLiteral("Port")] =
      QStringLiteral(R"([{"key":"2","description":"TCP/IP"},{"key":"7","description":"Bluetooth"}])");
  for (const char* button : {"apply_pb", "test_connection_pb", "settings_pb"}) {
    SCOPED_TRACE(button);
    start_with(R"({"Model":500,"Port":2,"IPAddress":"127.0.0.1","IPPort":5005})");
    device.log.clear();
    Properties dialog(nullptr, &link, "1.2.40");
    dialog.show();
    // Index 1 is the refused key 7; index 0 is the stored 2.
    child<QComboBox>(dialog, "channel_cb")->setCurrentIndex(1);
    click(dialog, button);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(status(dialog), QStringLiteral("[9] Некорректные настройки"));
    // The refused set leaves the stored channel untouched, and the empty "open" log shows that no
    // connection was tried with it.
    EXPECT_EQ(setting(key::port), QStringLiteral("2"));
    EXPECT_TRUE(device.log_of("open").empty());
  }
}

// A device that went away while the dialog was open: every access fails, nothing throws.
TEST_F(PropertiesDialog, GoneDeviceAnswersFailures) {
  Properties dialog(nullptr, &link, "1.2.40");
  dialog.show();
  // Set after the dialog has loaded, so the loss happens while it is in use. From here on the link
  // returns an empty std::any instead of running the step, and the dialog has to turn that into
  // error -1.
  link.gone = true;
  click(dialog, "test_connection_pb");
  EXPECT_EQ(status(dialog), QStringLiteral("[-1] Устройство недоступно"));
  click(dialog, "cancel_pb");
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
