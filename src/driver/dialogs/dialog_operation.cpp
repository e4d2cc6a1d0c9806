/*
 * Runs one device step on a pool thread while the calling thread stays in a local event loop, then
 * hands back the std::any result, which the result_ functions unpack with a fallback.
 */
#include "dialogs/dialog_operation.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace ts::driver::dialogs {

std::any run_dialog_operation(device_link_base& link, const device_step& step, const std::function<void(bool)>& busy) {
  if (busy) busy(true);
  // link and step are captured by reference, which holds because this function waits for the
  // future before it returns.
  QFuture<std::any> future =
      QtConcurrent::run(QThreadPool::globalInstance(), [&link, &step] { return link.run(step); });
  QEventLoop loop;
  QFutureWatcher<std::any> watcher;
  // Queued, so that a future that finished before exec() still ends the loop once it runs.
  QObject::connect(&watcher, &QFutureWatcher<std::any>::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  watcher.setFuture(future);
  loop.exec();
  future.waitForFinished();
  if (busy) busy(false);
  return future.result();
}

int result_int(const std::any& value, int failure) {
  // any_cast matches the exact type: a stored long or bool gives the failure value, not a
  // converted number.
  if (const int* v = std::any_cast<int>(&value)) return *v;
  return failure;
}

bool result_bool(const std::any& value, bool failure) {
  if (const bool* v = std::any_cast<bool>(&value)) return *v;
  return failure;
}

QString result_text(const std::any& value) {
  if (const QString* v = std::any_cast<QString>(&value)) return *v;
  return {};
}

}  // namespace ts::driver::dialogs
