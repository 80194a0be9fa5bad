// Reading statement files into the main window: the file box, "Browse" and the hand-over of a
// file's lines to the statement readers.
//
// LoadFile is a first, plain version (decode, read, collect); the full loading (fallback
// decodings, progress on the tab, re-dating after an order change, the "Input Dates:" reload)
// replaces it.

#include "form_main.h"
#include "ui_form_main.h"

#include "CodePage.h"
#include "MainMessages.h"
#include "ParserHelper.h"
#include "ParsedTransaction.h"
#include "ReviewGridModel.h"
#include "TextUtils.h"
#include "utils.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool acceptedStatementExtension(const QString &fileName)
{
    static const QStringList accepted = {QStringLiteral(".QIF"), QStringLiteral(".QMTF"), QStringLiteral(".QBO"),
                                         QStringLiteral(".OFX"), QStringLiteral(".QFX")};
    return accepted.contains(UpperAscii(LowerFileExt(fileName)));
}

} // namespace

bool TfmMain::FileNameIsPlaceholder() const
{
    return ui->edFileName->text() == MainMessage(MainMsg::FileNamePlaceholder);
}

void TfmMain::edFileNameEnter()
{
    if (FileNameIsPlaceholder())
        ui->edFileName->clear();
    ui->edFileName->setStyleSheet(QString());
}

void TfmMain::edFileNameExit()
{
    if (ui->edFileName->text().isEmpty()) {
        ui->edFileName->setStyleSheet(QStringLiteral("QLineEdit { color: palette(mid); font-style: italic; }"));
        ui->edFileName->setText(MainMessage(MainMsg::FileNamePlaceholder));
    }
}

void TfmMain::btReadFileClick()
{
    const QString text = Trim(ui->edFileName->text());
    if (text != MainMessage(MainMsg::FileNamePlaceholder)) {
        if (FOpenDialog.initialFolder.isEmpty()) {
            const QString folder = QFileInfo(text).absolutePath();
            FOpenDialog.initialFolder = (!text.isEmpty() && QFileInfo(folder).isDir()) ? folder : DownloadsFolderPath();
        }
        FOpenDialog.fileName = QFileInfo(ui->edFileName->text()).fileName();
    } else if (FOpenDialog.initialFolder.isEmpty()) {
        FOpenDialog.initialFolder = DownloadsFolderPath();
    }
    FOpenDialog.parent = this;
    const FileDialogResult result = AppServices::current().openFileDialog(FOpenDialog);
    if (!result.accepted || result.files.isEmpty())
        return;
    ClearListView();
    ui->meFileSource->clear();
    for (const QString &file : result.files) {
        ui->edFileName->setText(file);
        FOpenDialog.initialFolder = QFileInfo(file).absolutePath();
        edFileNameEnter();
        LoadAndShowFile(file);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TfmMain::LoadAndShowFile(const QString &aFileName)
{
    if (QFileInfo(aFileName).isFile() && acceptedStatementExtension(aFileName))
        LoadFile(aFileName);
    ui->laHelpHint->clear();
    FillPayeeCategoryMapping();
    UpdateTransactionsView();
    UpdateAccountMapping();
}

void TfmMain::LoadFile(const QString &aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        NoteInputFailure(aFileName);
        return;
    }
    const QString text = DecodeStatementBytes(file.readAll());
    QStringList lines = SplitLines(text);
    ui->meFileSource->setPlainText(text);
    ParseStatementStrings(
        lines, aFileName, QString(), [](int, int) { return true; },
        [this](TParsedTransaction *T) {
            if (T)
                FGrid->AddTransaction(T);
        },
        nullptr, nullptr, [this] { ClearListView(); }, QString());
}
