#pragma once

#include <functional>

#include "widgets/kit/fixeddialog.h"

#include "dialogs/setup/updatesmodel.h"
#include "foundation/updatecheck.h"

class QComboBox;
class QLabel;
class QPushButton;
class TSettingsStore;
struct TAppSettings;

// The modal dialog "Проверка обновлений": how often the program looks for a new version (Ok stores
// it as "AutoUpdate"), the running version, and "Проверить сейчас", which runs the check the user
// asked for at once. Without an update service the check says so (kNoUpdateServiceText).
class TUpdatesWnd : public TFixedDialog
{
public:
    // The check the user asked for; the program's runs CheckForUpdates(true, ...), which closes
    // the main window when the update library asks for it.
    using TCheck = std::function<UpdateCheckResult()>;
    // Shows a notice to the user; the program's message box unless a test puts its own.
    using TNotice = std::function<void(const QString& text)>;

    explicit TUpdatesWnd(QWidget* parent = nullptr); // over the program's settings
    TUpdatesWnd(TAppSettings& settings, TSettingsStore& store, TCheck check, QWidget* parent = nullptr);

    TUpdatesModel Model;
    TNotice Notice;

    void FormShow() override;
    void ButtonCheckClick();

private:
    void ButtonOkClick();

    // The controls the handlers read (tests find them by their object names).
    QComboBox* ComboUpdate = nullptr;
    QLabel* LabelVersion = nullptr;
    QPushButton* ButtonCheck = nullptr;

    TSettingsStore& m_store;
    TCheck m_check;
};
