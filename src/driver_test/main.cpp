// driver_test: the interactive program that runs the driver's operations on a register.

#include <QApplication>

#include "binder/kvit_lib.h"
#include "window/start_up.h"

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  QApplication app(argc, argv);
  // The loader and its kvit10.ini stand beside the program.
  return ts::driver_test::run_program(Protocol::Kvit::currentExecutablePath() + L"/" +
                                      ts::driver_test::ui::loader_library);
}
