/* A till that restarts after a crash and finds out whether its last receipt was made: before
   the receipt it keeps the FN's last document number in a file; started again, it reads the
   FN's last receipt and tells the receipt made (a receipt after the number kept, of its type and
   sum) from one never made, which it sells again. A receipt left open in the register is
   cancelled first.

     till_restart PORT FILE sell       keeps the number in FILE, then sells one bread for 45.50
     till_restart PORT FILE recover    after a restart: the receipt made, or sold again */
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

/* The FN's last document, or its last receipt (number, type and sum). */
static int fn_last(int what) {
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_FN_DATA_TYPE, what);
  must(libkvit_fn_query_data(kkt), "libkvit_fn_query_data");
  return libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENT_NUMBER);
}

static void sell(void) {
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  must(libkvit_open_receipt(kkt), "libkvit_open_receipt");
  libkvit_set_param_str(kkt, LIBKVIT_PARAM_COMMODITY_NAME, L"Хлеб");
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_PRICE, 45.50);
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_QUANTITY, 1);
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT10);
  must(libkvit_registration(kkt), "libkvit_registration");
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_PAYMENT_SUM, 50.00);
  must(libkvit_payment(kkt), "libkvit_payment");
  must(libkvit_close_receipt(kkt), "libkvit_close_receipt");
}

int main(int argc, char** argv) {
  wchar_t settings[160];
  FILE* kept;
  int before = 0;
  if (argc != 4 || (strcmp(argv[3], "sell") != 0 && strcmp(argv[3], "recover") != 0)) {
    fprintf(stderr, "usage: till_restart PORT FILE sell|recover\n");
    return 2;
  }
  setlocale(LC_ALL, "");
  if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_ALL, "C.UTF-8");
  if (libkvit_create(&kkt) != 0) return 1;
  swprintf(settings, 160, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": %d}",
           atoi(argv[1]));
  must(libkvit_set_settings(kkt, settings), "libkvit_set_settings");
  must(libkvit_open(kkt), "libkvit_open");

  if (strcmp(argv[3], "sell") == 0) {
    /* Kept before the receipt, where a crash cannot lose it: the FN's last document. */
    kept = fopen(argv[2], "w");
    if (kept == NULL || fprintf(kept, "%d\n", fn_last(LIBKVIT_FNDT_LAST_DOCUMENT)) < 0 || fclose(kept) != 0) return 1;
    sell();
    printf("receipt: document %d\n", fn_last(LIBKVIT_FNDT_LAST_RECEIPT));
    return 0;
  }

  kept = fopen(argv[2], "r");
  if (kept == NULL || fscanf(kept, "%d", &before) != 1) return 1;
  fclose(kept);
  /* A receipt the register still holds open was never closed: cancelled, it was never made. */
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_RECEIPT_STATE);
  must(libkvit_query_data(kkt), "libkvit_query_data");
  if (libkvit_get_param_int(kkt, LIBKVIT_PARAM_RECEIPT_TYPE) != LIBKVIT_RT_CLOSED)
    must(libkvit_cancel_receipt(kkt), "libkvit_cancel_receipt");
  /* Made: the FN's last receipt comes after the number kept, and is the sale of 45.50. */
  if (fn_last(LIBKVIT_FNDT_LAST_RECEIPT) > before &&
      libkvit_get_param_int(kkt, LIBKVIT_PARAM_RECEIPT_TYPE) == LIBKVIT_RT_SELL &&
      libkvit_get_param_double(kkt, LIBKVIT_PARAM_RECEIPT_SUM) == 45.50) {
    printf("made before the restart: document %d\n", libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENT_NUMBER));
    return 0;
  }
  sell();
  printf("never made, sold again: document %d\n", fn_last(LIBKVIT_FNDT_LAST_RECEIPT));
  return 0;
}
