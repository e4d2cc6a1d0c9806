#pragma once

#include <QString>
#include <any>
#include <cstdint>
#include <type_traits>

#include "device/device_base.h"
#include "device/devices_manager_base.h"
#include "library/library.h"
#include "logger/logger_base.h"

namespace ts::driver::exports {

// Every exported function names itself on standard output first. A standard output that cannot
// take the line at once (a pipe nobody reads, a broken pipe, a closed stream) drops it: tracing
// must never hold or disturb the call.
void trace(const char* exported_name);

inline QString address_text(const void* address) {
  return QString::number(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
}

// A wide text of the interface; a null pointer reads as the empty text.
QString from_wide(const wchar_t* text);

// The name of an exported function and how its task's first log line ends after the name.
struct export_name {
  export_name(const char* exported, const char* suffix = "()") : name(exported), log_suffix(suffix) {}
  const char* name;
  const char* log_suffix;
};

// "[library] libkvit_open()": the first line every task writes, before it checks a handle.
QString task_line(const export_name& name);

// The frame of an exported function that takes a handle: names the function on standard
// output, then on the driver thread logs the task's line, checks the handle and runs
// `operation` with the handle's device (and the log, when it takes one). `failure` answers a value that is not a live
// handle, a call while the driver does not run, and a task that failed. Nothing escapes to the caller.
template <typename R, typename Operation>
R device_call(const export_name& name, const void* handle, R failure, Operation&& operation) noexcept {
  try {
    trace(name.name);
    return library::instance().call<R>(
        [&](devices_manager_base& devices, logger::logger_base& log) -> std::any {
          log.write(task_line(name), 0);
          device_base* const found = devices.device_of(handle);
          if (found == nullptr) return failure;
          device_base& device = *found;
          if constexpr (std::is_invocable_v<Operation&, device_base&, logger::logger_base&>)
            return static_cast<R>(operation(device, log));
          else
            return static_cast<R>(operation(device));
        },
        failure);
  } catch (...) {
    return failure;
  }
}

// device_call for the functions that return nothing.
template <typename Operation>
void device_action(const export_name& name, const void* handle, Operation&& operation) noexcept {
  device_call<bool>(name, handle, false, [&](device_base& device) {
    operation(device);
    return true;
  });
}

}  // namespace ts::driver::exports
