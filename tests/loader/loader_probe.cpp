// Loads the loader named by its argument as a host program does, and prints which module's
// version text it hands out: the bound core driver's, or the loader's own.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* loader = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (loader == nullptr) {
    std::printf("probe: %s\n", ::dlerror());
    return 1;
  }
  const auto version = reinterpret_cast<const char* (*)()>(::dlsym(loader, "libkvit_get_version_string"));
  const char* text = version();
  Dl_info info{};
  ::dladdr(text, &info);
  std::printf("probe: version=%s module=%s\n", text, info.dli_fname != nullptr ? info.dli_fname : "");
  return 0;
}
