// The JSON, scripts and logs pages end to end: a task checked, carried out, formatted, opened
// and saved; a driver script run; a line written into the driver's log and both logs saved.

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include "driver_test/e2e/tool_pages_fixture.h"
#include "libkvit.h"

namespace {

using ts::test::content_of;

using ts::test::tool_pages_test;

// One pair of text boxes serves all three tasks, so each step starts from what the one before it
// left there, and the order of the clicks matters.
TEST_F(tool_pages_test, a_json_task_is_checked_carried_out_and_its_result_indented) {
  open_window();
  show_page("btnJsonPage");
  auto* task = widget<QPlainTextEdit>("txtJsonTask");
  auto* result = widget<QPlainTextEdit>("txtJsonResult");
  QTest::keyClicks(task, QStringLiteral(R"({"type":"openShift"})"));
  // Planted so that the empty result after the check shows the check clearing the box; without it
  // the box could be empty simply because nothing had filled it.
  result->setPlainText(QStringLiteral("old"));
  click("btnJsonCheck");
  expect_success();
  EXPECT_TRUE(result->toPlainText().isEmpty());
  // Replaces the whole task, where typing would insert into the one already there.
  task->setPlainText(QStringLiteral(R"({"type":"getDeviceStatus"})"));

  click("btnJsonExecute");
  expect_success();
  const QString shown = result->toPlainText();
  const QJsonDocument document = QJsonDocument::fromJson(shown.toUtf8());
  ASSERT_TRUE(document.isObject()) << shown.toStdString();
  EXPECT_TRUE(document.object().contains(QStringLiteral("deviceStatus")));
  // An exact comparison: the answer must carry QJsonDocument's own layout, with keys in sorted
  // order, four spaces a level and a line break at the end.
  EXPECT_EQ(shown, QString::fromUtf8(document.toJson(QJsonDocument::Indented)));

  // A task the driver refuses: its error in red, the result left empty.
  task->setPlainText(QStringLiteral(R"({"type":"noSuchTask"})"));
  // The result box still holds the device status at this point, so finding it empty below shows
  // that the refused task does not leave an earlier answer standing.
  click("btnJsonCheck");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  click("btnJsonExecute");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_TRUE(result->toPlainText().isEmpty());
}

// The steps build on each other: the typed digits move the cursor, and the JSON formatted after
// them is the text later saved and opened.
TEST_F(tool_pages_test, a_task_is_formatted_opened_and_saved_and_the_cursor_label_follows) {
  open_window();
  show_page("btnJsonPage");
  auto* task = widget<QPlainTextEdit>("txtJsonTask");
  auto* label = widget<QLabel>("lblJsonCursorPosition");
  // Line, column and, in brackets, the position in the whole text, each counted from one: an empty
  // text with the cursor at offset 0 gives 1:1 (1).
  EXPECT_EQ(label->text(), QStringLiteral("1:1 (1)"));
  task->setFocus();
  QTest::keyClicks(task, QStringLiteral("0123456789"));
  // Ten characters leave the cursor at offset 10, shown as column 11 and position 11.
  EXPECT_EQ(label->text(), QStringLiteral("1:11 (11)"));
  QTest::keyClick(task, Qt::Key_Return);
  // The line break counts as one character: offset 11 is shown as 12, while the column starts
  // again at 1.
  EXPECT_EQ(label->text(), QStringLiteral("2:1 (12)"));

  // Not JSON: formatting leaves it as it is.
  click("btnJsonFormat");
  EXPECT_EQ(task->toPlainText(), QStringLiteral("0123456789\n"));
  task->setPlainText(QStringLiteral(R"({"type":"getShiftStatus","n":[1,2]})"));
  click("btnJsonFormat");
  // QJsonObject keeps its keys sorted, so "n" comes before "type" although it was entered after
  // it.
  EXPECT_EQ(task->toPlainText(), QStringLiteral("{\n    \"n\": [\n        1,\n        2\n    ],\n    \"type\": "
                                                "\"getShiftStatus\"\n}\n"));

  // Saved under a name without suffix: ".json" is added; opened again: the same text.
  QString title;
  // The answer is arranged before the click, because the dialog opens and closes within it; the
  // title is therefore filled in by the time the click returns.
  answer_file(path_in_temp("task"), &title);
  click("btnJsonSave");
  EXPECT_EQ(title, QStringLiteral("Сохранить JSON в файл"));
  EXPECT_EQ(content_of(path_in_temp("task.json")), task->toPlainText().toUtf8());
  // Emptied so that the comparison below can hold only if the text comes back from the file.
  task->clear();
  answer_file(path_in_temp("task.json"), &title);
  click("btnJsonOpen");
  EXPECT_EQ(title, QStringLiteral("Открыть файл с JSON"));
  EXPECT_EQ(task->toPlainText().toUtf8(), content_of(path_in_temp("task.json")));

  // A file that cannot be written: nothing written, nothing said.
  window_->show_error_text(QStringLiteral("прежний"));
  // The folder does not exist, so the file cannot be created; the status planted above would be
  // overwritten by either a success or an error.
  answer_file(path_in_temp("absent folder/task.json"));
  click("btnJsonSave");
  EXPECT_EQ(status_text(), QStringLiteral("прежний"));
  EXPECT_FALSE(QFile::exists(path_in_temp("absent folder/task.json")));
}

TEST_F(tool_pages_test, a_driver_script_runs_and_shows_its_result_even_when_it_fails) {
  open_window();
  show_page("btnScriptsPage");
  const QString path = path_in_temp("hello.js");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("return Kvit.ok('привет');").toUtf8());
  // Closing flushes QFile's buffer, so the page finds the whole script when it opens the file by
  // name.
  file.close();
  QString title;
  answer_file(path, &title);
  click("btnScriptOpen");
  EXPECT_EQ(title, QStringLiteral("Открыть файл со скриптом"));
  EXPECT_EQ(widget<QTextEdit>("txtScriptExecute")->toPlainText(), QStringLiteral("return Kvit.ok('привет');"));
  click("btnScriptExecute");
  expect_success();
  // The value is shown as JSON, so the string returned in single quotes appears in double ones.
  EXPECT_EQ(widget<QTextEdit>("txtScriptResult")->toPlainText(), QStringLiteral("\"привет\""));

  widget<QTextEdit>("txtScriptExecute")->setPlainText(QStringLiteral("throw new TypeError('stop');"));
  click("btnScriptExecute");
  // The code comes from the driver's header; after it stand just the error's type and message,
  // with no script line or call trace.
  EXPECT_EQ(status_text(), QStringLiteral("[%1] TypeError: stop").arg(LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR));
  click("btnScriptClear");
  EXPECT_TRUE(widget<QTextEdit>("txtScriptExecute")->toPlainText().isEmpty());
  // Holds when the result box is read-only: the comparison with false turns the expectation round.
  EXPECT_FALSE(widget<QTextEdit>("txtScriptResult")->isReadOnly() == false);
}

// The line has to be written before the driver's log is saved, since it is looked for in the saved
// copy.
TEST_F(tool_pages_test, a_log_line_reaches_the_driver_log_and_both_logs_are_saved_confirmed_only_on_success) {
  open_window();
  register_->set_download_file("1", "журнал ККТ\nстрока 2\n");
  show_page("btnLogPage");
  widget<QLineEdit>("txtCategoryLog")->setText(QStringLiteral("tester"));
  widget<QComboBox>("cbLevelLog")->setCurrentIndex(2);
  widget<QLineEdit>("txtMessageLog")->setText(QStringLiteral("line of the tester 4711"));
  click("pbWriteLog");
  EXPECT_TRUE(widget<QLineEdit>("txtCategoryLog")->text().isEmpty());
  EXPECT_TRUE(widget<QLineEdit>("txtMessageLog")->text().isEmpty());
  // Writing empties both texts but keeps the chosen level for the next line.
  EXPECT_EQ(widget<QComboBox>("cbLevelLog")->currentIndex(), 2);

  QString title;
  QString confirmation;
  answer_file(path_in_temp("driver"), &title);
  // Saving opens two windows in turn, the file dialog and then the confirmation, so both answers
  // are arranged before the one click.
  answer_box(QStringLiteral("OK"), &confirmation);
  click("pbSaveLogDriver");
  EXPECT_EQ(title, QStringLiteral("Сохранить в файл"));
  expect_success();
  EXPECT_EQ(confirmation, QStringLiteral("Файл логов драйвера был успешно сохранен!"));
  // The name was given as "driver", so the page adds ".log". The driver's log holds other lines
  // too, hence a search here, where the register's log is compared whole.
  const QByteArray driver_log = content_of(path_in_temp("driver.log"));
  EXPECT_TRUE(driver_log.contains("line of the tester 4711")) << driver_log.right(400).toStdString();

  answer_file(path_in_temp("kkt"));
  answer_box(QStringLiteral("OK"), &confirmation);
  click("pbSaveLogKKT");
  expect_success();
  EXPECT_EQ(confirmation, QStringLiteral("Файл логов ККТ был успешно сохранен!"));
  EXPECT_EQ(content_of(path_in_temp("kkt.log")), QStringLiteral("журнал ККТ\nстрока 2\n").toUtf8());

  // A failed download: the runner's red code and description as they are, no confirmation.
  confirmation.clear();
  // No answer is arranged for a message box: none should appear, and the last check makes sure
  // that no modal window is left open.
  answer_file(path_in_temp("absent folder/kkt"));
  click("pbSaveLogKKT");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_TRUE(status_text().startsWith(QLatin1Char('['))) << status_text().toStdString();
  EXPECT_FALSE(status_text().contains(QStringLiteral("absent folder"))) << status_text().toStdString();
  EXPECT_TRUE(confirmation.isEmpty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Both logs saved over files that are there, the dialog's own question answered "Да": each copy
// takes its file's place. A driver log copy that cannot be written shows the driver's reason.
TEST_F(tool_pages_test, both_logs_replace_files_the_user_agreed_to_replace) {
  open_window();
  register_->set_download_file("1", "журнал ККТ 6271\n");
  show_page("btnLogPage");
  widget<QLineEdit>("txtCategoryLog")->setText(QStringLiteral("tester"));
  widget<QLineEdit>("txtMessageLog")->setText(QStringLiteral("line before the copy 8123"));
  click("pbWriteLog");

  // One log's saving: the button, the name of the file to be replaced and the text that confirms
  // it.
  struct save_over {
    const char* button;
    const char* file;
    const char* confirmation;
  };
  const save_over saves[] = {
      {"pbSaveLogDriver", "driver.log", "Файл логов драйвера был успешно сохранен!"},
      {"pbSaveLogKKT", "kkt.log", "Файл логов ККТ был успешно сохранен!"},
  };
  for (const save_over& save : saves) {
    SCOPED_TRACE(save.button);
    const QString existing = path_in_temp(save.file);
    {
      // The block ends this QFile's life, which flushes and closes the file before the save has to
      // replace it.
      QFile older(existing);
      ASSERT_TRUE(older.open(QIODevice::WriteOnly));
      older.write("an older copy 5309\n");
    }
    QString question;
    QString confirmation;
    // The answers are nested in the order the windows appear: the file dialog, its question about
    // replacing, then the confirmation. The last two are both message boxes, so the confirmation's
    // answer is arranged only once the question has had its own.
    answer_next<QFileDialog>([&](QFileDialog* dialog) {
      // The dialog's own Save asks before it replaces a file, in a loop of its own.
      answer_next<QMessageBox>([&](QMessageBox* box) {
        question = box->text();
        box->button(QMessageBox::Yes)->click();
        answer_box(QStringLiteral("OK"), &confirmation);
      });
      // While its name field has the focus, QFileDialog::selectFile does not put the name into it,
      // and accepting would then act on whatever the field held.
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
      dialog->selectFile(existing);
      // QFileDialog makes accept protected, while QDialog has it public; the call is virtual, so
      // the file dialog's own version still runs, with its question.
      static_cast<QDialog*>(dialog)->accept();  // the dialog's own, as its Save button
    });
    click(save.button);
    // Also fails if no question was asked, as the text would then be empty.
    EXPECT_TRUE(question.contains(QString::fromUtf8(save.file))) << question.toStdString();
    expect_success();
    EXPECT_EQ(confirmation, QString::fromUtf8(save.confirmation));
    // The old content must be gone, which a copy appended to the file would not achieve.
    EXPECT_FALSE(content_of(existing).contains("an older copy 5309"));
  }
  const QByteArray copied = content_of(path_in_temp("driver.log"));
  EXPECT_TRUE(copied.contains("line before the copy 8123")) << copied.right(400).toStdString();
  EXPECT_EQ(content_of(path_in_temp("kkt.log")), QStringLiteral("журнал ККТ 6271\n").toUtf8());

  QString confirmation;
  answer_file(path_in_temp("absent folder/driver.log"));
  // Arranged although no confirmation is expected: should one appear, it is closed and its text
  // makes the check below fail, instead of the test waiting on an open box.
  answer_box(QStringLiteral("OK"), &confirmation);
  click("pbSaveLogDriver");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  // The dialog gives the folder's path as it resolves it: the driver's reason names the file.
  EXPECT_TRUE(status_text().startsWith(QStringLiteral("[155] Файл логов не скопирован: ")))
      << status_text().toStdString();
  EXPECT_TRUE(status_text().contains(QStringLiteral("/absent folder/driver.log не записывается: ")))
      << status_text().toStdString();
  EXPECT_TRUE(confirmation.isEmpty());
  EXPECT_EQ(content_of(path_in_temp("driver.log")), copied) << "the earlier copy stays";
}

}  // namespace
