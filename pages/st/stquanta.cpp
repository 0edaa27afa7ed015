/*
 * Prepares the pictures, texts and marks for one ST quantum and stores marking changes back into
 * the study. Update is the main path: it looks up the quantum's index, then fills the neighbour
 * images, the grid values, the marking points, the two main pictures and the episode dynamics. The
 * view is given pointers to CurrentPicture and EtalonPicture, so this object must stay alive while
 * the view draws them. PictureHint uses the JOffset left by the last Update that found a quantum.
 * StoreBorders and SetMarking re-measure the quanta but don't refill the view, so Update has to
 * run again afterwards.
 */
#include "pages/st/stquanta.h"

#include <algorithm>

#include "core/format.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "foundation/profile.h"
#include "pages/st/stmodel.h"
#include "widgets/pagepieces/stvocab.h"
#include "render/complex/pairview.h"
#include "render/graph/graphpicture.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/measures/quantpictures.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "widgets/pagepieces/quantpageparts.h"
#include "widgets/pagepieces/quantpages.h"
#include "widgets/pagepieces/quantstepping.h"

namespace {

constexpr int kStValueRows = 12;
constexpr int kStDynamicsRows = 3;
constexpr int kStJWindow = 5; // samples on each side of the ST point in J marking
constexpr std::uint32_t kStUserBorders = 1u << 16;
constexpr const char* kStNoValue = "—";

const char* const kStPointNames[] = { "Левая граница базовой линии", "Правая граница базовой линии",
    "Левая граница сегмента ST", "Правая граница сегмента ST" };

// Divides without a check, so the caller must pass a positive scale. At 100 units per mV, 25 units
// read as 0.25.
std::string stMillivolts(std::int64_t units, double unitsPerMv)
{
    return core::Format("%1.2f мВ", static_cast<double>(units) / unitsPerMv);
}

} // namespace

TStQuanta::TStQuanta(TResearch& study, const TProfileV27& profile, const TAppSettings& settings,
    const TColorTable& colors, const TStPageState& state)
    : m_study(study)
    , m_profile(profile)
    , m_settings(settings)
    , m_colors(colors)
    , m_state(state)
{
    // The rows exist before the first Update, so a grid can already read RowCount() empty values.
    Values.assign(static_cast<std::size_t>(RowCount()), std::string());
}

int TStQuanta::BrowseDepth() const
{
    return StBrowseDepthOf(m_profile);
}

int TStQuanta::RowCount() const
{
    return m_settings.ShowDynST ? kStValueRows + kStDynamicsRows : kStValueRows;
}

bool TStQuanta::HasEcg() const
{
    return m_study.EcgLeadCount() > 0;
}

bool TStQuanta::ManualMarking() const
{
    return (m_study.Results->StMarking & TStResults::StMarkingManual) != 0;
}

bool TStQuanta::JunctionMarking() const
{
    return (m_study.Results->StMarking & TStResults::StMarkingJunction) != 0;
}

// ---- the quantum at a position -------------------------------------------------------------------

void TStQuanta::Update(TPairView& view, std::int32_t position, int quantTab)
{
    TRecognize& results = *m_study.Results;
    const TSegmonApi* library = results.StLibrary;
    // A missing library and a missing entry both end as a null function here, so the picture calls
    // below need no separate cases.
    const TStMakePictureFunc makePicture = library != nullptr ? library->StMakePicture : nullptr;
    const TSignalView signal = SignalViewOf(m_study.Signal.get());
    const int n = BrowseDepth();
    const std::int32_t count = results.StQuants.Count();
    const std::int32_t a = results.StQuantIndexAt(position);

    view.SetCaption(QString());
    view.CaptionAnchor = ManualMarking() ? 40 : 20;
    view.BrowseDepth = n;
    // Clears what the previous position left before the early return below. Otherwise a position
    // without a quantum would still report the old episode.
    DynamicsMask = 0;
    Depth = {};
    view.ClearImages();
    if (view.ShowImages) {
        TQuantPicture scratch;
        // Images are tagged with their distance from the current quantum: with a = 10, quantum 8
        // gets -2 and quantum 10 gets 0.
        ForEachBrowsedQuantum(a, n, count, [&](std::int32_t i) {
            MakeStQuantPicture(makePicture, results.Complexes, signal, i, *results.StQuants[i], scratch);
            view.AddImage(scratch, QuantumColor(results.StQuants[i]->Status(), m_colors), i - a);
        });
    }
    view.NeedsRedraw = true;

    // Sized anew on each call because the dynamics setting, and with it RowCount(), may have
    // changed since the last one.
    Values.assign(static_cast<std::size_t>(RowCount()), std::string());
    // Both pointers are reset so that the view doesn't go on showing the pictures of the previous
    // position.
    if (a < 0 || a >= count) {
        view.Quantum = nullptr;
        view.Reference = nullptr;
        return;
    }
    const TStQuant& current = *results.StQuants[a];
    const TStQuant& etalon = results.StEtalon;
    // The level arrays and each group of grid rows hold three leads, so the count is kept within 1
    // to 3 whatever the view asks for.
    const int leads = std::clamp(view.LeadCount, 1, 3);

    const bool zero = quantTab == EtalonTab && results.StEtalonMode == 0;
    const std::string prefix = quantTab == EtalonTab && results.StEtalonMode == 1 ? "Авто, " : "";
    // The shown quantum depends on the tab, but the current one is passed as well, because the
    // dynamics rows compare it with the etalon.
    fillValues(quantTab == EtalonTab ? etalon : current, zero, prefix, leads, quantTab, &current);

    // The J point serves the J marking's mark and its hint.
    JOffset = EtalonJOffset(results.Complexes, etalon);
    const TStBorders& borders = results.StBorders;
    if (m_settings.AllowSetST && ManualMarking()) {
        // The order of the four points is a contract: StoreBorders reads them back by index and
        // PictureHint names them by the same index.
        view.Points = { borders.BaseLeft, borders.BaseRight, borders.StLeft, borders.StRight };
        view.SetHotPoint(-1, 0);
    } else if (m_settings.AllowSetST && JunctionMarking()) {
        // In J marking only point 3 carries a value, the middle of the ST window: borders 20 and
        // 30 give 25. The sum is widened to 64 bits so it can't overflow.
        view.Points
            = { 0, 0, 0, static_cast<std::int32_t>((static_cast<std::int64_t>(borders.StLeft) + borders.StRight) / 2) };
        view.SetHotPoint(JOffset, 'J');
    } else {
        view.Points = {};
        view.SetHotPoint(-1, 0);
    }

    FillPairBrowseDepths(view, results, a, n, leads);

    MakeStQuantPicture(makePicture, results.Complexes, signal, a, current, CurrentPicture);
    view.Quantum = &CurrentPicture;
    view.QuantumColor = QuantumColor(current.Status(), m_colors);
    view.QuantumPosition = current.Position;
    // The etalon's position only supplies the index. The picture is made from the stored etalon
    // itself. An etalon without complexes, or one whose position matches no quantum, leaves the
    // view without a reference.
    const std::int32_t e = etalon.ComplexCount > 0 ? results.StQuantIndexAt(etalon.Position) : -1;
    if (e >= 0 && e < count) {
        MakeStQuantPicture(makePicture, results.Complexes, signal, e, etalon, EtalonPicture);
        view.Reference = &EtalonPicture;
        view.ReferenceColor = QuantumColor(etalon.Status(), m_colors);
        view.ReferencePosition = etalon.Position;
    } else {
        view.Reference = nullptr;
    }

    fillDynamics(view, current, leads);
}

void TStQuanta::fillValues(
    const TStQuant& shown, bool zero, const std::string& prefix, int leads, int quantTab, const TStQuant* current)
{
    const TRecognize& results = *m_study.Results;
    const TSegmonApi* library = results.StLibrary;
    // A scale that is zero or negative would spoil the divisions below, so 100 units per mV stands
    // in for it.
    const double unitsPerMv = m_state.UnitsPerMv > 0 ? m_state.UnitsPerMv : 100.0;
    // Rows are addressed by number: 0 to 2 hold the time, complex count and quality, then come
    // groups of three, one row per lead: displacement from 3, slope from 6, character from 9 and
    // dynamics from 12.
    auto at = [this](int row) -> std::string& { return Values[static_cast<std::size_t>(row)]; };
    if (zero) {
        at(0) = "Нулевой эталон";
        at(1) = at(2) = kStNoValue;
    } else {
        at(0) = prefix
            + core::FormatDateTime("dd.mm.yyyy hh:nn:ss", SampleToDateTime(m_study.TimeBase(), shown.Position));
        at(1) = ComplexCountText(shown.ComplexCount);
        at(2) = QuantQualityText(shown.Status());
    }
    for (int lead = 0; lead < 3; ++lead) {
        const bool present = lead < leads;
        const std::int64_t a = shown.Level1[lead];
        const std::int64_t b = shown.Level2[lead];
        const std::int64_t c = shown.Level3[lead];
        // Displacement is the first level minus the second, and slope the second minus the third.
        // Levels 140, 100 and 90 at 100 units per mV give 0.40 and 0.10. The zero etalon shows 0
        // for each present lead.
        at(3 + lead) = present ? stMillivolts(zero ? 0 : a - b, unitsPerMv) : kStNoValue;
        at(6 + lead) = present ? stMillivolts(zero ? 0 : b - c, unitsPerMv) : kStNoValue;
        if (zero || !present) {
            at(9 + lead) = kStNoValue;
        } else {
            // An empty quantum or an absent library entry gives code 0 without a call, and the
            // code is still turned into text.
            const int code = shown.ComplexCount > 0 && library != nullptr && library->StCalcCharacters != nullptr
                ? library->StCalcCharacters(&shown, lead)
                : 0;
            at(9 + lead) = StCharacterText(code);
        }
        // Without the dynamics setting Values has only 12 entries, so writing the rows below would
        // run past its end.
        if (!m_settings.ShowDynST)
            continue;
        // Dynamics describe the current quantum against the etalon, so the etalon tab shows a dash
        // here.
        if (quantTab != CurrentTab || !present) {
            at(12 + lead) = kStNoValue;
        } else {
            const int code = current->ComplexCount > 0 && library != nullptr && library->StCalcDynamics != nullptr
                ? library->StCalcDynamics(&results.StEtalon, current, lead)
                : 0;
            at(12 + lead) = StDynamicsText(code);
        }
    }
}

void TStQuanta::fillDynamics(TPairView& view, const TStQuant& current, int leads)
{
    std::array<bool, 3> marked {};
    for (const auto& episode : m_study.Results->StEpisodes) {
        // The last sample belongs to the episode: a start of 1000 with length 500 ends at 1499.
        // The 64-bit sum avoids overflow for late starts.
        const std::int64_t last = static_cast<std::int64_t>(episode->Start) + episode->Length - 1;
        // The lead check also guards the array index and the shift below, both of which need 0 to
        // 2.
        if (current.Position < episode->Start || current.Position > last || episode->Lead < 0 || episode->Lead > 2)
            continue;
        const auto lead = static_cast<std::size_t>(episode->Lead);
        marked[lead] = true;
        Depth[lead] = EpisodeKindText(episode->Type, false);
        const int shift = 4 * episode->Lead;
        // The lead's four bits are cleared before the new kind goes in. If two episodes of one
        // lead cover the quantum, the later in the list wins, where a plain OR would blend kinds 1
        // and 2 into 3. Kind 3 on the second lead gives 0x30.
        DynamicsMask
            = (DynamicsMask & ~(0xFu << shift)) | ((static_cast<std::uint32_t>(episode->Type) & 0xFu) << shift);
    }
    std::string list;
    int markedCount = 0;
    for (int lead = 0; lead < 3; ++lead) {
        const auto k = static_cast<std::size_t>(lead);
        // Fills only the leads no episode has claimed, which relies on Update having emptied Depth
        // beforehand.
        if (Depth[k].empty())
            Depth[k] = lead < leads ? "Нет значимой динамики" : kStNoValue;
        if (marked[k]) {
            // Leads are counted from 0 in the data but from 1 in the caption, so marked leads 0
            // and 2 read "1, 3".
            list += (markedCount > 0 ? ", " : "") + std::to_string(lead + 1);
            ++markedCount;
        }
    }
    if (markedCount > 0) {
        // Appended in place: GCC 12 misreads the bounds of a temporary string grown by operator+.
        std::string caption = "Значимая динамика ST. ";
        caption += markedCount == 1 ? "Отведение: " : "Отведения: ";
        caption += list;
        view.SetCaption(QString::fromStdString(caption));
    }
}

// ---- the player ----------------------------------------------------------------------------------

TQuantMove TStQuanta::StepFrom(std::int32_t position, int direction) const
{
    const TRecognize& results = *m_study.Results;
    return QuantMoveFrom(results.Complexes, results.StQuants, results.StQuantIndexAt(position), direction);
}

bool TStQuanta::AutoStop(bool autostop, std::uint32_t before, std::uint32_t after)
{
    // Comparing the masks lets the player run on inside an episode it has already stopped for. A
    // step from 0 to 0x30 stops, 0x30 to 0x30 doesn't, and leaving an episode for a mask of 0
    // doesn't either.
    return autostop && after != 0 && after != before;
}

// ---- border editing ------------------------------------------------------------------------------

bool TStQuanta::BordersEditable(const TPairView& view) const
{
    return HasEcg() && m_settings.AllowSetST && (ManualMarking() || JunctionMarking()) && view.ToolMode != 3;
}

bool TStQuanta::StoreBorders(const TPairView& view)
{
    TRecognize& results = *m_study.Results;
    TStBorders& borders = results.StBorders;
    bool stored = false;
    if (ManualMarking()) {
        const TStBorders shown { view.Points[0], view.Points[1], view.Points[2], view.Points[3] };
        if (shown != borders) {
            borders = shown;
            stored = true;
        }
    } else if (JunctionMarking()) {
        // Must be computed exactly as in Update. An untouched point then compares equal, and a
        // window of another width isn't replaced by the fixed one.
        const std::int32_t middle
            = static_cast<std::int32_t>((static_cast<std::int64_t>(borders.StLeft) + borders.StRight) / 2);
        const std::int32_t point = view.Points[3];
        if (point != middle) {
            // The window is rebuilt around the point, whatever its former width: borders 20 and 40
            // with the point moved from 30 to 33 become 28 and 38.
            borders.StLeft = point - kStJWindow;
            borders.StRight = point + kStJWindow;
            stored = true;
        }
    }
    // Leaving here spares the re-measuring of all quanta when the drag ended where it began.
    if (!stored)
        return false;
    // The new borders and this mark are both in place before the quanta are measured again. The
    // low 16 bits pass through unchanged, so the marking mode survives as far as it lies there.
    results.StMarking = (results.StMarking & 0xFFFFu) | kStUserBorders;
    results.UpdateStQuants();
    return true;
}

void TStQuanta::SetMarking(bool manual, bool junction)
{
    TRecognize& results = *m_study.Results;
    // Both flags are set before the single update, so the quanta are measured once and with the
    // final combination.
    results.SetStManualMarking(manual);
    results.SetStJunctionMarking(junction);
    results.UpdateStQuants();
}

std::string TStQuanta::PictureHint(const TPairView& view, int x, int y, int point) const
{
    std::string hint;
    if (HasEcg()) {
        int distance = 0;
        int lead = 0;
        // The first test needs both coordinates and also yields a distance. If it fails, the
        // height alone can still name the lead, and the hint then carries no distance.
        if (view.LeadAt(x, y, distance, lead))
            hint = QuantLeadHint(lead, distance);
        else if (view.Geometry().LeadAtY(y, distance, lead))
            hint = QuantLeadHint(lead, std::nullopt);
        hint += QuantMeterHint;
    }
    if (point < 0 || point > 3)
        return hint;
    // Without ECG leads nothing has been added yet, so a border's name is followed by a bare bar.
    if (hint.empty())
        hint = "|";
    // The offset from the J point is counted in samples of 4 ms: point 28 with J at 8 gives 80 ms,
    // and a point before J gives a negative number.
    if (point == 3 && JunctionMarking())
        return core::Format("Положение ST относительно точки J: %d мс", (view.Points[3] - JOffset) * 4) + hint;
    return kStPointNames[point] + hint;
}

// ---- the ECG -------------------------------------------------------------------------------------

bool TStQuanta::SelectQuant(std::int32_t position, bool averagedOnly) const
{
    const TRecognize& results = *m_study.Results;
    return SelectQuantOnEcg(*m_study.Selection, results.Complexes, results.StQuantAt(position), averagedOnly);
}

// ---- the trend painters --------------------------------------------------------------------------

bool TStQuanta::TrendMarkedInterval(int episodeRow, std::int32_t& start, std::int32_t& end) const
{
    const auto& episodes = m_study.Results->StEpisodes;
    // The negative test has to come first, since the cast would turn -1 into a huge index.
    if (episodeRow < 0 || static_cast<std::size_t>(episodeRow) >= episodes.size())
        return false;
    const TIshemia& episode = *episodes[static_cast<std::size_t>(episodeRow)];
    start = episode.Start;
    // The end is the last sample inside the episode. A sum beyond the 32-bit range is held at its
    // limit instead of wrapping round.
    end = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(episode.Start) + episode.Length - 1, INT32_MIN, INT32_MAX));
    return true;
}

bool TStQuanta::EpisodeQuantRange(int episodeRow, int& first, int& last) const
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    // On failure first and last keep what the caller had in them.
    if (!TrendMarkedInterval(episodeRow, start, end))
        return false;
    first = m_study.Results->StQuantIndexAt(start);
    last = m_study.Results->StQuantIndexAt(end);
    return true;
}

bool TStQuanta::QuantValue(int index, int kind, TAtomItem& item) const
{
    const TRecognize& results = *m_study.Results;
    const TStQuant* quant = results.StQuants.At(index);
    if (quant == nullptr)
        return false;
    if (kind == 0) {
        item.Value = QuantMeanHeartRate(results.Complexes, index);
        item.Color = m_colors.Color(color::ClassNormal);
    } else if (kind >= 1 && kind <= 6) {
        // Kinds 1 to 3 and 4 to 6 both run over leads 0 to 2: kind 5 gives (5 - 1) % 3 = 1, the
        // slope of the second lead.
        const int lead = (kind - 1) % 3;
        // These are the same differences as in fillValues, but left in ADC units, so the scale to
        // millivolts has to be applied by whoever draws them.
        item.Value = kind <= 3 ? quant->Level1[lead] - quant->Level2[lead] : quant->Level2[lead] - quant->Level3[lead];
        item.Color = QuantumColor(quant->Status(), m_colors);
    } else {
        return false;
    }
    // Reached only for an accepted kind, so a false result leaves the item untouched.
    item.Sample = quant->Position;
    return true;
}
