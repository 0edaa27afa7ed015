/*
 * Builds and maintains the list of episodes, which point at events by sample position and type
 * rather than by reference. MakeAutoEpisodes derives the list from the event lists and the
 * heart-rate extremes, and RefreshEpisodes later looks each position up again to follow edited
 * events. Both finish by sorting in the stored order, as AddEpisode does. EpisodeTypeMatches is
 * the shared rule that lets an episode of a longest run or pause stand for an ordinary event. The
 * two rate functions at the end average over short events and otherwise measure around one
 * position.
 */
#include "study/recognize/heartrate/episodes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <tuple>

using namespace formats;

namespace {

// An hour of samples at 250 per second.
constexpr std::int64_t HourSamples = 900000;

// Folds a longest-run or longest-pause type into its ordinary type, so that 514 sorts among the
// 258 episodes instead of after all the events.
int sortType(int type)
{
    switch (type) {
    case ViolateLongestVentricularRun:
        return ViolateVentricularRun;
    case ViolateLongestSupraventricularRun:
        return ViolateSupraventricularRun;
    case ViolateLongestPause:
        return ViolatePause;
    default:
        return type;
    }
}

// Both ends count as inside. An episode placed at a midpoint therefore still matches after the
// event's bounds move, as long as they enclose that sample.
bool matchesEvent(const TEpisode& e, const TViolate& event)
{
    return EpisodeTypeMatches(event.Type, e.Type) && e.Position >= event.Start && e.Position <= event.End;
}

THrExtremes extremesAll(const TComplexList& beats, const THeartRateSettings& hr, std::int64_t signalLength)
{
    // Positions are 32-bit, so the 64-bit length is clipped before the cast; a length of 0 gives
    // last = -1 and skips the search.
    const std::int64_t last = std::min<std::int64_t>(signalLength - 1, INT32_MAX);
    return last >= 0 ? FindHrExtremes(beats, 0, static_cast<std::int32_t>(last), hr) : THrExtremes {};
}

} // namespace

bool EpisodeTypeMatches(int eventType, int episodeType)
{
    // Up to 513 an episode type is an event type and must be equal; above that only the three
    // longest types have a counterpart, so 517 and 518 end at false.
    if (episodeType <= ViolateBradycardia)
        return eventType == episodeType;
    if (episodeType == ViolateLongestVentricularRun)
        return eventType == ViolateVentricularRun;
    if (episodeType == ViolateLongestSupraventricularRun)
        return eventType == ViolateSupraventricularRun;
    if (episodeType == ViolateLongestPause)
        return eventType == ViolatePause;
    return false;
}

bool IsEpisodeEvent(const TViolate& event)
{
    return (event.Type >= 256 && event.Type <= 274) || event.Type == ViolateTachycardia
        || event.Type == ViolateBradycardia;
}

void TEpisodeList::SortEpisodes(std::int32_t order)
{
    Order = order;
    const auto& table = ViolateTypeTable();
    switch (order) {
    case 0:
        // Equal positions fall back to the type, and the stable sort keeps full ties in their
        // present sequence, so sorting again does not shuffle rows.
        std::stable_sort(Items.begin(), Items.end(), [](const TEpisode& a, const TEpisode& b) {
            return a.Position != b.Position ? a.Position < b.Position : sortType(a.Type) < sortType(b.Type);
        });
        break;
    case 1:
        std::stable_sort(Items.begin(), Items.end(), [](const TEpisode& a, const TEpisode& b) {
            return sortType(a.Type) != sortType(b.Type) ? sortType(a.Type) < sortType(b.Type) : a.Position < b.Position;
        });
        break;
    case 2:
        std::stable_sort(Items.begin(), Items.end(), [&table](const TEpisode& a, const TEpisode& b) {
            // A type without a row gets index 20 and so sorts after those that have one.
            const std::int32_t ra = ViolateTypeIndex(a.Type, table);
            const std::int32_t rb = ViolateTypeIndex(b.Type, table);
            return ra != rb ? ra < rb : a.Position < b.Position;
        });
        break;
    default:
        break;
    }
}

void TEpisodeList::AddEpisode(const TViolate& event)
{
    // The check also finds a longest-type episode: a ventricular run already shown as 514 gets no
    // second entry as 258.
    if (HasEpisode(event))
        return;
    Items.push_back({ formats::ViolateMidpoint(event), event.Type, {}, 0 });
    SortEpisodes(Order);
}

void TEpisodeList::RemoveEpisode(const TViolate& event)
{
    // Only the first match in the current order goes; other episodes within the same event stay.
    const auto it
        = std::find_if(Items.begin(), Items.end(), [&event](const TEpisode& e) { return matchesEvent(e, event); });
    if (it != Items.end())
        Items.erase(it);
}

bool TEpisodeList::HasEpisode(const TViolate& event) const
{
    return std::any_of(Items.begin(), Items.end(), [&event](const TEpisode& e) { return matchesEvent(e, event); });
}

void TEpisodeList::DeleteEpisode(std::int32_t index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < Items.size())
        Items.erase(Items.begin() + index);
}

void TEpisodeList::ClearRange(std::int32_t from, std::int32_t to)
{
    std::erase_if(Items, [from, to](const TEpisode& e) { return e.Position >= from && e.Position <= to; });
}

void TEpisodeList::MakeAutoEpisodes(const TViolateLists& lists, const TComplexList& beats, const THeartRateSettings& hr,
    std::int64_t signalLength, const TViolateTypeTable& table)
{
    // Everything goes, including episodes added by hand and their comments; without beats the list
    // stays empty.
    Items.clear();
    if (beats.Empty())
        return;
    const std::int64_t t0 = ComplexStart(*beats.First());
    const std::int64_t tEnd = ComplexEnd(*beats.Last());

    // The longest event of one type over the whole recording. Position -1 means none was found;
    // represented means an episode in the list already carries it.
    struct Longest
    {
        std::int64_t length = 0;
        std::int32_t position = -1;
        bool represented = false;
    };
    Longest ventricular, supraventricular, pause;
    const auto episodeFor = [&table, this](const TViolate& v, std::int32_t counter) {
        if (ViolateTypeThreshold(v.Type, table) >= counter)
            Items.push_back({ formats::ViolateMidpoint(v), v.Type, {}, static_cast<std::uint8_t>(ViolateTypeInclude(v.Type, table)) });
    };
    // One cursor per list, kept across the hours, so each event is visited at most once. This
    // relies on the lists being sorted and free of overlaps, which keeps midpoints ascending.
    std::array<std::size_t, 3> cursor {};
    const std::array<const std::vector<TViolate>*, 3> sources { &lists.Single, &lists.Group, &lists.TachyBrady };
    for (std::int64_t w = t0; w < tEnd; w += HourSamples) {
        // The window ends 0:59:59.999 after its start: the last whole sample before the next hour.
        const std::int64_t windowEnd = std::min(w + HourSamples - 1, tEnd);
        // Fresh counters each hour make the threshold a per-hour limit. With t0 = 500, a midpoint
        // at 900499 counts in the first hour and one at 900500 starts the second. With threshold
        // 2, counters 1 and 2 give episodes and 3 does not; threshold 0 gives none.
        std::vector<std::int32_t> counters(1024, 0);
        for (std::size_t s = 0; s < sources.size(); ++s) {
            const std::vector<TViolate>& list = *sources[s];
            for (; cursor[s] < list.size() && formats::ViolateMidpoint(list[cursor[s]]) <= windowEnd; ++cursor[s]) {
                const TViolate& v = list[cursor[s]];
                const std::int32_t counter = static_cast<std::size_t>(v.Type) < counters.size() && v.Type >= 0
                    ? ++counters[static_cast<std::size_t>(v.Type)]
                    : 1;
                if (s == 0) {
                    // These single events get no automatic episode. The continue belongs to the
                    // cursor loop, so the cursor still advances.
                    if (v.Type < 256 || v.Type > 274 || v.Type == 259 || v.Type == 260 || v.Type == 264 || v.Type == 265
                        || v.Type == 269 || v.Type == 271 || v.Type == 272)
                        continue;
                    Longest* longest = v.Type == ViolateVentricularRun ? &ventricular
                        : v.Type == ViolateSupraventricularRun         ? &supraventricular
                        : v.Type == ViolatePause                       ? &pause
                                                                       : nullptr;
                    // Runs before the threshold test, so an event past the hourly limit can still
                    // be the longest. The strict comparison keeps the earliest of equal lengths.
                    if (longest != nullptr && formats::ViolateLength(v) > longest->length) {
                        longest->length = formats::ViolateLength(v);
                        longest->position = formats::ViolateMidpoint(v);
                    }
                }
                episodeFor(v, counter);
            }
        }
    }
    // The longest events that already have an episode take it over.
    for (TEpisode& e : Items) {
        // Retyping the existing entry avoids two episodes on the same event. Both positions come
        // from ViolateMidpoint, so an exact comparison is enough.
        for (auto [type, longestType, longest] :
            { std::tuple { ViolateVentricularRun, ViolateLongestVentricularRun, &ventricular },
                std::tuple { ViolateSupraventricularRun, ViolateLongestSupraventricularRun, &supraventricular },
                std::tuple { ViolatePause, ViolateLongestPause, &pause } })
            if (e.Type == type && longest->position >= 0 && e.Position == longest->position) {
                e.Type = longestType;
                longest->represented = true;
            }
    }
    const THrExtremes extremes = extremesAll(beats, hr, signalLength);
    const auto append = [&table, this](std::int32_t position, std::int16_t type) {
        // A negative position means nothing was found, so no episode is made.
        if (position >= 0)
            Items.push_back({ position, type, {}, static_cast<std::uint8_t>(ViolateTypeInclude(type, table)) });
    };
    append(extremes.MinPosition, ViolateMinHeartRate);
    append(extremes.MaxPosition, ViolateMaxHeartRate);
    // Reached when the hourly limit left the longest event out: with threshold 2, a longest pause
    // that is third in its hour is added here.
    if (!pause.represented)
        append(pause.position, ViolateLongestPause);
    if (!ventricular.represented)
        append(ventricular.position, ViolateLongestVentricularRun);
    if (!supraventricular.represented)
        append(supraventricular.position, ViolateLongestSupraventricularRun);
    SortEpisodes(Order);
}

void TEpisodeList::RefreshEpisodes(
    TViolateLists& lists, const TComplexList& beats, const THeartRateSettings& hr, std::int64_t signalLength)
{
    const THrExtremes extremes = extremesAll(beats, hr, signalLength);
    // Walks backwards so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = Items.size(); i-- > 0;) {
        TEpisode& e = Items[i];
        if (e.Type == ViolateMinHeartRate || e.Type == ViolateMaxHeartRate) {
            const std::int32_t position = e.Type == ViolateMinHeartRate ? extremes.MinPosition : extremes.MaxPosition;
            // Without a new extreme the episode keeps its old position rather than being removed.
            if (position >= 0)
                e.Position = position;
            continue;
        }
        const TViolate* event = lists.FindViolate(e.Position);
        if (event != nullptr && IsEpisodeEvent(*event)) {
            // A 514 episode on an event that is still 258 keeps its type; if the event has become
            // 263, the episode becomes a plain 263.
            if (!EpisodeTypeMatches(event->Type, e.Type))
                e.Type = event->Type;
        } else {
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    SortEpisodes(Order);
}

std::int32_t ViolateHr(const TViolate& event, const TComplexList& beats, const THeartRateSettings& hr)
{
    // An event shorter than the averaging interval is measured over its own beats, since a slice
    // around its midpoint could take in neighbouring rhythm. A mean of 0 counts as no result and
    // falls through to the slice.
    if ((event.Type == ViolateVentricularRun || event.Type == ViolateSupraventricularRun
            || event.Type == ViolateTachycardia || event.Type == ViolateBradycardia)
        && formats::ViolateLength(event) < hr.AverageInterval) {
        const std::int32_t rate = MeanHeartRate(beats, event.Start, event.End, hr);
        if (rate != 0)
            return rate;
    }
    return SliceHeartRate(beats, formats::ViolateMidpoint(event), hr);
}

std::int32_t EpisodeHr(
    const TEpisode& episode, TViolateLists& lists, const TComplexList& beats, const THeartRateSettings& hr)
{
    const int t = episode.Type;
    // Covers 512 and 513 as well as both run types and their longest forms; pauses go straight to
    // the slice.
    if (t == ViolateVentricularRun || t == ViolateSupraventricularRun || (t >= 512 && t <= 515)) {
        const TViolate* e = lists.FindViolate(episode.Position);
        // The event found at the position may be of another kind after edits, so its type is
        // checked before its bounds are used.
        if (e != nullptr && EpisodeTypeMatches(e->Type, t) && formats::ViolateLength(*e) < hr.AverageInterval) {
            const std::int32_t rate = MeanHeartRate(beats, e->Start, e->End, hr);
            if (rate != 0)
                return rate;
        }
    }
    return SliceHeartRate(beats, episode.Position, hr);
}
