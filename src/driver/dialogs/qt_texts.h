#pragma once

// Qt's own texts in Russian: the standard file dialogs, the question whether to replace a file
// and the message-box buttons speak the language of every other text of the driver's dialogs and
// of the test program, whatever the system's locale. The texts are the translation Qt ships for
// its own widgets (qtbase_ru in Qt's translations folder); where it is not installed, Qt's texts
// stay English and nothing else changes.

#include <memory>

class QCoreApplication;
class QTranslator;

namespace ts::driver::dialogs {

// For a program's own application: Qt's texts in Russian for the rest of the application's life.
// False where the translation is not installed.
bool translate_qt_texts(QCoreApplication& app);

// For the driver's dialogs, which show inside an application that may be a host program's: Qt's
// texts in Russian while the scope lives, the application's translations as they were after it.
// The application's windows are not told of either change: a host's window that retranslates
// itself on a language change would rebuild its texts twice for a dialog of ours, and lose what it
// had put into them since. Widgets made while the scope lives, the dialogs' among them, take the
// Russian texts when they are built. Does nothing without an application.
class qt_texts_scope {
 public:
  qt_texts_scope();
  ~qt_texts_scope();
  qt_texts_scope(const qt_texts_scope&) = delete;
  qt_texts_scope& operator=(const qt_texts_scope&) = delete;

 private:
  std::unique_ptr<QTranslator> translator_;
};

}  // namespace ts::driver::dialogs
