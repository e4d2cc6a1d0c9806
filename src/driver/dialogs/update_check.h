#pragma once

#include <QObject>
#include <QString>

namespace ts::driver::dialogs {

// The per-user folder of the INI settings of "Lirak" / "tessel_driver_test", where the downloaded
// version file is kept; created when missing.
QString update_folder();

// The servers the update check talks to, from that INI: "update/file_server" (the version file)
// and "update/docs_server" (the release notes), each "https://host[:port]". Empty when the key is
// missing or holds anything else.
QString update_file_server();
QString update_docs_server();

// The release notes page, or an empty text when no documentation server is set.
QString release_notes_url();

struct update_check_result {
  enum class outcome { newer, current, failed };
  outcome result = outcome::failed;
  QString latest;  // the published version (newer, current)
  QString error;   // why the check failed (failed)
};

// Downloads the published version file into the update folder and compares its version with
// `current` by number. The local copy is replaced only by a file that names a version.
update_check_result check_for_update(QObject* parent, const QString& current);

}  // namespace ts::driver::dialogs
