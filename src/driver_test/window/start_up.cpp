/*
 * Sets up resources, font and texts once, then builds the window, styles it and hands control to
 * the event loop. A std::exception thrown while the window is built ends the run before that loop
 * starts.
 */
#include "window/start_up.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <memory>

#include "dialogs/qt_texts.h"

// The resource bundle of the static library, registered by name in the global namespace.
static void init_driver_test_resources() { Q_INIT_RESOURCE(driver_test); }

namespace ts::driver_test {

void prepare_application() {
  static const bool prepared = [] {
    // The bundle must be registered first, since the font below is read from a resource path.
    init_driver_test_resources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/font/JetBrainsMono-Regular.ttf"));
    ts::driver::dialogs::translate_qt_texts(*QCoreApplication::instance());
    return true;
  }();
  (void)prepared;
}

int run_program(const std::wstring& library) {
  prepare_application();
  std::unique_ptr<ui::MainWindow> window;
  try {
    window = std::make_unique<ui::MainWindow>(nullptr, library);
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Тест драйвера ККТ ЛИРАК"), QString::fromStdString(e.what()));
    return 1;
  }
  apply_program_style(window.get());
  window->show();
  return QApplication::exec();
}

}  // namespace ts::driver_test
