#include "library/exports/frame.h"

#include <cstdio>

namespace ts::driver::exports {

void trace(const char* exported_name) {
  std::fputs(exported_name, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace ts::driver::exports
