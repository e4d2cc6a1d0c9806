#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "dialogs/about_form.h"
#include "dialogs/update_check.h"

// The libraries the driver is built with, versions as the build found them.
std::vector<library_info> driver_libraries();

// "О драйвере": contacts, the driver's version, its libraries and the update check.
class About : public QDialog {
  Q_OBJECT

 public:
  About(QWidget* parent, std::string version);

 private Q_SLOTS:
  void close_about();
  QString get_last_version();
  void check_version();

 private:
  std::string version_;
  std::vector<library_info> libraries_;
  ts::driver::dialogs::update_check_result last_check_;
};
