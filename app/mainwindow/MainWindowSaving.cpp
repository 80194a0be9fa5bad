// Converting and saving from the main window: the checked rows, the save dialog and the name it
// proposes, the QIF writer's options, the encodings of the file, "Open After Save" and the
// target's date rule.

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MainWindowInternal.h"
#include "ui_MainWindow.h"

#include "core/text/CodePage.h"
#include "app/mainwindow/MainMessages.h"
#include "core/model/ParsedTransaction.h"
#include "core/qif/QIFParser.h"
#include "app/reviewgrid/ReviewGridModel.h"
#include "core/text/TextUtils.h"
#include "app/services/DesktopHelpers.h"
#include "platform/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <utility>

namespace {

const char *CodePageOfEncoding(const QString &encodingName)
{
    if (encodingName == QLatin1String("Hebrew"))
        return "windows-1255";
    if (encodingName == QLatin1String("Japanese"))
        return "windows-31j";
    return "windows-1252";
}

// Why a file could not be saved, in words: a missing folder is named as such, anything else
// as the system tells it (permission, disk full, ...).
QString SaveFailureReason(const QString &fileName, const QString &systemReason)
{
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists())
        return QStringLiteral("the folder does not exist");
    if (info.isDir())
        return QStringLiteral("a folder of that name exists");
    return systemReason.isEmpty() ? QStringLiteral("unknown error") : systemReason;
}

} // namespace

QString OutputTargetProblem(const NameState &state)
{
    // What a link leads to names the refusal of one that leads to no regular file; any other link
    // is refused too, since a save never writes through a link (another user may have put it
    // there, pointing at a file of the saver's).
    if (state.loop)
        return QStringLiteral("not a regular file but a loop of symbolic links; it is left as it is");
    const QString link =
        state.link ? QStringLiteral("a symbolic link; nothing is written through it, and it is left as it is") : QString();
    const char *kind = nullptr;
    switch (state.kind) {
    case NameKind::Nothing:
    case NameKind::RegularFile:
        return link;
    case NameKind::Folder:
        return QStringLiteral("a folder of that name exists");
    case NameKind::Fifo:
        kind = "a named pipe (FIFO)";
        break;
    case NameKind::Socket:
        kind = "a socket";
        break;
    case NameKind::Device:
        kind = "a device";
        break;
    case NameKind::Other:
        kind = "something other than a file";
        break;
    }
    return QStringLiteral("not a regular file but %1; it is left as it is").arg(QLatin1String(kind));
}

QString OutputTargetProblem(const QString &fileName)
{
    return fileName.isEmpty() ? QString() : OutputTargetProblem(ExamineName(fileName));
}

bool SameExistingFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void TfmMain::ShowSaveFailure(const QString &aFileName, const QString &reason)
{
    // The window's text, then where and why: on a second line in the window, on the same line
    // on a quiet conversion's stderr.
    const QString where = ShownFileName(aFileName) + QStringLiteral(": ") + reason;
    AppMessageBox(MainMessage(MainMsg::CannotSaveFile) + (isCommandLineQuiet() ? QStringLiteral(": ") : QStringLiteral("\n")) + where,
                  MsgBox::Ok | MsgBox::IconInformation);
}

bool TfmMain::RefuseOutputTarget(const QString &aFileName)
{
    const QString problem = OutputTargetProblem(aFileName);
    if (problem.isEmpty())
        return false;
    ShowSaveFailure(aFileName, problem);
    return true;
}

QList<TParsedTransaction *> TfmMain::PrepareTransactionList()
{
    return FGrid->CheckedTransactions();
}

QString TfmMain::ProposedSaveName(const QString &fileBoxText, bool isPlaceholder)
{
    const QString name = NamePart(fileBoxText);
    QString base = ChangeFileExt(name, QString());
    if (isPlaceholder || base.isEmpty())
        base = QStringLiteral("file1.qif");
    QString proposal = ChangeFileExt(base, QStringLiteral(".qif"));
    if (UpperChars(name) == UpperChars(proposal))
        proposal = ChangeFileExt(proposal, QString()) + QStringLiteral("-new.qif");
    return proposal;
}

void TfmMain::btSaveClick()
{
    ApplyMappingEdits();
    QList<TParsedTransaction *> list = PrepareTransactionList();
    if (list.isEmpty())
        return;
    const QString boxText = ui->edFileName->text();
    const bool placeholder = FileNameIsPlaceholder();
    if (FSaveDialog.initialFolder.isEmpty())
        FSaveDialog.initialFolder = FolderPart(boxText);

    FSaveDialog.fileName = ProposedSaveName(boxText, placeholder);
    FSaveDialog.filter = QStringLiteral("(*.qif)|*.qif");
    FSaveDialog.filterIndex = 1;
    FSaveDialog.overwritePrompt = true;
    FSaveDialog.parent = this;
    const FileDialogResult result = AppServices::current().saveFileDialog(FSaveDialog);
    if (!result.accepted || result.fileName().isEmpty())
        return;
    const QString chosen = result.fileName();
    FSaveDialog.fileName = chosen;

    // The dialog asked about the name typed; a different final name that exists is asked about
    // here. A name that ends in ".qif" in any case is the name confirmed: it is written as it is
    // ("STATEMENT.QIF" is replaced, never written beside as "STATEMENT.qif").
    const QString fileName =
        LowerFileExt(chosen) == QLatin1String(".qif") ? chosen : ChangeFileExt(chosen, QStringLiteral(".qif"));
    if (fileName != chosen && QFileInfo::exists(fileName) &&
        !AskYesNo(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(fileName)))
        return;

    if (SaveQIFFile(fileName, list) && ui->ckOpenAfterSave->isChecked())
        ShellOpenDocument(fileName);
    MemorizeAccountMapping();
}

namespace {

// Hands the encoded bytes of text (lines already ended by CR LF) to sink a block at a time,
// each block cut after a line end, so the bytes of a whole large text never exist at once.
// False as soon as sink refuses. The byte-order mark is the caller's. Given unencodable, the
// characters the code page lacks (written as "?") are added to it.
template <typename Sink>
bool EncodeQIFBlocksTo(QStringView text, bool utf8, const char *codePage, Sink &&sink,
                       qsizetype *unencodable = nullptr)
{
    constexpr qsizetype kBlock = 1 << 16;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = std::min(text.size(), from + kBlock);
        if (to < text.size()) {
            // End the block after the last line end in it; a line longer than a block goes whole.
            qsizetype lineEnd = text.lastIndexOf(u'\n', to - 1);
            if (lineEnd < from)
                lineEnd = text.indexOf(u'\n', to);
            to = lineEnd < 0 ? text.size() : lineEnd + 1;
        }
        const QStringView block = text.sliced(from, to - from);
        // Plain ASCII reads the same in every code page written here.
        const bool ascii = std::all_of(block.cbegin(), block.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii && unencodable)
            *unencodable += CountUnencodable(block, codePage);
        if (!sink(ascii ? block.toLatin1()
                        : utf8 ? block.toUtf8() : EncodeCodePage(block.toString(), codePage)))
            return false;
        from = to;
    }
    return true;
}

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

} // namespace

QByteArray TfmMain::EncodeQIFLines(const QStringList &lines, bool utf8, const QString &encodingName)
{
    QString text;
    for (const QString &line : lines) {
        text.append(line);
        text.append(QLatin1String("\r\n"));
    }
    QByteArray out = utf8 ? kUtf8Mark : QByteArray();
    EncodeQIFBlocksTo(text, utf8, CodePageOfEncoding(encodingName), [&out](const QByteArray &bytes) {
        out.append(bytes);
        return true;
    });
    return out;
}

TfmMain::EncodingLoss TfmMain::CheckEncoding(QStringView text, bool utf8, const QString &encodingName)
{
    EncodingLoss loss;
    if (utf8)
        return loss;
    loss.count = CountUnencodable(text, CodePageOfEncoding(encodingName));
    if (loss.count == 0)
        return loss;
    loss.holdingEncoding = QStringLiteral("UTF-8");
    for (const QString &other : {QStringLiteral("Western"), QStringLiteral("Japanese"), QStringLiteral("Hebrew")}) {
        if (qstrcmp(CodePageOfEncoding(other), CodePageOfEncoding(encodingName)) != 0 &&
            CountUnencodable(text, CodePageOfEncoding(other)) == 0) {
            loss.holdingEncoding = other;
            break;
        }
    }
    return loss;
}

namespace {

// Characters the file's encoding lacks become "?": the user decides whether to write them so
// (true) or to go back to the window (false). A quiet conversion writes them and says so on
// one line.
bool AcceptEncodingLoss(const TfmMain::EncodingLoss &loss, const QString &encodingName, bool quiet)
{
    if (loss.count == 0)
        return true;
    const QString lost = QStringLiteral("%1 character(s) cannot be written in the \"%2\" encoding")
                             .arg(loss.count)
                             .arg(encodingName);
    if (quiet) {
        AppMessageBox(lost + QStringLiteral(" and were written as \"?\"."), MsgBox::Ok | MsgBox::IconWarning);
        return true;
    }
    const QString holder = loss.holdingEncoding == QLatin1String("UTF-8")
                               ? QStringLiteral("UTF-8 holds them; it is written for the target \"YNAB\".")
                               : QStringLiteral("The \"%1\" encoding holds them.").arg(loss.holdingEncoding);
    return AppMessageBox(lost + QStringLiteral(" and would become \"?\" in the file.\n") + holder +
                             QStringLiteral("\n\nSave with \"?\" in their place?"),
                         MsgBox::YesNo | MsgBox::IconQuestion) == MsgBox::IdYes;
}

} // namespace

bool TfmMain::SaveQIFFile(const QString &aFileName, QList<TParsedTransaction *> &list)
{
    const int index = ui->cbTarget->currentIndex();
    const TQIFTarget target = TQIFTarget(index < 0 ? 0 : index);
    TQIFParser::SetDateFormat(OutputDateFormat());

    bool written = false;
    QString reason;
    try {
        SortTransactionsByAccount(list);
        // The text goes to the file as it is made, a chunk at a time; the file replaces an
        // existing one only once it is complete. Characters the encoding lacks are counted on
        // the way.
        const bool utf8 = TQIFParser::TargetWritesUtf8(target);
        const QString encoding = ui->QIFOutputEncoding->currentText();
        const char *codePage = CodePageOfEncoding(encoding);
        qsizetype lost = 0;
        // The file lands at the name by a rename in its folder, so nothing is ever written through
        // whatever the name holds. A pipe, socket, device or folder under that name is never
        // replaced by a file, nor is a link (whatever it leads to), found at the start or at the end.
        ReplacingFile file(aFileName);
        const auto put = [&file](const QByteArray &bytes) { return file.write(bytes); };
        written = file.open();
        written = written && (!utf8 || put(kUtf8Mark)) &&
                  WriteQIFFileText(list, target, ui->rbQIFOutComma->isChecked(),
                                   quint8(ui->edQIFDecimalAmounts->value()), quint8(ui->edQIFDecimalShares->value()),
                                   ui->ckMarkAllCleared->isChecked(), [&](QStringView chunk) {
                                       return EncodeQIFBlocksTo(chunk, utf8, codePage, put, utf8 ? nullptr : &lost);
                                   });
        if (written && lost > 0) {
            // Seldom: the text once more, whole, to name an encoding that holds every character.
            // Declined, the file is never committed and nothing is written.
            const QString text =
                QIFFileText(list, target, ui->rbQIFOutComma->isChecked(), quint8(ui->edQIFDecimalAmounts->value()),
                            quint8(ui->edQIFDecimalShares->value()), ui->ckMarkAllCleared->isChecked());
            if (!AcceptEncodingLoss(CheckEncoding(text, utf8, encoding), encoding, isCommandLineQuiet()))
                return false;
        }
        written = written && file.commit();
        if (!written)
            reason = file.refused() ? OutputTargetProblem(file.refusedName())
                                    : SaveFailureReason(aFileName, file.errorString());
    } catch (const std::bad_alloc &) {
        written = false;
        reason = QStringLiteral("not enough memory");
    } catch (...) {
        written = false;
        reason = QStringLiteral("unexpected error");
    }
    if (!written)
        ShowSaveFailure(aFileName, reason);
    return written;
}

void TfmMain::cbTargetChange()
{
    const int index = ui->cbTarget->currentIndex();
    const QString fixed = TQIFParser::OutputDateFormatForTarget(TQIFTarget(index < 0 ? 0 : index));
    // The box shows the target's fixed format while that target is chosen; the user's own waits
    // aside and comes back with a target that fixes none.
    if (!fixed.isEmpty()) {
        if (!std::exchange(FTargetDates, true))
            FUserDateFormat = ui->edQIFDateFormat->currentText();
        ui->edQIFDateFormat->setEditText(fixed);
        ui->edQIFDateFormat->setEnabled(false);
    } else {
        if (std::exchange(FTargetDates, false))
            ui->edQIFDateFormat->setEditText(FUserDateFormat);
        ui->edQIFDateFormat->setEnabled(true);
    }
}
