#pragma once
// The certificates of the tests' HTTPS servers (tests/support/tls): a test authority and, signed
// by it, a certificate for 127.0.0.1 with its key. Test fixtures only; nothing outside the tests
// trusts the authority.

#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace TestTls {

inline QByteArray Fixture(const char *name)
{
    QFile f(QStringLiteral(CORVATEL_SOURCE_DIR "/tests/support/tls/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The authority that signed the server's certificate; trusted only where a test says so.
inline QList<QSslCertificate> Authority()
{
    return QSslCertificate::fromData(Fixture("ca.pem"));
}
// A server's side: the certificate for 127.0.0.1 and its key.
inline QSslConfiguration Server()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(Fixture("server.pem")));
    tls.setPrivateKey(QSslKey(Fixture("server.key"), QSsl::Rsa));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificates
    return tls;
}

} // namespace TestTls
