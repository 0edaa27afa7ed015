#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "widgets/pagepieces/quantpages.h"

class TResearch;
struct TProfileV27;

// Which control panels and controls a tab of the ST page shows under "Динамика ST" (DeflexPanel,
// always first): at most one of the trend parameters, the pair report list and the diagram report
// list; the axis combos in place of the etalon and threshold controls on the correlation tab; and
// the height "Динамика ST" animates to.
struct TStPanels
{
    bool Trends = false;
    bool Report = false;
    bool Regress = false;
    bool AxisControls = false;
    int TargetHeight = 245;
    bool operator==(const TStPanels&) const = default;
};

// The state of the ST page "Сегмент ST" without widgets: what Update puts into its controls, the
// etalon choice with its combo items, the thresholds, the ADC scale, the correlation axes offered
// for the study's leads, the panels of each tab, and the commands on the study's ST results that
// the page's handlers run (the etalon command, the threshold and etalon handlers, the "show"
// spans). The frame shows this state and, after a command changed the study, rebuilds itself.
//
// The study and the profile belong to the caller and outlive the state. User-interface thread
// only.
class TStPageState
{
public:
    TStPageState(TResearch& study, const TProfileV27& profile);

    // EtalonCombo's items by index.
    enum TEtalonItemIndex : int
    {
        eiAutomatic = 0,
        eiZero = 1,
        eiFixed = 2,
    };
    struct TEtalonItem
    {
        std::string Text;
        std::int32_t Object = -1; // the fixed etalon's item: the sample the etalon was asked at
        bool operator==(const TEtalonItem&) const = default;
    };

    static constexpr const char* RefusalText
        = "Квант не может быть принят в качестве эталонного.\nВ усреднении участвует менее 4 комплексов подряд";
    static constexpr const char* RefusalCaption = "Ошибка";

    // ---- what Update puts into the controls ----
    // Takes the open study (opened or closed): with beats the signal's scale, the etalon items
    // and choice from the study's etalon, its thresholds and the axes of its leads; without
    // beats scale 100 units per mV, "Нулевой", the profile's default thresholds and no axes.
    void Update();

    bool HasBeats = false;
    int AdcShift = 0; // the signal's ADC bits - 10
    double UnitsPerMv = 100.0; // 100 shifted left by AdcShift (right when negative)
    std::vector<TEtalonItem> EtalonItems; // "Автоматический", "Нулевой" and the fixed etalon's time
    int EtalonIndex = eiZero; // the item shown
    std::int32_t ElevatHundredths = 0; // shown by ElevatEdit, 0.01 mV
    std::int32_t DepressHundredths = 0; // shown by DepressEdit, 0.01 mV, positive
    std::vector<int> AxisIds; // the correlation parameters the axis combos offer, in order

    // The parameter ids 0-7 whose lead the signal has (every one needs at most `leads`).
    static std::vector<int> AxisIdsFor(int leads);
    // The item of `ids` for a remembered id: its own, else the nearest lower id present; -1 when
    // none (also for -1).
    static int AxisItemFor(const std::vector<int>& ids, int id);
    // The panels of tabs 0-3 (others are taken as tab 0).
    static TStPanels PanelsOf(int tab);

    // The date and time of a sample of the study, "dd.MM.yyyy hh:mm:ss".
    std::string SampleText(std::int32_t sample) const;

    // ---- commands ----
    // Takes the quantum at the sample as the fixed etalon: false (nothing changed) when there is
    // no quantum there or its longest run is below 4; otherwise the third item shows the
    // etalon's time (its object the sample given) and is chosen, or, when no etalon could be
    // fixed, the earlier choice stays, and the choice is applied (EtalonComboChange).
    bool SetCurrentAsEtalon(std::int32_t sample);
    // Applies an item: "Автоматический" looks for the automatic etalon, and shows "Нулевой"
    // when there is none; "Нулевой" clears the etalon; the third fixes it at its object. An
    // index without an item changes nothing.
    void EtalonComboChange(int item);
    // Stores the thresholds the edits show (hundredths as they show, the depression negative),
    // each only when it changed, marking the episodes stale; true when one changed.
    bool LevelsEditChange(double elevation, double depression);

    // What "Показать эталон" and "Показать текущий квант" move to and select: none for the zero
    // etalon, a position without a quantum, or a quantum whose eight beats are not all there.
    std::optional<TQuantSpan> EtalonSpan() const;
    std::optional<TQuantSpan> CurrentQuantSpan(std::int32_t position) const;
    // The quantum per-quantum trends make current at the position (QuantToShow); -1: unchanged.
    std::int32_t QuantToShowAt(std::int32_t position) const;

private:
    void fillEtalonItems();

    TResearch& m_study;
    const TProfileV27& m_profile;
};
