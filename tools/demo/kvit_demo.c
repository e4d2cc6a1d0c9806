/* The main job of the project: a point-of-sale host that binds the core driver at run time,
 * creates a handle, reports the driver's version and log file, and destroys the handle. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "libkvit.h"

typedef int (*create_fn)(libkvit_handle*);
typedef void (*destroy_fn)(libkvit_handle*);
typedef const char* (*version_fn)(void);

/* Ends the process with status 2 when the symbol is absent, so callers can use the returned
   pointer without a null check. */
static void* need(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) {
    fprintf(stderr, "kvit_demo: %s is missing: %s\n", name, dlerror());
    exit(2);
  }
  return symbol;
}

int main(int argc, char** argv) {
  const char* driver_path = argc > 1 ? argv[1] : "libtessel_driver.so";
  /* RTLD_NOW resolves the driver's undefined functions here, so a missing dependency fails at load
     and not in a later call. */
  void* driver = dlopen(driver_path, RTLD_NOW | RTLD_LOCAL);
  if (driver == NULL) {
    fprintf(stderr, "kvit_demo: cannot load %s: %s\n", driver_path, dlerror());
    return 2;
  }
  create_fn create = (create_fn)need(driver, "libkvit_create");
  destroy_fn destroy = (destroy_fn)need(driver, "libkvit_destroy");
  version_fn version = (version_fn)need(driver, "libkvit_get_version_string");

  libkvit_handle handle = NULL;
  /* A zero return alone is not enough: the handle must also have been filled in. */
  if (create(&handle) != 0 || handle == NULL) {
    fprintf(stderr, "kvit_demo: libkvit_create failed\n");
    return 1;
  }
  printf("driver version: %s\n", version());
  /* The handle goes before the log is looked up, so the size printed below includes what the
     driver wrote while destroying it. */
  destroy(&handle);

  char log_path[4096];
  const char* config = getenv("XDG_CONFIG_HOME");
  /* An empty variable counts as unset: with HOME=/home/u the path then starts with
     /home/u/.config. */
  if (config != NULL && config[0] != '\0')
    snprintf(log_path, sizeof log_path, "%s/Lirak/logs/tessel_driver.log", config);
  else
    snprintf(log_path, sizeof log_path, "%s/.config/Lirak/logs/tessel_driver.log", getenv("HOME") ? getenv("HOME") : "");
  struct stat st;
  if (stat(log_path, &st) != 0) {
    fprintf(stderr, "kvit_demo: no log at %s\n", log_path);
    return 1;
  }
  /* The width of off_t varies by platform, hence the cast to match %lld. */
  printf("driver log: %s (%lld bytes)\n", log_path, (long long)st.st_size);
  return 0;
}
