#pragma once

#include <functional>

#include <QDialog>

class QPushButton;

struct TAppSettings;

// The base of the small fixed-size dialogs: the shared dialog frame and font (SetUpFixedDialog),
// the client size, the placement restored when the form is created and stored (under the object
// name) when it is destroyed while "SavePlace" is on, and the buttons repainted when Alt goes down
// (so that accelerator underlines appear).
class TFixedDialog : public QDialog
{
public:
    TFixedDialog(
        TAppSettings& settings, const QString& name, const QString& title, const QSize& client, QWidget* parent);
    ~TFixedDialog() override;

    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // "Ok" pressed, where the form runs it through makeOkCancel: the default ends with result 1.
    virtual void ButtonOkClick();

protected:
    // "Ok" (the default button, running `onOk`) and "Отмена" (result 2), 75 x 25, centred side by
    // side at the bottom of the client area; PlaceButtons puts the pair elsewhere.
    void makeOkCancel(QPushButton*& ok, QPushButton*& cancel, const std::function<void()>& onOk);
    void makeOkCancel();
    // The two buttons side by side from `left`, 6 pixels apart.
    void PlaceButtons(int left, int top);

    // Puts the form at its stored place while "SavePlace" is on (part of each form's creation).
    void restorePlacement();
    // The form's own preparation at every showing, run before the form appears; nothing by default.
    virtual void FormShow() {}
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    TAppSettings& m_settings;

private:
};
