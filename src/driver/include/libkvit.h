#ifndef LIBKVIT_H
#define LIBKVIT_H

/* The exported interface of the core driver tessel_driver. */

#include <stddef.h>
#include <wchar.h>

#if defined(_WIN32)
#  define LIBKVIT_API __declspec(dllexport)
#else
#  define LIBKVIT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A device handle: the address of a device object of the driver. */
typedef void* libkvit_handle;

#define LIBKVIT_LOG_ERROR 0
#define LIBKVIT_LOG_WARN 1
#define LIBKVIT_LOG_INFO 2
#define LIBKVIT_LOG_DEBUG 3

#define LIBKVIT_GUI_PARENT_NATIVE 0
#define LIBKVIT_GUI_PARENT_QT 1

/* Creates a device under the identifier "1" and writes its handle into *handle (0 or -1). */
LIBKVIT_API int libkvit_create(libkvit_handle* handle);
/* Deletes the device whose handle *handle holds (the handle itself is accepted too). */
LIBKVIT_API void libkvit_destroy(libkvit_handle* handle);
LIBKVIT_API void libkvit_init_library(void* context);
/* "1.2.40"; the text stays valid as long as the library is loaded. */
LIBKVIT_API const char* libkvit_get_version_string(void);

#ifdef __cplusplus
}
#endif

#endif /* LIBKVIT_H */
