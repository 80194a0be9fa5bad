#include "core/statements/ReaderChoice.h"

#include <QFileInfo>

#include "core/ofx/OFXReader.h"
#include "core/qif/QIFParser.h"
#include "core/text/TextUtils.h"

const QStringList &OFXFamilyExtensions()
{
    static const QStringList list = {QStringLiteral("OFX"), QStringLiteral("QFX"), QStringLiteral("OFC"),
                                     QStringLiteral("QBO"), QStringLiteral("ASO")};
    return list;
}

const QStringList &QIFExtensions()
{
    static const QStringList list = {QStringLiteral("QIF"), QStringLiteral("QMTF")};
    return list;
}

namespace {

// The extension of the file name without its dot, ASCII upper case; empty when there is none.
QString UpperExtension(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : UpperAscii(name.mid(dot + 1));
}

} // namespace

int ParseStatementStrings(QStringList &list, const QString &fileName, const QString &aDateFormat,
                          const TLoadCallback &loadCallback, const TImportItemCallback &viewCallback,
                          const TImportCategoryItemCallback &categoryCallback,
                          const TImportMemorizedItemCallback &memorizedCallback,
                          const TImportResetCallback &resetCallback, const QString &aCurrency,
                          StatementReadOutcome *outcome)
{
    if (outcome)
        *outcome = StatementReadOutcome();
    // Whole-word membership: an empty or partial extension ("", "FX") chooses no reader.
    const QString ext = UpperExtension(fileName);
    if (ext.isEmpty())
        return 0;
    if (OFXFamilyExtensions().contains(ext))
        return TOFXParser::ParseStrings(list, fileName, loadCallback, viewCallback, outcome);
    if (QIFExtensions().contains(ext))
        return TQIFParser::ParseStrings(list, fileName, loadCallback, viewCallback, categoryCallback,
                                        memorizedCallback, resetCallback, aDateFormat, aCurrency, outcome);
    return 0;
}
