/*
 * Fills a dialog through the shared form builder and answers its two buttons. The update button
 * runs a check against the version that kvit_ reports at that moment, keeps the result in
 * last_check_, and shows the outcome from there. The wrapper belongs to the caller and must
 * outlive the dialog.
 */
#include "window/about.h"

#include <QPushButton>

#include "wrapper/kvit.h"

namespace ts::driver_test::ui {

namespace dlg = ts::driver::dialogs;

About::About(QWidget* parent, const QString& version_text, Protocol::Kvit::Kvit* kvit)
    : QDialog(parent), libraries_(dlg::qt_and_protobuf_libraries()), kvit_(kvit) {
  setObjectName(QStringLiteral("ts__driver_test__ui__About"));
  setWindowTitle(QStringLiteral("О программе"));
  resize(500, 371);
  // The width is fixed at 500, and the height may vary by one pixel.
  setMinimumSize(500, 370);
  setMaximumSize(500, 371);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The label text carries a heading line: "Версия:\n1.2" becomes "1.2" for the form.
  const QString version = QString(version_text).remove(QStringLiteral("Версия:\n"));
  const dlg::about_buttons buttons =
      dlg::build_about_form(*this, {QStringLiteral(":/logo/logo.png"), QStringLiteral("Тестовое приложение"), version,
                                    QStringLiteral("tblLibraries"), libraries_});
  connect(buttons.ok, &QPushButton::clicked, this, &About::close_about);
  connect(buttons.check_update, &QPushButton::clicked, this, &About::check_version);
}

void About::close_about() { close(); }

QString About::get_last_version() {
  last_check_ = dlg::check_for_update(this, QString::fromStdString(kvit_->version()));
  return last_check_.latest;
}

// Unlike the notice at start-up, the check on demand tells every outcome, a silenced version
// included.
void About::check_version() {
  get_last_version();
  dlg::show_update_outcome(this, last_check_, "ts::driver_test::ui::About", QStringLiteral("теста драйвера"));
}

}  // namespace ts::driver_test::ui
