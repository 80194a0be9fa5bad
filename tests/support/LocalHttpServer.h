#pragma once
// A small HTTP server on 127.0.0.1 for tests: records every complete request (headers and body)
// and answers each with a fixed status, extra headers and body, or with the answer prepared for
// its path (which may leave out the length, come slowly in chunks, or never come). Given a TLS
// configuration (a certificate and its key) it speaks HTTPS instead.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

class LocalHttpServer : public QObject
{
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders;    // e.g. "Location: /x\r\n"
        bool announceLength = true; // Content-Length (otherwise the end of the connection ends the body)
        int chunkSize = 0;          // > 0: the body comes in chunks of this size ...
        int chunkDelayMs = 0;       // ... this far apart
        bool silent = false;        // the request is read and never answered
        bool endless = false;       // with chunkSize: the body is sent again and again, never ending
    };

    explicit LocalHttpServer(int status = 200, QByteArray reply = "OK", QByteArray extraHeaders = QByteArray(),
                             const std::optional<QSslConfiguration> &tls = std::nullopt)
        : m_status(status)
        , m_reply(std::move(reply))
        , m_extraHeaders(std::move(extraHeaders))
    {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // A TLS connection becomes pending once its handshake is done.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
                if (socket->bytesAvailable() > 0)
                    onRead(socket);
            }
        });
        m_server->listen(QHostAddress::LocalHost, 0);
        m_scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
    }
    QString base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(m_scheme).arg(m_server->serverPort()); }
    QString url(const QString &path) const { return base() + path; }
    // Requests for path get this answer instead of the fixed one.
    void setAnswer(const QString &path, const Answer &answer) { m_answers.insert(path.toLatin1(), answer); }
    void setAnswer(const QString &path, int status, const QByteArray &body)
    {
        Answer answer;
        answer.status = status;
        answer.body = body;
        setAnswer(path, answer);
    }
    // How many requests asked for path.
    int requestsFor(const QString &path) const
    {
        int count = 0;
        for (int i = 0; i < requests.size(); ++i)
            count += requestLine(i).split(' ').value(1) == path.toLatin1() ? 1 : 0;
        return count;
    }
    // A server that reads requests but never answers (the client runs into its time-out).
    void setAnswering(bool answering) { m_answering = answering; }

    QList<QByteArray> requests;

    QByteArray requestLine(int i = 0) const { return requests.value(i).left(requests.value(i).indexOf("\r\n")); }
    QByteArray body(int i = 0) const
    {
        const QByteArray &r = requests.value(i);
        const qsizetype end = r.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : r.mid(end + 4);
    }
    QByteArray header(const QByteArray &name, int i = 0) const
    {
        const QByteArray &r = requests.value(i);
        for (const QByteArray &line : r.left(r.indexOf("\r\n\r\n")).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith(name.toLower() + ':'))
                return l.mid(name.size() + 1).trimmed();
        }
        return QByteArray();
    }

private:
    void onRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            if (line.trimmed().toLower().startsWith("content-length:"))
                length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        requests.append(buffer);
        const QByteArray path = requestLine(int(requests.size()) - 1).split(' ').value(1);
        buffer.clear();
        if (!m_answering)
            return;
        Answer answer;
        answer.status = m_status;
        answer.body = m_reply;
        answer.extraHeaders = m_extraHeaders;
        answer = m_answers.value(path, answer);
        if (answer.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n" + answer.extraHeaders;
        if (answer.announceLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n");
        if (answer.chunkSize <= 0) {
            socket->write(answer.body);
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, answer] {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop(); // the client went away
                return;
            }
            if (answer.endless && *sent >= answer.body.size())
                *sent = 0;
            if (*sent >= answer.body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(answer.body.mid(*sent, answer.chunkSize));
            *sent += answer.chunkSize;
        });
        timer->start(answer.chunkDelayMs);
    }

    std::unique_ptr<QTcpServer> m_server;
    QString m_scheme;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_status;
    QByteArray m_reply;
    QByteArray m_extraHeaders;
    QHash<QByteArray, Answer> m_answers;
    bool m_answering = true;
};
