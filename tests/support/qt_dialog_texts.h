#pragma once

// What Qt's own save dialog shows, its labels and buttons read from its widgets by their object
// names, and the question it asks before it replaces a file, with that question's buttons.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace ts::test {

struct save_dialog_texts {
  QString title;
  QStringList labels;  // "Look in", "File name", "Files of type", in this order
  QString filter;      // the filter shown
  QStringList buttons;
  QString question;  // asked on saving over a file that exists
  QStringList question_buttons;
  bool open_after_no = false;  // the dialog stays for another name once the question is answered No
};

inline QStringList button_texts(const QList<QAbstractButton*>& buttons) {
  QStringList texts;
  for (const QAbstractButton* b : buttons) texts << b->text();
  return texts;
}

// Reads `dialog`, saves over `existing` with its own Save (which asks first), answers the
// question No and cancels the dialog.
inline save_dialog_texts refuse_to_replace(QFileDialog* dialog, const QString& existing) {
  save_dialog_texts seen;
  seen.title = dialog->windowTitle();
  for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
    const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    seen.labels << (label == nullptr ? QStringLiteral("no %1").arg(QLatin1String(name)) : label->text());
  }
  if (const auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    seen.filter = filters->currentText();
  if (const auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
    seen.buttons = button_texts(box->buttons());

  // The question shows in a loop of its own inside the dialog's Save: answered from a timer.
  auto answered = std::make_shared<bool>(false);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&seen, answered, poll] {
    if (*answered) {
      *poll = nullptr;
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen.question = box->text();
      seen.question_buttons = button_texts(box->buttons());
      *answered = true;
      *poll = nullptr;
      box->button(QMessageBox::No)->click();
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
  // A name field with the focus keeps its text through selectFile.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  dialog->selectFile(existing);
  static_cast<QDialog*>(dialog)->accept();  // the dialog's own, as its Save button
  // A dialog that asked nothing has closed: the poll ends at its next turn.
  *answered = true;
  seen.open_after_no = dialog->isVisible();
  dialog->reject();
  return seen;
}

// The labels, buttons and replace question of a save dialog over `file` in Qt's Russian texts;
// "Нет" keeps the dialog for another name.
inline void expect_russian_save_dialog(const save_dialog_texts& seen, const QString& file) {
  EXPECT_EQ(seen.labels,
            QStringList({QStringLiteral("Перейти к:"), QStringLiteral("&Имя файла:"), QStringLiteral("Типы файлов:")}));
  QStringList buttons = seen.buttons;
  std::sort(buttons.begin(), buttons.end());
  EXPECT_EQ(buttons, QStringList({QStringLiteral("&Сохранить"), QStringLiteral("Отмена")}));
  EXPECT_EQ(seen.question, QStringLiteral("%1 уже существует.\nЗаменить его?").arg(file));
  QStringList answers = seen.question_buttons;
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, QStringList({QStringLiteral("&Да"), QStringLiteral("&Нет")}));
  EXPECT_TRUE(seen.open_after_no);
}

}  // namespace ts::test
