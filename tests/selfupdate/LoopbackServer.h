/*
 * Serves prepared HTTP answers on the loopback interface for tests. The constructor listens on a
 * port the system picks, and url() builds addresses from that port. Each socket gathers bytes
 * until the blank line that ends the request head, takes the path from the request line, counts it
 * and answers with the Answer set for it, or 404 "not found". A chunked body is written by a timer
 * that the socket owns.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the update tests: each path answers with a prepared
// status, body and headers; a body may come slowly in chunks, and a path may stay silent.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class LoopbackServer : public QObject
{
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool announceLength = true;  // Content-Length header (otherwise the connection closes)
        QByteArray extraHeaders;     // e.g. "Location: http://127.0.0.1/x\r\n"
        int chunkSize = 0;           // >0: the body comes in chunks of this size ...
        int chunkDelayMs = 0;        // ... this far apart
        bool silent = false;         // accepts the connection and never answers
    };

    LoopbackServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // all of them.
            while (QTcpSocket *socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRequest(socket); });
        });
        server.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    void set(const QString &path, const Answer &answer) { answers.insert(path, answer); }
    void set(const QString &path, int status, const QByteArray &body)
    {
        Answer a;
        a.status = status;
        a.body = body;
        set(path, a);
    }
    int requestsFor(const QString &path) const { return requests.value(path); }

private:
    void onRequest(QTcpSocket *socket)
    {
        // A request head can arrive over several readyRead calls, so the bytes are kept per socket
        // until the head is complete.
        QByteArray &buffer = pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated word of the first line, e.g. "GET /a?x HTTP/1.1"
        // gives "/a?x".
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        pending.remove(socket);
        const QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
        requests[path] += 1;
        const Answer answer = answers.value(path, Answer{404, "not found"});
        // A silent path is still counted but gets no reply, and its socket stays open.
        if (answer.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
        if (answer.announceLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "Connection: close\r\n" + answer.extraHeaders + "\r\n";
        socket->write(head);
        if (answer.chunkSize <= 0) {
            socket->write(answer.body);
            socket->disconnectFromHost();
            return;
        }
        auto *timer = new QTimer(socket);
        // The lambda is copied by value, so the shared position lets each tick continue where the
        // last one stopped.
        auto offset = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> guard(socket);
        connect(timer, &QTimer::timeout, socket, [answer, offset, guard, timer] {
            if (!guard)
                return;
            // For a 10-byte body with chunkSize 4, the ticks write 4, 4 and 2 bytes, and the
            // fourth tick closes the connection.
            if (*offset >= answer.body.size()) {
                timer->stop();
                guard->disconnectFromHost();
                return;
            }
            guard->write(answer.body.mid(*offset, answer.chunkSize));
            *offset += answer.chunkSize;
        });
        // The first chunk is sent only after one delay has passed.
        timer->start(answer.chunkDelayMs);
    }

    QTcpServer server;
    QHash<QString, Answer> answers;
    QHash<QString, int> requests;
    QHash<QTcpSocket *, QByteArray> pending;
};
