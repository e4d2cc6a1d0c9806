#pragma once

// The notice of a newer published version of the test program: when it is due, and the box that
// tells it and lets the tester silence it for that version.

#include <QString>
#include <QUrl>

class QWidget;

namespace ts::driver_test {

// True when `latest` is a later version than `than`, compared number by number (1.2.40 is later
// than 1.2.5); an empty or unreadable `latest` is never later.
bool is_later_version(const QString& latest, const QString& than);

// The notice is due when the published version is later than the running one and than the one
// the tester silenced.
bool version_notice_due(const QString& current, const QString& latest, const QString& suppressed);

// The published version in a downloaded version file (key "driver_test"); empty without one.
QString published_version(const QString& version_path);
// The version the tester silenced in the program's qt.conf; empty when none.
QString suppressed_version(const QString& qt_conf_path);

// Shows the notice for `latest` over `parent`; a ticked box stores `latest` as the silenced
// version in `qt_conf_path`, and "Ознакомиться" opens `release_notes`.
void show_version_notice(QWidget* parent, const QString& latest, const QString& qt_conf_path,
                         const QUrl& release_notes);

}  // namespace ts::driver_test
