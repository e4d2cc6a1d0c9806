#pragma once

// The process's C locale switched to ru_RU.UTF-8, as a 1C host may switch it: the locale is
// built with localedef into a folder of the test, and the "C" locale comes back at the end.

#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace ts::test {

class russian_locale {
 public:
  russian_locale() {
    static const temp_dir folder;
    static const bool built =
        std::system(("localedef -i ru_RU -f UTF-8 " + folder.str() + "/ru_RU.UTF-8 >/dev/null 2>&1").c_str()) == 0;
    if (!built) return;
    ::setenv("LOCPATH", folder.str().c_str(), 1);
    active_ = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
  }
  ~russian_locale() {
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
  }
  russian_locale(const russian_locale&) = delete;
  russian_locale& operator=(const russian_locale&) = delete;

  // Whether the switch took place: the C library now writes 1.5 with a comma.
  bool active() const {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return active_ && std::string(text) == "1,5";
  }

 private:
  bool active_ = false;
};

}  // namespace ts::test
