/*
 * Appends timestamped lines to a list the caller attaches and owns, and does nothing until one is
 * attached. Each line is the current clock time, in the system locale's long format minus its
 * time-zone letter, then a colon, then the text.
 */
#include "app/services/AppLog.h"

#include <QLocale>
#include <QTime>

#include "core/dates/Clock.h"
#include "core/dates/DateTimeValue.h"

namespace {

QStringList *g_log = nullptr;

// The locale's long time format without its time-zone part.
QString TimeText()
{
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    format = format.trimmed();
    return locale.toString(QDateTimeFromDateTime(Clock::Now()).time(), format);
}

} // namespace

void AppLog(const QString &text)
{
    if (!g_log)
        return;
    // Any exception from building the time text or appending is swallowed, so logging never throws
    // into its caller.
    try {
        g_log->append(TimeText() + QLatin1Char(':') + text);
    } catch (...) {
    }
}

void AttachAppLog(QStringList *lines)
{
    g_log = lines;
}
