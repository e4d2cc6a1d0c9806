#pragma once

// The font every dialog is drawn in, the driver's and the test program's alike, and the size a
// dialog takes from its widgets' needs in that font.

class QLineEdit;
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

// The forms' sizes hold every text in the dialog font up to this dpi (Xvfb's default), though
// their fields are at times narrower than their own hints: there the dialogs keep them.
inline constexpr int form_dpi = 100;

// On a screen of more dpi than `form_dpi`, where the texts take more room: grows the labels and
// buttons of `dialog` whose set sizes are below what their texts need, the line edits to their
// texts (a field of up to 40 characters to its whole length), the columns to their headers, and then the dialog to what
// its layout needs, wrapped texts' heights included. Called once the dialog holds its widgets.
void fit_to_contents(QWidget* dialog);

// A field whose text was just set (a result shown in it): it grows to show the text whole, and
// its dialog with it, at any dpi.
void fit_text_field(QLineEdit* field);

}  // namespace ts::driver::dialogs
