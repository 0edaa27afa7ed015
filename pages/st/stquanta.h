#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/quantpicture.h"
#include "formats/stquant.h"
#include "widgets/pagepieces/quantstepping.h"

class TColorTable;
class TPairView;
class TResearch;
class TStPageState;
struct TAppSettings;
struct TAtomItem;
struct TProfileV27;

// The quantum tab "Визуализация квантов ST" of the ST page without widgets: what the pair view,
// QuantGrid and DepthGrid show for the quantum at a position (pictures from the ST library, the
// quantum's ST values, character and dynamics, the 3-D neighbours, the marking points, the browse
// depth counts and the significant dynamics at the position), the player's steps and automatic
// stop, the borders a drag on the picture stores, the marking buttons, the picture's hints, the
// selection of the quantum on the ECG, and the values the page's trend painters ask for.
//
// The ST library is the study's table (TRecognize::StLibrary); without it, or without one of its
// entries, nothing is asked of it: pictures stay empty and codes are 0. The study, the profile,
// the settings, the colour table and the page state (for the ADC scale) belong to the caller and
// outlive this object. User-interface thread only.
class TStQuanta
{
public:
    TStQuanta(TResearch& study, const TProfileV27& profile, const TAppSettings& settings, const TColorTable& colors,
        const TStPageState& state);

    // QuantTabset's tabs.
    static constexpr int EtalonTab = 0;
    static constexpr int CurrentTab = 1;

    // N, the quanta the view looks at on each side and the browse depth: the profile's ST depth,
    // 16 when it lies outside 1..64 (as the ST analysis takes it).
    int BrowseDepth() const;
    // QuantGrid's value rows: 12, or 15 with the "Динамика ST" rows.
    int RowCount() const;
    bool HasEcg() const;

    // ---- the quantum at a position ----
    // Fills the view (its caption, caption anchor, 3-D images, marking points and J mark, depth
    // counts, current and etalon pictures) and the texts below for the quantum at `position`, the
    // grid showing the etalon on EtalonTab and the current quantum on CurrentTab. Without a
    // quantum at the position the values are empty, the view shows no pictures and the library
    // is not asked.
    void Update(TPairView& view, std::int32_t position, int quantTab);
    std::vector<std::string> Values; // QuantGrid's values from "Позиция" down, RowCount() of them
    std::array<std::string, 3> Depth; // DepthGrid's values for leads 1-3
    // Four bits a lead (lead 1 in bits 0-3): the kind 1-4 of the episode containing the current
    // quantum, 0 none.
    std::uint32_t DynamicsMask = 0;
    std::int32_t JOffset = 8; // the etalon's J point, samples from the reference
    TQuantPicture CurrentPicture {};
    TQuantPicture EtalonPicture {};

    // ---- the player ----
    // Where a step backwards (direction < 0) or forwards from the position goes (QuantMoveFrom
    // over the ST quanta).
    TQuantMove StepFrom(std::int32_t position, int direction) const;
    // Whether a tick of the player stops on dynamics: with the automatic stop on, when the mask
    // after the step is not 0 and differs from the one before.
    static bool AutoStop(bool autostop, std::uint32_t before, std::uint32_t after);

    // ---- border editing ----
    bool ManualMarking() const;
    bool JunctionMarking() const;
    // Whether the borders on the picture can be dragged: a study with ECG leads, "AllowSetST",
    // manual or J marking, and the view not measuring.
    bool BordersEditable(const TPairView& view) const;
    // After a drag: in manual marking the view's four points when any differs from the study's
    // borders; in J marking the ST window point 3 - 5 to point 3 + 5 samples when point 3 left the
    // stored ST middle (the baseline kept). A store marks the borders as the user's (bit 16 of
    // the marking, bits 17-31 cleared) and re-measures every quantum; true then.
    bool StoreBorders(const TPairView& view);
    // The marking buttons' down states (at most one of them down) into the study, which then
    // re-measures every quantum.
    void SetMarking(bool manual, bool junction);
    // The picture's hint at a point: the lead under it (with its distance from the baseline left
    // of the bars) and the measuring tool's key; with `point` 0-3 the name of that border in
    // front (in J marking point 3 tells its distance from the J point). Empty without ECG leads
    // unless a border is named.
    std::string PictureHint(const TPairView& view, int x, int y, int point) const;

    // ---- the ECG ----
    // Selects the quantum at the position on the ECG (its span, or with `averagedOnly` its
    // averaged beats), the selection cleared first; false, with the selection untouched, when no
    // quantum lies there.
    bool SelectQuant(std::int32_t position, bool averagedOnly) const;

    // ---- the trend painters ----
    // The episode `episodeRow` (an index into the study's ST episodes) from its start to its last
    // sample; false when the row names none.
    bool TrendMarkedInterval(int episodeRow, std::int32_t& start, std::int32_t& end) const;
    // The same episode as quantum indexes.
    bool EpisodeQuantRange(int episodeRow, int& first, int& last) const;
    // A per-quantum value of quantum `index`: kind 0 the mean heart rate of its beats (15000 / RR
    // over beats whose predecessor exists and neither is an artefact, rates below 20 left out, 0
    // when none), kinds 1-3 the ST displacement of leads 1-3 (ADC units), 4-6 the slope; with the
    // quantum's position and colour. False for an invalid index or another kind.
    bool QuantValue(int index, int kind, TAtomItem& item) const;

private:
    void fillValues(
        const TStQuant& shown, bool zero, const std::string& prefix, int leads, int quantTab, const TStQuant* current);
    void fillDynamics(TPairView& view, const TStQuant& current, int leads);

    TResearch& m_study;
    const TProfileV27& m_profile;
    const TAppSettings& m_settings;
    const TColorTable& m_colors;
    const TStPageState& m_state;
};
