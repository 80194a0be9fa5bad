#include "core/text/FnvHash.h"

QString FnvHashText(const QString &text)
{
    quint32 hash = 0x811C9DC5u;
    const QByteArray bytes = text.toUtf8();
    for (char c : bytes) {
        hash ^= quint32(uchar(c));
        hash *= 16777619u;
    }
    return QString::number(hash);
}
