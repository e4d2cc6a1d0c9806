#pragma once

#include <cstdint>

#include <QString>

#include "library/library.h"

namespace ts::driver::exports {

// Every exported function names itself on standard output first. A broken pipe or a closed
// stream is ignored: tracing must never disturb the call.
void trace(const char* exported_name);

inline QString address_text(const void* address) {
  return QString::number(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
}

}  // namespace ts::driver::exports
