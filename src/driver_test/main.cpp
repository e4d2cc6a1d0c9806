// driver_test: the interactive program that runs the driver's operations on a register.

#include <QApplication>

#include "window/start_up.h"

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  QApplication app(argc, argv);
  return ts::driver_test::run_program();
}
