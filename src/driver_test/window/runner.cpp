// The operation runner: one blocking wrapper call per command on Qt's global pool, and the
// status bar that reports its outcome.

#include <QEventLoop>
#include <QFutureWatcher>
#include <QStatusBar>
#include <QtConcurrent>
#include <map>

#include "device/scope_timer.h"
#include "libkvit.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

namespace {

using operation = int (Protocol::Kvit::Kvit::*)();

// The table is built on the first call and only read afterwards; C++ makes that initialisation
// thread-safe, which matters because dispatch_command looks it up on pool threads. UPLOAD_FILE and
// DOWNLOAD_FILE are absent since their methods take arguments: they go through
// dispatch_file_command.
const std::map<command_type, operation>& operations() {
  using K = Protocol::Kvit::Kvit;
  using C = command_type;
  static const std::map<command_type, operation> table = {
      {C::OPEN_DEVICE, &K::open},
      {C::CLOSE_DEVICE, &K::close},
      {C::BEEP, &K::beep},
      {C::QUERY_DATA, &K::queryData},
      {C::FN_QUERY_DATA, &K::fnQueryData},
      {C::REPORT, &K::report},
      {C::CASH_INCOME, &K::cashIncome},
      {C::CASH_OUTCOME, &K::cashOutcome},
      {C::OPEN_SHIFT, &K::openShift},
      {C::OPERATOR_LOGIN, &K::operatorLogin},
      {C::PRINT_CLICHE, &K::printCliche},
      {C::PRINT_TEXT, &K::printText},
      {C::DEVICE_REBOOT, &K::deviceReboot},
      {C::CUT, &K::cut},
      {C::LINE_FEED, &K::lineFeed},
      {C::PRINT_BARCODE, &K::printBarcode},
      {C::PRINT_PICTURE, &K::printPicture},
      {C::PRINT_PICTURE_BY_NUMBER, &K::printPictureByNumber},
      {C::OPEN_DRAWER, &K::openDrawer},
      {C::CLEAR_PICTURES, &K::clearPictures},
      {C::READ_DEVICE_SETTING, &K::readDeviceSetting},
      {C::WRITE_DEVICE_SETTING, &K::writeDeviceSetting},
      {C::RUN_COMMAND, &K::runCommand},
      {C::WRITE_DATE_TIME, &K::writeDateTime},
      {C::INIT_SETTINGS, &K::initSettings},
      {C::RESET_SETTINGS, &K::resetSettings},
      {C::INIT_DEVICE, &K::initDevice},
      {C::UTIL_FORM_TLV, &K::utilFormTlv},
      {C::UPLOAD_PICTURE_MEMORY, &K::uploadPictureMemory},
      {C::DOWNLOAD_PICTURE, &K::downloadPicture},
      {C::OPEN_RECEIPT, &K::openReceipt},
      {C::CANCEL_RECEIPT, &K::cancelReceipt},
      {C::REGISTRATION, &K::registration},
      {C::RECEIPT_TAX, &K::receiptTax},
      {C::PAYMENT, &K::payment},
      {C::CLOSE_RECEIPT, &K::closeReceipt},
      {C::FN_OPERATION, &K::fnOperation},
      {C::BEGIN_READ_RECORDS, &K::beginReadRecords},
      {C::READ_NEXT_RECORD, &K::readNextRecord},
      {C::END_READ_RECORDS, &K::endReadRecords},
      {C::INIT_MGM, &K::initMgm},
      {C::READ_DEVICE_SETTING_RAW, &K::readDeviceSettingRaw},
      {C::WRITE_DEVICE_SETTING_RAW, &K::writeDeviceSettingRaw},
      {C::ENABLE_OFD_CHANNEL, &K::enableOfdChannel},
      {C::DISABLE_OFD_CHANNEL, &K::disableOfdChannel},
      {C::BEGIN_MARKING_CODE_VALIDATION, &K::beginMarkingCodeValidation},
      {C::CANCEL_MARKING_CODE_VALIDATION, &K::cancelMarkingCodeValidation},
      {C::GET_MARKING_CODE_VALIDATION_STATUS, &K::getMarkingCodeValidationStatus},
      {C::ACCEPT_MARKING_CODE, &K::acceptMarkingCode},
      {C::DECLINE_MARKING_CODE, &K::declineMarkingCode},
      {C::CLEAR_MARKING_CODE_VALIDATION_RESULT, &K::clearMarkingCodeValidationResult},
      {C::CHECK_MARKING_CODE_VALIDATION_READY, &K::checkMarkingCodeValidationsReady},
      {C::UPDATE_FNM_KEYS, &K::updateFnmKeys},
      {C::PING_MARKING_SERVER, &K::pingMarkingServer},
      {C::GET_MARKING_SERVER_STATUS, &K::getMarkingServerStatus},
      {C::SALE_OF_LABELED_PRODUCTS, &K::saleOfLabeledProducts},
      {C::WRITE_SALES_NOTICE, &K::writeSalesNotice},
      {C::FN_WRITE_ATTRIBUTES, &K::fnWriteAttributes},
      {C::COPY_LOG_FILE, &K::copyLogFile},
      {C::VALIDATE_JSON, &K::validateJson},
      {C::PROCESS_JSON, &K::processJson},
      {C::EXEC_DRIVER_SCRIPT, &K::execDriverScript},
  };
  return table;
}

// What a pool task hands back: the wrapper's result, or the text of what it threw.
struct task_result {
  // Starts as a failure, so only a dispatcher that returned can report 0.
  int result = -1;
  QString exception_text;
};

}  // namespace

// A value without an operation calls nothing and succeeds: the pages pass none.
int MainWindow::dispatch_command(command_type command) {
  const auto found = operations().find(command);
  if (found == operations().end()) return 0;
  // This call blocks a pool thread, so nothing on this path may touch a widget.
  return (kvit.*(found->second))();
}

int MainWindow::dispatch_file_command(command_type command, int file_type, const wchar_t* path) {
  if (command == command_type::UPLOAD_FILE) return kvit.uploadFile(file_type, path);
  if (command == command_type::DOWNLOAD_FILE) return kvit.downloadFile(path);
  return 0;
}

// Makes a blocking command look synchronous to its caller while the window keeps handling events.
// The dispatcher runs on the pool, a local event loop waits for it, and the outcome is reported
// back on the calling thread. Other events, such as timers, can run their handlers during the
// wait, so state may change before this returns.
template <typename Dispatch>
int MainWindow::run_on_pool(Dispatch dispatch, bool show_status, bool clear_on_success) {
  show_busy(show_status);
  // An exception must not cross the pool: Qt would hand it back without its text.
  QFuture<task_result> future = QtConcurrent::run([dispatch]() {
    task_result done;
    try {
      done.result = dispatch();
    } catch (const std::exception& e) {
      done.result = -1;
      done.exception_text = QString::fromStdString(e.what());
    }
    return done;
  });
  QFutureWatcher<task_result> watcher;
  QEventLoop loop;
  // The connection is made before setFuture, so a task that finishes at once still has its signal
  // heard. Queued delivery matters too: quit called before exec has no effect, and the loop would
  // then wait for a signal already spent. As a queued event, quit is handled only once the loop is
  // running.
  connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  watcher.setFuture(future);
  loop.exec();
  hide_busy();

  const task_result done = future.result();
  // An exception with an empty text skips this branch, but its result is still -1, so
  // show_error_status reports it below.
  if (!done.exception_text.isEmpty()) {
    show_error_text(done.exception_text);
    return -1;
  }
  // Failures are reported even for a quiet run. A quiet success leaves the bar's text alone, so a
  // run of commands can keep an earlier message visible.
  if (done.result != 0) {
    show_error_status();
  } else if (clear_on_success) {
    ui->statusbar->clearMessage();
    show_success_status();
  }
  return done.result;
}

int MainWindow::async_func(command_type command, bool show_status) {
  const ts::driver::scope_timer timer("MainWindow::async_func");
  return run_on_pool([this, command] { return dispatch_command(command); }, show_status, show_status);
}

// The path is captured as a bare pointer, not copied. That works because this call does not return
// before the task ends, so the caller's string must only live through the call.
int MainWindow::async_func(command_type command, int file_type, const wchar_t* path) {
  const ts::driver::scope_timer timer("MainWindow::async_func");
  return run_on_pool([this, command, file_type, path] { return dispatch_file_command(command, file_type, path); }, true,
                     true);
}

// The central widget is disabled for quiet runs too, which keeps the user from starting a second
// command from it while kvit is in use. The waiting text has no timeout and stays until the
// outcome replaces it.
void MainWindow::show_busy(bool show_status) {
  ui->centralwidget->setEnabled(false);
  busy_bar.show();
  if (!show_status) return;
  ui->statusbar->setStyleSheet(QStringLiteral("color: black"));
  ui->statusbar->showMessage(QStringLiteral("Подождите..."));
}

void MainWindow::hide_busy() {
  ui->centralwidget->setEnabled(true);
  busy_bar.hide();
}

void MainWindow::show_success_status() {
  ui->statusbar->setStyleSheet(QStringLiteral("color: black"));
  ui->statusbar->showMessage(QStringLiteral("Выполнено успешно"), 5000);
}

void MainWindow::show_error_status() {
  const int code = kvit.errorCode();
  const QString description = QString::fromStdWString(kvit.errorDescription());
  ui->statusbar->setStyleSheet(QStringLiteral("color: red"));
  // The description is inserted last, so a "%1" inside it is not taken for a placeholder. Code 5
  // with the text "abc" shows as "[5] abc", without a timeout.
  ui->statusbar->showMessage(QStringLiteral("[%1] %2").arg(code).arg(description));
  // Clearing the box runs on_chkOpened_stateChanged, which may start a nested CLOSE_DEVICE. The
  // code and description were read before that, and the nested run is quiet, so this error stays
  // visible if the close succeeds.
  if (code == LIBKVIT_ERROR_DEVICE_NOT_FOUND || code == LIBKVIT_ERROR_CONNECTION_LOST) ui->chkOpened->setChecked(false);
}

void MainWindow::show_error_text(const QString& text) {
  ui->statusbar->setStyleSheet(QStringLiteral("color: red"));
  ui->statusbar->showMessage(text);
}

int MainWindow::read_next_record_async(const std::wstring& id) {
  kvit.setParam(LIBKVIT_PARAM_RECORDS_ID, id);
  return async_func(command_type::READ_NEXT_RECORD);
}

// Calls the wrapper directly on the calling thread: there is no busy state and no status text, and
// an exception from the wrapper reaches the caller instead of becoming -1.
int MainWindow::read_next_record_sync(const std::wstring& id) {
  kvit.setParam(LIBKVIT_PARAM_RECORDS_ID, id);
  return kvit.readNextRecord();
}

}  // namespace ts::driver_test::ui
