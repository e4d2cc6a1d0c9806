#pragma once

// The window on the emulated register for the page tests: the register on 127.0.0.1, a settings
// folder of the case's own naming it, the window started on them and switched on; clicks and
// typing through QTest, and the answers to the window's modal boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "driver_test/e2e/window_register_session.h"
#include "driver_test/window_fixture.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/emulator.h"
#include "libkvit.h"

namespace ts::test {

class page_session : public window_test {
 protected:
  void TearDown() override {
    window_test::TearDown();
    if (register_) register_->stop();
  }

  // The register (its FN registered, unless a case registers it first), the window on it.
  void open_window_on_register(const kkt_emulator::register_identity& identity = {}, bool fn_registered = true) {
    kkt_emulator::options options;
    options.fn_registered = fn_registered;
    register_ = std::make_unique<kkt_emulator::emulator>(options);
    kkt_emulator::add_open_commands(register_->commands(), identity);
    std::string why;
    ASSERT_TRUE(register_->start(&why)) << why;
    write_register_settings(register_->port());
    make_window(QString::fromUtf8(TS_LOADER).toStdWString());
    ts::driver_test::apply_program_style(window_.get());
    window_->resize(1300, 1000);
    window_->show();
    widget<QCheckBox>("chkOpened")->setChecked(true);
    ASSERT_TRUE(window_->wrapper().isOpened());
  }

  // A receipt of `type` opened with one position of bread at VAT 20 %, through the window's
  // runner, as the receipt page would send it.
  void open_receipt_with_bread(int type, double price, double quantity) {
    Protocol::Kvit::Kvit& kvit = window_->wrapper();
    kvit.setParam(LIBKVIT_PARAM_RECEIPT_TYPE, type);
    ASSERT_EQ(window_->async_func(driver::command_type::OPEN_RECEIPT), 0);
    kvit.setParam(LIBKVIT_PARAM_COMMODITY_NAME, std::wstring(L"Хлеб"));
    kvit.setParam(LIBKVIT_PARAM_PRICE, price);
    kvit.setParam(LIBKVIT_PARAM_QUANTITY, quantity);
    kvit.setParam(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
    ASSERT_EQ(window_->async_func(driver::command_type::REGISTRATION), 0);
  }
  // The open receipt paid in cash and closed.
  void pay_cash_and_close(double sum) {
    Protocol::Kvit::Kvit& kvit = window_->wrapper();
    kvit.setParam(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
    kvit.setParam(LIBKVIT_PARAM_PAYMENT_SUM, sum);
    ASSERT_EQ(window_->async_func(driver::command_type::PAYMENT), 0);
    ASSERT_EQ(window_->async_func(driver::command_type::CLOSE_RECEIPT), 0);
  }

  void click(const char* name) { QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton); }
  // A field's text replaced by what the tester types.
  void type(const char* name, const QString& text) {
    auto* field = widget<QLineEdit>(name);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }
  void check_box(const char* name, bool checked) {
    auto* box = widget<QCheckBox>(name);
    if (box->isChecked() != checked) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    ASSERT_EQ(box->isChecked(), checked) << name;
  }
  bool succeeded() const { return status_text() == QStringLiteral("Выполнено успешно"); }

  // Clicks `button`; the first modal widget it opens is handed to `answer` (which must end it).
  // Gives whether a modal widget showed. The window's commands run their own event loops, so
  // the answer waits for the modal widget rather than for the first turn of a loop.
  bool click_and_answer(const char* button, const std::function<void(QWidget*)>& answer) {
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || shown) return;
      shown = true;
      poll.stop();
      answer(modal);
    });
    poll.start(20);
    click(button);
    return shown;
  }
  // The box's button of that role pressed.
  static void press(QWidget* modal, QMessageBox::StandardButton which) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
  }

  std::unique_ptr<kkt_emulator::emulator> register_;
};

}  // namespace ts::test
