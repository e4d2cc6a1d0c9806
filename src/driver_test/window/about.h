#pragma once

// "О программе" of the test program: the driver's About form with the program's own texts, two
// libraries, and an update check against the version the loaded driver tells.

#include <QDialog>
#include <QString>
#include <vector>

#include "dialogs/about_form.h"

namespace Protocol::Kvit {
class Kvit;
}

namespace ts::driver_test::ui {

class About : public QDialog {
  Q_OBJECT

 public:
  // `version_text` is the main window's version label ("Версия:\n" and the driver version);
  // `kvit` is the window's wrapper, not owned.
  About(QWidget* parent, const QString& version_text, Protocol::Kvit::Kvit* kvit);

 private Q_SLOTS:
  void close_about();
  QString get_last_version();
  void check_version();

 private:
  std::vector<library_info> libraries_;
  Protocol::Kvit::Kvit* kvit_;
  ts::driver::dialogs::update_check_result last_check_;
};

}  // namespace ts::driver_test::ui
