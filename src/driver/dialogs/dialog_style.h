#pragma once

class QWidget;

namespace ts::driver::dialogs {

// The dialogs' font: "JetBrains Mono" at 10 points.
void apply_dialog_font(QWidget* widget);

// Registers the dialogs' bundled font, logo and icon with Qt's resource system (once).
void register_dialog_resources();

}  // namespace ts::driver::dialogs
