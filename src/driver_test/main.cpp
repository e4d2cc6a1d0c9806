// driver_test: the interactive program that runs the driver's operations on a register.

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "binder/kvit_lib.h"
#include "window/start_up.h"

namespace {

constexpr const char* usage_text =
    "usage: driver_test [Qt options]\n"
    "  the tester's window over the driver: it binds libkvit10.so beside it (kvit10.ini names the\n"
    "  core driver) and runs the driver's operations from its pages. It takes no options of its own;\n"
    "  Qt takes its own (-platform NAME, -style NAME, ...). QT_QPA_PLATFORM=offscreen runs it\n"
    "  without a display.\n"
    "  -h, --help  print this text and end\n";

}  // namespace

int main(int argc, char** argv) {
  // Asked before the application object exists: that one needs a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage_text, stdout);
      return 0;
    }
  }
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  QApplication app(argc, argv);
  // The application object has taken Qt's own options out; anything left is no option here.
  if (argc > 1) {
    std::fprintf(stderr, "driver_test: unknown argument %s\n%s", argv[1], usage_text);
    return 2;
  }
  // The loader and its kvit10.ini stand beside the program.
  return ts::driver_test::run_program(Protocol::Kvit::currentExecutablePath() + L"/" +
                                      ts::driver_test::ui::loader_library);
}
