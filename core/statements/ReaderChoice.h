#pragma once
// Choice of the statement reader by the file name's extension.

#include <QString>
#include <QStringList>

#include "core/model/ParsedTransaction.h"
#include "core/model/StatementReadOutcome.h"

// Upper-cased extensions (without dot) read by the OFX-family reader and by the QIF reader.
const QStringList &OFXFamilyExtensions(); // OFX, QFX, OFC, QBO, ASO
const QStringList &QIFExtensions();       // QIF, QMTF

// Hands the lines of one statement file to the reader that the extension of fileName calls for
// and returns that reader's result; 0 without any callback when no reader takes the file.
// The QIF reader may split lines, so list can grow. outcome, when given, receives what the
// reader learned about the text as a whole (nothing found when no reader takes the file).
int ParseStatementStrings(QStringList &list, const QString &fileName, const QString &aDateFormat,
                          const TLoadCallback &loadCallback, const TImportItemCallback &viewCallback,
                          const TImportCategoryItemCallback &categoryCallback,
                          const TImportMemorizedItemCallback &memorizedCallback,
                          const TImportResetCallback &resetCallback, const QString &aCurrency,
                          StatementReadOutcome *outcome = nullptr);
