#include "library/exports/frame.h"

#include <cstdio>

namespace ts::driver::exports {

void trace(const char* exported_name) {
  std::fputs(exported_name, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

QString from_wide(const wchar_t* text) { return text == nullptr ? QString() : QString::fromWCharArray(text); }

QString task_line(const export_name& name) {
  return QStringLiteral("[library] ") + QString::fromLatin1(name.name) + QString::fromLatin1(name.log_suffix);
}

}  // namespace ts::driver::exports
