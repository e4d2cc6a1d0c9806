// Exported functions of the driver settings of a handle.
#include "libkvit.h"
#include "library/exports/copy_text_out.h"
#include "library/exports/frame.h"

using ts::driver::device_base;
namespace ex = ts::driver::exports;

extern "C" {

// The value returned is whatever copy_text_out gives back for the text read from the device. The
// lambda holds buffer and size by reference, so it must run before this function returns.
LIBKVIT_API int libkvit_get_settings(libkvit_handle handle, wchar_t* buffer, int size) {
  return ex::device_call("libkvit_get_settings", handle, -1,
                         [&](device_base& d) { return ex::copy_text_out(d.get_settings(), buffer, size); });
}

LIBKVIT_API int libkvit_set_settings(libkvit_handle handle, const wchar_t* settings) {
  return ex::device_call({"libkvit_set_settings", "():"}, handle, -1, [&](device_base& d) {
    // Null is rejected here because from_wide needs a string to convert. An empty string is not
    // null and still goes to set_settings.
    return settings == nullptr ? d.invalid_param() : d.set_settings(ex::from_wide(settings));
  });
}

LIBKVIT_API int libkvit_get_single_setting(libkvit_handle handle, const wchar_t* key, wchar_t* buffer, int size) {
  return ex::device_call("libkvit_get_single_setting", handle, -1, [&](device_base& d) {
    // Testing the key first means that a null key leaves the caller's buffer untouched and starts
    // no lookup.
    if (key == nullptr) return d.invalid_param();
    return ex::copy_text_out(d.get_single_setting(ex::from_wide(key)), buffer, size);
  });
}

// The export returns void, so neither a rejected argument nor the outcome of the setter reaches
// the caller as a return value.
LIBKVIT_API void libkvit_set_single_setting(libkvit_handle handle, const wchar_t* key, const wchar_t* value) {
  ex::device_action("libkvit_set_single_setting", handle, [&](device_base& d) {
    // One null is enough to refuse the pair. An empty value still passes, so a setting can be
    // given empty text.
    if (key == nullptr || value == nullptr)
      d.invalid_param();
    else
      d.set_single_setting(ex::from_wide(key), ex::from_wide(value));
  });
}

LIBKVIT_API int libkvit_apply_single_settings(libkvit_handle handle) {
  return ex::device_call("libkvit_apply_single_settings", handle, -1,
                         [](device_base& d) { return d.apply_single_settings(); });
}

LIBKVIT_API int libkvit_init_settings(libkvit_handle handle) {
  return ex::device_call("libkvit_init_settings", handle, -1, [](device_base& d) { return d.init_settings(); });
}

LIBKVIT_API int libkvit_reset_settings(libkvit_handle handle) {
  return ex::device_call("libkvit_reset_settings", handle, -1, [](device_base& d) { return d.reset_settings(); });
}

}  // extern "C"
