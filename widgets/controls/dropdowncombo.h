#pragma once

#include <functional>

#include <QComboBox>

// A combo box that tells when its list drops down and when it closes up. The toolkit closes the
// list before it sets the item the user chose in it, so the close-up is delivered from the event
// loop, after the choice has landed: a handler sees the new current item, as the desktop's own
// combo boxes give it. Only a list that was open closes up (hiding the box closes no list).
class TDropDownCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;

    std::function<void()> OnDropDown;
    std::function<void()> OnCloseUp;

    void showPopup() override;
    void hidePopup() override;

private:
    bool m_open = false;
};
