#pragma once

// The window's tests that answer its modal questions and file dialogs as a tester would: each
// answer waits for the next dialog of its kind, so that a file dialog and the box after it can
// be armed together before the click that shows them.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "driver_test/window_fixture.h"

namespace ts::test {

class modal_answers_test : public window_test {
 protected:
  // Answers the next modal dialog of the class `Dialog` that shows, once; other dialogs are left
  // to their own answers, so that a file dialog and the box after it can be armed together.
  template <typename Dialog>
  void answer_next(std::function<void(Dialog*)> answer) {
    auto* poll = new QTimer(window_.get());
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
      auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      if (modal == nullptr) return;
      poll->stop();
      poll->deleteLater();
      answer(modal);
    });
    poll->start(10);
  }
  // A file dialog answered with `path`, or cancelled for an empty one; the title it showed.
  void answer_file(const QString& path, QString* title = nullptr) {
    answer_next<QFileDialog>([path, title](QFileDialog* dialog) {
      if (title != nullptr) *title = dialog->windowTitle();
      if (path.isEmpty()) {
        dialog->reject();
        return;
      }
      // A dialog whose name field has the focus keeps its text through selectFile, and when the
      // window manager gives it that focus depends on the machine's load: free the field first.
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
      dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
  }
  // A message box answered with the button of `button`'s text; its text kept.
  void answer_box(const QString& button, QString* text = nullptr, QString* title = nullptr) {
    answer_next<QMessageBox>([button, text, title](QMessageBox* box) {
      if (text != nullptr) *text = box->text();
      if (title != nullptr) *title = box->windowTitle();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) {
          QTest::mouseClick(b, Qt::LeftButton);
          return;
        }
      ADD_FAILURE() << "no button " << button.toStdString();
      box->reject();
    });
  }
};

}  // namespace ts::test
