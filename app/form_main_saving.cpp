// Converting and saving from the main window: the checked rows, the target's date rule and the
// QIF file.
//
// btSaveClick and SaveQIFFile are placeholders until the save flow (save dialog, proposed name,
// encodings, "Open After Save") is in place.

#include "form_main.h"
#include "ui_form_main.h"

#include "QIFParser.h"
#include "ReviewGridModel.h"

QList<TParsedTransaction *> TfmMain::PrepareTransactionList()
{
    return FGrid->CheckedTransactions();
}

void TfmMain::btSaveClick()
{
}

bool TfmMain::SaveQIFFile(const QString &aFileName, QList<TParsedTransaction *> &list)
{
    Q_UNUSED(aFileName);
    Q_UNUSED(list);
    return false;
}

void TfmMain::cbTargetChange()
{
    const int index = ui->cbTarget->currentIndex();
    const QString fixed = TQIFParser::OutputDateFormatForTarget(TQIFTarget(index < 0 ? 0 : index));
    if (!fixed.isEmpty()) {
        ui->edQIFDateFormat->setEditText(fixed);
        ui->edQIFDateFormat->setEnabled(false);
    } else {
        ui->edQIFDateFormat->setEnabled(true);
    }
}
