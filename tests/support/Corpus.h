#pragma once
// Where the shared corpus of real statements is: the folder named by the environment variable
// CORVATEL_CORPUS_DIR when set, else the folder the build was configured with. The corpus lives
// outside the project; a checkout without it skips the tests that read it, saying why.

#include <QDir>
#include <QString>

#include <string>

inline QString StatementCorpusDir()
{
    const QString fromEnvironment = qEnvironmentVariable("CORVATEL_CORPUS_DIR");
    return QDir::cleanPath(fromEnvironment.isEmpty() ? QStringLiteral(CORVATEL_CORPUS_DIR) : fromEnvironment);
}

// Empty when the corpus is there; otherwise the reason to give for skipping.
inline std::string MissingCorpusReason()
{
    const QDir dir(StatementCorpusDir());
    if (dir.exists() && !dir.isEmpty())
        return {};
    return "no statement corpus at " + StatementCorpusDir().toStdString() +
           " (set CORVATEL_CORPUS_DIR to the folder of the shared statements to run this test)";
}
