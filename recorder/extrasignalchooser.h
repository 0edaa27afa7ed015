#pragma once

#include <functional>

#include <QToolButton>
#include <QWidget>

#include "recorder/extrasignalsmodel.h"

class QListWidget;

// The extra-signal button of the initialise window with the list that drops down under it while
// the button is down. Any click outside the list, or the list losing the focus, closes it and
// releases the button.
class TExtraSignalChooser : public QWidget
{
public:
    explicit TExtraSignalChooser(QWidget* parent = nullptr);

    TExtraSignalsModel Model;
    // Whether the window records ECG now (its lead choice); asked at each press on the list.
    std::function<bool()> EcgChosen;

    QToolButton* ButtonBonus = nullptr;
    QListWidget* BoxBonus = nullptr;

    // Shows the model's state: the items, the button's caption and whether it can be used.
    void Refresh();
    // The list's press on an item (its row); what a click on the list does.
    void BoxBonusPress(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ButtonBonusClick(bool down);
    void ExtraSignalsCaption();
};
