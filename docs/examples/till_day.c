/* A till's day through the libkvit_ calls: the cashier's login and the shift, a sale of three
   positions paid by card and in cash with change, the receipt's number and fiscal sign read
   back from the FN, and the Z report.

     till_day PORT    the register on 127.0.0.1:PORT (the bundled emulator in the README) */
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "libkvit.h"

static libkvit_handle kkt;

/* Every call answers 0 or -1; after -1 the register's or the driver's error tells why, as a
   Russian wide text. */
static void must(int result, const char* what) {
  wchar_t text[512] = L"";
  if (result == 0) return;
  libkvit_error_description(kkt, text, 512);
  printf("%s failed: %d %ls\n", what, libkvit_error_code(kkt), text);
  exit(1);
}

static void position(const wchar_t* name, double price, double quantity, int tax) {
  libkvit_set_param_str(kkt, LIBKVIT_PARAM_COMMODITY_NAME, name);
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_PRICE, price);
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_QUANTITY, quantity);
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_TAX_TYPE, tax);
  must(libkvit_registration(kkt), "libkvit_registration");
}

static void pay(int type, double sum) {
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_PAYMENT_TYPE, type);
  libkvit_set_param_double(kkt, LIBKVIT_PARAM_PAYMENT_SUM, sum);
  must(libkvit_payment(kkt), "libkvit_payment");
}

int main(int argc, char** argv) {
  wchar_t settings[160];
  wchar_t sign[32] = L"";
  if (argc != 2) {
    fprintf(stderr, "usage: till_day PORT\n");
    return 2;
  }
  /* printf's %ls needs a UTF-8 locale: in the "C" locale it stops at the first Cyrillic letter. */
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

  libkvit_set_param_int(kkt, LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  must(libkvit_open_receipt(kkt), "libkvit_open_receipt");
  position(L"Хлеб ржаной", 45.50, 2, LIBKVIT_TAX_VAT10);
  position(L"Молоко 3,2%", 89.90, 1, LIBKVIT_TAX_VAT10);
  position(L"Батарейки AA", 120.00, 1, LIBKVIT_TAX_VAT20);
  pay(LIBKVIT_PT_ELECTRONICALLY, 200.00);
  pay(LIBKVIT_PT_CASH, 150.00);
  printf("change: %.2f\n", libkvit_get_param_double(kkt, LIBKVIT_PARAM_CHANGE));
  must(libkvit_close_receipt(kkt), "libkvit_close_receipt");

  /* The closing answers no number: the FN's last receipt tells it. */
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_RECEIPT);
  must(libkvit_fn_query_data(kkt), "libkvit_fn_query_data");
  libkvit_get_param_str(kkt, LIBKVIT_PARAM_FISCAL_SIGN, sign, 32);
  printf("receipt: document %d, sum %.2f, fiscal sign %ls\n", libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENT_NUMBER),
         libkvit_get_param_double(kkt, LIBKVIT_PARAM_RECEIPT_SUM), sign);

  libkvit_set_param_int(kkt, LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  must(libkvit_report(kkt), "libkvit_report");
  libkvit_set_param_int(kkt, LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_DOCUMENT);
  must(libkvit_fn_query_data(kkt), "libkvit_fn_query_data");
  printf("Z report: document %d\n", libkvit_get_param_int(kkt, LIBKVIT_PARAM_DOCUMENT_NUMBER));

  must(libkvit_close(kkt), "libkvit_close");
  libkvit_destroy(&kkt);
  return 0;
}
