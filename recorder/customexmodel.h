#pragma once

#include <cstdint>
#include <vector>

#include <QString>

// The rules of the extra recording options window: which options the recorder offers, the values
// chosen, and what the window's controls show. The window only mirrors this state.
//
// Every value is committed by ButtonOkClick alone: a window left with "Отмена" changes nothing,
// the ECG and pacemaker rates included.
class TCustomExModel
{
public:
    // An item of a list and the number it stands for.
    struct TChoice
    {
        QString Text;
        std::int32_t Number = 0;
    };
    struct TCombo
    {
        std::vector<TChoice> Items;
        int Index = -1;
        bool Enabled = true;
        // The number of the selected item; 0 with none selected.
        std::int32_t Number() const;
        // Selects the item of the number; false (and nothing selected) when there is none.
        bool SelectNumber(std::int32_t number);
    };
    struct TCheck
    {
        bool Enabled = true;
        bool Checked = false;
    };

    TCustomExModel();

    // ---- What the recorder offers (set by the caller before showing) ----
    bool GainChoosable = false;
    bool AccRangeChoosable = false;
    bool PieceAvailable = true;
    bool RateChoosable = true;
    // The ECG rates offered: bit 0 = 125 Hz ... bit 5 = 4000 Hz; 0 = the four rates 125 to 1000.
    std::uint16_t RateMask = 0;
    bool PaceRateChoosable = false;
    bool ScreeningAvailable = false;
    // Piece recording leaves the rate choice open.
    bool CombinedModes = false;
    bool DisplayAvailable = false;
    bool LimitAvailable = false;

    // ---- The chosen values (read by the caller after "Ok"; kept from one showing to the next) ----
    std::int32_t AdcRate = 0; // Hz; 0 = the recorder's default
    std::int32_t PaceRate = 0; // Hz; 0 = the recorder's default
    bool PieceRecording = false;
    std::uint8_t LimitIndex = 0;
    bool Screening = false;
    bool ShowOnDisplay = false;
    std::int32_t Gain = 0; // the gain code
    std::int32_t AccRange = 0; // g

    // ---- The controls ----
    TCombo ComboADCFreq;
    TCombo ComboPaceFreq;
    TCombo ComboLimitRec;
    TCombo ComboGainOA;
    TCombo ComboAccRange;
    TCheck CheckPiece;
    TCheck CheckScreening;
    TCheck CheckOSD;
    bool ExpressVisible = false; // the express-analysis box
    int LayoutTop = 125; // the top of the dynamic-range box; the buttons and the height follow it

    // The ECG rate items a mask offers, "По умолчанию" [0] first.
    static std::vector<TChoice> AdcRateItems(std::uint16_t mask);

    // Sets the controls from the capabilities and the values.
    void FormShow();
    // After the user ticked or unticked CheckPiece.
    void CheckPieceClick();
    // The user chose an item.
    void ComboADCFreqChange(int index);
    void ComboPaceFreqChange(int index);
    // Takes the controls' state over into the values.
    void ButtonOkClick();

private:
    // The ECG rate chosen in this showing, brought back when piece recording is unticked again.
    std::int32_t m_shownAdcRate = 0;
};
