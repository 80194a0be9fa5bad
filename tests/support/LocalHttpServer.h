#pragma once
// A small HTTP server on 127.0.0.1 for tests: records every complete request (headers and body)
// and answers each with a fixed status, extra headers and body.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer : public QObject
{
public:
    explicit LocalHttpServer(int status = 200, QByteArray reply = "OK", QByteArray extraHeaders = QByteArray())
        : m_status(status)
        , m_reply(std::move(reply))
        , m_extraHeaders(std::move(extraHeaders))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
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
        buffer.clear();
        if (!m_answering)
            return;
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\n" + m_extraHeaders +
                      "Content-Length: " + QByteArray::number(m_reply.size()) + "\r\nConnection: close\r\n\r\n" +
                      m_reply);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_status;
    QByteArray m_reply;
    QByteArray m_extraHeaders;
    bool m_answering = true;
};
