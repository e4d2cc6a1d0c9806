/*
 * Fetches one https address and writes the body to a file while the caller waits in a nested event
 * loop. download() starts the request and runs loop_; on_finished() runs inside that loop and sets
 * either written_ or error_, and download() then returns written_. An object serves one download,
 * since the manager deletes itself after its first finished reply.
 */
#include "dialogs/file_downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslConfiguration>

file_downloader::file_downloader(QObject* parent, const QString& url, const QString& path)
    : parent_(parent), manager_(new QNetworkAccessManager(parent)), url_(QUrl(url, QUrl::TolerantMode)), path_(path) {
  QObject::connect(manager_, &QNetworkAccessManager::finished, manager_, &QObject::deleteLater);
}

bool file_downloader::download() {
  QObject::connect(manager_, &QNetworkAccessManager::finished, parent_ != nullptr ? parent_ : manager_,
                   [this](QNetworkReply* reply) { on_finished(reply); });
  request_.setUrl(url_);
  request_.setSslConfiguration(QSslConfiguration::defaultConfiguration());
  request_.setTransferTimeout(transfer_timeout_ms);
  if (url_.scheme() != QLatin1String("https")) {
    error_ = QStringLiteral("адрес не задан");
    return false;
  }
  manager_->get(request_);
  QObject::connect(manager_, &QNetworkAccessManager::finished, &loop_, &QEventLoop::quit);
  // on_finished is connected before quit, so its results are set when the loop ends. A reply
  // already handled skips the loop, which would otherwise miss its quit.
  if (!done_) loop_.exec();
  return written_;
}

void file_downloader::on_finished(QNetworkReply* reply) {
  done_ = true;
  reply->deleteLater();
  const QByteArray body = reply->readAll();
  if (reply->error() != QNetworkReply::NoError) {
    error_ = reply->errorString();
    return;
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 200) {
    error_ = QStringLiteral("HTTP %1").arg(status);
    return;
  }
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
    error_ = QStringLiteral("не удалось записать %1").arg(path_);
    return;
  }
  written_ = true;
}
