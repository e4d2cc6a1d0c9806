// The re-registration reasons, the correction basis and the registration number calculator,
// offscreen: their widgets, what each button leaves in the record, and the dialog's result.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/calc_reg_num_dialog.h"
#include "dialogs/reason_dialogs.h"
#include "qstring_printer.h"
#include "screenshot.h"

namespace ui = ts::driver_test::ui;

namespace {

// Finds a widget by object name and type. A missing one is reported with its name and null is
// returned, because a fatal ASSERT can be used only in a function that returns void. The default
// type suits callers that need just the pointer, such as the buddy checks.
template <typename Widget = QWidget>
Widget* child(QWidget* dialog, const QString& name) {
  auto* found = dialog->findChild<Widget*>(name);
  EXPECT_NE(found, nullptr) << name.toStdString();
  return found;
}

// Runs the dialog modally; `act` works on it once it shows. Gives the dialog's result.
int run_modal(QDialog& dialog, const std::function<void(QDialog&)>& act) {
  // The timer is queued before exec, which blocks; it fires in the dialog's own event loop, once
  // the dialog is the active modal widget. Capturing by reference works because this function is
  // still running then.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    act(dialog);
    // A button that does not end the dialog leaves it open: the test then fails, not hangs.
    if (dialog.isVisible()) {
      ADD_FAILURE() << "the dialog stayed open";
      // 99 is none of the results the tests expect, so the caller's comparison with 0 fails as
      // well, and exec returns instead of waiting for a user.
      dialog.done(99);
    }
  });
  return dialog.exec();
}

// Sends real mouse events instead of calling the slot, so a disabled button does not react, just
// as for a user.
void click(QDialog& dialog, const char* button) {
  QTest::mouseClick(child<QPushButton>(&dialog, QString::fromLatin1(button)), Qt::LeftButton);
}

// The number in the object name is the bit number, so bit 5 is "chbReason5". The tests reach any
// reason by its bit.
QString reason_box(int bit) { return QStringLiteral("chbReason%1").arg(bit); }

// Reason bits 0 to 21 and 31 have a box; 22 to 30 none.
bool has_reason_box(int bit) { return bit <= 21 || bit == 31; }

TEST(reregistration_reasons_dialog, shows_one_box_per_reason_in_bit_order) {
  ui::ReregistrationReasons record;
  ts::test::program_window window;
  // The 3 is the document format version. The cases of the next test name 3 as FFD 1.1 and 4 as
  // FFD 1.2.
  ui::ReasonForReregistrationDialog dialog(&window, &record, 3);
  // Shown, so that its own style sheet has replaced the window's font.
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Причины перерегистрации"));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(dialog.font().family(), QStringLiteral("JetBrains Mono"));
  EXPECT_EQ(dialog.width(), 485);
  EXPECT_EQ(dialog.minimumHeight(), 690);
  EXPECT_EQ(dialog.maximumHeight(), 710);
  EXPECT_EQ(child<QPushButton>(&dialog, QStringLiteral("btnApply"))->text(), QStringLiteral("ОК"));
  EXPECT_EQ(child<QPushButton>(&dialog, QStringLiteral("btnCancel"))->text(), QStringLiteral("Отмена"));
  const struct {
    // A sample of the labels, with the first and the last bit in it. The loop further down covers
    // the boxes of the full range.
    int bit;
    const char* label;
  } rows[] = {{0, "Замена фискального накопителя"},
              {4, "Перевод ККТ из автономного режима в режим передчи данных"},
              {6, "Изменение версии модели ККТ "},
              {21, "Изменение версии ФФД"},
              {31, "Иные причины"}};
  for (const auto& r : rows) {
    auto* label = child<QLabel>(&dialog, QStringLiteral("lblReason%1").arg(r.bit));
    // Fatal here, because the label is dereferenced right after.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(r.label));
    EXPECT_TRUE(label->wordWrap());
    // The boxes have no text of their own, so the buddy link is what ties a label to its box.
    EXPECT_EQ(label->buddy(), child<QCheckBox>(&dialog, reason_box(r.bit)));
  }
  // Starts below zero so that a first box at y = 0 still counts as lower than the one before.
  int previous_y = -1;
  for (int bit = 0; bit < 32; ++bit) {
    // Looks the box up directly: for bits 22 to 30 null is the right answer, and child would
    // report it as a failure.
    auto* box = dialog.findChild<QCheckBox*>(reason_box(bit));
    EXPECT_EQ(box != nullptr, has_reason_box(bit)) << bit;
    if (box == nullptr) continue;
    EXPECT_TRUE(box->text().isEmpty()) << bit;
    // Strictly greater, so two boxes on the same row would fail too.
    EXPECT_GT(box->pos().y(), previous_y) << bit;
    previous_y = box->pos().y();
  }
  ts::test::keep_screenshot(&dialog, "reason_for_reregistration_dialog");
}

TEST(reregistration_reasons_dialog, loads_applies_and_cancels_the_bit_set) {
  const struct {
    const char* name;
    // 0xFFC00001 is bit 0 and bits 22 to 31. Of these only 0 and 31 have a box, so applying gives
    // 0x80000001, while cancelling does not touch the record.
    std::uint32_t value;
    std::uint8_t ffd;
    // A click flips the box. Starting from 0x2, clicking 1, 5 and 31 clears bit 1 and sets the
    // other two: 0x20 + 0x80000000 = 0x80000020.
    std::vector<int> toggle;  // boxes clicked before the button
    const char* button;
    std::uint32_t stored;
  } cases[] = {
      {"bits without a box are dropped by applying", 0xFFC00001u, 3, {}, "btnApply", 0x80000001u},
      {"and kept by cancelling", 0xFFC00001u, 3, {}, "btnCancel", 0xFFC00001u},
      {"only bit 31", 0x80000000u, 3, {}, "btnApply", 0x80000000u},
      {"boxes clicked", 0x2u, 3, {1, 5, 31}, "btnApply", 0x80000020u},
      {"FFD 1.2 clears the agent reasons", 0x18005u, 4, {}, "btnApply", 0x5u},
      {"FFD 1.1 keeps them", 0x18005u, 3, {}, "btnApply", 0x18005u},
      {"every reason", 0x803FFFFFu, 3, {}, "btnApply", 0x803FFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ReregistrationReasons record;
    // The record holds an int, so a value with bit 31 set goes in as a negative number. It is cast
    // back to unsigned before it is compared at the end.
    record.set_value(static_cast<int>(c.value));
    ui::ReasonForReregistrationDialog dialog(nullptr, &record, c.ffd);
    // The boxes are checked before the dialog is shown, so the constructor alone must have loaded
    // them from the record.
    for (int bit = 0; bit < 32; ++bit) {
      if (!has_reason_box(bit)) continue;
      auto* box = child<QCheckBox>(&dialog, reason_box(bit));
      // Bits 15 and 16 are the agent reasons. 0x18005 is bits 0, 2, 15 and 16; with format 4 these
      // two are disabled, and applying leaves 0x5.
      const bool agent = bit == 15 || bit == 16;
      EXPECT_EQ(box->isEnabled(), !(agent && c.ffd == 4)) << bit;
      // The shift binds tighter than the &, so this tests one bit of the value. A disabled box
      // must be unchecked even when its bit is set in the record.
      EXPECT_EQ(box->isChecked(), (c.value >> bit & 1U) != 0 && box->isEnabled()) << bit;
    }
    const int result = run_modal(dialog, [&](QDialog& d) {
      for (const int bit : c.toggle) QTest::mouseClick(child<QCheckBox>(&d, reason_box(bit)), Qt::LeftButton);
      click(d, c.button);
    });
    // Both buttons end the dialog with 0, so a caller cannot tell them apart by the result; the
    // record is what differs.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(record.value()), c.stored);
  }
}

TEST(correction_basis_dialog, its_widgets) {
  ui::CorrectionReason record;
  ts::test::program_window window;
  ui::ReasonsForCorrectionDialog dialog(&window, &record);
  // Shown, so that its own style sheet has replaced the window's font.
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Основание коррекции"));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(dialog.font().pointSize(), 10);
  EXPECT_GE(dialog.minimumWidth(), 505);
  EXPECT_GE(dialog.minimumHeight(), 170);
  auto* type = child<QComboBox>(&dialog, QStringLiteral("cbTypeCorrection"));
  // Fatal, because the item texts are read by index just below.
  ASSERT_EQ(type->count(), 2);
  EXPECT_EQ(type->itemText(0), QStringLiteral("0 - Самостоятельно"));
  EXPECT_EQ(type->itemText(1), QStringLiteral("1 - По предписанию"));
  auto* date = child<QDateTimeEdit>(&dialog, QStringLiteral("dtCorrection"));
  EXPECT_EQ(date->timeSpec(), Qt::LocalTime);
  EXPECT_FALSE(date->calendarPopup()) << "a plain date-time editor";
  const struct {
    const char* label;
    const char* field;
    const char* text;
  } rows[] = {{"lblTypeCorrection", "cbTypeCorrection", "Тип коррекции:"},
              {"lblDateCorrection", "dtCorrection", "Дата совершения корректируемого расчета:"},
              {"lblNumberDoc", "txtNumberDoc", "Номер предписания налогового органа:"}};
  for (const auto& r : rows) {
    auto* label = child<QLabel>(&dialog, QString::fromLatin1(r.label));
    EXPECT_EQ(label->text(), QString::fromUtf8(r.text));
    // Looked up as a plain QWidget, since the three fields are of different classes and only the
    // pointer matters.
    EXPECT_EQ(label->buddy(), child(&dialog, QString::fromLatin1(r.field)));
  }
  const struct {
    const char* name;
    const char* text;
  } buttons[] = {{"btnReset", "Сбросить"}, {"btnApply", "ОК"}, {"btnCancel", "Отмена"}};
  for (const auto& b : buttons)
    EXPECT_EQ(child<QPushButton>(&dialog, QString::fromLatin1(b.name))->text(), QString::fromUtf8(b.text));
  ts::test::keep_screenshot(&dialog, "reasons_for_correction_dialog");
}

TEST(correction_basis_dialog, apply_reset_and_cancel) {
  const QDateTime corrected(QDate(2026, 11, 3), QTime(14, 25));
  ui::CorrectionReason record;
  {
    // Each dialog lives in its own block and is gone before the next is built on the same record.
    // What a later dialog shows can therefore come only from the record or from its defaults.
    ui::ReasonsForCorrectionDialog dialog(nullptr, &record);
    // Not set: the current date-time, item 0, an empty order number.
    EXPECT_LE(std::abs(child<QDateTimeEdit>(&dialog, QStringLiteral("dtCorrection"))
                           ->dateTime()
                           .secsTo(QDateTime::currentDateTime())),
              60);
    EXPECT_EQ(run_modal(dialog,
                        [&](QDialog& d) {
                          child<QComboBox>(&d, QStringLiteral("cbTypeCorrection"))->setCurrentIndex(1);
                          child<QDateTimeEdit>(&d, QStringLiteral("dtCorrection"))->setDateTime(corrected);
                          // Typed key by key, as a user would do it, so the field's own input
                          // handling takes part.
                          QTest::keyClicks(child<QLineEdit>(&d, QStringLiteral("txtNumberDoc")),
                                           QStringLiteral("17-3/2026"));
                          click(d, "btnApply");
                        }),
              0);
  }
  // Fatal, because the stored values mean something only while the record is marked as set.
  ASSERT_TRUE(record.is_set());
  EXPECT_EQ(record.correction_type(), 1);
  EXPECT_EQ(record.date(), corrected);
  EXPECT_EQ(record.order_number(), QStringLiteral("17-3/2026"));
  {
    // Set: the record's values; cancelling keeps them.
    ui::ReasonsForCorrectionDialog dialog(nullptr, &record);
    // The dialog reads the record while it is built, so the values are there before it is shown.
    EXPECT_EQ(child<QComboBox>(&dialog, QStringLiteral("cbTypeCorrection"))->currentIndex(), 1);
    EXPECT_EQ(child<QDateTimeEdit>(&dialog, QStringLiteral("dtCorrection"))->dateTime(), corrected);
    EXPECT_EQ(child<QLineEdit>(&dialog, QStringLiteral("txtNumberDoc"))->text(), QStringLiteral("17-3/2026"));
    EXPECT_EQ(run_modal(dialog,
                        [&](QDialog& d) {
                          // The type is changed from 1 to 0 before cancelling. That the record
                          // still says 1 afterwards shows that edits stay in the widgets until
                          // they are applied.
                          child<QComboBox>(&d, QStringLiteral("cbTypeCorrection"))->setCurrentIndex(0);
                          click(d, "btnCancel");
                        }),
              0);
  }
  EXPECT_TRUE(record.is_set());
  EXPECT_EQ(record.correction_type(), 1);
  {
    ui::ReasonsForCorrectionDialog dialog(nullptr, &record);
    // Reset does not just empty the fields: it also closes the dialog, with the same result 0 as
    // the other two buttons.
    EXPECT_EQ(run_modal(dialog, [&](QDialog& d) { click(d, "btnReset"); }), 0);
  }
  EXPECT_FALSE(record.is_set());
  // Reset clears only the flag, yet reopening shows the defaults.
  ui::ReasonsForCorrectionDialog dialog(nullptr, &record);
  EXPECT_EQ(child<QComboBox>(&dialog, QStringLiteral("cbTypeCorrection"))->currentIndex(), 0);
  EXPECT_TRUE(child<QLineEdit>(&dialog, QStringLiteral("txtNumberDoc"))->text().isEmpty());
  // The old date-time is still in the record, so a dialog that read it without looking at the flag
  // would show it here.
  EXPECT_NE(child<QDateTimeEdit>(&dialog, QStringLiteral("dtCorrection"))->dateTime(), corrected);
}

TEST(registration_number_calculator, its_widgets) {
  ui::RegNumData record;
  // The serial number is given through the record and must appear in its field without typing,
  // which is checked further down.
  record.set_serial_number(QStringLiteral("00106700123456"));
  ts::test::program_window window;
  ui::CalcRegNumDialog dialog(&window, &record);
  // Shown, so that its own style sheet has replaced the window's font.
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Вычислить регистрационный номер"));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  // The minimum and maximum height are both 200, so the height is fixed and the dialog can grow
  // only in width.
  EXPECT_EQ(dialog.minimumSize(), QSize(500, 200));
  EXPECT_EQ(dialog.maximumHeight(), 200);
  auto* warning = child<QLabel>(&dialog, QStringLiteral("label_5"));
  EXPECT_EQ(warning->text(),
            QStringLiteral("Внимание! Данный функционал используется только для тестовых экземпляров ККТ!"));
  EXPECT_EQ(warning->styleSheet(), QStringLiteral("color: rgb(255, 0, 0)"));
  EXPECT_TRUE(warning->wordWrap());
  EXPECT_EQ(warning->maximumSize(), QSize(500, 50));
  const struct {
    const char* label;
    const char* field;
    const char* text;
  } rows[] = {{"label", "sbNumberKKT", "Порядковый номер ККТ:"},
              {"label_2", "txtINN", "ИНН:"},
              {"label_3", "txtSerialNumber", "Заводской номер ККТ:"},
              {"label_4", "txtRegNum", "Регистрационный номер ККТ:"}};
  for (const auto& r : rows) {
    auto* label = child<QLabel>(&dialog, QString::fromLatin1(r.label));
    EXPECT_EQ(label->text(), QString::fromUtf8(r.text));
    EXPECT_EQ(label->buddy(), child(&dialog, QString::fromLatin1(r.field)));
    // The cast gives both elements of the list the same pointer type, without which the loop's
    // list could not be deduced.
    for (QWidget* w : {static_cast<QWidget*>(label), child(&dialog, QString::fromLatin1(r.field))}) {
      EXPECT_EQ(w->font().family(), QStringLiteral("JetBrains Mono"));
      EXPECT_EQ(w->font().pointSize(), 10);
    }
  }
  auto* number = child<QSpinBox>(&dialog, QStringLiteral("sbNumberKKT"));
  EXPECT_EQ(number->minimum(), 1);
  EXPECT_EQ(number->maximum(), 99);
  EXPECT_EQ(number->value(), 1);
  auto* inn = child<QLineEdit>(&dialog, QStringLiteral("txtINN"));
  EXPECT_EQ(inn->maxLength(), 12);
  // Maximum length alone would let letters in; the validator is what keeps them out, as the typing
  // test below shows.
  ASSERT_NE(inn->validator(), nullptr);
  auto* serial = child<QLineEdit>(&dialog, QStringLiteral("txtSerialNumber"));
  EXPECT_EQ(serial->maxLength(), 20);
  EXPECT_EQ(serial->text(), QStringLiteral("00106700123456"));
  auto* result = child<QLineEdit>(&dialog, QStringLiteral("txtRegNum"));
  EXPECT_FALSE(result->isEnabled());
  EXPECT_TRUE(result->isReadOnly());
  // The result field doubles as the message line. Without a valid INN it shows this hint, and the
  // OK button stays disabled so that the hint cannot be stored as a number.
  EXPECT_EQ(result->text(), QStringLiteral("Нужно указать ИНН"));
  EXPECT_FALSE(child<QPushButton>(&dialog, QStringLiteral("btnApply"))->isEnabled());
  EXPECT_EQ(child<QPushButton>(&dialog, QStringLiteral("btnApply"))->text(), QStringLiteral("ОК"));
  EXPECT_EQ(child<QPushButton>(&dialog, QStringLiteral("btnCancel"))->text(), QStringLiteral("Отмена"));
  ts::test::keep_screenshot(&dialog, "calc_reg_num_dialog");
}

TEST(registration_number_calculator, typed_inputs_recompute_at_once) {
  const struct {
    const char* name;
    int number;
    // Sent as key presses, because the validator judges typed input; setText would bypass it.
    const char* inn;     // typed
    const char* serial;  // replaces the record's
    // Ten digits of register number, then six of CRC. For the first example the CRC is 0x7DA6 =
    // 32166, giving "0000000001" and "032166"; for the second it is 0xB052 = 45138, giving
    // "0000000012" and "045138".
    const char* shown;
    bool apply_enabled;
  } cases[] = {
      {"the first worked example", 1, "1234567894", "123456789", "0000000001032166", true},
      {"the second", 12, "123456789047", "AB12345", "0000000012045138", true},
      {"a wrong check digit", 1, "1234567890", "123456789", "Нужно указать ИНН", false},
      {"eleven digits", 1, "12345678904", "123456789", "Нужно указать ИНН", false},
      // The validator lets no letter in: "12345678a94" arrives as "1234567894".
      {"letters refused as typed", 1, "12345678a94", "123456789", "0000000001032166", true},
      // At most 12 digits: the thirteenth is not taken.
      {"a thirteenth digit", 12, "1234567890479", "AB12345", "0000000012045138", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::RegNumData record;
    // An old number in the record must not show through: the field has to hold the computed number
    // or the hint.
    record.set_registration_number(QStringLiteral("старый"));
    ui::CalcRegNumDialog dialog(nullptr, &record);
    auto* serial = child<QLineEdit>(&dialog, QStringLiteral("txtSerialNumber"));
    // With everything selected, the first key replaces what was there instead of adding to it.
    serial->selectAll();
    QTest::keyClicks(serial, QString::fromLatin1(c.serial));
    QTest::keyClicks(child<QLineEdit>(&dialog, QStringLiteral("txtINN")), QString::fromLatin1(c.inn));
    // The spin box starts at 1, so in the cases with 1 this changes nothing and typing alone must
    // have produced the result. The cases with 12 need the spin box to recompute as well.
    child<QSpinBox>(&dialog, QStringLiteral("sbNumberKKT"))->setValue(c.number);
    EXPECT_EQ(child<QLineEdit>(&dialog, QStringLiteral("txtRegNum"))->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(child<QPushButton>(&dialog, QStringLiteral("btnApply"))->isEnabled(), c.apply_enabled);
  }
}

TEST(registration_number_calculator, apply_stores_the_number_and_cancel_keeps_the_old_one) {
  for (const char* button : {"btnApply", "btnCancel"}) {
    SCOPED_TRACE(button);
    ui::RegNumData record;
    record.set_serial_number(QStringLiteral("123456789"));
    // The same register number with another CRC part: only the last six digits tell whether the
    // record was overwritten.
    record.set_registration_number(QStringLiteral("0000000001012345"));
    ui::CalcRegNumDialog dialog(nullptr, &record);
    const int result = run_modal(dialog, [&](QDialog& d) {
      // The INN is the one input still lacking: the register number defaults to 1 and the serial
      // number comes from the record.
      QTest::keyClicks(child<QLineEdit>(&d, QStringLiteral("txtINN")), QStringLiteral("1234567894"));
      click(d, button);
    });
    EXPECT_EQ(result, 0);
    // The comparison goes through std::string so that it looks at the text of the button name and
    // not at its address.
    EXPECT_EQ(record.registration_number(),
              QString::fromLatin1(std::string(button) == "btnApply" ? "0000000001032166" : "0000000001012345"));
  }
}

}  // namespace
