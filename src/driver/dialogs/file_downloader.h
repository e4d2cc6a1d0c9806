#pragma once

#include <QEventLoop>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTPS GET of a URL into a file while the caller waits in a local event loop. The file is
// replaced only by a complete answer with status 200; anything else leaves it as it was.
class file_downloader {
 public:
  // How long a transfer may stall before it is given up.
  static constexpr int transfer_timeout_ms = 10000;

  file_downloader(QObject* parent, const QString& url, const QString& path);

  // Returns when the reply has finished: true when the file was replaced; otherwise error() says why.
  bool download();
  const QString& error() const { return error_; }

 private:
  void on_finished(QNetworkReply* reply);

  QObject* parent_;
  QNetworkAccessManager* manager_;
  QNetworkRequest request_;
  QEventLoop loop_;
  QUrl url_;
  QString path_;
  bool done_ = false;
  bool written_ = false;
  QString error_;
};
