#pragma once

#include <functional>

#include "recorder/monlinkmodel.h"
#include "widgets/kit/fixeddialog.h"
#include "widgets/pagepieces/pagecontext.h"

class IDvx;
class QCheckBox;
class QListWidget;
class QToolButton;

// "Обмен с монитором": in which order, and whether at all, the recorder search tries each link
// family, and whether the fast Bluetooth search is used. "Ok" (1) makes the choices the program's,
// stores them and hands the order to the recorder library; "Отмена" (2) changes nothing.
class TMonLinkWnd : public TFixedDialog
{
public:
    TMonLinkWnd(const TPageContext& context, IDvx& dvx, QWidget* parent = nullptr);

    TMonLinkModel Model;
    // The system's major version (GetOsVersion by default); read when the window is made and by
    // "По умолчанию".
    std::function<int()> OsMajorVersion;

    QListWidget* ListOrder = nullptr;
    QToolButton* ButtonUp = nullptr;
    QToolButton* ButtonDn = nullptr;
    QCheckBox* CheckFastBT = nullptr;
    QCheckBox* CheckSignals = nullptr;

    void ListOrderClick();
    void ListOrderClickCheck(int position, bool checked);
    void ButtonUpClick();
    void ButtonDnClick();
    void ButtonDefaultClick();
    void ButtonOkClick() override;

    void reject() override { done(2); }

private:
    void FormCreate();
    void showOrder();

    TPageContext m_context;
    IDvx& m_dvx;
};
