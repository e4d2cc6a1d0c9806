#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "library/bounded_channel.h"
#include "library/injector.h"

namespace ts::logger {
class logger_base;
}

namespace ts::driver {

class devices_manager_base;

// One exported call, carried out on the driver thread. It captures the caller's arguments by
// reference (the caller waits until it has run) and returns the call's result: an int for most
// calls, an unsigned int or a bool for a few. An empty value means the call failed.
using library_task = std::function<std::any(devices_manager_base&, logger::logger_base&)>;

using task_channel = bounded_channel<library_task, 1024>;
using result_channel = bounded_channel<std::any, 2>;

// The process-wide driver object: version, module folder, the platform context and, while a
// driver run is on, the two channels, the driver thread and the object graph of the run.
//
// Every exported call goes through call(): one calling thread at a time posts its task and
// takes the result, so each caller gets its own task's result also when many threads call at
// once. A call made on the driver thread itself (from inside a task or a script) runs inline.
class library {
 public:
  static library& instance();

  const std::string& version() const { return version_; }
  void set_context(void* context);
  void* context() const;
  std::string module_folder() const;

  // Starts a driver run unless one is on. False when the thread could not be started.
  bool start();
  // Ends the run: no further task is taken, the tasks already posted run and their callers get
  // their results, the thread ends and the object graph is released.
  void stop();
  bool running() const;
  bool on_driver_thread() const;

  // Holds creating and destroying handles apart, so that a destroy that ends the run cannot
  // race with a create that expects it to go on.
  std::unique_lock<std::mutex> lifecycle_lock() { return std::unique_lock<std::mutex>(lifecycle_mutex_); }

  // Runs the task on the driver thread and returns its result converted to R, or `failure`
  // when no run is on, the run ends first, the task fails or its result has another type.
  template <typename R>
  R call(library_task task, R failure) {
    std::any value;
    if (!execute(std::move(task), value)) return failure;
    if (const R* result = std::any_cast<R>(&value)) return *result;
    return failure;
  }

  // The component functions the next run builds its object graph from (tests replace some).
  void set_root_component(root_component components);

  ~library();
  library(const library&) = delete;
  library& operator=(const library&) = delete;

 private:
  struct run;

  library();
  std::shared_ptr<run> current_run() const;
  bool execute(library_task task, std::any& value);
  bool push_task(run& r, library_task task);
  bool pop_result(run& r, std::any& value);
  void push_result(run& r, std::any value);
  void work(const std::shared_ptr<run>& r);

  const std::string version_;
  mutable std::mutex state_mutex_;  // guards the members below
  std::mutex lifecycle_mutex_;
  std::string module_folder_;
  void* context_ = nullptr;
  std::shared_ptr<run> run_;
  root_component components_;
};

}  // namespace ts::driver
