/*
 * Runs a local HTTPS server that gives canned replies, and makes the certificates it needs.
 * make_certificates builds an authority and a server certificate through the openssl program,
 * trust_authority makes clients in this process accept that authority, and the server presents the
 * other certificate on each connection. Once encryption is up, incoming bytes reach answer, which
 * waits for complete headers and then replies by the current mode. Call start before origin, since
 * the port is unknown until the server listens.
 */
#include "update_server/update_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

namespace ts::tools {
namespace {

bool openssl(const QString& folder, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("openssl"), arguments);
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Changes the process-wide default, so only sockets and requests that take their configuration
// from it afterwards see the new authority. Each call appends, and nothing here removes an entry.
void trust_authority(const QSslCertificate& authority) {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> cas = conf.caCertificates();
  cas.append(authority);
  conf.setCaCertificates(cas);
  QSslConfiguration::setDefaultConfiguration(conf);
}

test_certificates make_certificates(const QString& folder, const QString& name) {
  QDir().mkpath(folder);
  const QString ca = name + QStringLiteral("_ca");
  const QString server = name + QStringLiteral("_server");
  QFile ext(folder + QStringLiteral("/") + name + QStringLiteral(".ext"));
  if (ext.open(QIODevice::WriteOnly)) ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  ext.close();
  // The order matters: the last command signs the second one's request with the first one's key.
  // && stops at the first failure, and the result is then empty.
  const bool made =
      openssl(folder, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + ca, "-keyout",
                       ca + ".key", "-out", ca + ".pem"}) &&
      openssl(folder, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", server + ".key",
                       "-out", server + ".csr"}) &&
      openssl(folder, {"x509", "-req", "-in", server + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                       "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out", server + ".pem"});
  test_certificates out;
  if (!made) return out;
  out.authority = QSslCertificate(read(folder + "/" + ca + ".pem"));
  out.server = QSslCertificate(read(folder + "/" + server + ".pem"));
  out.key = QSslKey(read(folder + "/" + server + ".key"), QSsl::Rsa);
  return out;
}

update_server::update_server(const test_certificates& certificates) : certificates_(certificates) {}

// Port 0 lets the system pick a free port, which serverPort then reports.
bool update_server::start() { return listen(QHostAddress::LocalHost, 0); }

QString update_server::origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }

void update_server::incomingConnection(qintptr descriptor) {
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  socket->setLocalCertificate(certificates_.server);
  socket->setPrivateKey(certificates_.key);
  socket->setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
  connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
  // The socket frees itself on disconnect; one still open is freed with the server, its parent.
  connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), socket, [socket] { socket->abort(); });
  socket->startServerEncryption();
}

void update_server::answer(QSslSocket* socket) {
  // peek leaves the bytes buffered, so headers arriving in two pieces are seen whole on the second
  // readyRead and counted as one request.
  const QByteArray request = socket->peek(socket->bytesAvailable());
  if (!request.contains("\r\n\r\n")) return;
  socket->readAll();
  ++requests_;
  // "GET /a HTTP/1.1" gives "/a"; a request without a space gives an empty path.
  const QByteArray path = request.split(' ').value(1);
  const auto reply = [socket](const QByteArray& status, const QByteArray& headers, const QByteArray& body) {
    socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  };
  switch (mode_) {
    case mode::serve:
      reply("200 OK", "Content-Type: text/plain\r\n", body_);
      break;
    case mode::not_found:
      reply("404 Not Found", "", "driver_test=9.9.9\n");
      break;
    case mode::redirect_https:
      // A request for /a is sent to /moved/a, which matches here and gets the body; without this
      // test the redirect would repeat endlessly.
      if (path.startsWith("/moved")) {
        reply("200 OK", "", body_);
      } else {
        reply("301 Moved Permanently", "Location: " + origin().toLatin1() + "/moved" + path + "\r\n",
              "driver_test=9.9.9\n");
      }
      break;
    case mode::redirect_http:
      reply("301 Moved Permanently", "Location: http://127.0.0.1:" + QByteArray::number(serverPort()) + path + "\r\n",
            "driver_test=9.9.9\n");
      break;
    case mode::stall:
      break;
    case mode::early_close:
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n");
      // abort discards unsent data, so the partial headers must be pushed out first.
      socket->flush();
      socket->abort();
      break;
  }
}

}  // namespace ts::tools
