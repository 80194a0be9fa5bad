#pragma once
// The install notice sent once, on the first run, and the small form-posting helpers it uses.
//
// A form is a list of "name=value" lines. The body is every pair, in order, as
// name + "=" + value + "&" (the last pair ends with "&" too), names and values percent-encoded
// (letters, digits and "-._~" stay as they are, so ordinary values are sent unchanged), encoded
// as UTF-8 and POSTed with the content type "application/x-www-form-urlencoded; charset=UTF-8"
// and "Accept-Charset: UTF-8". Redirects are not followed; any status outside 2xx, a connection
// failure or the time-out counts as a failure. The calls block on a local event loop.

#include <QString>
#include <QStringList>

// Sends the install notice (fields app, version, cin = Trim(UpperCase(installationId)),
// installed = "1", os = "win"; empty values are left out). Never fails, shows nothing.
void NotifyInstalled(const QString &url, const QString &app, const QString &version, const QString &installationId);

// True with the reply body (UTF-8) when the request succeeded; false (reply empty) otherwise.
bool PostForm(const QString &url, const QStringList &fields, QString &reply);
bool PostFormNoReply(const QString &url, const QStringList &fields);

// The request body PostForm sends for fields.
QByteArray FormBody(const QStringList &fields);

// Sets name=value in a form list: replaces the line of name (compared without regard to case)
// or appends one; an empty value removes the line.
void SetFormField(QStringList &fields, const QString &name, const QString &value);

// MD5 of text encoded as 7-bit ASCII (other characters become "?"), 32 upper-case hex digits.
QString MD5Hex(const QString &text);

// How long a form post may take before it counts as failed (15 s; tests shorten it).
int FormPostTimeoutMs();
void SetFormPostTimeoutMs(int ms);
