#pragma once

#include <QString>

namespace ts::driver::dialogs {

// Why Qt could not start a widget application in this process: empty when a platform Qt would
// try has a display to show on (or is one the driver does not judge, such as "offscreen"), else
// a text that names what is missing. Qt ends the whole process when no platform of its list
// starts, so the driver asks before it makes an application of its own.
QString missing_display();

}  // namespace ts::driver::dialogs
