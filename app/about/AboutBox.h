#pragma once
// The About box: the product's icon, name and version, a link to the product's web page and the
// copyright line. Built, shown modally and freed by ShowForm; its texts are not translated.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class fmAbout;
}

class TfmAbout : public QDialog
{
    Q_OBJECT
public:
    // Builds the dialog with these texts, shows it modally and frees it when it closes.
    static void ShowForm(const QString &ProductName, const QString &ProductVersion, const QString &ProductURL,
                         int FirstYear);
    // "© FirstYear-YYYY Vantorelle", or "© YYYY Vantorelle" when FirstYear is not earlier than the
    // current year YYYY.
    static QString GetCopyright(int FirstYear);
    // The address the link opens: the page with the campaign keys.
    static QString LinkAddress(const QString &ProductName, const QString &ProductVersion, const QString &ProductURL);

    // The link label's handlers: a click opens the address in the label's hint (its text when the
    // hint is empty); pointing at it underlines it.
    void wwwClick();
    void wwwMouseEnter();
    void wwwMouseLeave();

    // Tests: called with the built dialog instead of running it modally. Empty: runs modally.
    using ExecHook = std::function<void(TfmAbout &)>;
    static void SetExecHook(ExecHook hook);

    ~TfmAbout() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TfmAbout(QWidget *parent);
    std::unique_ptr<Ui::fmAbout> ui;
};
