#pragma once

// The font every dialog is drawn in, the driver's and the test program's alike.

class QWidget;

namespace ts::driver::dialogs {

inline constexpr char dialog_font_family[] = "JetBrains Mono";
inline constexpr int dialog_point_size = 10;

// Gives `dialog` and everything in it the family "JetBrains Mono" at `point_size` points; with
// 0 the size stays what the dialog would have anyway. A style sheet on the window a dialog opens
// over cascades into the dialog and outranks a font set in code (the test program gives its
// main window a font size), so the font is also the dialog's own style sheet, which outranks the
// window's.
void apply_dialog_font(QWidget* dialog, int point_size = dialog_point_size);

}  // namespace ts::driver::dialogs
