#pragma once

#include <functional>

#include "dialogs/setup/logopanel.h"
#include "widgets/kit/fixeddialog.h"

class QLabel;
class QUrl;
struct TAppSettings;

// The modal dialog "О программе": the program's titles and version over the title panel, and the
// maker's contact lines with two links (e-mail and web site) that the desktop opens.
class TAboutWnd : public TFixedDialog
{
public:
    explicit TAboutWnd(TAppSettings& settings, QWidget* parent = nullptr);

    // Opens a link; QDesktopServices::openUrl unless a test puts its own.
    std::function<bool(const QUrl& url)> OpenUrl;

    // The link clicks: the e-mail address as "Mailto:" + address, the web address as it is.
    void LabelMailtoClick();
    void LabelGoWebClick();

    TLogoPanel Logo;
    QLabel* LabelMailto = nullptr;
    QLabel* LabelGoWeb = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
};
