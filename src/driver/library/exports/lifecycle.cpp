// Exported functions of handles and the driver's lifecycle: creating and destroying handles,
// context and version, opening and closing, the error state, the log and the properties dialog.
#include <climits>

#include "dialogs/show_properties.h"
#include "libkvit.h"
#include "library/dialog_device_link.h"
#include "library/exports/copy_text_out.h"
#include "library/exports/frame.h"
#include "logger/log_value.h"
#include "logger/log_write.h"

using ts::driver::device_base;
using ts::driver::devices_manager_base;
using ts::driver::library;
using ts::logger::logger_base;
namespace ex = ts::driver::exports;

using ts::logger::write_at_level;

extern "C" {

LIBKVIT_API int libkvit_create(libkvit_handle* handle) {
  try {
    ex::trace("libkvit_create");
    if (handle == nullptr) return -1;
    library& lib = library::instance();
    // Creating a handle from inside a task would wait on the run it belongs to.
    if (lib.on_driver_thread()) return -1;
    auto lifecycle = lib.lifecycle_lock();
    if (!lib.start()) return -1;
    return lib.call<int>(
        [handle](devices_manager_base& devices, logger_base& log) -> std::any {
          log.write(QStringLiteral("[library] libkvit_create() addr = %1").arg(ex::address_text(handle)), 0);
          return devices.create_device("1", handle);
        },
        -1);
  } catch (...) {
    return -1;
  }
}

LIBKVIT_API int libkvit_create_with_id(libkvit_handle* handle, const wchar_t* id) {
  // Creating a device under a chosen identifier does not exist: the driver starts, the
  // variable and the identifier are left alone.
  (void)handle;
  (void)id;
  try {
    ex::trace("libkvit_create_with_id");
    library& lib = library::instance();
    if (lib.on_driver_thread()) return -1;
    auto lifecycle = lib.lifecycle_lock();
    if (!lib.start()) return -1;
    return lib.call<int>(
        [](devices_manager_base&, logger_base& log) -> std::any {
          log.write(QStringLiteral("[library] libkvit_create_with_id()"), 0);
          return -1;
        },
        -1);
  } catch (...) {
    return -1;
  }
}

LIBKVIT_API void libkvit_destroy(libkvit_handle* handle) {
  try {
    library& lib = library::instance();
    if (lib.on_driver_thread()) return;
    auto lifecycle = lib.lifecycle_lock();
    if (!lib.running()) return;
    const unsigned int left = lib.call<unsigned int>(
        [handle](devices_manager_base& devices, logger_base& log) -> std::any {
          log.write(QStringLiteral("[library] libkvit_destroy() addr = %1").arg(ex::address_text(handle)), 0);
          // The caller may pass the handle instead of the address of its variable.
          libkvit_handle own = nullptr;
          libkvit_handle* variable = handle;
          if (devices.check_handle(handle)) {
            own = handle;
            variable = &own;
          }
          if (variable != nullptr && devices.check_handle(*variable)) {
            devices.delete_device(variable);
            if (devices.empty()) log.debug(QStringLiteral("[library] devices_empty"));
          }
          return static_cast<unsigned int>(devices.size());
        },
        UINT_MAX);
    if (left == 0) lib.stop();
  } catch (...) {
  }
}

LIBKVIT_API int libkvit_init_library(void* context) {
  ex::trace("libkvit_init_library");
  library::instance().set_context(context);
  // The same answer as the loader's once it has bound a core driver: this is one.
  return 1;
}

LIBKVIT_API const char* libkvit_get_version_string(void) {
  ex::trace("libkvit_get_version_string");
  return library::instance().version().c_str();
}

LIBKVIT_API int libkvit_is_opened(libkvit_handle handle) {
  return ex::device_call("libkvit_is_opened", handle, -1, [](device_base& d) { return d.is_opened() ? 1 : 0; });
}

LIBKVIT_API int libkvit_open(libkvit_handle handle) {
  return ex::device_call("libkvit_open", handle, -1, [](device_base& d) { return d.open(); });
}

LIBKVIT_API int libkvit_close(libkvit_handle handle) {
  return ex::device_call("libkvit_close", handle, -1, [](device_base& d) { return d.close(); });
}

LIBKVIT_API int libkvit_error_code(libkvit_handle handle) {
  return ex::device_call("libkvit_error_code", handle, -1, [](device_base& d) { return d.error_code(); });
}

LIBKVIT_API int libkvit_error_description(libkvit_handle handle, wchar_t* buffer, int size) {
  return ex::device_call("libkvit_error_description", handle, 0,
                         [&](device_base& d) { return ex::copy_text_out(d.error_description(), buffer, size); });
}

LIBKVIT_API void libkvit_reset_error(libkvit_handle handle) {
  ex::device_action("libkvit_reset_error", handle, [](device_base& d) { d.reset_error(); });
}

LIBKVIT_API int libkvit_log_write(const wchar_t* tag, int level, const wchar_t* message) {
  try {
    ex::trace("libkvit_log_write");
    return library::instance().call<int>(
        [&](devices_manager_base&, logger_base& log) -> std::any {
          if (tag == nullptr || message == nullptr) {
            ts::logger::write_caller_trace(log);
            return -1;
          }
          return ts::logger::write_caller_record(log, ex::from_wide(tag), level, ex::from_wide(message)) ? 0 : -1;
        },
        -1);
  } catch (...) {
    return -1;
  }
}

LIBKVIT_API int libkvit_log_write_ex(libkvit_handle handle, const wchar_t* tag, int level, const wchar_t* message) {
  return ex::device_call("libkvit_log_write_ex", handle, -1, [&](device_base& d, logger_base& log) -> int {
    if (tag == nullptr || message == nullptr) return d.invalid_param();
    const QString text = QStringLiteral("dev:%1 [%2]: %3")
                             .arg(QString::fromStdString(d.uid()), ts::logger::log_value(ex::from_wide(tag)),
                                  ts::logger::log_value(ex::from_wide(message)));
    // A record of a device's caller is not the library's own: no prefix at any level.
    return write_at_level(log, level, text, QString()) ? 0 : -1;
  });
}

LIBKVIT_API int libkvit_show_properties(libkvit_handle handle, int parent_type, void* parent) {
  try {
    library& lib = library::instance();
    // The dialog's register accesses are tasks of the driver thread: it cannot wait in a dialog.
    if (lib.on_driver_thread()) return -1;
    // The only function besides libkvit_destroy that does not name itself on standard output.
    const int checked = lib.call<int>(
        [handle](devices_manager_base& devices, logger_base& log) -> std::any {
          log.write(QStringLiteral("[library] libkvit_show_properties()"), 0);
          return devices.check_handle(handle) ? 0 : -1;
        },
        -1);
    // Another kind shows nothing and answers the handle check. The two kinds of parent show the
    // dialog whatever the check said: its register accesses check the handle themselves.
    if (parent_type != LIBKVIT_GUI_PARENT_QT && parent_type != LIBKVIT_GUI_PARENT_NATIVE) return checked;
    ts::driver::dialog_device_link link(handle);
    return ts::driver::dialogs::show_properties(link, parent_type, parent, lib.version());
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
