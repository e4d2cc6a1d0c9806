#pragma once

#include <QString>

namespace ts::driver::exports {

// Hands a text to the caller of an exported function: the text's wide characters and a NUL
// when they fit into `buffer` of `size` wide characters. Returns the size the text needs with
// its terminator, or 0 for an empty text; nothing is written unless the whole text fits, and
// a null buffer or a size of 0 or below only asks for the size.
int copy_text_out(const QString& text, wchar_t* buffer, int size);

}  // namespace ts::driver::exports
