#pragma once

// The questions the pages ask the tester, the one text form of bytes they show, and the code of
// a combo box's item.

#include <QString>
#include <cstdint>
#include <vector>

class QComboBox;
class QWidget;

namespace ts::driver_test::ui {

// A modal warning question over `parent` with the buttons "Да" and "Нет"; true only for "Да".
bool confirm_warning(QWidget* parent, const QString& text);

// Every byte as two lower-case hexadecimal digits followed by one blank, the last one too.
QString hex_text(const std::vector<std::uint8_t>& bytes);

// The number in front of the box's current item ("7 - Печать ..." gives 7); 0 when there is none.
int code_of(const QComboBox* box);

}  // namespace ts::driver_test::ui
