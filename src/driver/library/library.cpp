#include "library/library.h"

#include <QCoreApplication>
#include <QString>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "common/platform.h"
#include "common/stdout_line.h"
#include "common/type_ids.h"
#include "common/version.h"
#include "device/devices_manager_base.h"
#include "logger/logger_base.h"

namespace ts::driver {

namespace {

constexpr const char* driver_module_name = "libtessel_driver.so";

std::string parent_folder(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Stands in for the object graph when it could not be built: no device can be created,
// so every call fails cleanly and the last destroy still ends the run.
class no_devices final : public devices_manager_base {
 public:
  device_base* device_of(const void*) const override { return nullptr; }
  int create_device(const std::string&, void**) override { return -1; }
  void delete_device(void**) override {}
  bool empty() const override { return true; }
  std::size_t size() const override { return 0; }
};

class stderr_logger final : public logger::logger_base {
 public:
  void shutdown() override {}
  void write(const QString& text, int level) override {
    if (level >= 1 && level <= 2) std::fprintf(stderr, "tessel_driver: %s\n", text.toUtf8().constData());
  }
  QString log_path() const override { return {}; }
  void debug(const QString&) override {}
};

// A host that exits with a handle still open: end the run while the libraries the run uses
// (Qt above all, whose thread data the driver thread releases as it ends) are still alive.
// Exit handlers run in reverse order of registration, so the handler is registered once the
// run has built its object graph, after those libraries set up their own globals.
void stop_at_exit() { library::instance().stop(); }

void register_stop_at_exit() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(stop_at_exit); });
}

// The trace lines standard output did not take (see stdout_line), counted in the log once it
// takes lines again or the run ends. Process-wide, as the count is.
std::atomic<std::uint64_t> dropped_lines_noted{0};

void note_dropped_lines(logger::logger_base& log, bool run_ends) {
  const std::uint64_t dropped = stdout_lines_dropped();
  const std::uint64_t noted = dropped_lines_noted;
  if (dropped == noted || (!run_ends && stdout_blocked())) return;
  log.write(QStringLiteral("[library] standard output did not take %1 trace lines: dropped").arg(dropped - noted), 1);
  dropped_lines_noted = dropped;
}

}  // namespace

struct library::run {
  task_channel tasks;
  result_channel results;
  std::mutex call_mutex;  // held by one caller from its push to its pop
  std::thread thread;
  std::thread::id thread_id;
  // Used only on the driver thread, for calls that arrive on it.
  devices_manager_base* devices = nullptr;
  logger::logger_base* logger = nullptr;
};

library& library::instance() {
  static library object;
  return object;
}

library::library() : version_(version_text()), components_(get_root_component()) {}

library::~library() {
  // A host that ends with handles still open: end the run in order instead of leaving a
  // joinable thread behind.
  stop();
}

void library::set_context(void* context) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  context_ = context;
}

void* library::context() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return context_;
}

std::string library::module_folder() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return module_folder_;
}

void library::set_root_component(root_component components) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  components_ = std::move(components);
}

std::shared_ptr<library::run> library::current_run() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return run_;
}

bool library::running() const { return current_run() != nullptr; }

bool library::on_driver_thread() const {
  const auto r = current_run();
  return r && r->thread_id == std::this_thread::get_id();
}

bool library::start() {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (run_) return true;
  auto r = std::make_shared<run>();
  try {
    r->thread = std::thread([this, r] { work(r); });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "tessel_driver: cannot start the driver thread: %s\n", e.what());
    return false;
  }
  r->thread_id = r->thread.get_id();
  run_ = std::move(r);
  return true;
}

void library::stop() {
  std::shared_ptr<run> r;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    r = std::move(run_);
  }
  if (!r) return;
  if (r->thread_id == std::this_thread::get_id()) {
    // Cannot wait for itself; the thread ends when it has served what it holds.
    r->tasks.close();
    r->thread.detach();
    return;
  }
  r->tasks.close();
  if (r->thread.joinable()) r->thread.join();
  // Only now, so that every caller whose task ran received its own result.
  r->results.close();
}

bool library::push_task(run& r, library_task task) {
  return r.tasks.push(std::move(task)) == channel_op_status::success;
}

bool library::pop_result(run& r, std::any& value) { return r.results.pop(value) == channel_op_status::success; }

void library::push_result(run& r, std::any value) { r.results.push(std::move(value)); }

bool library::execute(library_task task, std::any& value) {
  const auto r = current_run();
  if (!r) return false;
  if (r->thread_id == std::this_thread::get_id()) {
    if (!r->devices || !r->logger) return false;
    try {
      value = task(*r->devices, *r->logger);
    } catch (const std::exception& e) {
      r->logger->write(QStringLiteral("[library] task exception: %1").arg(QString::fromUtf8(e.what())), 2);
      return false;
    } catch (...) {
      r->logger->write(QStringLiteral("[library] task exception: unknown"), 2);
      return false;
    }
    return true;
  }
  std::lock_guard<std::mutex> lock(r->call_mutex);
  if (!push_task(*r, std::move(task))) return false;
  return pop_result(*r, value);
}

void library::work(const std::shared_ptr<run>& r) {
  const std::string folder = parent_folder(module_file_path(driver_module_name));
  root_component components;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    module_folder_ = folder;
    components = components_;
  }
  // Prepended, not replaced: the host's own plug-in folders (platform plug-ins among them)
  // must stay reachable.
  QCoreApplication::addLibraryPath(QString::fromStdString(folder));
  init_type_id_block();

  std::unique_ptr<injector> graph;
  no_devices fallback_devices;
  stderr_logger fallback_logger;
  devices_manager_base* devices = &fallback_devices;
  logger::logger_base* log = &fallback_logger;
  try {
    graph = make_injector(std::move(components));
    devices = &graph->devices_manager();
    log = &graph->logger();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessel_driver: the driver could not start: %s\n", e.what());
    devices = &fallback_devices;
    log = &fallback_logger;
  }
  r->devices = devices;
  r->logger = log;
  register_stop_at_exit();

  log->debug(QStringLiteral("library::init"));
  log->debug(QStringLiteral("library::path - ") + QString::fromStdString(folder));

  library_task task;
  while (r->tasks.pop(task) == channel_op_status::success) {
    std::any value;
    try {
      value = task(*devices, *log);
    } catch (const std::exception& e) {
      log->write(QStringLiteral("[library] task exception: %1").arg(QString::fromUtf8(e.what())), 2);
      value.reset();
    } catch (...) {
      log->write(QStringLiteral("[library] task exception: unknown"), 2);
      value.reset();
    }
    push_result(*r, std::move(value));
    task = nullptr;
    note_dropped_lines(*log, false);
  }

  note_dropped_lines(*log, true);
  log->debug(QStringLiteral("done work"));
  log->shutdown();
  r->devices = nullptr;
  r->logger = nullptr;
  graph.reset();
}

}  // namespace ts::driver
