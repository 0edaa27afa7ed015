#pragma once

#include <functional>

#include <QDialog>

class QPushButton;

class TFontDefence;
struct TAppSettings;

// The base of the small fixed-size dialogs of the shell: the shared dialog frame and font
// (SetUpFixedDialog), the placement restored when the form is created and stored when it is
// destroyed while "SavePlace" is on, and the buttons repainted when Alt goes down.
class TFixedDialog : public QDialog
{
public:
    TFixedDialog(
        TAppSettings& settings, const QString& name, const QString& title, const QSize& client, QWidget* parent);
    ~TFixedDialog() override;

protected:
    // "Ok" (the default button, running `onOk`) and "Отмена" (result 2), centred side by side at the
    // bottom of the client area.
    void makeOkCancel(QPushButton*& ok, QPushButton*& cancel, const std::function<void()>& onOk);

    // Puts the form at its stored place while "SavePlace" is on (part of each form's creation).
    void restorePlacement();
    void keyPressEvent(QKeyEvent* event) override;

    TAppSettings& m_settings;

private:
    TFontDefence* m_fontDefence = nullptr;
};
