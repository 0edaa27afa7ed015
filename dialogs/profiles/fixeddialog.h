#pragma once

#include <QDialog>

class QPushButton;
class TFontDefence;
struct TAppSettings;

// The frame of the profile dialog's small modal dialogs: the fixed dialog frame with its caption
// and client size, the placement kept under "SavePlace", Alt repainting the buttons, FormShow run
// each time the dialog is shown, and the buttons "Ok" (the default, running ButtonOkClick) and
// "Отмена" (modal result 2).
class TFixedDialog : public QDialog
{
public:
    TFixedDialog(const QString& title, const QSize& client, TAppSettings& settings, QWidget* parent);
    ~TFixedDialog() override;

    virtual void FormShow() = 0;
    virtual void ButtonOkClick() = 0;

    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    // Restores the placement once the controls are laid out (call at the end of the constructor).
    void FormCreate();
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    const QSize m_client;

private:
    TAppSettings& m_settings;
    TFontDefence* m_fontDefence = nullptr;
};
