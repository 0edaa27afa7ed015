/*
 * Keeps the ticks of the extra-signal list in step with the recorder's channels and the ECG
 * choice. SetRecorder stores the device that the later rules read, and both it and ToggleItem
 * finish in UpdateExtraSignals, which clears what is unavailable, settles the clash of motion and
 * rheogram, and derives the all-item and the button state. CheckBonusClick leaves the ticks alone,
 * so they survive switching the extra signals off and on.
 */
#include "recorder/extrasignalsmodel.h"

#include <QStringList>

#include "recorder/customexmodel.h"

TExtraSignalsModel::TExtraSignalsModel()
{
    Items[ItemRheogram] = { QStringLiteral("Реопневмограмма"), QStringLiteral("Реопневмограмма") };
    Items[ItemRespiration] = { QStringLiteral("Дыхание"), QStringLiteral("Дыхание") };
    Items[ItemMotion] = { QStringLiteral("Движение"), QStringLiteral("Двигательная активность") };
    Items[ItemSpo2] = { QStringLiteral("Пульсоксиметрия"), QStringLiteral("Пульсоксиметрия") };
    Items[ItemHeader] = { QString(), QString(), true };
    Items[ItemAll] = { QStringLiteral("ALL"), QStringLiteral("Включить все доступные") };
}

void TExtraSignalsModel::SetRecorder(const TdvxDeviceInfo& device, bool ecg)
{
    m_device = device;
    const bool offered[] = { device.RheogramChannel != 0, device.RespirationChannel != 0, device.MotionChannel != 0,
        device.Spo2Channel != 0 };
    // The item index also indexes the local array, so its entries must stay in the order of the
    // enum, rheogram (0) to SpO2 (3).
    for (int i = ItemRheogram; i <= ItemSpo2; ++i) {
        Items[i].Enabled = offered[i];
        Items[i].State = offered[i] && i != ItemSpo2 ? Checked : Unchecked;
    }
    UpdateExtraSignals(ecg, -1);
}

void TExtraSignalsModel::CheckBonusClick(bool checked, TCustomExModel& options)
{
    CheckBonus = checked;
    if (checked && m_device.ExtraWithPieces == 0)
        options.PieceRecording = false;
    ButtonEnabled = checked;
}

void TExtraSignalsModel::UpdateExtraSignals(bool ecg, int changed)
{
    const bool rheo = m_device.RheogramChannel != 0 && ecg;
    const bool resp = m_device.RespirationChannel != 0 && ecg;
    const bool motion = m_device.MotionChannel != 0 && ecg;
    const bool spo2 = m_device.Spo2Channel != 0;
    const bool together = motion && rheo && (m_device.ExtraChannels > 1 || m_device.CardRecorder != 0);
    const bool available[] = { rheo, resp, motion, spo2 };
    for (int i = ItemRheogram; i <= ItemSpo2; ++i) {
        Items[i].Enabled = available[i];
        if (!available[i])
            Items[i].State = Unchecked;
    }
    // With both ticked, a press on the all-item (5) drops motion, so with all four signals
    // available the summary below counts 3 of 4 and shows Grayed.
    if (motion && rheo && !together && Items[ItemMotion].State == Checked && Items[ItemRheogram].State == Checked)
        Items[changed == ItemMotion ? ItemRheogram : ItemMotion].State = Unchecked;
    // Must follow the unticking above, or the all-item would count signals just dropped.
    summarise();
    ButtonEnabled = CheckBonus && (rheo || resp || motion || spo2);
}

bool TExtraSignalsModel::ToggleItem(int index, bool ecg)
{
    if (index < 0 || index >= ItemCount || Items[index].Header || !Items[index].Enabled)
        return false;
    if (index == ItemAll) {
        // Grayed is not Checked, so a press on a partly ticked list ticks the rest instead of
        // clearing it.
        const TCheckState state = Items[ItemAll].State == Checked ? Unchecked : Checked;
        Items[ItemAll].State = state;
        for (int i = ItemRheogram; i <= ItemSpo2; ++i) {
            if (Items[i].Enabled)
                Items[i].State = state;
        }
    } else {
        Items[index].State = Items[index].State == Checked ? Unchecked : Checked;
        summarise();
    }
    UpdateExtraSignals(ecg, index);
    return true;
}

bool TExtraSignalsModel::Chosen(int index) const
{
    return index >= 0 && index < ItemCount && Items[index].Enabled && Items[index].State == Checked;
}

QString TExtraSignalsModel::ExtraSignalsCaption() const
{
    QStringList chosen;
    for (int i = ItemRheogram; i <= ItemSpo2; ++i) {
        if (Chosen(i))
            chosen << Items[i].ButtonText;
    }
    return chosen.isEmpty() ? QStringLiteral("Нет") : chosen.join(QStringLiteral(", "));
}

void TExtraSignalsModel::summarise()
{
    int enabled = 0;
    int checked = 0;
    for (int i = ItemRheogram; i <= ItemSpo2; ++i) {
        enabled += Items[i].Enabled;
        checked += Items[i].Enabled && Items[i].State == Checked;
    }
    // Zero is tested first so that 0 ticked of 0 enabled gives Unchecked, not Checked; 2 of 3
    // gives Grayed.
    Items[ItemAll].State = checked == 0 ? Unchecked : checked == enabled ? Checked : Grayed;
}
