#pragma once

#include <array>

#include <QString>

#include "formats/tdvxdeviceinfo.h"

class TCustomExModel;

// The choice of the signals a recorder records besides the ECG (rheogram, respiration, motion,
// SpO2) on the initialise window: a check box that allows them, a button whose caption names the
// chosen ones, and a list under the button with one item per signal, a header line and an item
// that ticks or unticks them all.
class TExtraSignalsModel
{
public:
    enum
    {
        ItemRheogram = 0,
        ItemRespiration = 1,
        ItemMotion = 2,
        ItemSpo2 = 3,
        ItemHeader = 4,
        ItemAll = 5,
        ItemCount = 6
    };
    enum TCheckState
    {
        Unchecked = 0,
        Checked = 1,
        Grayed = 2
    };
    struct TItem
    {
        QString ButtonText; // the button's word for it; "ALL" only names the all-item
        QString ListText;
        bool Header = false;
        bool Enabled = true;
        TCheckState State = Unchecked;
    };

    TExtraSignalsModel();

    std::array<TItem, ItemCount> Items;
    bool CheckBonus = false; // the box allowing extra signals is ticked
    bool ButtonEnabled = false; // the button and its list can be used

    // The recorder just read: its channels are enabled, and ticked but SpO2; then the rules run
    // with `ecg`, the recorder's ECG capability.
    void SetRecorder(const TdvxDeviceInfo& device, bool ecg);

    // The box was ticked or unticked. Extra signals rule piece recording out on a recorder whose
    // extra signals do not combine with it.
    void CheckBonusClick(bool checked, TCustomExModel& options);

    // Enables the items the recorder and the ECG choice allow, unticks the disabled ones, and
    // keeps motion and rheogram apart where they cannot be recorded together: the item just ticked
    // (`changed`) wins, and with none (-1, right after reading the recorder) the rheogram stays.
    // Then the all-item shows the summary and the button's state follows.
    void UpdateExtraSignals(bool ecg, int changed);

    // A press on an item of the list: a header or disabled item changes nothing (false); any other
    // toggles (the all-item ticks every enabled signal unless all are ticked already, then unticks
    // them) and the rules run with the pressed index and `ecg`, the ECG choice of the window.
    bool ToggleItem(int index, bool ecg);

    // An item counts as chosen when it is enabled and ticked; false outside the list.
    bool Chosen(int index) const;

    // The button texts of the chosen signals joined by ", ", or "Нет" when none is chosen.
    QString ExtraSignalsCaption() const;

private:
    void summarise();

    TdvxDeviceInfo m_device {};
};
