// Qt's own dialogs in the test program speak Russian as the rest of it does: the save dialog of a
// log and the question it asks before it replaces a file, whatever the system's locale. The
// filters the program gives stay as they are written.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "driver_test/fake_core_window.h"
#include "support/qt_dialog_texts.h"
#include "support/temp_dir.h"

namespace {

using qt_texts_test = ts::test::fake_core_modal_test;

TEST_F(qt_texts_test, the_save_dialog_of_the_registers_log_and_its_replace_question_speak_russian) {
  ts::test::temp_dir folder;
  const QString existing = QString::fromStdString((folder.path() / "tessel_KKT.log").string());
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("журнал ККТ прошлого раза\n");
  }
  QTest::mouseClick(widget<QPushButton>("btnLogPage"), Qt::LeftButton);
  ts::test::save_dialog_texts seen;
  answer_next<QFileDialog>([&seen, existing](QFileDialog* d) { seen = ts::test::refuse_to_replace(d, existing); });
  QTest::mouseClick(widget<QPushButton>("pbSaveLogKKT"), Qt::LeftButton);

  EXPECT_EQ(seen.title, QStringLiteral("Сохранить в файл"));
  EXPECT_EQ(seen.filter, QStringLiteral("Log files (*.log)"));
  // "Нет" keeps the file and the dialog; cancelled then, the register is not asked for its log.
  ts::test::expect_russian_save_dialog(seen, QStringLiteral("tessel_KKT.log"));
  for (const std::string& call : core_.calls()) EXPECT_EQ(call.rfind("libkvit_download_file", 0), std::string::npos);
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("журнал ККТ прошлого раза\n"));
}

}  // namespace
