#include "logger/logger_file.h"

#include <fcntl.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "common/app_info.h"
#include "common/owned_file.h"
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

// Why the log may not lie in `folder`: empty when the user owns it and nobody else may write it.
QString foreign_folder(const QString& folder) {
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    return QStringLiteral("%1 is no folder").arg(folder);
  if (st.st_uid != ::geteuid()) return QStringLiteral("the folder %1 belongs to another user").arg(folder);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return QStringLiteral("the folder %1 is writable by others").arg(folder);
  return QString();
}

// Before each open of the log (the first, and after each rotation): the file is made 0600, or
// made so, without following a link at its name; a link or anything but a regular file stops it.
void prepare_log_file(const spdlog::filename_t& name) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) spdlog::throw_spdlog_ex("the log file " + name + " is not opened (a link?)", errno);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular) ::fchmod(fd, 0600);
  ::close(fd);
  if (!regular) spdlog::throw_spdlog_ex("the log file " + name + " is no regular file");
}

// After the open: the stream is the file just checked, not one that took its name since.
void check_opened_log_file(const spdlog::filename_t& name, std::FILE* file) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(::fileno(file), &opened) != 0 || ::lstat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
    spdlog::throw_spdlog_ex("the log file " + name + " changed while it was opened");
}

}  // namespace

logger_file::logger_file(const app_info_base& app_info, const standard_path_base& paths, std::size_t max_size)
    : app_info_(app_info), paths_(paths) {
  path_ = QStringLiteral("%1/%2.log")
              .arg(QString::fromStdString(paths_.logs_dir()), QString::fromStdString(app_info_.application_name()));
  pool_ = std::make_shared<spdlog::details::thread_pool>(queue_size, 1);

  spdlog::sink_ptr sink;
  try {
    // The log holds the cashier's INN, the tasks and every setting: its folders are the user's
    // alone, and a folder another user holds or may write (where a link could be planted at the
    // log's name) gets no log at all.
    const QString folder = QString::fromStdString(paths_.logs_dir());
    if (!make_private_path(folder)) throw std::runtime_error("the folder cannot be made");
    const QString foreign = foreign_folder(folder);
    if (!foreign.isEmpty()) throw std::runtime_error(foreign.toStdString());
    spdlog::file_event_handlers events;
    events.before_open = [](const spdlog::filename_t& name) { prepare_log_file(name); };
    events.after_open = [](const spdlog::filename_t& name, std::FILE* file) { check_opened_log_file(name, file); };
    sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path_.toStdString(), max_size, 1, false, events);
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
