/* A host that ends without destroying its handle: the process must still exit cleanly. */
#include <stdio.h>

#include "libkvit.h"

int main(void) {
  libkvit_handle handle = NULL;
  if (libkvit_create(&handle) != 0 || handle == NULL) {
    fprintf(stderr, "libkvit_create failed\n");
    return 1;
  }
  return 0;
}
