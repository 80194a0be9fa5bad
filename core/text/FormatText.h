#pragma once
// Fills "%s"/"%d"-style placeholders of texts that may come from a catalog, without ever failing.
//
// Placeholders: "%" [index ":"] ["-"] [width] ["." precision] type, type one of d u x s f n
// (either case), and "%%" for a "%". A placeholder whose argument is missing, or any "%" that
// does not start a placeholder, is copied as it stands. A number given to "%s" is written as its
// decimal text; a text given to "%d" is written as it stands.

#include <QString>
#include <initializer_list>
#include <variant>

class FormatArg
{
public:
    FormatArg(int v) : m_value(qint64(v)) {}
    FormatArg(long v) : m_value(qint64(v)) {}
    FormatArg(long long v) : m_value(qint64(v)) {}
    FormatArg(unsigned v) : m_value(qint64(v)) {}
    FormatArg(double v) : m_value(v) {}
    FormatArg(const QString &v) : m_value(v) {}
    FormatArg(const char *v) : m_value(QString::fromUtf8(v)) {}

    const std::variant<qint64, double, QString> &value() const { return m_value; }

private:
    std::variant<qint64, double, QString> m_value;
};

QString FormatText(const QString &pattern, std::initializer_list<FormatArg> args);
