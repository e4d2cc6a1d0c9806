// The FN page end to end: every FN data type's answer text, the tag list formed, copied up and
// written, and the OKP address from the settings and from the FN.

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <map>

#include "driver_test/e2e/fn_golden_texts.h"
#include "driver_test/e2e/tool_pages_fixture.h"
#include "libkvit.h"

namespace {

using ts::test::register_fn;
using ts::test::tool_pages_test;
namespace emu = ts::kkt_emulator;

// 2026-03-02 10:00:00 UTC.
constexpr std::int64_t standing_time = 1772445600;

void registered_fn(emu::emulator& r) {
  r.change_device("1", [](emu::register_model& m) {
    m.clock.stopped_at = standing_time;
    register_fn(m);
  });
}

QString response(QWidget* field) { return qobject_cast<QTextEdit*>(field)->toPlainText(); }

TEST_F(tool_pages_test, every_fn_data_type_answers_with_its_text) {
  open_window(registered_fn);
  show_page("btnFNPage");
  widget<QSpinBox>("sbFNTagNumber")->setValue(1018);
  widget<QSpinBox>("sbFNRegNumber")->setValue(1);
  // The FN's days left count from the date the page gives: the register's standing day, not today.
  widget<QDateTimeEdit>("dtFNTime")->setDateTime(QDateTime::fromSecsSinceEpoch(standing_time));
  auto* types = widget<QComboBox>("cbFNTypeRequest");
  for (const ts::test::fn_golden_text& row : ts::test::fn_golden_texts) {
    types->setCurrentIndex(row.item);
    widget<QSpinBox>("sbFNDocNumber")->setValue(row.document);
    widget<QTextEdit>("txtFNResponse")->setPlainText(QStringLiteral("before"));
    click("btnFNRunRequest");
    const std::string item = types->currentText().toStdString() + " / " + std::to_string(row.document);
    EXPECT_EQ(status_text().toStdString(), row.status) << item;
    const QString expected =
        row.text != nullptr ? QString::fromUtf8(row.text)
                            : QStringLiteral("Детализация ошибки ФН: %1\n").arg(QStringLiteral("00 ").repeated(256));
    // A failed query keeps the earlier text.
    EXPECT_EQ(response(widget("txtFNResponse")).toStdString(),
              (QString::fromUtf8(row.status).startsWith(QLatin1Char('[')) ? QStringLiteral("before") : expected)
                  .toStdString())
        << item;
  }
  // A tag number past 16 bits is taken by the page and refused by the driver.
  types->setCurrentIndex(0);
  widget<QSpinBox>("sbFNTagNumber")->setValue(70000);
  EXPECT_EQ(widget<QSpinBox>("sbFNTagNumber")->value(), 70000);
  widget<QTextEdit>("txtFNResponse")->setPlainText(QStringLiteral("before"));
  click("btnFNRunRequest");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_EQ(response(widget("txtFNResponse")), QStringLiteral("before"));
  // A document the FN does not hold: the document text is emptied, not kept.
  types->setCurrentIndex(12);
  widget<QSpinBox>("sbFNDocNumber")->setValue(99);
  click("btnFNRunRequest");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_TRUE(response(widget("txtFNResponse")).isEmpty());
}

TEST_F(tool_pages_test, the_fn_clock_buttons_fill_the_date) {
  open_window(registered_fn);
  show_page("btnFNPage");
  auto* date = widget<QDateTimeEdit>("dtFNTime");
  date->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  click("btnFNGetTimeFromKKT");
  EXPECT_EQ(date->dateTime(), QDateTime::fromSecsSinceEpoch(standing_time));
  click("btnFNGetTimeFromPC");
  EXPECT_LE(std::abs(date->dateTime().secsTo(QDateTime::currentDateTime())), 60);
}

// Adds a row of the kind and value to the upper table, as the tester does with the mouse.
void add_row(QWidget* window, QTableWidget* table, int tag, int kind, const QString& value) {
  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnAddLineInTagsValue")), Qt::LeftButton);
  const int row = table->rowCount() - 1;
  table->item(row, 0)->setText(QString::number(tag));
  qobject_cast<QComboBox*>(table->cellWidget(row, 1))->setCurrentIndex(kind);
  if (auto* line = qobject_cast<QLineEdit*>(table->cellWidget(row, 2))) line->setText(value);
}

TEST_F(tool_pages_test, tags_are_formed_copied_up_formed_again_and_written) {
  open_window(registered_fn);
  show_page("btnFNPage");
  widget<QTabWidget>("tabWidget_2")->setCurrentIndex(1);
  auto* tags = widget<QTableWidget>("twGenerateTags");
  auto* values = widget<QTableWidget>("twTagsValue");

  click("btnFormCompoundProps");
  expect_red(QStringLiteral("Нет тегов для формирования составного реквизита"));
  click("btnWriteCompoundProps");
  expect_red(QStringLiteral("Нет тегов для записи"));

  // A new row: tag 1, a string, a line edit; the kinds replace the editor.
  click("btnAddLineInTagsValue");
  ASSERT_EQ(tags->rowCount(), 1);
  EXPECT_EQ(tags->item(0, 0)->text(), QStringLiteral("1"));
  auto* kind = qobject_cast<QComboBox*>(tags->cellWidget(0, 1));
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->currentText(), QStringLiteral("Строка"));
  const struct {
    int kind;
    const char* editor;
  } editors[] = {{0, "QCheckBox"},     {1, "QSpinBox"},  {2, "QDoubleSpinBox"},
                 {4, "QDateTimeEdit"}, {5, "QLineEdit"}, {3, "QLineEdit"}};
  for (const auto& e : editors) {
    kind->setCurrentIndex(e.kind);
    EXPECT_STREQ(tags->cellWidget(0, 2)->metaObject()->className(), e.editor) << e.kind;
  }
  EXPECT_EQ(qobject_cast<QSpinBox*>([&] {
              kind->setCurrentIndex(1);
              return tags->cellWidget(0, 2);
            }())
                ->maximum(),
            99);
  kind->setCurrentIndex(2);
  EXPECT_DOUBLE_EQ(qobject_cast<QDoubleSpinBox*>(tags->cellWidget(0, 2))->maximum(), 99.99);
  click("btnDeleteListInTagsValue");
  EXPECT_EQ(tags->rowCount(), 0);

  add_row(window_.get(), tags, 1021, 3, QStringLiteral("Иванов"));
  add_row(window_.get(), tags, 1203, 3, QStringLiteral("500100732259"));
  click("btnFormCompoundProps");
  expect_success();
  EXPECT_EQ(tags->rowCount(), 0);
  ASSERT_EQ(values->rowCount(), 1);
  // Tag and length little-endian, the text in the register's code page.
  const QString formed =
      QStringLiteral("fd 03 06 00 88 a2 a0 ad ae a2 b3 04 0c 00 35 30 30 31 30 30 37 33 32 32 35 39");
  auto* first = qobject_cast<QLineEdit*>(values->cellWidget(0, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), formed);
  EXPECT_TRUE(first->isReadOnly());

  // Nothing current below: copying adds nothing.
  click("btnCopyTLVList");
  EXPECT_EQ(tags->rowCount(), 0);
  values->setCurrentCell(0, 0);
  click("btnCopyTLVList");
  ASSERT_EQ(tags->rowCount(), 1);
  EXPECT_EQ(tags->currentRow(), 0);
  EXPECT_EQ(qobject_cast<QComboBox*>(tags->cellWidget(0, 1))->currentIndex(), 5);
  EXPECT_EQ(qobject_cast<QLineEdit*>(tags->cellWidget(0, 2))->text(), formed);
  EXPECT_EQ(tags->item(0, 0)->text(), QStringLiteral("1"));
  // The copied bytes go down again unchanged, nested in tag 1224.
  tags->item(0, 0)->setText(QStringLiteral("1224"));
  click("btnFormCompoundProps");
  expect_success();
  ASSERT_EQ(values->rowCount(), 2);
  EXPECT_EQ(qobject_cast<QLineEdit*>(values->cellWidget(1, 0))->text(), QStringLiteral("c8 04 1a 00 ") + formed);

  add_row(window_.get(), tags, 1021, 3, QStringLiteral("Петров"));
  click("btnWriteCompoundProps");
  expect_success();
  EXPECT_EQ(tags->rowCount(), 0);
  std::map<int, std::string> written;
  // Written outside a document, the cashier is the register's cashier from then on.
  for (const emu::tlv& t : device().cashier) written[t.tag] = t.text();
  EXPECT_EQ(written[1021], "Петров");

  click("btnDeleteTLVList");
  EXPECT_EQ(values->rowCount(), 0);
}

TEST_F(tool_pages_test, a_bad_byte_in_the_tag_list_sends_nothing_and_keeps_the_rows) {
  open_window(registered_fn);
  show_page("btnFNPage");
  auto* tags = widget<QTableWidget>("twGenerateTags");
  const char* const typos[] = {"0a zz", "1ff", "0a,1b"};
  for (const char* typo : typos) {
    tags->setRowCount(0);
    add_row(window_.get(), tags, 1021, 3, QStringLiteral("Иванов"));
    add_row(window_.get(), tags, 1230, 5, QString::fromUtf8(typo));
    for (const char* button : {"btnFormCompoundProps", "btnWriteCompoundProps"}) {
      register_->clear_frames();
      click(button);
      EXPECT_EQ(status_style(), QStringLiteral("color: red")) << typo;
      EXPECT_TRUE(status_text().startsWith(QStringLiteral("Некорректный байт «"))) << typo;
      EXPECT_EQ(commands_sent(), std::vector<int>{}) << typo << " " << button;
      EXPECT_EQ(tags->rowCount(), 2) << typo;
    }
  }
  // Two blanks stand for a zero byte, as the formed text reads back.
  tags->setRowCount(0);
  add_row(window_.get(), tags, 1162, 5, QStringLiteral("0a  1b"));
  click("btnFormCompoundProps");
  expect_success();
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget<QTableWidget>("twTagsValue")->cellWidget(0, 0))->text(),
            QStringLiteral("8a 04 03 00 0a 00 1b"));

  // The current row goes; without one, the last.
  for (int tag : {1, 2, 3}) add_row(window_.get(), tags, tag, 3, QString());
  tags->setCurrentCell(0, 0);
  click("btnDeleteLineInTagsValue");
  ASSERT_EQ(tags->rowCount(), 2);
  EXPECT_EQ(tags->item(0, 0)->text(), QStringLiteral("2"));
  tags->setCurrentCell(-1, -1);
  click("btnDeleteLineInTagsValue");
  ASSERT_EQ(tags->rowCount(), 1);
  EXPECT_EQ(tags->item(0, 0)->text(), QStringLiteral("2"));
}

TEST_F(tool_pages_test, the_okp_address_comes_from_the_settings_and_from_the_fn) {
  open_window(registered_fn);
  show_page("btnFNPage");
  widget<QTabWidget>("tabWidget_2")->setCurrentIndex(2);
  click("pbReadSettingsOKP");
  expect_success();
  EXPECT_EQ(widget<QLineEdit>("txtAddressOKP")->text(), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(widget<QSpinBox>("sbPortOKP")->value(), 7777);

  widget<QLineEdit>("txtAddressOKP")->setText(QStringLiteral(" 127.0.0.1 "));
  widget<QSpinBox>("sbPortOKP")->setValue(7790);
  click("pbWriteSettingsOKP");
  expect_success();
  widget<QLineEdit>("txtAddressOKP")->clear();
  widget<QSpinBox>("sbPortOKP")->setValue(0);
  click("pbReadSettingsOKP");
  EXPECT_EQ(widget<QLineEdit>("txtAddressOKP")->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(widget<QSpinBox>("sbPortOKP")->value(), 7790);

  // The FN's own address, "host:port"; the key update leaves the tab as it is.
  const struct {
    const char* held;
    const char* host;
    int port;
  } held[] = {{"okp.local", "okp.local", 0}, {"127.0.0.1:", "127.0.0.1", 0}, {"127.0.0.1:7790", "127.0.0.1", 7790}};
  for (const auto& c : held) {
    change([&c](emu::register_model& m) { m.fn_state.key_server = c.held; });
    click("pbReadFNOKP");
    expect_success();
    EXPECT_EQ(widget<QLineEdit>("txtAddressOKP")->text().toStdString(), c.host) << c.held;
    EXPECT_EQ(widget<QSpinBox>("sbPortOKP")->value(), c.port) << c.held;
  }
  // Every address the register and its FN hold is on loopback before the update runs.
  click("pbWriteSettingsOKP");
  click("pbUpdateKeysFNMOKP");
  EXPECT_EQ(widget<QLineEdit>("txtAddressOKP")->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(widget<QSpinBox>("sbPortOKP")->value(), 7790);
}

}  // namespace
