/* A C host that knows the driver by its public header alone. */
#include <stdio.h>
#include <string.h>

#include "libkvit.h"

/* Walks one handle through its life in plain C: calls before the first create, an unsupported
   operation and its error, parameters, a setting, destroy, and a call after it. The order matters,
   since the first and last checks need a driver without handles. */
static int failures = 0;

/* Counts a failure and goes on, so one run reports them all; main turns the count into the exit
   code. */
static void expect(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  libkvit_handle handle = NULL;
  wchar_t text[64];
  unsigned char bytes[4];
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool service = true;

  expect(strcmp(libkvit_get_version_string(), "1.2.40") == 0, "the version");
  expect(libkvit_open(NULL) == -1, "no call before the first handle");
  expect(libkvit_create(&handle) == 0 && handle != NULL, "a handle");
  expect(libkvit_error_code(handle) == LIBKVIT_OK, "a new device has no error");
  expect(libkvit_flash_firmware(handle) == -1, "an operation the driver does not carry out");
  expect(libkvit_error_code(handle) == LIBKVIT_ERROR_NOT_SUPPORTED, "its error");
  /* The length includes the terminating zero, so more than 1 means a text that is not empty. */
  expect(libkvit_error_description(handle, text, 64) > 1, "its description");
  libkvit_set_param_int(handle, LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  libkvit_set_param_datetime(handle, LIBKVIT_PARAM_DATE_TIME, 2024, 2, 29, 23, 59, 58);
  libkvit_get_param_datetime(handle, LIBKVIT_PARAM_DATE_TIME, &year, &month, &day, &hour, &minute, &second);
  /* No barcode was set on this handle, so the getter reports 0 bytes. */
  expect(libkvit_get_param_bytearray(handle, LIBKVIT_PARAM_BARCODE, bytes, 4) == 0, "no bytes");
  expect(libkvit_set_service_mode(handle, service) == -1, "service mode needs an open device");
  expect(libkvit_get_single_setting(handle, LIBKVIT_SETTING_BAUDRATE, text, 64) > 1, "a setting");
  libkvit_destroy(&handle);
  expect(libkvit_is_opened(handle) == -1, "no call after the last handle");
  return failures == 0 ? 0 : 1;
}
