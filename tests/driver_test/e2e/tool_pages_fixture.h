#pragma once

// The window on the emulated register for the tool pages' cases: the loader, the built driver
// and a register with every command family on 127.0.0.1, and ways to answer the window's modal
// questions and file dialogs as a tester would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver_test/e2e/window_register_session.h"
#include "driver_test/modal_answers.h"
#include "kkt_emulator/emulator.h"
#include "support/temp_dir.h"

namespace ts::test {

// A file's bytes; empty when it cannot be read.
inline QByteArray content_of(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A registered FN of its own in place of the emulator's: the registration report of document 1
// with the register's serial number, the user's INN and the registration number.
inline void register_fn(kkt_emulator::register_model& m) {
  namespace emu = kkt_emulator;
  m.fn = emu::fn_archive{};
  m.registrations.list.clear();
  m.exchange.tickets.clear();
  emu::fn_registration registration;
  registration.number = 1;
  registration.document = 1;
  registration.document_type = 1;
  registration.tags = {emu::text_tlv(1013, "00106700123456"),
                       emu::text_tlv(1018, "7700000000  "),
                       emu::text_tlv(1037, "0000000001012345"),
                       emu::text_tlv(1048, "ООО \"ТЕССЕЛ-ТЕСТ\""),
                       emu::number_tlv(1062, 1),
                       emu::number_tlv(1209, emu::ffd_1_2)};
  m.registrations.list.push_back(registration);
  // Its document, a shift opened, a receipt and the shift closed, on the register's clock.
  const std::int64_t at = m.clock.now();
  m.fn.add({0, emu::fn_document_type::registration, at, 0, 0, registration.tags, {}});
  m.fn.add({0, emu::fn_document_type::shift_open, at + 60, 0, 1, {emu::number_tlv(1038, 1)}, {}});
  m.fn.add({0,
            emu::fn_document_type::receipt,
            at + 120,
            0,
            1,
            {emu::number_tlv(1054, 1), emu::number_tlv(1020, 12345), emu::number_tlv(1038, 1)},
            {}});
  m.fn.add({0, emu::fn_document_type::shift_close, at + 180, 0, 1, {emu::number_tlv(1038, 1)}, {}});
}

class tool_pages_test : public modal_answers_test {
 protected:
  void TearDown() override {
    window_test::TearDown();
    if (register_) register_->stop();
  }

  // The register, the settings naming it, the window on them, switched on.
  void open_window(const std::function<void(kkt_emulator::emulator&)>& prepare = nullptr) {
    register_ = std::make_unique<kkt_emulator::emulator>();
    if (prepare) prepare(*register_);
    std::string why;
    ASSERT_TRUE(register_->start(&why)) << why;
    write_register_settings(register_->port());
    make_window(QString::fromUtf8(TS_LOADER).toStdWString());
    widget<QCheckBox>("chkOpened")->setChecked(true);
    ASSERT_TRUE(window_->wrapper().isOpened());
  }

  kkt_emulator::device_state device() const { return register_->device("1"); }
  // The register commands the driver queued since the frame log was last cleared, as the
  // command's first byte. The acknowledgements of earlier tasks and the link's own frames are
  // no command of a page: a late acknowledgement may follow the answer a page already showed.
  std::vector<int> commands_sent() const {
    constexpr std::size_t task_header = 5;
    constexpr std::uint8_t add_task = 0xC1;
    std::vector<int> sent;
    for (const kkt_emulator::frame_record& f : register_->frames())
      if (f.direction == "in" && f.kind == "device_cmd" && f.command.size() > task_header && f.command[0] == add_task)
        sent.push_back(f.command[task_header]);
    return sent;
  }
  void change(const std::function<void(kkt_emulator::register_model&)>& change) {
    ASSERT_TRUE(register_->change_device("1", change));
  }

  // Keys typed one by one, Cyrillic too (QTest's key table knows Latin-1 only).
  static void type_text(QWidget* target, const QString& text) {
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(target, &press);
      QApplication::sendEvent(target, &release);
    }
  }
  void click(const char* name) { QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton); }
  void show_page(const char* button) {
    window_->show();
    click(button);
  }
  QString path_in_temp(const char* name) const {
    return QDir(QString::fromStdString(files_.str())).filePath(QString::fromUtf8(name));
  }
  void expect_red(const QString& text) const {
    EXPECT_EQ(status_text(), text);
    EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  }
  void expect_success() const { EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно")); }

  std::unique_ptr<kkt_emulator::emulator> register_;
  temp_dir files_;
};

}  // namespace ts::test
