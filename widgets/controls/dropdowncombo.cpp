#include "widgets/controls/dropdowncombo.h"

#include <QMetaObject>

void TDropDownCombo::showPopup()
{
    if (OnDropDown)
        OnDropDown();
    m_open = true;
    QComboBox::showPopup();
}

void TDropDownCombo::hidePopup()
{
    QComboBox::hidePopup();
    if (!m_open)
        return;
    m_open = false;
    // The box is the context: a close-up still queued when the box goes is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnCloseUp)
                OnCloseUp();
        },
        Qt::QueuedConnection);
}
