/*
 * Keeps the state behind the extra recording options. FormShow derives the controls from the
 * capabilities and stored values, the change handlers touch the controls' state, and ButtonOkClick
 * copies that state back into the values. FormShow has to run before ButtonOkClick, or the initial
 * selections would overwrite the stored values. The ECG rate is also remembered in m_shownAdcRate,
 * because piece recording can force its list to the default for a while.
 */
#include "recorder/customexmodel.h"

namespace {

const TCustomExModel::TChoice customExDefault { QStringLiteral("По умолчанию"), 0 };

} // namespace

std::int32_t TCustomExModel::TCombo::Number() const
{
    // The 0 for no selection equals the number of "По умолчанию", so a caller cannot tell the two
    // apart.
    return Index >= 0 && Index < int(Items.size()) ? Items[Index].Number : 0;
}

bool TCustomExModel::TCombo::SelectNumber(std::int32_t number)
{
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].Number == number) {
            Index = int(i);
            return true;
        }
    }
    Index = -1;
    return false;
}

TCustomExModel::TCustomExModel()
{
    // Each label is the code divided by 6: code 4 gives 0.67x, 6 gives 1.00x and 12 gives 2.00x.
    ComboGainOA.Items = { { QStringLiteral("0.17x"), 1 }, { QStringLiteral("0.33x"), 2 }, { QStringLiteral("0.50x"), 3 },
        { QStringLiteral("0.67x"), 4 }, { QStringLiteral("1.00x"), 6 }, { QStringLiteral("1.33x"), 8 },
        { QStringLiteral("2.00x"), 12 } };
    ComboAccRange.Items = { { QStringLiteral("2G"), 2 }, { QStringLiteral("4G"), 4 }, { QStringLiteral("8G"), 8 } };
    // The rates the recorder's option word can carry; any other comes back as 8000.
    ComboPaceFreq.Items = { customExDefault, { QStringLiteral("8000 Гц"), 8000 }, { QStringLiteral("16000 Гц"), 16000 },
        { QStringLiteral("32000 Гц"), 32000 } };
    ComboPaceFreq.Index = 0;
    const char* limits[] = { "Нет", "8 часов", "12 часов", "24 часа", "48 часов", "72 часа" };
    for (int i = 0; i < 6; ++i)
        ComboLimitRec.Items.push_back({ QString::fromUtf8(limits[i]), i });
    ComboADCFreq.Items = AdcRateItems(0);
}

std::vector<TCustomExModel::TChoice> TCustomExModel::AdcRateItems(std::uint16_t mask)
{
    static const int rates[] = { 125, 250, 500, 1000, 2000, 4000 };
    // An empty mask becomes bits 0 to 3, the rates 125 to 1000. A mask of 0x24 has bits 2 and 5
    // and gives the default, 500 and 4000.
    if (mask == 0)
        mask = 0x0F;
    std::vector<TChoice> items { customExDefault };
    for (int bit = 0; bit < 6; ++bit) {
        if ((mask & (1u << bit)) != 0)
            items.push_back({ QStringLiteral("%1 Гц").arg(rates[bit]), rates[bit] });
    }
    return items;
}

void TCustomExModel::FormShow()
{
    ExpressVisible = DisplayAvailable;
    LayoutTop = DisplayAvailable ? 190 : 125;

    // A stored gain that is not in the list falls back to 6, "1.00x". When the gain is not
    // choosable, the selection is left untouched.
    ComboGainOA.Enabled = GainChoosable;
    if (GainChoosable && !ComboGainOA.SelectNumber(Gain))
        ComboGainOA.SelectNumber(6);
    ComboAccRange.Enabled = AccRangeChoosable;
    if (AccRangeChoosable && !ComboAccRange.SelectNumber(AccRange))
        ComboAccRange.SelectNumber(2);

    // The items and m_shownAdcRate must be renewed before CheckPieceClick below, which looks the
    // rate up in this list.
    ComboADCFreq.Items = AdcRateItems(RateMask);
    ComboADCFreq.Enabled = RateChoosable;
    m_shownAdcRate = AdcRate;
    ComboPaceFreq.Enabled = PaceRateChoosable;
    if (!ComboPaceFreq.SelectNumber(PaceRate))
        ComboPaceFreq.Index = 0;

    CheckPiece.Enabled = PieceAvailable;
    CheckPiece.Checked = PieceAvailable && PieceRecording;
    // Called directly because the tick was set by code; it settles whether the ECG rate list is
    // enabled and what it selects.
    CheckPieceClick();

    // An index past the end is pulled back to the last item: 9 becomes 5, "72 часа".
    if (LimitIndex >= ComboLimitRec.Items.size())
        LimitIndex = static_cast<std::uint8_t>(ComboLimitRec.Items.size() - 1);
    ComboLimitRec.Index = LimitIndex;
    ComboLimitRec.Enabled = LimitAvailable;

    CheckScreening.Enabled = ScreeningAvailable;
    CheckScreening.Checked = Screening && ScreeningAvailable;
    CheckOSD.Enabled = DisplayAvailable;
    CheckOSD.Checked = ShowOnDisplay && DisplayAvailable;
}

void TCustomExModel::CheckPieceClick()
{
    // Ticked piece recording without CombinedModes locks the list on the default. m_shownAdcRate
    // is not changed, so unticking finds the earlier rate again.
    ComboADCFreq.Enabled = RateChoosable && !(CheckPiece.Checked && !CombinedModes);
    if (!ComboADCFreq.Enabled || !ComboADCFreq.SelectNumber(m_shownAdcRate))
        ComboADCFreq.Index = 0;
}

void TCustomExModel::ComboADCFreqChange(int index)
{
    ComboADCFreq.Index = index;
    m_shownAdcRate = ComboADCFreq.Number();
}

void TCustomExModel::ComboPaceFreqChange(int index)
{
    ComboPaceFreq.Index = index;
}

void TCustomExModel::ButtonOkClick()
{
    PieceRecording = CheckPiece.Checked && PieceAvailable;
    // While the list is locked this commits 0, and the next showing starts from that default.
    AdcRate = ComboADCFreq.Number();
    PaceRate = ComboPaceFreq.Number();
    // No selection is turned into 0 before narrowing; a plain cast of -1 would give 255.
    LimitIndex = static_cast<std::uint8_t>(ComboLimitRec.Index < 0 ? 0 : ComboLimitRec.Index);
    Screening = CheckScreening.Checked;
    ShowOnDisplay = CheckOSD.Checked;
    Gain = ComboGainOA.Number();
    AccRange = ComboAccRange.Number();
}
