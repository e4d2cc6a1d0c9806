/*
 * Reads and replaces files while checking what lies at a path. read_regular_file() builds on
 * open_regular_file(), which judges the opened descriptor, not the path, and leaves it to its
 * caller to close. safe_file_writer goes through open(), write() and commit(): the bytes collect
 * in a temporary file in the target's folder, which commit() renames over the target.
 */
#include "common/owned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace ts {

namespace {

QString system_text(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The owner is judged before the mode, and only the first problem is told. For a file of the
// user's own, mode 0644 gives an empty text, while 0664 has the group write bit and is reported in
// octal as 664.
QString untrusted_stat(const struct stat& st, const QString& path) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return QStringLiteral("%1 принадлежит другому пользователю (uid %2)").arg(path).arg(st.st_uid);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return QStringLiteral("%1 доступен для записи группе или другим пользователям (права %2)")
        .arg(path, QString::number(st.st_mode & 07777, 8));
  return QString();
}

}  // namespace

QString untrusted_because(const QString& path) {
  struct stat st {};
  // A path that cannot be examined, a missing one included, also yields a reason rather than an
  // empty text.
  if (::stat(native(path).constData(), &st) != 0) return QStringLiteral("%1: %2").arg(path, system_text(errno));
  return untrusted_stat(st, path);
}

int open_regular_file(const QString& path, qint64& size, QString& why) {
  // O_NONBLOCK: opening a FIFO nobody writes returns at once instead of waiting for a writer.
  const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = QStringLiteral("%1 не открывается: %2").arg(path, system_text(errno));
    return -1;
  }
  // Zeroed so that S_ISDIR below reads a defined mode even when fstat() fails.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? QStringLiteral("%1 - папка, а не файл").arg(path)
                              : QStringLiteral("%1 - не обычный файл (канал, устройство или сокет)").arg(path);
    ::close(fd);
    return -1;
  }
  // A regular file reads without blocking anyway; the flag goes so reads behave as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = st.st_size;
  why.clear();
  return fd;
}

QByteArray read_regular_file(const QString& path, qint64 limit, QString& why, bool* missing) {
  if (missing != nullptr) *missing = false;
  qint64 size = 0;
  const int fd = open_regular_file(path, size, why);
  if (fd < 0) {
    // exists() follows links, so a dangling link looks absent to it; isSymLink() keeps such a link
    // from counting as missing.
    if (missing != nullptr) *missing = !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
    return {};
  }
  if (size > limit) {
    ::close(fd);
    why = QStringLiteral("%1 больше %2 байт").arg(path).arg(limit);
    return {};
  }
  QByteArray bytes;
  // One byte more than allowed shows a file that grew while it was read.
  bytes.resize(static_cast<int>(limit + 1));
  qint64 got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = QStringLiteral("%1 не читается: %2").arg(path, system_text(errno));
      ::close(fd);
      return {};
    }
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  // With a limit of 10 the buffer holds 11 bytes: a file that had 8 at fstat() and has grown to 12
  // fills it, and got = 11 is refused.
  if (got > limit) {
    why = QStringLiteral("%1 больше %2 байт").arg(path).arg(limit);
    return {};
  }
  bytes.resize(static_cast<int>(got));
  return bytes;
}

// Recurses upwards until a folder exists, then creates the levels on the way back: with only /a
// present, /a/b/c makes /a/b first. The root is its own parent, which ends the recursion. EEXIST
// may mean that another process was quicker, so isDir() decides whether a folder stands there.
bool make_private_path(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
  if (QFileInfo(clean).isDir()) return true;
  const QString parent = QFileInfo(clean).absolutePath();
  if (parent != clean && !make_private_path(parent)) return false;
  if (::mkdir(native(clean).constData(), 0700) == 0 || errno == EEXIST) return QFileInfo(clean).isDir();
  return false;
}

safe_file_writer::safe_file_writer(QString target, bool private_file)
    : target_(std::move(target)), private_(private_file) {}

safe_file_writer::~safe_file_writer() { cancel(); }

bool safe_file_writer::fail(int code) {
  error_ = system_text(code);
  return false;
}

bool safe_file_writer::open() {
  cancel();
  if (target_.isEmpty()) {
    error_ = QStringLiteral("имя файла пусто");
    return false;
  }
  const QFileInfo info(target_);
  // A link to a folder is let through, since rename() replaces the link itself.
  if (info.isDir() && !info.isSymLink()) {
    error_ = QStringLiteral("это папка");
    return false;
  }
  const QString folder = info.absolutePath();
  // Only a name already taken is worth another random one; any other error ends the attempts at
  // once.
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temporary_ = QStringLiteral("%1/.%2.%3.tmp")
                     .arg(folder, info.fileName(), QString::number(QRandomGenerator::system()->generate64(), 36));
    // O_EXCL with O_CREAT never opens what is there, a link included: only a new file is written.
    fd_ = ::open(native(temporary_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 private_ ? 0600 : 0666);
    if (fd_ < 0 && errno != EEXIST) {
      const int code = errno;
      temporary_.clear();
      return fail(code);
    }
  }
  if (fd_ < 0) {
    temporary_.clear();
    return fail(EEXIST);
  }
  if (private_) ::fchmod(fd_, 0600);
  error_.clear();
  return true;
}

bool safe_file_writer::write(const char* data, qint64 size) {
  if (fd_ < 0) {
    if (error_.isEmpty()) error_ = QStringLiteral("файл не открыт");
    return false;
  }
  // The system may take fewer bytes than asked, so the rest goes in further rounds.
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, static_cast<std::size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    data += n;
    size -= n;
  }
  return true;
}

bool safe_file_writer::commit() {
  if (fd_ < 0) {
    if (error_.isEmpty()) error_ = QStringLiteral("файл не открыт");
    return false;
  }
  // Flushed before the rename, so that after a crash the target's name does not stand for data
  // that never reached the disk.
  const bool synced = ::fsync(fd_) == 0;
  const int sync_code = errno;
  const bool closed = ::close(fd_) == 0;
  const int close_code = errno;
  // Cleared even when close() failed: Linux has released the number by then, and a second close in
  // cancel() could hit another file.
  fd_ = -1;
  if (!synced || !closed) {
    const int code = !synced ? sync_code : close_code;
    cancel();
    return fail(code);
  }
  // rename() replaces the name itself: a link at the path goes, the file it named stays as it was.
  if (::rename(native(temporary_).constData(), native(target_).constData()) != 0) {
    // Saved first, as the calls in cancel() may overwrite errno.
    const int code = errno;
    cancel();
    return fail(code);
  }
  // The temporary name no longer exists; forgetting it leaves the destructor nothing to unlink.
  temporary_.clear();
  return true;
}

void safe_file_writer::cancel() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.isEmpty()) ::unlink(native(temporary_).constData());
  temporary_.clear();
}

}  // namespace ts
