#pragma once
// Points HOME and XDG_CONFIG_HOME at a test's own folders and puts the previous values back
// (an XDG_CONFIG_HOME that was not set is unset again).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class HomeRedirect
{
public:
    void Point(const QString &home, const QString &config)
    {
        m_oldHome = qgetenv("HOME");
        m_oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
    }
    void Restore()
    {
        qputenv("HOME", m_oldHome);
        if (m_oldXdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldXdg);
    }

private:
    QByteArray m_oldHome, m_oldXdg;
};
