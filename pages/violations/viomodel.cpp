/*
 * Sorts the events of a study into one list per kind and, in the same pass, builds the hourly
 * table; then keeps the current kind, its selection grid and its thumbnail strip in step. The
 * lists hold no events, only combined indexes into the study's three event lists, so they go stale
 * when those lists change and Rebuild must follow. Update starts afresh at a position, while
 * Rebuild keeps the current kind if it still has events. Lookups by index answer null, -1 or empty
 * text when out of range. Two functions at the end store the page's control settings.
 */
#include "pages/violations/viomodel.h"

#include <algorithm>

#include "formats/complex.h"
#include "formats/violate.h"
#include "foundation/settings.h"
#include "core/bytes.h"
#include "core/format.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

constexpr std::string_view kPreference = "Preference";
constexpr std::string_view kVioControls = "VioControls";
// Four 32-bit integers, as WriteVioControls writes them.
constexpr std::size_t kVioControlsSize = 16;

// A TDateTime counts in days, so an hour is 1/24.
constexpr TDateTime kHour = 1.0 / 24.0;
constexpr TDateTime kSliceLength = (3600.0 - 0.001) / 86400.0; // 0:59:59.999

// The RR extremes of one slice: the first pair with the smallest and the first with the largest
// distance, each with the position of the complex that ends it.
struct TRrExtremes
{
    // -1 means that no pair was taken yet.
    std::int32_t Shortest = -1;
    std::int32_t ShortestAt = -1;
    std::int32_t Longest = -1;
    std::int32_t LongestAt = -1;

    // The strict comparisons keep the first of equal distances: after 200, 180 and 180 the
    // shortest is the first 180. The first pair sets both extremes.
    void Take(std::int32_t d, std::int32_t at)
    {
        if (Shortest < 0 || d < Shortest) {
            Shortest = d;
            ShortestAt = at;
        }
        if (Longest < 0 || d > Longest) {
            Longest = d;
            LongestAt = at;
        }
    }
};

} // namespace

TVioModel::TVioModel(TResearch& study)
    : m_study(study)
{
}

bool TVioModel::HasComplexes() const
{
    return !m_study.Results->Complexes.Empty();
}

// ---- kinds ------------------------------------------------------------------------------------

void TVioModel::BuildKindLists()
{
    // Everything is emptied before the check for complexes, so a study without them ends with
    // empty lists instead of old ones.
    for (auto& list : m_lists)
        list.clear();
    m_counts.fill(0);
    m_hours.Clear();
    const TRecognize& results = *m_study.Results;
    const TComplexList& beats = results.Complexes;
    if (beats.Empty())
        return;
    const TTimeBase base = m_study.TimeBase();
    const THeartRateSettings rate = results.HeartRateSettings();
    const TViolateLists& violates = results.Violates;
    const std::array<const std::vector<TViolate>*, 3> lists { &violates.Single, &violates.Group, &violates.TachyBrady };
    // The combined index counts through Single, then Group, then TachyBrady. With 100 single and
    // 20 group events, group event 3 gets 103 and the first tachycardia or bradycardia event gets
    // 120.
    const std::array<std::int32_t, 3> offsets { 0, static_cast<std::int32_t>(violates.Single.size()),
        static_cast<std::int32_t>(violates.Single.size() + violates.Group.size()) };
    // One read position per event list, kept from slice to slice, so each event is visited once.
    // This relies on the lists being in order of event midpoint.
    std::array<std::size_t, 3> next {};
    std::int32_t beat = 1; // the complex that ends the next RR pair
    // Reads the last complex, which exists because an empty list has already returned.
    const TDateTime end = SampleToDateTime(base, formats::ComplexEnd(*beats[beats.Count() - 1]));

    // The test stands at the end of the body, so even a very short study gets one row.
    for (int slice = 0;; ++slice) {
        const TDateTime a = base.Start + slice * kHour;
        const TDateTime b = std::min(a + kSliceLength, end);

        TRrExtremes rr;
        // A pair belongs to the slice in which its second complex lies, so a pair across the hour
        // is counted once, in the later slice.
        for (; beat < beats.Count() && SampleToDateTime(base, beats[beat]->Position) <= b; ++beat) {
            const TComplex& current = *beats[beat];
            const TComplex& previous = *beats[beat - 1];
            // A distance to or from an artefact is no true RR interval and is left out of the
            // extremes.
            if (current.Class != formats::ComplexClassArtefact && previous.Class != formats::ComplexClassArtefact)
                rr.Take(current.Position - previous.Position, current.Position);
        }

        std::array<int, vio::kTableKinds> counts {};
        for (std::size_t l = 0; l < lists.size(); ++l) {
            const std::vector<TViolate>& list = *lists[l];
            for (; next[l] < list.size(); ++next[l]) {
                const TViolate& event = list[next[l]];
                // The event is left for a later slice: its read position doesn't advance, and the
                // next slice starts with it.
                if (SampleToDateTime(base, formats::ViolateMidpoint(event)) > b)
                    break;
                const int kind = vio::TypeToKind(event.Type);
                // An event of a type without a kind is passed over, but the read position still
                // moves on.
                if (kind < 0)
                    continue;
                m_lists[static_cast<std::size_t>(kind)].push_back(offsets[l] + static_cast<std::int32_t>(next[l]));
                // Kinds from 13 on enter their lists but have no column in the table.
                if (kind < vio::kTableKinds)
                    ++counts[static_cast<std::size_t>(kind)];
            }
        }

        const std::int32_t s = DateTimeToSample(base, a);
        const std::int32_t e = DateTimeToSample(base, b);
        const THrExtremes hr = FindHrExtremes(beats, s, e, rate);
        TVioHourTable::TRow row;
        row.Cells[0] = core::FormatDateTime("hh:mm:ss", a) + " - " + core::FormatDateTime("hh:mm:ss", b);
        row.Cells[1] = TVioHourTable::NumberText(MeanHeartRate(beats, s, e, rate));
        row.Cells[2] = TVioHourTable::NumberText(hr.MaxRate);
        row.Cells[3] = TVioHourTable::NumberText(hr.MinRate);
        // Four milliseconds per sample: a distance of 200 shows as 800. Without a pair the cell
        // shows the text for 0 rather than for -4. The product is taken in 64 bits to avoid
        // overflow.
        row.Cells[4] = TVioHourTable::NumberText(rr.Longest < 0 ? 0 : 4 * std::int64_t { rr.Longest });
        row.Cells[5] = TVioHourTable::NumberText(rr.Shortest < 0 ? 0 : 4 * std::int64_t { rr.Shortest });
        // In the order of columns 2 to 5, so that a click on a value finds the place it comes
        // from.
        row.Positions = { hr.MaxPosition, hr.MinPosition, rr.LongestAt, rr.ShortestAt };
        for (int kind = 0; kind < vio::kTableKinds; ++kind)
            row.Cells[static_cast<std::size_t>(TVioHourTable::kFirstCountColumn + kind)]
                = TVioHourTable::NumberText(counts[static_cast<std::size_t>(kind)]);
        m_hours.AddRow(std::move(row));

        // Stops when the next slice would start after the last complex. A study of two and a half
        // hours gets three rows, the last one cut off at the end.
        if (base.Start + (slice + 1) * kHour > end)
            break;
    }
    for (std::size_t kind = 0; kind < m_lists.size(); ++kind)
        m_counts[kind] = static_cast<int>(m_lists[kind].size());
}

const std::vector<std::int32_t>& TVioModel::KindList(int kind) const
{
    // One shared empty list, so that a reference can be returned for kinds out of range as well.
    static const std::vector<std::int32_t> none;
    return kind >= 0 && kind < vio::kKindCount ? m_lists[static_cast<std::size_t>(kind)] : none;
}

int TVioModel::KindCount(int kind) const
{
    return kind >= 0 && kind < vio::kKindCount ? m_counts[static_cast<std::size_t>(kind)] : 0;
}

// Without complexes the count is blank, not zero, since nothing was analysed.
std::string TVioModel::CountText(int kind) const
{
    return HasComplexes() ? TVioHourTable::NumberText(KindCount(kind)) : std::string();
}

// The order of the tests sets the priority: the drop highlight wins over grey, and grey over the
// current row.
TVioModel::TRowStyle TVioModel::RowStyle(int kind, bool gridEnabled) const
{
    if (kind == DropRow)
        return TRowStyle::DropTarget;
    if (!KindEnabled(kind))
        return TRowStyle::Grey;
    if (kind == m_currentKind && gridEnabled)
        return TRowStyle::Current;
    return TRowStyle::Normal;
}

// Makes the kind of this type current. If it has no events, the next kind with events after the
// current one is taken, then the search starts again from kind 0. With kind 3 current and events
// only in 2 and 7 it finds 7; with events only in 2, the second loop finds that. An unknown type
// gives no kind.
void TVioModel::ShowKindAt(int type, std::int32_t position)
{
    int kind = vio::TypeToKind(type);
    if (kind >= 0 && KindCount(kind) == 0) {
        kind = -1;
        for (int k = m_currentKind + 1; k < vio::kKindCount && kind < 0; ++k)
            if (KindCount(k) > 0)
                kind = k;
        for (int k = 0; k < vio::kKindCount && kind < 0; ++k)
            if (KindCount(k) > 0)
                kind = k;
    }
    m_currentKind = kind;
    ShowCurrentKind(true, position);
}

// Refreshes grid and strip for the current kind. With fromPosition it selects the first event
// whose span, both ends included, holds the position, or event 0 if none does; otherwise the
// current index is kept.
void TVioModel::ShowCurrentKind(bool fromPosition, std::int32_t position)
{
    m_stripMiddles.clear();
    m_stripIndexes.clear();
    const int n = Count();
    // Read before SetCount below, which may alter the grid's current index.
    int target = Grid.Current();
    if (fromPosition) {
        target = 0;
        for (int i = 0; i < n; ++i) {
            const TViolate* event = EventAt(i);
            if (event != nullptr && event->Start <= position && position <= event->End) {
                target = i;
                break;
            }
        }
    }
    Grid.SetCount(n);
    Grid.ResetTo(target);
    m_stripMiddles.reserve(static_cast<std::size_t>(n));
    m_stripIndexes.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The two strip arrays grow together. An event that can't be found is skipped, so a place
        // in the strip can be lower than the index in the list.
        if (const TViolate* event = EventAt(i)) {
            m_stripMiddles.push_back(formats::ViolateMidpoint(*event));
            m_stripIndexes.push_back(i);
        }
    }
}

// ---- the page protocol ------------------------------------------------------------------------

void TVioModel::Update(std::int32_t position)
{
    Grid.SetCount(0);
    BuildKindLists();
    ShowKindAt(formats::ViolateVentricularExtrasystole, position);
}

// After a change in the events the current kind is kept if any are left. If it has run empty,
// ShowKindAt picks another; if there was none but complexes exist, the search starts from
// ventricular extrasystoles.
void TVioModel::Rebuild(std::int32_t position)
{
    BuildKindLists();
    if (m_currentKind >= 0 && KindCount(m_currentKind) == 0)
        ShowKindAt(vio::KindToType(m_currentKind), position);
    else if (m_currentKind < 0 && HasComplexes())
        ShowKindAt(formats::ViolateVentricularExtrasystole, position);
    else
        ShowCurrentKind(false, position);
}

// ---- the events of the current kind -----------------------------------------------------------

int TVioModel::Count() const
{
    return KindCount(m_currentKind);
}

// The pointer leads into the study's own lists, so use it at once and don't keep it across a
// change of events.
const TViolate* TVioModel::EventAt(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_study.Results->Violates.ViolateAt(CombinedAt(index));
}

std::int32_t TVioModel::CombinedAt(int index) const
{
    return index >= 0 && index < Count() ? KindList(m_currentKind)[static_cast<std::size_t>(index)] : -1;
}

// Changes only the list and its count. The other entries keep their combined indexes, and Grid and
// the strip keep their old contents until ShowCurrentKind runs.
void TVioModel::RemoveListEntry(int index)
{
    if (index < 0 || index >= Count())
        return;
    auto& list = m_lists[static_cast<std::size_t>(m_currentKind)];
    list.erase(list.begin() + index);
    m_counts[static_cast<std::size_t>(m_currentKind)] = static_cast<int>(list.size());
}

std::int32_t TVioModel::MiddleAt(int index) const
{
    const TViolate* event = EventAt(index);
    return event != nullptr ? formats::ViolateMidpoint(*event) : -1;
}

bool TVioModel::HasEpisode(int index) const
{
    const TViolate* event = EventAt(index);
    return event != nullptr && m_study.Results->Episodes.HasEpisode(*event);
}

std::string TVioModel::ActiveText() const
{
    return m_currentKind >= 0 ? std::string(vio::Kinds[static_cast<std::size_t>(m_currentKind)].LongName)
                              : std::string("Нарушения ритма");
}

std::string TVioModel::momentText(std::string_view format, std::int32_t sample) const
{
    return core::FormatDateTime(format, SampleToDateTime(m_study.TimeBase(), sample));
}

std::string TVioModel::TimeLabel(int index) const
{
    return EventAt(index) != nullptr ? momentText("tt", MiddleAt(index)) : std::string();
}

// The key for the quick menu is mentioned only on a marked event.
std::string TVioModel::EventHint(int index) const
{
    if (EventAt(index) == nullptr)
        return {};
    std::string hint
        = "|Позиция нарушения: " + momentText("ddddd tt", MiddleAt(index)) + "     <Shift>, <Ctrl> - выделение";
    if (Grid.IsMarked(index))
        hint += "     <Пробел> - быстрое меню";
    return hint;
}

std::string TVioModel::PointerHint(std::int32_t sample) const
{
    return "|Позиция указателя: " + momentText(m_study.Loaded ? "ddddd tt" : "tt", sample);
}

// Of three marked events, three with an episode give a checked box, one or two a grey one, and
// none a clear one. With nothing marked the box is enabled but clear.
TVioModel::TEpisodBox TVioModel::EpisodBox() const
{
    TEpisodBox box;
    if (m_currentKind < 0)
        return box;
    box.Enabled = true;
    const std::vector<int> marked = Grid.MarkedIndexes();
    const auto withEpisode = std::count_if(marked.begin(), marked.end(), [this](int i) { return HasEpisode(i); });
    const auto m = static_cast<std::ptrdiff_t>(marked.size());
    box.Checked = m > 0 && withEpisode == m;
    box.Grey = withEpisode > 0 && withEpisode < m;
    return box;
}

// ---- the strip --------------------------------------------------------------------------------

int TVioModel::ListIndexOf(thumbs::TStripItem item) const
{
    // Goes through m_stripIndexes because the strip may have skipped events.
    if (!item.Valid() || item.Index >= static_cast<int>(m_stripIndexes.size()))
        return -1;
    return m_stripIndexes[static_cast<std::size_t>(item.Index)];
}

thumbs::TStripItem TVioModel::StripItemOf(int index) const
{
    // A binary search, valid because ShowCurrentKind adds the indexes in rising order. With 0, 2
    // and 3 in the strip, index 2 is item 1, and index 1 gives an invalid item.
    const auto it = std::lower_bound(m_stripIndexes.begin(), m_stripIndexes.end(), index);
    if (it == m_stripIndexes.end() || *it != index)
        return {};
    return thumbs::TStripItem { 0, static_cast<int>(it - m_stripIndexes.begin()) };
}

// ---- the hourly table -------------------------------------------------------------------------

std::int32_t TVioModel::HourTarget(int column, int row) const
{
    return m_hours.Position(column, row);
}

std::string TVioModel::HourHint(int column, int row) const
{
    const std::int32_t at = m_hours.Position(column, row);
    // Position 0 counts as no position, just like a negative one.
    if (at <= 0 || m_hours.Cell(column, row).empty())
        return {};
    // The RR columns, from 4 on, need the longer time format to tell neighbouring beats apart.
    const std::string_view format = column <= 3 ? "ddddd t" : "ddddd tt";
    return momentText(format, at) + "|Позиция по ячейке таблицы: " + momentText("ddddd tt", at);
}

// ---- settings ---------------------------------------------------------------------------------

TVioControls ReadVioControls(TSettingsStore& store)
{
    TVioControls controls;
    std::array<std::uint8_t, kVioControlsSize> block {};
    // If the block can't be read, the defaults of TVioControls stay. The fields have no tags in
    // the block, so they must be read in the order in which WriteVioControls writes them.
    if (store.readBinaryInSection(kPreference, kVioControls, block.data(), block.size())) {
        core::ByteReader r(block);
        controls.FixHrt = r.i32("FixHrtCheck");
        controls.MeanIndex = r.i32("MeanCombo");
        controls.MeanSeconds = r.i32("MeanEdit");
        controls.Scale = r.i32("ScaleSlider");
    }
    return controls;
}

// A new field has to be added here, in the reader and in kVioControlsSize together, as the reader
// asks for a block of that fixed size.
void WriteVioControls(TSettingsStore& store, const TVioControls& controls)
{
    std::vector<std::uint8_t> block;
    core::ByteWriter w(block);
    w.i32(controls.FixHrt);
    w.i32(controls.MeanIndex);
    w.i32(controls.MeanSeconds);
    w.i32(controls.Scale);
    store.storeInSection(kPreference, [&] { return store.writeBinary(kVioControls, block.data(), block.size()); });
}
