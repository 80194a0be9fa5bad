#pragma once
// Shared pieces of the translator tests: a recording window and a fixture that gives each
// test a fresh translator state, a temporary catalog folder and a known user locale.

#include "platform/LocaleInfo.h"
#include "platform/Registry.h"
#include "localization/Translator.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPair>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

class RecordingWindow : public ITranslatable
{
public:
    explicit RecordingWindow(QString section) : section_(std::move(section)) {}

    void Translate(quint16 iKey, const QString &value) override
    {
        if (throwOn && throwOn(iKey))
            throw std::runtime_error("window refused the text");
        calls.append(qMakePair(iKey, value));
    }
    QString GetTranslateSectionName() override { return section_; }
    void PostTranslate() override { ++postCount; }

    // The last text received for an id (empty when none).
    QString textOf(quint16 id) const
    {
        QString t;
        for (const auto &c : calls)
            if (c.first == id)
                t = c.second;
        return t;
    }

    QList<QPair<quint16, QString>> calls;
    int postCount = 0;
    std::function<bool(quint16)> throwOn;

private:
    QString section_;
};

class TranslatorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        savedLocale = QLocale();
        ResetTranslator();
        Registry::ClearTestValues();
    }
    void TearDown() override
    {
        ResetTranslator();
        Registry::ClearTestValues();
        QLocale::setDefault(savedLocale);
    }

    // Writes raw bytes as <folder>/<name>.
    QString writeFile(const QString &name, const QByteArray &bytes, const QString &where = QString())
    {
        const QString path = (where.isEmpty() ? folder : where) + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    QString folder;
    QLocale savedLocale;
};
