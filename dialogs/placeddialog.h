#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class TFontDefence;

// The frame of the small fixed-size question dialogs: the fixed dialog frame and font, a client
// area of the given size, the placement restored at creation and stored at destruction while the
// setting SavePlace is on (under the object name), the buttons repainted when Alt goes down (so
// that accelerator underlines appear), and the buttons "Ok" (default, modal result 1) and
// "Отмена" (modal result 2), 75 x 25 at the given tops and lefts.
class TPlacedDialog : public QDialog
{
public:
    TPlacedDialog(QWidget* owner, const QString& objectName, const QString& caption, int clientWidth, int clientHeight);
    ~TPlacedDialog() override;

    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // "Ok" pressed: the default ends with modal result 1.
    virtual void ButtonOkClick();

protected:
    // Places the two buttons side by side from `left`, 6 pixels apart.
    void PlaceButtons(int left, int top);
    void keyPressEvent(QKeyEvent* event) override;

private:
    TFontDefence* m_fontDefence = nullptr;
};
