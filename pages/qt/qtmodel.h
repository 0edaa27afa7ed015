#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "widgets/pagepieces/quantpages.h"

class TResearch;

// The state of the QT page "Интервал QT" without widgets: what Update puts into its controls (the
// leads of the QT analysis, the long and short QT thresholds), the threshold captions by the
// panel's width and the quantum the per-quantum trends make current.
//
// The study belongs to the caller and outlives the state. User-interface thread only.
class TQtPageState
{
public:
    explicit TQtPageState(TResearch& study);

    struct TLeadItem
    {
        bool Checked = true;
        bool Enabled = true;
        bool operator==(const TLeadItem&) const = default;
    };

    // Takes the open study (opened or closed).
    void Update();

    bool HasBeats = false;
    // LeadsCheck: item i checked by the study's QT lead flag, enabled only when the signal has at
    // least i + 1 ECG leads.
    std::array<TLeadItem, 3> Leads {};
    // The thresholds QtMaxEdit and QtMinEdit show, ms; 0 (an empty field) for a value below 1.
    std::int32_t QtMaxShown = 0;
    std::int32_t QtMinShown = 0;

    bool HasQuanta() const;

    // The captions of the threshold labels for a panel `width` pixels wide: " (мс)" only above 194.
    static std::string LongLabel(int width);
    static std::string ShortLabel(int width);

    // The quantum per-quantum trends make current at the position, found in the QT quanta and held
    // within them (QuantToShow over QtQuantIndexAt); -1: unchanged.
    std::int32_t QuantToShowAt(std::int32_t position) const;

private:
    TResearch& m_study;
};
