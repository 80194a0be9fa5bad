#include "localization/SelfTranslate.h"
#include "ui_SelfTranslate.h"

#include "platform/product/ProductIdentity.h"
#include "core/text/CodePage.h"
#include "core/files/OwnFiles.h"
#include "platform/UserPrompts.h"
#include "platform/LocaleInfo.h"
#include "platform/ReplacingFile.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpressionValidator>
#include <QToolTip>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <exception>

namespace {

QStringList builtInEditorMessages()
{
    return {
        QStringLiteral("Could not save the language file. Please select another location"),
        QStringLiteral("Save the language file"),
        QStringLiteral("Received response:"),
        QStringLiteral("Unable to send the file.\r\nPlease send us the file by email (") +
            QLatin1String(BusinessModel::SupportEmail) + QLatin1Char(')'),
        QStringLiteral("Would you like to send the language file to us to be included on the official release?"),
        // Without the bracket itself: a catalog line holding one is a section header.
        QStringLiteral("A translation cannot hold an opening square bracket or a line break: the saved file "
                       "would read it as a new section or a new line."),
    };
}

QStringList &editorMessages()
{
    static QStringList table = builtInEditorMessages();
    return table;
}

TfmSelfTranslate::ExecHook &execHook()
{
    static TfmSelfTranslate::ExecHook hook;
    return hook;
}

// Grid cells: the name of a row (or its whole line when it has no "=") and whether it has one.
constexpr int NameRole = Qt::UserRole;
constexpr int HasValueRole = Qt::UserRole + 1;
// The translation cell's last accepted text.
constexpr int AcceptedRole = Qt::UserRole + 2;

// A translation can never hold "[" (the saved line would become a section header) nor a line break
// (the rest of the text would become a line of its own).
bool isRefusedTranslation(const QString &text)
{
    return text.contains(QLatin1Char('[')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Says beside `where` (below the rectangle `area` of it) why a translation was refused.
void showRefusal(QWidget *where, const QRect &area)
{
    QToolTip::showText(where->mapToGlobal(area.bottomLeft()), EditorMessage(5), where, area);
}

class TranslationCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\[\\r\\n]*")), line));
            // A refused key or paste would otherwise leave the cell unchanged without a word.
            QObject::connect(line, &QLineEdit::inputRejected, line, [line] { showRefusal(line, line->rect()); });
        }
        return editor;
    }
};

// Runs a handler's work; an exception never leaves the handler: its message is shown instead.
template <typename Work>
void guardedHandler(Work &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        PromptMessage(QString::fromLocal8Bit(e.what()), MsgBox::IconError);
    } catch (...) {
        PromptMessage(QStringLiteral("Unexpected error."), MsgBox::IconError);
    }
}

struct LanguageEntry {
    QString code;
    QString caption;
};

void addEntry(QList<LanguageEntry> &entries, const TMyLocaleInfo &info)
{
    const bool seen = std::any_of(entries.cbegin(), entries.cend(),
                                  [&](const LanguageEntry &e) { return e.caption == info.Caption; });
    if (!seen)
        entries.append({info.CountryLanguage, info.Caption});
}

// Sorts the entries by caption, ignoring case, fills the list and chooses the first entry whose
// code equals `chosen` (none when no entry does).
void fillLanguageList(QComboBox *box, QList<LanguageEntry> entries, const QString &chosen)
{
    std::stable_sort(entries.begin(), entries.end(), [](const LanguageEntry &a, const LanguageEntry &b) {
        return QString::localeAwareCompare(a.caption.toLower(), b.caption.toLower()) < 0;
    });
    box->clear();
    int index = -1;
    for (const LanguageEntry &e : entries) {
        box->addItem(e.caption, e.code);
        if (index < 0 && e.code == chosen)
            index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// The value of each name in catalog lines: the first line of a name counts (names compared
// ignoring case, blanks as they stand).
QHash<QString, QString> valuesByName(const QStringList &lines)
{
    QHash<QString, QString> values;
    values.reserve(lines.size());
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).toCaseFolded();
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1));
    }
    return values;
}

QByteArray formPart(const QByteArray &boundary, const QByteArray &disposition, const QByteArray &contentType,
                    const QByteArray &content)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\nContent-Type: " +
           contentType + "\r\n\r\n" + content + "\r\n";
}

// A quoted header value: the quote and line breaks cannot stand in it.
QByteArray quotedHeaderValue(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

} // namespace

QString EditorMessage(int index)
{
    return editorMessages().value(index);
}

void SetEditorMessage(int index, const QString &text)
{
    if (index >= 0 && index < editorMessages().size())
        editorMessages()[index] = text;
}

void ResetEditorMessages()
{
    editorMessages() = builtInEditorMessages();
}

void TfmSelfTranslate::SetExecHook(ExecHook hook)
{
    execHook() = std::move(hook);
}

// ---------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------

TfmSelfTranslate::TfmSelfTranslate(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::fmSelfTranslate>())
{
    ui->setupUi(this);
    ui->listTranslation->setColumnWidth(0, 243);
    ui->listTranslation->setColumnWidth(1, 292);
    ui->listTranslation->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    ui->listTranslation->setItemDelegateForColumn(1, new TranslationCellDelegate(ui->listTranslation));

    connect(ui->btLoad, &QPushButton::clicked, this, [this] { guardedHandler([this] { btLoadClick(); }); });
    connect(ui->btSave, &QPushButton::clicked, this, [this] { guardedHandler([this] { btSaveClick(); }); });
    for (QComboBox *list : {ui->cbExistingLanguageLocale, ui->cbLanguageLocale})
        connect(list, &QComboBox::activated, this,
                [this] { guardedHandler([this] { cbExistingLanguageLocaleChange(); }); });
    connect(ui->rbCreateNewTranslation, &QRadioButton::clicked, this,
            [this] { guardedHandler([this] { rbCreateNewTranslationClick(); }); });
    connect(ui->rbEditExistingTranslation, &QRadioButton::clicked, this,
            [this] { guardedHandler([this] { rbEditExistingTranslationClick(); }); });
    connect(ui->listTranslation, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (FFilling || item->column() != 1)
            return;
        guardedHandler([this, item] { listTranslationSetEditText(item->row(), item->text()); });
    });

    FillExistingLanguages();
    FillNewLanguages();
    btLoadClick();
    TranslatorInstance()->Translate(this);
}

TfmSelfTranslate::~TfmSelfTranslate()
{
    TranslatorInstance()->RemoveForm(this);
}

QString TfmSelfTranslate::ShowSelfTranslate(const QString &aLanguage, const QString &AppInternalName,
                                            const QString &AppVersion, const QString &aUrlHome)
{
    QString result = aLanguage;
    TfmSelfTranslate form(QApplication::activeWindow());
    form.UrlHome = aUrlHome;
    form.AppName = AppInternalName;
    form.AppVer = AppVersion;
    TMirvaneTranslator *translator = TranslatorInstance();
    if (translator->Language() == translator->GetDefaultLanguage()) {
        form.ui->rbEditExistingTranslation->setChecked(true);
        form.rbEditExistingTranslationClick();
    }
    const int answer = execHook() ? execHook()(form) : form.exec();
    if (answer == QDialog::Accepted)
        result = form.SelectedTargetLanguage();
    return result;
}

void TfmSelfTranslate::FillExistingLanguages()
{
    TMirvaneTranslator *translator = TranslatorInstance();
    QList<LanguageEntry> entries;
    for (const quint32 locale : LocaleInfo::SupportedLocales()) {
        for (const bool withCountry : {false, true}) {
            const TMyLocaleInfo info = TMirvaneTranslator::GetMyLocaleInfo(locale, withCountry);
            if (translator->IsTranslationAvailable(info.CountryLanguage))
                addEntry(entries, info);
        }
    }
    fillLanguageList(ui->cbExistingLanguageLocale, entries, translator->Language());
}

void TfmSelfTranslate::FillNewLanguages()
{
    QList<LanguageEntry> entries;
    for (const quint32 locale : LocaleInfo::SupportedLocales()) {
        addEntry(entries, TMirvaneTranslator::GetMyLocaleInfo(locale, false));
        addEntry(entries, TMirvaneTranslator::GetMyLocaleInfo(locale, true));
    }
    fillLanguageList(ui->cbLanguageLocale, entries, TranslatorInstance()->GetDefaultLanguage());
}

// ---------------------------------------------------------------------------------------
// Languages and modes
// ---------------------------------------------------------------------------------------

QString TfmSelfTranslate::GetSelectedLanguage(const QComboBox *cb)
{
    return cb->currentIndex() < 0 ? QString() : cb->currentData().toString();
}

QString TfmSelfTranslate::SelectedBaseLanguage() const
{
    return GetSelectedLanguage(ui->cbExistingLanguageLocale);
}

QString TfmSelfTranslate::SelectedTargetLanguage() const
{
    return ui->rbCreateNewTranslation->isChecked() ? GetSelectedLanguage(ui->cbLanguageLocale)
                                                   : GetSelectedLanguage(ui->cbExistingLanguageLocale);
}

void TfmSelfTranslate::updateSaveEnabled()
{
    // Without a target the file would be named ".lng".
    ui->btSave->setEnabled(!SelectedTargetLanguage().isEmpty());
}

void TfmSelfTranslate::ShowBasedOnControls(bool show)
{
    ui->laBasedOn->setVisible(show);
    ui->cbLanguageLocale->setVisible(show);
}

void TfmSelfTranslate::rbCreateNewTranslationClick()
{
    ShowBasedOnControls(true);
    updateSaveEnabled();
}

void TfmSelfTranslate::rbEditExistingTranslationClick()
{
    ShowBasedOnControls(false);
    updateSaveEnabled();
}

void TfmSelfTranslate::cbExistingLanguageLocaleChange()
{
    if (!FDirty)
        LoadTranslationGrid(SelectedBaseLanguage(), SelectedTargetLanguage());
    updateSaveEnabled();
}

void TfmSelfTranslate::btLoadClick()
{
    LoadTranslationGrid(SelectedBaseLanguage(), SelectedTargetLanguage());
    updateSaveEnabled();
}

// ---------------------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------------------

QStringList TfmSelfTranslate::GridLines() const
{
    QStringList lines;
    const QTableWidget *grid = ui->listTranslation;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *key = grid->item(row, 0);
        const QTableWidgetItem *value = grid->item(row, 1);
        const QString name = key ? key->data(NameRole).toString() : QString();
        if (key && key->data(HasValueRole).toBool())
            lines.append(name + QLatin1Char('=') + (value ? value->text() : QString()));
        else
            lines.append(name);
    }
    return lines;
}

void TfmSelfTranslate::setGridLines(const QStringList &lines)
{
    QTableWidget *grid = ui->listTranslation;
    grid->setRowCount(0);
    grid->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const QString &line = lines.at(row);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        auto *key = new QTableWidgetItem(eq < 0 ? line : line.left(eq));
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        key->setData(NameRole, eq < 0 ? line : line.left(eq));
        key->setData(HasValueRole, eq >= 0);
        auto *value = new QTableWidgetItem(eq < 0 ? QString() : line.mid(eq + 1));
        value->setData(AcceptedRole, value->text());
        if (eq < 0)
            value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, 0, key);
        grid->setItem(row, 1, value);
    }
}

void TfmSelfTranslate::LoadTranslationGrid(const QString &base, const QString &target)
{
    const bool dirty = FDirty;
    FFilling = true;
    TMirvaneTranslator *translator = TranslatorInstance();

    QStringList baseLines;
    if (translator->IsTranslationAvailable(base))
        translator->GetLanguageFile(base, baseLines);

    // The target's own catalog when it has rows, else a copy of the base; with neither the grid
    // keeps what it showed.
    QStringList lines = GridLines();
    bool loaded = false;
    bool haveTarget = false;
    if (translator->IsTranslationAvailable(target)) {
        translator->GetLanguageFile(target, lines);
        loaded = true;
        haveTarget = !lines.isEmpty();
    }
    if (!haveTarget && translator->IsTranslationAvailable(base)) {
        translator->GetLanguageFile(base, lines);
        loaded = true;
    }
    if (loaded)
        setGridLines(lines);

    // The left column shows the base text of each name, else the row's own text.
    const QHash<QString, QString> baseValues = valuesByName(baseLines);
    QTableWidget *grid = ui->listTranslation;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem *key = grid->item(row, 0);
        const QTableWidgetItem *value = grid->item(row, 1);
        if (!key || !key->data(HasValueRole).toBool())
            continue;
        const QString original = baseValues.value(key->data(NameRole).toString().toCaseFolded());
        key->setText(original.isEmpty() ? (value ? value->text() : QString()) : original);
    }
    FFilling = false;
    FDirty = dirty;
}

bool TfmSelfTranslate::listTranslationSetEditText(int row, const QString &text)
{
    QTableWidgetItem *value = ui->listTranslation->item(row, 1);
    if (!value)
        return false;
    if (isRefusedTranslation(text)) {
        FFilling = true;
        value->setText(value->data(AcceptedRole).toString());
        FFilling = false;
        QTableWidget *grid = ui->listTranslation;
        showRefusal(grid->viewport(), grid->visualItemRect(value));
        return false;
    }
    FFilling = true;
    if (value->text() != text)
        value->setText(text);
    value->setData(AcceptedRole, text);
    FFilling = false;
    FDirty = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Saving and uploading
// ---------------------------------------------------------------------------------------

bool TfmSelfTranslate::writeCatalog(const QString &fileName) const
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : GridLines())
        bytes += line.toUtf8() + "\r\n";
    // Never written through a link: it may lead to a file of someone else's choosing.
    return WriteFileReplacing(fileName, bytes);
}

void TfmSelfTranslate::btSaveClick()
{
    const QString target = SelectedTargetLanguage();
    if (target.isEmpty())
        return;
    QString fileName = TranslatorInstance()->GetPathToWrite() + target + QStringLiteral(".lng");
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            const QString chosen = PromptSaveFile(EditorMessage(1), fileName);
            if (chosen.isEmpty())
                return;
            fileName = chosen;
        }
        if (ui->listTranslation->rowCount() == 0)
            continue;
        if (writeCatalog(fileName))
            break;
        PromptMessage(EditorMessage(0), MsgBox::IconError);
    }
    if (QFileInfo(fileName).isFile() && PromptYes(EditorMessage(4)))
        SendLanguageFile(target, fileName, AppName, AppVer, UrlHome);
    done(QDialog::Accepted);
}

QString TfmSelfTranslate::UploadAddress(const QString &aUrlHome)
{
    return aUrlHome + (aUrlHome.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           QStringLiteral("lib/translate.php");
}

QByteArray TfmSelfTranslate::UploadBody(const QByteArray &boundary, const QString &aLanguage, const QString &fileName,
                                        const QByteArray &fileContent, const QString &AppInternalName,
                                        const QString &AppVersion)
{
    const QByteArray text("text/plain; charset=UTF-8");
    return formPart(boundary, "name=\"type\"", text, AppInternalName.toUtf8()) +
           formPart(boundary, "name=\"version\"", text, AppVersion.toUtf8()) +
           formPart(boundary, "name=\"language\"", text, aLanguage.toUtf8()) +
           formPart(boundary, "name=\"file\"; filename=" + quotedHeaderValue(QFileInfo(fileName).fileName()),
                    "application/octet-stream", fileContent) +
           "--" + boundary + "--\r\n";
}

bool TfmSelfTranslate::SendLanguageFile(const QString &aLanguage, const QString &aFileName,
                                        const QString &AppInternalName, const QString &AppVersion,
                                        const QString &aUrlHome)
{
    bool ok = false;
    QByteArray reply;
    try {
        const QUrl address(UploadAddress(aUrlHome));
        QByteArray content;
        if (address.isValid() && !address.scheme().isEmpty()) {
            if (ReadOwnFile(aFileName, &content) == OwnFileRead::Read) {
                const QByteArray boundary = "----CorvatelBoundary" + QUuid::createUuid().toByteArray(QUuid::Id128);
                const QByteArray body =
                    UploadBody(boundary, aLanguage, aFileName, content, AppInternalName, AppVersion);
                QNetworkAccessManager manager;
                QNetworkRequest request(address);
                request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
                request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
                request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
                QNetworkReply *answer = manager.post(request, body);
                QEventLoop loop;
                QObject::connect(answer, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                if (!answer->isFinished())
                    loop.exec(QEventLoop::ExcludeUserInputEvents);
                const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                ok = answer->error() == QNetworkReply::NoError && status >= 200 && status < 300;
                if (ok)
                    reply = answer->readAll();
                delete answer;
            }
        }
    } catch (...) {
        ok = false;
    }
    if (ok)
        PromptMessage(EditorMessage(2) + QStringLiteral("\r\n") + DecodeAnsi(reply), MsgBox::IconInformation);
    else
        PromptMessage(EditorMessage(3), MsgBox::IconInformation);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Texts by id
// ---------------------------------------------------------------------------------------

void TfmSelfTranslate::Translate(quint16 iKey, const QString &value)
{
    switch (iKey) {
    case 32001: setWindowTitle(value); break;
    case 32002: ui->rbCreateNewTranslation->setText(value); break;
    case 32003: ui->rbEditExistingTranslation->setText(value); break;
    case 32005: ui->laStep3->setText(value); break;
    case 32007: ui->btLoad->setText(value); break;
    case 32008: ui->listTranslation->horizontalHeaderItem(0)->setText(value); break;
    case 32009: ui->listTranslation->horizontalHeaderItem(1)->setText(value); break;
    case 32010: ui->btSave->setText(value); break;
    case 32011: SetEditorMessage(0, value); break;
    case 32012: SetEditorMessage(2, value); break;
    case 32013: SetEditorMessage(3, value); break;
    case 32014: SetEditorMessage(4, value); break;
    case 32015: SetEditorMessage(5, value); break;
    default: break;
    }
}
