/*
 * Decides whether a published version deserves a notice, and shows it. The published and the
 * silenced version are each read from an INI file, and the notice is due only when the published
 * one is later than both the running and the silenced one. Ticking the box writes the silenced
 * version under the key that the later check reads, so the notice stays quiet until a still later
 * version is published.
 */
#include "window/version_notice.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVersionNumber>

namespace ts::driver_test {

namespace {

const char* const suppression_key = "notifications/driver_test_disable_to";

QString translated(const char* text) { return QCoreApplication::translate("ts::driver_test::ui::MainWindow", text); }

// Whole numbers joined by single dots, and nothing else. Checked here rather than through the
// suffix index of QVersionNumber::fromString: Qt 5.15 declares that overload pure although it
// writes the index, so an optimising compiler may keep the index's old value.
bool is_version_text(const QString& text) {
  // True just after a digit, so a dot is accepted only behind a number: "1.2" passes, ".1" and
  // "1..2" stop in the loop, and "1." and the empty text fail at the final return.
  bool digit_before = false;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      digit_before = true;
    } else if (c == QLatin1Char('.') && digit_before) {
      digit_before = false;
    } else {
      return false;
    }
  }
  return digit_before;
}

}  // namespace

bool is_later_version(const QString& latest, const QString& than) {
  if (!is_version_text(latest)) return false;
  const QVersionNumber published = QVersionNumber::fromString(latest);
  // `than` is not checked: an empty one parses to a version without segments, so with nothing
  // silenced a well-formed `latest` counts as later.
  return QVersionNumber::compare(published, QVersionNumber::fromString(than)) > 0;
}

bool version_notice_due(const QString& current, const QString& latest, const QString& suppressed) {
  return is_later_version(latest, current) && is_later_version(latest, suppressed);
}

QString published_version(const QString& version_path) {
  return QSettings(version_path, QSettings::IniFormat).value(QStringLiteral("driver_test")).toString();
}

QString suppressed_version(const QString& qt_conf_path) {
  return QSettings(qt_conf_path, QSettings::IniFormat).value(QLatin1String(suppression_key)).toString();
}

void show_version_notice(QWidget* parent, const QString& latest, const QString& qt_conf_path,
                         const QUrl& release_notes) {
  QSettings settings(qt_conf_path, QSettings::IniFormat);
  QMessageBox box(
      QMessageBox::Warning, QStringLiteral("Доступна новая версия теста драйвера ") + latest,
      translated("Нажмите кнопку Ознакомиться для перехода на сайт в раздел с новым ПО и историей изменений."),
      QMessageBox::Yes | QMessageBox::No, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  box.setModal(true);
  box.button(QMessageBox::Yes)->setText(translated("Ознакомиться"));
  box.button(QMessageBox::No)->setText(translated("Закрыть"));
  auto* silence = new QCheckBox(QStringLiteral("Больше не показывать для данной версии"));
  box.setCheckBox(silence);
  // Stored at the tick itself, whichever button then closes the box. Capturing `settings` by
  // reference works because it is declared before the box and so outlives it.
  QObject::connect(silence, &QCheckBox::stateChanged, [&settings, latest](int state) {
    if (state == Qt::Checked) settings.setValue(QLatin1String(suppression_key), latest);
  });
  if (box.exec() == QMessageBox::Yes) QDesktopServices::openUrl(release_notes);
}

}  // namespace ts::driver_test
