#pragma once

// The form of an About dialog that the driver and its test program share: the maker's contacts,
// the version lines, a table of libraries and the update check's buttons, and the boxes that tell
// what an update check found.

#include <QDialog>
#include <QString>
#include <vector>

#include "dialogs/update_check.h"

class QPushButton;

// One row of an About dialog's table of libraries.
struct library_info {
  QString name;
  QString url;
  QString version;
  QString licence;
  QString licence_url;
};

namespace ts::driver::dialogs {

// The libraries both programs are built with, versions as the build found them.
std::vector<library_info> qt_and_protobuf_libraries();

// What differs between the About dialogs.
struct about_form {
  QString logo;          // a resource picture
  QString subtitle;      // the line above the second version line
  QString version_text;  // both version lines
  QString table_name;    // object name of the libraries table
  std::vector<library_info> libraries;
};

struct about_buttons {
  QPushButton* check_update;
  QPushButton* ok;
};

// Lays the form out on `dialog` in the dialog font; the caller connects the two buttons.
about_buttons build_about_form(QDialog& dialog, const about_form& form);

// Tells the outcome of an update check of `product` ("драйвера", "теста драйвера") in a modal box
// over `parent`, the texts translated in `context`; "Ознакомиться" opens the release notes.
void show_update_outcome(QWidget* parent, const update_check_result& r, const char* context, const QString& product);

}  // namespace ts::driver::dialogs
