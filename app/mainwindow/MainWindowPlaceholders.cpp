// Commands of the main window whose windows and modules come later: the About box, the
// translation editor and its upload, and the context hints. Each is a small stand-in
// that the module providing the real command replaces.

#include "app/mainwindow/MainWindowInternal.h"

#include "app/application/ApplicationObject.h"
#include "app/application/ProductDefinition.h"

void ShowAboutBoxLater(QWidget *owner)
{
    Q_UNUSED(owner);
    AppMessageBox(QStringLiteral("Corvatel\n%1\n%2\n%3 2008").arg(AppVersionText(), AppObject().ProductURL, QString(QChar(0xA9))),
                  MsgBox::Ok | MsgBox::IconInformation);
}

QString ShowTranslationEditorLater(const QString &language)
{
    Q_UNUSED(language);
    return QString();
}

void SubmitTranslationLater(const QString &language, const QString &fileName)
{
    Q_UNUSED(language);
    Q_UNUSED(fileName);
}

void SetHintTextLater(int index, const QString &text)
{
    Q_UNUSED(index);
    Q_UNUSED(text);
}

void SetHintLater(QWidget *control)
{
    Q_UNUSED(control);
}
