#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>

namespace ts::tools {

// A certificate authority and a server certificate for 127.0.0.1 signed by it, made with openssl
// in `folder`. Empty certificates when openssl failed.
struct test_certificates {
  QSslCertificate authority;
  QSslCertificate server;
  QSslKey key;
};
test_certificates make_certificates(const QString& folder, const QString& name);
// Adds `authority` to the authorities that the process's TLS connections trust by default.
void trust_authority(const QSslCertificate& authority);

// The maker's update servers as tests need them: an HTTPS server on 127.0.0.1, on a free port,
// that answers every GET as its mode says. It runs in the thread that created it, so a client
// waiting in a local event loop of the same thread is served.
class update_server : public QTcpServer {
  Q_OBJECT

 public:
  enum class mode {
    serve,           // 200 with the body
    not_found,       // 404 with a body
    redirect_https,  // 301 to the same server over https, which then serves the body
    redirect_http,   // 301 to a plain http address
    stall,           // accepts and never answers
    early_close,     // closes in the middle of the headers
  };

  explicit update_server(const test_certificates& certificates);

  bool start();            // listens on 127.0.0.1 at a free port
  QString origin() const;  // "https://127.0.0.1:<port>"
  void set_mode(mode m) { mode_ = m; }
  void set_body(const QByteArray& body) { body_ = body; }
  int requests() const { return requests_; }

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  void answer(QSslSocket* socket);

  test_certificates certificates_;
  mode mode_ = mode::serve;
  QByteArray body_;
  int requests_ = 0;
};

}  // namespace ts::tools
