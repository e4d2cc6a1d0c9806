/*
 * Holds the non-template helpers of the exported-function frame: the trace line, the null-tolerant
 * reading of wide text and the task's log line.
 */
#include "library/exports/frame.h"

#include "common/stdout_line.h"

namespace ts::driver::exports {

void trace(const char* exported_name) { stdout_line(exported_name); }

QString from_wide(const wchar_t* text) { return text == nullptr ? QString() : QString::fromWCharArray(text); }

QString task_line(const export_name& name) {
  return QStringLiteral("[library] ") + QString::fromLatin1(name.name) + QString::fromLatin1(name.log_suffix);
}

}  // namespace ts::driver::exports
