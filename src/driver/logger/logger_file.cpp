#include "logger/logger_file.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <cstdio>

#include "common/app_info.h"
#include "common/standard_path.h"
#include "logger/log_value.h"

namespace ts::logger {

namespace {

void log_text(const std::shared_ptr<spdlog::async_logger>& logger, spdlog::level::level_enum level,
              const QString& text) {
  if (!logger) return;
  // One record one line: a line break in a caller's text must not start a forged record.
  const QByteArray utf8 = shown_text(text).toUtf8();
  // The text is an argument, never the format: register data may hold braces.
  logger->log(level, "{}", spdlog::string_view_t(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace

logger_file::logger_file(const app_info_base& app_info, const standard_path_base& paths, std::size_t max_size)
    : app_info_(app_info), paths_(paths) {
  path_ = QStringLiteral("%1/%2.log")
              .arg(QString::fromStdString(paths_.logs_dir()), QString::fromStdString(app_info_.application_name()));
  pool_ = std::make_shared<spdlog::details::thread_pool>(queue_size, 1);

  spdlog::sink_ptr sink;
  try {
    sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path_.toStdString(), max_size, 1, false);
    has_file_ = true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessel_driver: cannot open the log file %s (%s); the driver runs without a file log\n",
                 path_.toUtf8().constData(), e.what());
    sink = std::make_shared<spdlog::sinks::null_sink_mt>();
  }
  logger_ = std::make_shared<spdlog::async_logger>("ts", std::move(sink), pool_, spdlog::async_overflow_policy::block);
  logger_->set_level(spdlog::level::debug);
  logger_->flush_on(spdlog::level::debug);
}

logger_file::~logger_file() { shutdown(); }

std::shared_ptr<spdlog::async_logger> logger_file::current() const { return std::atomic_load(&logger_); }

void logger_file::shutdown() {
  auto logger = std::atomic_exchange(&logger_, std::shared_ptr<spdlog::async_logger>());
  if (!logger) return;
  log_text(logger, spdlog::level::debug, QStringLiteral("logger shutdown"));
  // A writer that still holds the logger after the pool is gone must not complain.
  logger->set_error_handler([](const std::string&) {});
  logger.reset();
  // Dropping the pool drains its queue and joins the worker.
  pool_.reset();
}

void logger_file::write(const QString& text, int level) {
  switch (level) {
    case 0:
      log_text(current(), spdlog::level::info, text);
      break;
    case 1:
      log_text(current(), spdlog::level::warn, text);
      break;
    case 2:
      log_text(current(), spdlog::level::err, text);
      break;
    default:
      break;
  }
}

QString logger_file::log_path() const { return path_; }

void logger_file::debug(const QString& text) { log_text(current(), spdlog::level::debug, text); }

std::unique_ptr<logger_base> get_logger_component(const app_info_base& app_info, const standard_path_base& paths) {
  return std::make_unique<logger_file>(app_info, paths);
}

}  // namespace ts::logger
