#pragma once

// The per-user settings folder that the test program shares with the driver, and the driver's
// settings file in it.

#include <QString>

namespace ts::driver_test {

struct settings_paths {
  QString folder;
  QString settings_json;       // the driver's settings, read by the driver when it creates a device
  QString version_properties;  // the last published version file downloaded
  QString qt_conf;             // the program's own notices
};

// The folder of the INI settings of organisation "Lirak", application "tessel_driver_test",
// created with its parents when missing, and the three files in it.
settings_paths make_settings_paths();

// Writes the driver's settings text to `path` only when it is a JSON object, replacing the file
// whole or not at all, readable by its owner alone. False when nothing was written.
bool save_settings_json(const QString& path, const QString& text);

}  // namespace ts::driver_test
