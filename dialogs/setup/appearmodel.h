#pragma once

#include <string>
#include <vector>

class TSettingsStore;
struct TAppSettings;

// The rules of the appearance dialog, without widgets: the display settings of the ECG panels and
// of the complexes, violations and quantum panels, as the controls show them.
//
// The grid step: shown as 10 for the millimetre grid (type 2) and as stored otherwise; when the
// dialog opens it is editable for types 1, 3 and 4, while choosing a type afterwards makes it
// editable for 1 and 4 only and puts 10 into it for 2 and 3. Ok stores the step shown.
class TAppearModel
{
public:
    static const std::vector<std::string>& GridItems(); // "Нет" ... "Сплошная"
    static const std::vector<std::string>& AmplitudeItems(); // "5 мм/мВ" ... "20 мм/мВ", codes 0-3
    static const std::vector<std::string>& SpeedItems(); // "12,5 мм/сек" ... "100 мм/сек", codes 0-4

    // Control values.
    int GridType = 2;
    int GridStep = 10;
    bool GridStepEnabled = false;
    bool RRAsHrate = false;
    bool Tooltips = false;
    bool ShowPQRST = false;
    bool HideLeads = false; // checked means "AllLeads" off
    bool HollowQRS = true;
    int CompAmpl = 1;
    int CompSpeed = 2;
    int CompCols = 6;
    int ImposeDepth = 20;
    int VioAmpl = 1;
    int VioSpeed = 1;
    int VioCols = 6;
    int QuantAmpl = 1;
    int QuantSpeed = 2;

    // FormCreate.
    void Load(const TAppSettings& settings);
    // GridComboChange.
    void ChooseGrid(int type);
    // ButtonOkClick: the values into the settings, then "GridType", "GridStep", "RRAsHrate",
    // "Tooltips", "ShowPQRST", "AllLeads", "HollowQRS", "CompAmpl", "CompSpeed", "CompCols",
    // "ImposeDepth", "VioAmpl", "VioSpeed", "VioCols", "QuantAmpl", "QuantSpeed" in this order into
    // section "Preference" (created when missing). True when they reached the settings file.
    bool Ok(TAppSettings& settings, TSettingsStore& store) const;
};
