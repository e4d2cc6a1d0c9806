// The tool pages over the fake core: what each slot sets, in which setter and order, and the
// answer texts of values a register rarely gives (documents 7 and 11, unknown tags, states and
// versions without a name, numbers that are no number), where the call log shows more than
// the emulated register would.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <string>

#include "driver_test/fake_core_window.h"
#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

// Spells a number in decimal, the form that the script lines given to the fake core and the lines
// of its call log both use, so a parameter's constant can be pasted into either.
std::string id(int value) { return std::to_string(value); }

// Works the tool pages as a tester does, with clicks and typed values, and checks both ends: the
// texts the window shows, and the calls that reached the core. The same `core_` holds the scripted
// answers and the log, so answers are scripted before the click that uses them and the log is read
// after it.
class tool_pages_fake_test : public ts::test::fake_core_modal_test {
 protected:
  // The tests read the log and the answer text straight after this returns, with no wait of their
  // own, so a slot has to be done with its command by then.
  void click(const char* name) { QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton); }
  // The calls from the first one of `from` on, the setters and commands only.
  std::vector<std::string> calls_since(std::size_t from) const {
    // `from` is the length of the log before the action under test. A call is kept by how its line
    // begins, since `rfind` with position 0 matches at the start only: "libkvit_init" takes in
    // libkvit_init_device, while queries such as libkvit_fn_query_data and writes such as
    // libkvit_write_device_setting fall out.
    std::vector<std::string> kept;
    const std::vector<std::string> all = core_.calls();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].rfind("libkvit_set_param", 0) == 0 || all[i].rfind("libkvit_init", 0) == 0 ||
          all[i].rfind("libkvit_util", 0) == 0 || all[i].rfind("libkvit_fn_write", 0) == 0)
        kept.push_back(all[i]);
    return kept;
  }
  QString response() const { return widget<QTextEdit>("txtFNResponse")->toPlainText(); }
};

// Feeds request item 12 one scripted document after another and checks the heading, one telling
// line and, where a row names it, a line that must not appear.
TEST_F(tool_pages_fake_test, document_texts_the_register_rarely_gives) {
  auto* types = widget<QComboBox>("cbFNTypeRequest");
  types->setCurrentIndex(12);
  const std::string tm = "datetime 2026 3 2 10 0 0";
  // The date, document number 9 and fiscal sign go into each answer, so a row adds only the
  // document type and the tags that matter to it. The operator's confirmation gets the fiscal sign
  // as well, which lets its row prove that the text leaves it out.
  const std::string head = " out " + id(LIBKVIT_PARAM_DATE_TIME) + " " + tm + " out " +
                           id(LIBKVIT_PARAM_DOCUMENT_NUMBER) + " int 9 out " + id(LIBKVIT_PARAM_FISCAL_SIGN) +
                           " text \"123\"";
  // `starts` must open the text and `contains` may stand anywhere in it. Type 42 has no heading of
  // its own: the text is expected to open as a receipt and to show the bare 42 as the document
  // type.
  const struct {
    std::string outs;
    const char* starts;
    const char* contains;
    const char* absent;
  } cases[] = {
      {" out " + id(LIBKVIT_PARAM_FN_DOCUMENT_TYPE) + " int 11 out 1205 int 4", "Отчет о перерегистрации\n",
       "Коды причин перерегистрации:              4\n", ""},
      {" out " + id(LIBKVIT_PARAM_FN_DOCUMENT_TYPE) + " int 1", "Отчет о регистрации\n", "ИНН ОФД:", "Коды причин"},
      {" out " + id(LIBKVIT_PARAM_FN_DOCUMENT_TYPE) + " int 7 out 1078 bytes 0a1b", "Отчет подтверждения оператора\n",
       "ФПО:                                      0a 1b \nНомер ФД:                                 9\n",
       "Фискальный признак"},
      {" out " + id(LIBKVIT_PARAM_FN_DOCUMENT_TYPE) + " int 4 out 1020 double 123.4", "Кассовый чек\n",
       "Сумма расчета:                            123.40\n", ""},
      {" out " + id(LIBKVIT_PARAM_FN_DOCUMENT_TYPE) + " int 42", "Кассовый чек\n",
       "Тип документа:                     "
       "       42\n",
       ""},
  };
  // One answer per case, taken in order.
  for (const auto& c : cases) ASSERT_TRUE(core_.script("on libkvit_fn_query_data" + head + c.outs));
  // The answers are already queued, so each click may make one query only: a second would use up
  // the next row's answer and shift every row after it.
  for (const auto& c : cases) {
    click("btnFNRunRequest");
    const std::string text = response().toStdString();
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    EXPECT_NE(text.find(c.contains), std::string::npos) << text;
    // An empty text is found at position 0 of any string, so without this guard a row that rules
    // nothing out would fail.
    if (*c.absent != '\0') {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
  }
}

// Each row gives one request item a value the page has no name for, and expects the line to stay
// in place with a blank, a dash or the raw value after its label.
TEST_F(tool_pages_fake_test, values_without_a_name_show_empty_or_a_dash) {
  auto* types = widget<QComboBox>("cbFNTypeRequest");
  // `item` is the index in the request list, not a number the core sees. Items 9 and 17 come
  // twice, with different answers, so the rows must run in the order in which their answers were
  // scripted.
  const struct {
    int item;
    std::string outs;
    const char* contains;
  } cases[] = {
      // An FN state without a name, FFD versions and codes outside the table.
      {2, " out " + id(LIBKVIT_PARAM_FN_STATE) + " int 2", "Состояние ФН:                           \n"},
      {7, " out " + id(LIBKVIT_PARAM_FN_FFD_VERSION) + " int 115", "Версия ФФД ФН:               -\n"},
      {9, " out 1209 int 9 out 1062 int 8 out 1057 int 0",
       "Системы налогообложения:                         \nПризнак агента:                                  Нет\n"},
      {9, " out 1209 int 9", "Версия ФФД:                                      -\n"},
      // A tag the dictionary does not know is shown as its bytes.
      {0, " out " + id(LIBKVIT_PARAM_TAG_VALUE) + " bytes 0a1b", "Массив байт: [0a 1b ]\n"},
      // An amount that is no number is shown as the number's own text.
      {17, " out " + id(LIBKVIT_PARAM_RECEIPTS_SUM) + " double nan", "Итоговая сумма:                     nan \n"},
      {17, " out " + id(LIBKVIT_PARAM_PAYMENTS_SUM_CASH) + " double 123.4",
       "Оплачено наличными:                 123.40 \n"},
  };
  // Only the request for a single tag, item 0, is expected to need this number; it has to be one
  // the tag dictionary lacks for the answer to be shown as bytes.
  widget<QSpinBox>("sbFNTagNumber")->setValue(60000);
  for (const auto& c : cases) ASSERT_TRUE(core_.script("on libkvit_fn_query_data" + c.outs));
  for (const auto& c : cases) {
    types->setCurrentIndex(c.item);
    click("btnFNRunRequest");
    EXPECT_TRUE(response().contains(QString::fromUtf8(c.contains))) << c.item << " " << c.contains << "\n"
                                                                    << response().toStdString();
  }
}

// Fills in all the inputs once, then runs one request after another and compares the setter calls,
// so a request that sends an input it does not need fails as surely as one that forgets its own.
TEST_F(tool_pages_fake_test, each_fn_query_sets_its_inputs_in_order) {
  auto* types = widget<QComboBox>("cbFNTypeRequest");
  widget<QSpinBox>("sbFNTagNumber")->setValue(1018);
  widget<QSpinBox>("sbFNDocNumber")->setValue(7);
  widget<QSpinBox>("sbFNRegNumber")->setValue(2);
  // The index is not what is sent: the second receipt type goes out as 4, while the second period
  // flag below goes out as 1.
  widget<QComboBox>("cbFNReceiptType")->setCurrentIndex(1);
  widget<QComboBox>("cbFNPeriodFlag")->setCurrentIndex(1);
  const std::string set = "libkvit_set_param_int(0x1001, ";
  const std::string type = set + id(LIBKVIT_PARAM_FN_DATA_TYPE) + ", ";
  // The item and the data type sent do not run level: items 0 and 5 send 0 and 5, but item 11
  // sends 12 and item 17 sends 18. Order counts too: item 12 sets the document number before the
  // type, the other rows set the type first.
  const struct {
    int item;
    std::vector<std::string> calls;
  } cases[] = {
      {0, {type + "0)", set + id(LIBKVIT_PARAM_TAG_NUMBER) + ", 1018)"}},
      {11, {type + "12)", set + id(LIBKVIT_PARAM_DOCUMENT_NUMBER) + ", 7)"}},
      {12, {set + id(LIBKVIT_PARAM_DOCUMENT_NUMBER) + ", 7)", type + "13)"}},
      {13,
       {type + "14)", set + id(LIBKVIT_PARAM_REGISTRATION_NUMBER) + ", 2)",
        set + id(LIBKVIT_PARAM_TAG_NUMBER) + ", 1018)"}},
      {17,
       {type + "18)", set + id(LIBKVIT_PARAM_RECEIPT_TYPE) + ", 4)",
        set + id(LIBKVIT_PARAM_FN_COUNTERS_TYPE) + ", 1)"}},
      {5, {type + "5)"}},
  };
  for (const auto& c : cases) {
    types->setCurrentIndex(c.item);
    // Taken after the item is chosen, so that only what the click itself causes is compared.
    const std::size_t from = core_.calls().size();
    click("btnFNRunRequest");
    EXPECT_EQ(calls_since(from), c.calls) << c.item;
  }
}

// Sends four rows of different kinds in one go, then a good row together with a bad one, to show
// that each kind has its setter and that one bad byte holds back the whole table.
TEST_F(tool_pages_fake_test, the_tag_rows_go_by_their_kind_setter_and_a_bad_byte_sets_nothing) {
  widget<QTabWidget>("tabWidget_2")->setCurrentIndex(1);
  auto* tags = widget<QTableWidget>("twGenerateTags");
  // Adds a row at the end and returns its value editor. The kind is set before column 2 is read
  // because the editor depends on it: a check box for kind 0, a spin box for 1, a line edit for 3
  // and 5. An editor fetched earlier could be of another class, and the casts below would give
  // null.
  const auto add = [&](const char* tag, int kind) {
    click("btnAddLineInTagsValue");
    const int row = tags->rowCount() - 1;
    tags->item(row, 0)->setText(QString::fromLatin1(tag));
    qobject_cast<QComboBox*>(tags->cellWidget(row, 1))->setCurrentIndex(kind);
    return tags->cellWidget(row, 2);
  };
  qobject_cast<QCheckBox*>(add("1001", 0))->setChecked(true);
  qobject_cast<QSpinBox*>(add("1002", 1))->setValue(42);
  // Two spaces leave an empty piece between the bytes, and it is expected to count as a zero byte:
  // "0a  1b" goes out as 0a 00 1b, length 3.
  qobject_cast<QLineEdit*>(add("1230", 5))->setText(QStringLiteral("0a  1b"));
  // A tag that is no number is expected to reach the setter as tag 0.
  qobject_cast<QLineEdit*>(add("x", 3))->setText(QStringLiteral("текст"));
  const std::size_t from = core_.calls().size();
  click("btnFormCompoundProps");
  EXPECT_EQ(calls_since(from), (std::vector<std::string>{
                                   "libkvit_set_param_int(0x1001, 1001, 1)", "libkvit_set_param_int(0x1001, 1002, 42)",
                                   "libkvit_set_param_bytearray(0x1001, 1230, bytes:0a001b, 3)",
                                   "libkvit_set_param_str(0x1001, 0, \"текст\")", "libkvit_util_form_tlv(0x1001)"}));
  // Rows that were sent are taken off the table, so the second half starts from an empty one.
  EXPECT_EQ(tags->rowCount(), 0);

  // A sound row ahead of the bad one: its setter must not be called either, which holds only if
  // all rows are checked before the first is sent.
  qobject_cast<QLineEdit*>(add("1021", 3))->setText(QStringLiteral("Иванов"));
  // Read as hexadecimal, 100 is 256, one more than a byte can hold.
  qobject_cast<QLineEdit*>(add("1230", 5))->setText(QStringLiteral("0a 100"));
  const std::size_t before = core_.calls().size();
  click("btnWriteCompoundProps");
  EXPECT_TRUE(calls_since(before).empty());
  EXPECT_EQ(status_text(), QStringLiteral("Некорректный байт «100»"));
  // Both rows stay, so the tester can correct the byte without typing them again.
  EXPECT_EQ(tags->rowCount(), 2);
}

TEST_F(tool_pages_fake_test, initialisation_with_nothing_but_the_date_sets_the_date_alone) {
  const std::size_t from = core_.calls().size();
  // Arranged before the click, because the question is modal and the click does not return until
  // it is answered.
  answer_box(QStringLiteral("Да"));
  click("btnServiceInitDevice");
  const std::vector<std::string> calls = calls_since(from);
  ASSERT_EQ(calls.size(), 2u);
  // The time itself is not set by this test, so only the call up to its value is compared.
  EXPECT_EQ(calls[0].rfind("libkvit_set_param_datetime(0x1001, " + id(LIBKVIT_PARAM_DATE_TIME) + ", ", 0), 0u)
      << calls[0];
  EXPECT_EQ(calls[1], "libkvit_init_device(0x1001)");
}

TEST_F(tool_pages_fake_test, a_json_result_that_is_no_json_leaves_the_result_empty) {
  // The command itself succeeds and only its text is broken, which is why the status below still
  // reports success.
  ASSERT_TRUE(core_.script("on libkvit_process_json out " + id(LIBKVIT_PARAM_JSON_DATA) + " text \"not json {\""));
  auto* result = widget<QPlainTextEdit>("txtJsonResult");
  // Text from an earlier run, so that an empty field at the end proves the slot cleared it.
  result->setPlainText(QStringLiteral("прежний"));
  widget<QPlainTextEdit>("txtJsonTask")->setPlainText(QStringLiteral(R"({"type":"x"})"));
  click("btnJsonExecute");
  EXPECT_TRUE(result->toPlainText().isEmpty()) << result->toPlainText().toStdString();
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
}

// The settings file keeps a setting as its editor shows it: a text line as its trimmed text,
// the others by their editor; the clock settings 20 and 21, numbers the register keeps but edited
// as text lines, are imported as texts. A setting the register does not report (20 among them)
// is left out of the export, whatever value the listing gives it.
TEST_F(tool_pages_fake_test, the_settings_file_keeps_each_setting_in_the_form_of_its_editor) {
  // Scripts a whole listing, exports it to a file, then imports a second file and checks which of
  // its settings reach the setters.
  const std::string value = id(LIBKVIT_PARAM_SETTING_VALUE);
  const std::string setting = " out " + id(LIBKVIT_PARAM_SETTING_ID) + " int ";
  ASSERT_TRUE(core_.script("on libkvit_begin_read_records out " + id(LIBKVIT_PARAM_RECORDS_ID) + " text \"L1\""));
  ASSERT_TRUE(core_.script("on libkvit_read_next_record" + setting + "20 out " + value + " text \" 7 \""));
  // The blanks around the name are there to be trimmed: the export must hold the bare word.
  ASSERT_TRUE(core_.script("on libkvit_read_next_record" + setting + "122 out " + value + " text \" КАССИР \""));
  ASSERT_TRUE(core_.script("on libkvit_read_next_record" + setting + "66 out " + value + " int 1"));
  ASSERT_TRUE(core_.script("on libkvit_read_next_record" + setting + "13 out " + value + " int 2"));
  // The listing ends with an error code, not an empty record. The export has to take this one as
  // the end of the data, so four records cost five reads.
  ASSERT_TRUE(core_.script("on libkvit_read_next_record result -1 error " + id(LIBKVIT_ERROR_NO_MORE_DATA) +
                           " \"Нет данных\""));
  ts::test::temp_dir folder;
  const QString exported = QString::fromStdString((folder.path() / "export.json").string());
  answer_file(exported);
  // The runner's trace goes to standard output and is the only place where its commands can be
  // counted.
  testing::internal::CaptureStdout();
  click("btnExport");
  const std::string trace = testing::internal::GetCapturedStdout();
  // Every record is a command of the runner of its own: the beginning, five reads, the end.
  std::size_t commands = 0;
  for (std::size_t at = trace.find("MainWindow::async_func: "); at != std::string::npos;
       at = trace.find("MainWindow::async_func: ", at + 1))
    ++commands;
  EXPECT_EQ(commands, 7u) << trace;
  QFile file(exported);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject params =
      QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("params")).toObject();
  file.close();
  // The listing did give 20 a value, " 7 ", so its absence shows that the register's own report
  // decides.
  EXPECT_FALSE(params.contains(QStringLiteral("20")));
  EXPECT_EQ(params.value(QStringLiteral("122")), QJsonValue(QStringLiteral("КАССИР")));
  // A QJsonValue compares its type as well as its value, so a text "1" in the file would fail
  // here.
  EXPECT_EQ(params.value(QStringLiteral("66")), QJsonValue(1));
  EXPECT_EQ(params.value(QStringLiteral("13")), QJsonValue(2));

  // Imported: a text for a text line, a number for the others; another form is skipped.
  const QString imported = QString::fromStdString((folder.path() / "import.json").string());
  QFile import(imported);
  ASSERT_TRUE(import.open(QIODevice::WriteOnly));
  import.write(R"({"params": {"20": "5", "21": 5, "66": 1}})");
  import.close();
  const std::size_t from = core_.calls().size();
  answer_file(imported);
  click("btnImport");
  // 20 is a text line given a text and 66 a number given a number, so both are written; 21 is a
  // text line given a number and is skipped.
  EXPECT_EQ(status_text(), QStringLiteral("Записано 2, пропущено 1, ошибок 0"));
  const std::string id_setter = "libkvit_set_param_int(0x1001, " + id(LIBKVIT_PARAM_SETTING_ID) + ", ";
  // The skipped 21 leaves no trace, not even its identifier, so a setting's form is checked before
  // its first setter.
  EXPECT_EQ(calls_since(from),
            (std::vector<std::string>{id_setter + "20)", "libkvit_set_param_str(0x1001, " + value + ", \"5\")",
                                      id_setter + "66)", "libkvit_set_param_int(0x1001, " + value + ", 1)"}));
}

// The second of three writes fails, and the third must still be made: one refusal is counted but
// does not end the import.
TEST_F(tool_pages_fake_test, an_import_counts_the_writes_the_register_refused) {
  ASSERT_TRUE(core_.script("on libkvit_write_device_setting result 0"));
  ASSERT_TRUE(core_.script("on libkvit_write_device_setting result -1 error 5 \"Нет связи\""));
  ASSERT_TRUE(core_.script("on libkvit_write_device_setting result 0"));
  ts::test::temp_dir folder;
  const QString path = QString::fromStdString((folder.path() / "import.json").string());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Of these four settings one is skipped before any write and three reach the register, where the
  // scripted answers accept two and refuse one: 2 written, 1 skipped, 1 error.
  file.write(R"({"params": {"0": 1, "122": "А", "123": "Б", "007": 1}})");
  file.close();
  answer_file(path);
  click("btnImport");
  EXPECT_EQ(status_text(), QStringLiteral("Записано 2, пропущено 1, ошибок 1"));
  // One refused write is enough for the red status, though two went through.
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_EQ(core_.calls("libkvit_write_device_setting").size(), 3u);
}

}  // namespace
