// A till that is killed rather than closed: it opens the register its settings name, does what
// it is asked in order ("shift" opens a shift, "sell" sells a receipt, "open" leaves a receipt
// open with a position), says "ready" and waits for the kill. Its register keeps whatever the
// till's end left behind.
//
//   till_process SETTINGS_JSON [shift|sell|open]...
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "libkvit.h"

namespace {

// The settings and the position's name are ASCII.
std::wstring wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

int fail(libkvit_handle handle, const char* what) {
  std::printf("%s failed: %d\n", what, libkvit_error_code(handle));
  std::fflush(stdout);
  return 1;
}

bool sell_one(libkvit_handle handle, int price, bool close) {
  libkvit_set_param_int(handle, LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  if (libkvit_open_receipt(handle) != 0) return false;
  libkvit_set_param_str(handle, LIBKVIT_PARAM_COMMODITY_NAME, L"Bread");
  libkvit_set_param_double(handle, LIBKVIT_PARAM_PRICE, price);
  libkvit_set_param_double(handle, LIBKVIT_PARAM_QUANTITY, 1);
  libkvit_set_param_int(handle, LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
  if (libkvit_registration(handle) != 0) return false;
  if (!close) return true;
  libkvit_set_param_int(handle, LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  libkvit_set_param_double(handle, LIBKVIT_PARAM_PAYMENT_SUM, price);
  return libkvit_payment(handle) == 0 && libkvit_close_receipt(handle) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: till_process SETTINGS_JSON [shift|sell|open]...\n");
    return 2;
  }
  libkvit_handle handle = nullptr;
  if (libkvit_create(&handle) != 0) return fail(handle, "create");
  if (libkvit_set_settings(handle, wide(argv[1]).c_str()) != 0) return fail(handle, "settings");
  if (libkvit_open(handle) != 0) return fail(handle, "open");
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "shift" && libkvit_open_shift(handle) != 0) return fail(handle, "shift");
    if (step == "sell" && !sell_one(handle, 30 + i, true)) return fail(handle, "sale");
    if (step == "open" && !sell_one(handle, 77, false)) return fail(handle, "receipt");
  }
  std::printf("ready\n");
  std::fflush(stdout);
  while (true) ::pause();
}
