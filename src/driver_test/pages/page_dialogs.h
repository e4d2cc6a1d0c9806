#pragma once

// The questions the tool pages ask the tester, and the one text form of bytes they show.

#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace ts::driver_test::ui {

// A modal warning question over `parent` with the buttons "Да" and "Нет"; true only for "Да".
bool confirm_warning(QWidget* parent, const QString& text);

// Every byte as two lower-case hexadecimal digits followed by one blank, the last one too.
QString hex_text(const std::vector<std::uint8_t>& bytes);

}  // namespace ts::driver_test::ui
