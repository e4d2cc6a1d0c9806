#pragma once

// The test program's window on the emulated register, end to end: the loader libkvit10.so, the
// built driver that its kvit10.ini names, and the emulator on 127.0.0.1, reached through the
// settings.json of a settings folder of the case's own.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <memory>
#include <string>
#include <vector>

#include "driver_test/window_fixture.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/emulator.h"

namespace ts::test {

// The settings folder the program finds under the case's own configuration home.
inline QString lirak_folder() {
  return QDir(QString::fromStdString(ts::test::process_config_home().str())).filePath(QStringLiteral("Lirak"));
}

// The settings a tester leaves in the shared folder: the register on loopback, and `more`
// settings (",\"Name\": value" pairs) after it.
inline void write_register_settings(std::uint16_t port, const QString& more = QString()) {
  QDir().mkpath(lirak_folder());
  QFile file(QDir(lirak_folder()).filePath(QStringLiteral("settings.json")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral(R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": %1%2})")
                 .arg(port)
                 .arg(more)
                 .toUtf8());
}

class window_register_session : public window_test {
 protected:
  void TearDown() override {
    window_test::TearDown();
    if (register_) register_->stop();
  }

  QString lirak() const { return lirak_folder(); }
  QString settings_json() const { return QDir(lirak()).filePath(QStringLiteral("settings.json")); }

  // The register, its FN registered unless a case needs one that is not.
  void start_register(const ts::kkt_emulator::register_identity& identity = {}, bool fn_registered = true) {
    ts::kkt_emulator::options options;
    options.fn_registered = fn_registered;
    register_ = std::make_unique<ts::kkt_emulator::emulator>(options);
    ts::kkt_emulator::add_open_commands(register_->commands(), identity);
    std::string why;
    ASSERT_TRUE(register_->start(&why)) << why;
  }
  void write_settings(std::uint16_t port, const QString& more = QString()) { write_register_settings(port, more); }
  void start_window() { make_window(QString::fromUtf8(TS_LOADER).toStdWString()); }

  // Every message the status bar showed, in order.
  void keep_messages() {
    QObject::connect(widget<QStatusBar>("statusbar"), &QStatusBar::messageChanged, [this](const QString& message) {
      if (!message.isEmpty()) messages_.push_back(message);
    });
  }
  void check_opened() { widget<QCheckBox>("chkOpened")->setChecked(true); }
  // The register started, the settings naming it, the window started on them and switched on.
  void open_window_on_register(const ts::kkt_emulator::register_identity& identity = {}, bool fn_registered = true) {
    start_register(identity, fn_registered);
    write_settings(register_->port());
    start_window();
    check_opened();
  }
  // A fault of the register's answers to the driver's commands.
  void arm_fault(ts::kkt_emulator::fault kind, int param, int count) {
    ts::kkt_emulator::fault_rule rule;
    rule.kind = kind;
    rule.param = param;
    rule.count = count;
    rule.service_kind = "device_cmd";
    register_->faults().add(rule);
  }
  QString label(const char* name) const { return widget<QLabel>(name)->text(); }
  // The driver that the tests are built with may not answer the register state queries yet
  // ("[11] Не поддерживается ..."): the open sequence then stops after the opening.
  std::unique_ptr<ts::kkt_emulator::emulator> register_;
  std::vector<QString> messages_;
};

}  // namespace ts::test
