// libFuzzer target over the driver settings a caller gives as text: the whole settings object,
// and single settings by key and value. A text the settings take is the settings' own when
// read back: taking it again changes nothing; a text they refuse leaves the defaults.
// Built and run by scripts/fuzz_readers.sh.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dictionary/device_settings.h"

namespace {

using ts::driver::device_settings;

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "settings_fuzz: broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::freopen("/dev/null", "w", stdout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
  static const QString defaults = device_settings(true).get_settings();

  device_settings settings(true);
  if (settings.set_settings(text) != 0) {
    check(settings.get_settings() == defaults, "refused settings leave the defaults");
  } else {
    const QString taken = settings.get_settings();
    device_settings again(true);
    check(again.set_settings(taken) == 0, "the settings read back are taken again");
    check(again.get_settings() == taken, "taking them again changes nothing");
    std::string interface;
    settings.make_interface(interface);
  }

  // The same text as single settings: "key=value" lines, applied over the defaults.
  device_settings changes(false);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    changes.set_single_setting(line.left(equals), line.mid(equals + 1));
    (void)changes.get_single_setting(line.left(equals));
  }
  if (changes.apply_single_settings(device_settings(true)) != 0) return 0;
  device_settings reread(true);
  check(reread.set_settings(changes.get_settings()) == 0, "applied single settings are taken again");
  return 0;
}
