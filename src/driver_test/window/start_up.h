#pragma once

// The program's start: its resources, font and Qt's Russian texts, the main window on the driver
// bound through `library`, its style sheet (window/program_style.h), and the event loop.

#include <string>

#include "window/main_window.h"
#include "window/program_style.h"

namespace ts::driver_test {

// The resources of the static library (pictures, font), the program font and Qt's own texts in
// Russian (dialogs/qt_texts.h); once per process, after the application object exists.
void prepare_application();

// Builds and shows the window and runs the event loop; its exit code. A driver that cannot be
// bound is told in a critical box with the reason, and the program ends with 1.
int run_program(const std::wstring& library = ui::loader_library);

}  // namespace ts::driver_test
