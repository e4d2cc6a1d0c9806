/*
 * Copies a Qt text whole into a caller's wide buffer and reports the room it needs, counted in
 * wchar_t units rather than characters.
 */
#include "library/exports/copy_text_out.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

namespace ts::driver::exports {

int copy_text_out(const QString& text, wchar_t* buffer, int size) {
  const std::wstring wide = text.toStdWString();
  // Returns before the buffer is touched, so an empty text writes not even a terminator.
  if (wide.empty()) return 0;
  const std::size_t needed = wide.size() + 1;
  if (buffer != nullptr && size > 0 && needed <= static_cast<std::size_t>(size)) {
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = L'\0';
  }
  return needed > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(needed);
}

}  // namespace ts::driver::exports
