/* A till's course after a lost answer (241) at a closing through the libkvit_ calls: the handle is
   opened again first (every call answers 241 while it is closed), then the register is asked what
   it made, and only a document it did not make is made again. A receipt: the check tells whether
   the register still holds it open (it did not close it: close it again, or cancel it) and the
   FN's last receipt tells whether it is the one this sale made. A cash move: the count of the
   shift's moves of its kind, read before and after. A shift: its state. While the register cannot
   be asked, the document's state is unknown: nothing is made again, the till asks later.

     lost_answer PORT    the register on 127.0.0.1:PORT (the bundled emulator in the README, its
                         link dropped after the receipt's closing and after the cash income) */
#define _POSIX_C_SOURCE 200809L /* nanosleep under -std=c11 */
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>

#include "libkvit.h"

static libkvit_handle kkt;

static void must(int result, const char* what) {
  wchar_t text[512] = L"";
  if (result == 0) return;
  libkvit_error_description(kkt, text, 512);
  printf("%s failed: %d %ls\n", what, libkvit_error_code(kkt), text);
  exit(1);
}

/* Opens the handle again and runs `ask` until it answers, for up to 10 s, half a second apart:
   0 once asked, -1 while the register stayed out of reach (the document's state is unknown). */
static int ask_again(int (*ask)(libkvit_handle)) {
  const struct timespec pause = {0, 500000000L};
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (libkvit_is_opened(kkt) == 1 || libkvit_open(kkt) == 0) {
      if (ask(kkt) == 0) return 0;
    }
    nanosleep(&pause, NULL);
  }
  return -1;
}

static int last_receipt(libkvit_handle handle) {
  libkvit_set_param_int(handle, LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_RECEIPT);
  return libkvit_fn_query_data(handle);
}

static int last_document(libkvit_handle handle) {
  libkvit_set_param_int(handle, LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_DOCUMENT);
  return libkvit_fn_query_data(handle);
}

static int cash_in_count(libkvit_handle handle) {
  libkvit_set_param_int(handle, LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_CASHIN_COUNT);
  return libkvit_query_data(handle);
}

/* The receipt is open with its positions and payments; the FN's last document before it was
   `before`. */
static void close_receipt(int before) {
  if (libkvit_close_receipt(kkt) == 0) {
    printf("receipt closed\n");
    return;
  }
  if (libkvit_error_code(kkt) != LIBKVIT_ERROR_CONNECTION_LOST) must(-1, "libkvit_close_receipt");
  printf("the closing's answer was lost: the register is asked\n");
  if (ask_again(libkvit_check_document_closed) != 0) {
    printf("the register is out of reach: the receipt may have been made, the sale is not repeated\n");
    exit(1);
  }
  if (libkvit_get_param_bool(kkt, LIBKVIT_PARAM_DOCUMENT_CLOSED) != 1) {
    /* The register did not close it and holds it still: the closing is sent again (a till that
       would rather start over cancels it with libkvit_cancel_receipt). */
    must(libkvit_close_receipt(kkt), "libkvit_close_receipt");
    printf("receipt closed on the second closing\n");
    return;
  }
  must(ask_again(last_receipt), "libkvit_fn_query_data");
  if (libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENT_NUMBER) > before)
    printf("the register made the receipt: document %d, sum %.2f\n",
           libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENT_NUMBER),
           libkvit_get_param_double(kkt, LIBKVIT_PARAM_RECEIPT_SUM));
  else
    printf("the register made no receipt: the sale is made again\n");
}

/* A cash income of `sum`. */
static void cash_income(double sum) {
  must(cash_in_count(kkt), "libkvit_query_data");
  const int before = libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENTS_COUNT);
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_SUM, sum);
  if (libkvit_cash_income(kkt) == 0) {
    printf("cash income made\n");
    return;
  }
  if (libkvit_error_code(kkt) != LIBKVIT_ERROR_CONNECTION_LOST) must(-1, "libkvit_cash_income");
  printf("the cash income's answer was lost: the register is asked\n");
  if (ask_again(cash_in_count) != 0) {
    printf("the register is out of reach: the cash income may have been made, it is not repeated\n");
    exit(1);
  }
  if (libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENTS_COUNT) > before) {
    printf("the register made the cash income: %d of the shift\n",
           libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENTS_COUNT));
  } else {
    libkvit_set_param_double(kkt, LIBKVIT_PARAM_SUM, sum);
    must(libkvit_cash_income(kkt), "libkvit_cash_income");
    printf("the register made no cash income: made now\n");
  }
}

int main(int argc, char** argv) {
  wchar_t settings[160];
  if (argc != 2) {
    fprintf(stderr, "usage: lost_answer PORT\n");
    return 2;
  }
  setlocale(LC_ALL, "");
  if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_ALL, "C.UTF-8");

  if (libkvit_create(&kkt) != 0) return 1;
  swprintf(settings, 160, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": %d}",
           atoi(argv[1]));
  must(libkvit_set_settings(kkt, settings), "libkvit_set_settings");
  must(libkvit_open(kkt), "libkvit_open");
  libkvit_set_param_str(kkt, 1021, L"Иванова И. И.");
  must(libkvit_operator_login(kkt), "libkvit_operator_login");
  must(libkvit_open_shift(kkt), "libkvit_open_shift");

  must(last_document(kkt), "libkvit_fn_query_data");
  const int before = libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENT_NUMBER);
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  must(libkvit_open_receipt(kkt), "libkvit_open_receipt");
  libkvit_set_param_str(kkt, LIBKVIT_PARAM_COMMODITY_NAME, L"Хлеб ржаной");
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_PRICE, 45.50);
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_QUANTITY, 2);
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT10);
  must(libkvit_registration(kkt), "libkvit_registration");
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_PAYMENT_SUM, 91.00);
  must(libkvit_payment(kkt), "libkvit_payment");
  close_receipt(before);

  cash_income(150.50);
  libkvit_close(kkt);
  libkvit_destroy(&kkt);
  return 0;
}
