#pragma once

#include <QString>

namespace ts::driver {

// The values a connection setting may take, for a settings dialog to offer: a JSON array
// without blanks of {"description":…,"key":…} objects; [] for a key without a list. Keys are
// matched exactly, case included.
QString connection_settings_lists(const QString& key);

}  // namespace ts::driver
