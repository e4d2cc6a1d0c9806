#pragma once

#include <cstddef>
#include <memory>

#include "logger/logger_base.h"

namespace spdlog {
class async_logger;
namespace details {
class thread_pool;
}
}  // namespace spdlog

namespace ts {
class app_info_base;
class standard_path_base;
}  // namespace ts

namespace ts::logger {

// Asynchronous rotating file log "<logs folder>/<application>.log", flushed after every record.
class logger_file final : public logger_base {
 public:
  static constexpr std::size_t default_max_size = 16 * 1024 * 1024;
  static constexpr std::size_t queue_size = 1024;

  logger_file(const app_info_base& app_info, const standard_path_base& paths, std::size_t max_size = default_max_size);
  ~logger_file() override;

  void shutdown() override;
  void write(const QString& text, int level) override;
  QString log_path() const override;
  void debug(const QString& text) override;

  // False when the file could not be opened and records go nowhere.
  bool has_file() const { return has_file_; }

 private:
  std::shared_ptr<spdlog::async_logger> current() const;

  const app_info_base& app_info_;
  const standard_path_base& paths_;
  QString path_;
  bool has_file_ = false;
  // A pool of our own, so a host that uses spdlog too keeps its global pool and registry.
  std::shared_ptr<spdlog::details::thread_pool> pool_;
  std::shared_ptr<spdlog::async_logger> logger_;
};

std::unique_ptr<logger_base> get_logger_component(const app_info_base& app_info, const standard_path_base& paths);

}  // namespace ts::logger
