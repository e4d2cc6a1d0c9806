/*
 * Builds the driver's "about" dialog and runs its update check. The constructor collects the
 * library list, hands it to the shared form builder and connects the two buttons it returns. The
 * outcome of a check is kept in last_check_, which is where the message shown to the user comes
 * from.
 */
#include "dialogs/about.h"

#include <QPushButton>
#include <boost/version.hpp>
#include <caf/config.hpp>

#include "dialogs/about_form.h"
#include "dialogs/update_check.h"

namespace {

QString dotted(int major, int minor, int patch) { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }

}  // namespace

std::vector<library_info> driver_libraries() {
  std::vector<library_info> libraries = ts::driver::dialogs::qt_and_protobuf_libraries();
  // CAF packs its version into one number, two decimal digits each for minor and patch: 10203
  // gives 1, then 102 % 100 = 2, then 3, shown as 1.2.3.
  libraries.push_back({QStringLiteral("CAF"), QStringLiteral("https://www.actor-framework.org/"),
                       dotted(CAF_VERSION / 10000, CAF_VERSION / 100 % 100, CAF_VERSION % 100),
                       QStringLiteral("BSD 3-Clause"), QStringLiteral("https://opensource.org/license/bsd-3-clause")});
  libraries.push_back({QStringLiteral("Boost"), QStringLiteral("https://www.boost.org/"),
                       QString::fromLatin1(BOOST_LIB_VERSION).replace(QLatin1Char('_'), QLatin1Char('.')),
                       QStringLiteral("BSL"), QStringLiteral("https://www.boost.org/LICENSE_1_0.txt")});
  return libraries;
}

About::About(QWidget* parent, std::string version)
    : QDialog(parent), version_(std::move(version)), libraries_(driver_libraries()) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QStringLiteral("О драйвере"));
  setFixedSize(500, 370);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  const ts::driver::dialogs::about_buttons buttons = ts::driver::dialogs::build_about_form(
      *this, {QStringLiteral(":/image/logo.png"), QStringLiteral("Графическая библиотека драйвера ККТ"),
              QString::fromStdString(version_), QStringLiteral("libraries_tw"), libraries_});
  connect(buttons.ok, &QPushButton::clicked, this, &About::close_about);
  connect(buttons.check_update, &QPushButton::clicked, this, &About::check_version);
}

void About::close_about() { close(); }

// Stores the whole outcome as well as returning the latest version, since check_version needs more
// than the text.
QString About::get_last_version() {
  last_check_ = ts::driver::dialogs::check_for_update(this, QString::fromStdString(version_));
  return last_check_.latest;
}

void About::check_version() {
  // Must come first: it fills last_check_, which the next call shows, so the returned text can be
  // ignored.
  get_last_version();
  ts::driver::dialogs::show_update_outcome(this, last_check_, "About", QStringLiteral("драйвера"));
}
