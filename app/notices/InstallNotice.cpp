/*
 * Sends form posts without showing anything. SetFormField edits a list of name=value lines,
 * FormBody percent-encodes that list into the request body, and PostForm posts it and waits on a
 * local event loop bounded by a timer. NotifyInstalled combines these into one post whose result
 * is not used, and MD5Hex hashes text reduced to 7-bit ASCII. The only shared state is the
 * time-out in milliseconds, which every PostForm reads.
 */
#include "app/notices/InstallNotice.h"

#include "core/text/TextUtils.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// Read at each post, both for the transfer time-out and for the whole-request guard.
int g_timeoutMs = 15000;

QByteArray encodePart(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

int FormPostTimeoutMs()
{
    return g_timeoutMs;
}

void SetFormPostTimeoutMs(int ms)
{
    // Zero or a negative value restores the 15000 ms default rather than turning the time-out off.
    g_timeoutMs = ms > 0 ? ms : 15000;
}

void SetFormField(QStringList &fields, const QString &name, const QString &value)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const qsizetype eq = fields.at(i).indexOf(QLatin1Char('='));
        const QString lineName = eq < 0 ? fields.at(i) : fields.at(i).left(eq);
        // Only the first matching line is changed. Example: with {"App=1"}, setting "app" to "2"
        // gives {"app=2"}, and setting it to "" removes the line.
        if (lineName.compare(name, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                fields.removeAt(i);
            else
                fields[i] = name + QLatin1Char('=') + value;
            return;
        }
    }
    if (!value.isEmpty())
        fields.append(name + QLatin1Char('=') + value);
}

QByteArray FormBody(const QStringList &fields)
{
    QByteArray body;
    for (const QString &line : fields) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        body += encodePart(name);
        body += '=';
        body += encodePart(value);
        // Example: {"a=b c", "x"} gives "a=b%20c&x=&"; a line without "=" is a name with an empty
        // value.
        body += '&';
    }
    return body;
}

bool PostForm(const QString &url, const QStringList &fields, QString &reply)
{
    reply.clear();
    try {
        const QUrl address(url);
        // A string without a scheme is refused here, before any network manager is created.
        if (!address.isValid() || address.scheme().isEmpty())
            return false;
        QNetworkAccessManager manager;
        QNetworkRequest request(address);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
        request.setRawHeader(QByteArrayLiteral("Accept-Charset"), QByteArrayLiteral("UTF-8"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(g_timeoutMs);

        QNetworkReply *answer = manager.post(request, FormBody(fields));
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(answer, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            answer->abort();
            loop.quit();
        });
        // The transfer time-out only counts idle time; the guard bounds the whole request.
        guard.start(g_timeoutMs);
        // A reply that has already finished leaves nothing to wait for, so the loop is entered
        // only while it is still running.
        if (!answer->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        guard.stop();

        // A reply without an HTTP status reads as 0 here and so fails the 2xx test.
        const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = !timedOut && answer->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        if (ok)
            reply = QString::fromUtf8(answer->readAll());
        delete answer;
        return ok;
    } catch (...) {
        reply.clear();
        return false;
    }
}

bool PostFormNoReply(const QString &url, const QStringList &fields)
{
    QString ignored;
    return PostForm(url, fields, ignored);
}

void NotifyInstalled(const QString &url, const QString &app, const QString &version, const QString &installationId)
{
    try {
        QStringList fields;
        SetFormField(fields, QStringLiteral("app"), app);
        SetFormField(fields, QStringLiteral("version"), version);
        // SetFormField drops empty values, so an empty installation id sends no cin field; the
        // post's result is ignored.
        SetFormField(fields, QStringLiteral("cin"), Trim(UpperAscii(installationId)));
        SetFormField(fields, QStringLiteral("installed"), QStringLiteral("1"));
        SetFormField(fields, QStringLiteral("os"), QStringLiteral("win"));
        PostFormNoReply(url, fields);
    } catch (...) {
        // The notice is a courtesy: nothing is shown and nothing is retried.
    }
}

QString MD5Hex(const QString &text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar c : text)
        ascii.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex()).toUpper();
}
