#pragma once

// Files the driver reads and writes on a machine it shares: a till's user may name a folder any
// user writes (the system's temporary folder), a careless one a FIFO or a device where a file
// should be. Reads take only a regular file and never wait for a writer; settings and scripts
// are taken only from what the user (or root) owns and nobody else may change; writes replace
// the path with a new file and never follow a link found there.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ts {

// Why the settings, a script or a folder at `path` (links followed) cannot be trusted: empty
// when the user or root owns it and neither the group nor others may write it.
QString untrusted_because(const QString& path);

// Opens `path` for reading without waiting for a writer (a FIFO nobody writes, a device) and
// only when it is a regular file; the descriptor, or -1 with `why` set. `size` gets its length.
int open_regular_file(const QString& path, qint64& size, QString& why);

// The whole regular file at `path` when it holds at most `limit` bytes; empty `why` when read.
// `missing` is set when there is no file at all (the usual case, not worth a log line).
QByteArray read_regular_file(const QString& path, qint64 limit, QString& why, bool* missing = nullptr);

// Makes the folder and the missing ones above it with mode 0700 (a folder already there keeps
// its mode); true when the folder is there afterwards.
bool make_private_path(const QString& folder);

// Writes a file in place of `target`: the bytes go to a new file created exclusively beside it
// (a link planted there is never opened) and, on commit, the new file is renamed over the path,
// so a link at the path is replaced, not followed, and a failed write leaves the target as it
// was. The destructor drops an uncommitted file.
class safe_file_writer {
 public:
  // A private file is made 0600 whatever the umask (logs and their copies hold the cashier's
  // data); any other 0666 less the umask, as a program's files usually are.
  explicit safe_file_writer(QString target, bool private_file = false);
  ~safe_file_writer();
  safe_file_writer(const safe_file_writer&) = delete;
  safe_file_writer& operator=(const safe_file_writer&) = delete;

  bool open();
  bool write(const char* data, qint64 size);
  bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
  bool commit();
  void cancel();
  // Why the last step failed (the system's text), without the path.
  QString error_string() const { return error_; }

 private:
  bool fail(int code);

  QString target_;
  QString temporary_;
  bool private_ = false;
  int fd_ = -1;
  QString error_;
};

}  // namespace ts
