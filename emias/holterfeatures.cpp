/*
 * Writes the Holter findings of the export as a run of text items, one for each topic from
 * recording mode to QT. HolterFeatures asks a small text function for each line; these read the
 * study, the signal source and the recognition results through the bridge and change none of them.
 * Counts that come to zero mostly give a fixed phrase, while durations and details without data
 * give an empty string. The ST and QT topics depend on that: when their finding lines join to
 * nothing, a sentence saying so takes their place. Positions and lengths are in samples of 4 ms,
 * 250 to the second.
 */
#include "emias/holterfeatures.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include "core/format.h"
#include "emias/commonpart.h"
#include "emias/exportformat.h"
#include "emias/jsoncreator.h"
#include "foundation/profile.h"
#include "foundation/textutils.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/episodes.h"
#include "study/recognize/heartrate/heartratedaily.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"

namespace emias {

namespace {

constexpr const char* kFindingsNone = "Не выявлено";
// The index is the bit number in the study's ConversionChoice mask, as AnalysedLeadsText reads it,
// so the order must not change.
constexpr std::string_view kFindingsLeadNames[12]
    = { "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6" };

// The three event lists, read one after the other.
void findingsForEachEvent(const TRecognize& results, const std::function<void(const TViolate&)>& visit)
{
    // The visitor receives the list's own elements, so LongestRunText and MaxPauseText may keep a
    // pointer to one after the walk. The order of the lists also decides which of two equal events
    // those functions report.
    for (const std::vector<TViolate>* list :
        { &results.Violates.Single, &results.Violates.Group, &results.Violates.TachyBrady })
        for (const TViolate& event : *list)
            visit(event);
}

std::int32_t findingsLeadCount(const TJsonBridge& bridge)
{
    if (bridge.EcgSource == nullptr)
        return 0;
    const std::int32_t source = bridge.EcgSource->GetSourceLeadCount();
    // The source's own lead count goes first; when it is 0, the channels without the auxiliary
    // ones are counted, so 4 channels with 1 auxiliary give 3.
    return source != 0 ? source : bridge.EcgSource->Channels - bridge.EcgSource->AuxChannels;
}

bool findingsHasEcg(const TJsonBridge& bridge)
{
    return bridge.Research != nullptr && (bridge.Research->Kind & StudyKindEcg) != 0;
}

// Beats that one event stands for: 1 for a single, 2 for a couplet. The length of a run is not
// fixed, so its beats are counted from the complex list. Other types give 0.
std::int32_t findingsEctopyComplexes(
    const TRecognize& results, const TViolate& event, std::int16_t single, std::int16_t couplet, std::int16_t run)
{
    if (event.Type == single)
        return 1;
    if (event.Type == couplet)
        return 2;
    if (event.Type == run)
        return RunComplexCount(results, event);
    return 0;
}

// Prints the number of events but the share of beats, which differ once couplets or runs occur.
// Ten singles, two couplets and one run of 4 are 13 episodes and 10 + 4 + 4 = 18 complexes, which
// is 0.9% of 2000 beats.
std::string findingsEctopyText(const TJsonBridge& bridge, std::int16_t single, std::int16_t couplet, std::int16_t run)
{
    if (bridge.Recognize == nullptr)
        return kFindingsNone;
    std::int32_t episodes = 0;
    std::int64_t complexes = 0;
    findingsForEachEvent(*bridge.Recognize, [&](const TViolate& event) {
        if (event.Type != single && event.Type != couplet && event.Type != run)
            return;
        ++episodes;
        complexes += findingsEctopyComplexes(*bridge.Recognize, event, single, couplet, run);
    });
    if (episodes == 0)
        return kFindingsNone;
    // The whole is the full complex list, with beats of class 'A' included.
    return core::CFormat("%d (%s от общего числа комплексов QRS)", episodes,
        PercentText(static_cast<double>(complexes), bridge.Recognize->Complexes.Count()).c_str());
}

} // namespace

// Finds the first and the last beat that the event's span touches and counts from one to the
// other, both included: indices 40 and 44 give 5. Each end is searched from its own side, so
// samples between beats at the edges do no harm.
std::int32_t RunComplexCount(const TRecognize& results, const TViolate& event)
{
    const TComplexList& beats = results.Complexes;
    // Forward from the start (the end excluded) to the first sample in a beat; between beats the
    // scan jumps to the next beat's extent, which is where the next sample in a beat can lie.
    std::int32_t first = -1;
    // The position is 64-bit so that stepping past the last 32-bit sample cannot wrap around.
    for (std::int64_t s = event.Start; s < event.End;) {
        const auto sample = static_cast<std::int32_t>(s);
        first = results.FindComplexIndex(sample);
        if (first >= 0)
            break;
        const std::int32_t next = beats.LowerBound(sample);
        if (next >= beats.Count())
            break;
        // Taking at least s + 1 guarantees progress even when the next beat's extent begins at or
        // before s; without it the loop could stand still.
        s = std::max<std::int64_t>(s + 1, formats::ComplexStart(*beats[next]));
    }
    std::int32_t last = -1;
    // The mirror of the search above: it starts on the End sample itself, leaves Start out and
    // jumps back to the end of the preceding beat, by at least one sample.
    for (std::int64_t s = event.End; s > event.Start;) {
        const auto sample = static_cast<std::int32_t>(s);
        last = results.FindComplexIndex(sample);
        if (last >= 0)
            break;
        const std::int32_t previous = beats.UpperBound(sample) - 1;
        if (previous < 0)
            break;
        s = std::min<std::int64_t>(s - 1, formats::ComplexEnd(*beats[previous]));
    }
    // No beat from one of the sides, or ends that cross, counts as an empty run.
    if (first < 0 || last < 0 || last < first)
        return 0;
    return last - first + 1;
}

// Takes the first count names of a "|" list and joins them with commas: "1-X|2-Y|3-Z" with 2 gives
// "1-X, 2-Y". A count above the length of the list gives the whole list.
std::string LeadNamesText(std::string_view list, std::int32_t count)
{
    // Must come before the loop, where a negative count cast to size_t would become huge and let
    // every name through.
    if (count <= 0)
        return {};
    std::vector<std::string> names;
    SplitToStrings(list, "|", names);
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < static_cast<std::size_t>(count); ++i) {
        if (i > 0)
            out += ", ";
        out += names[i];
    }
    return out;
}

std::string EcgModeText(const TJsonBridge& bridge)
{
    if (!findingsHasEcg(bridge))
        return {};
    const std::uint32_t kind = bridge.Research->Kind;
    const std::int32_t n = findingsLeadCount(bridge);
    const std::string count = core::IntToText(n);
    // Several kind bits can be set together and the first match wins, so the order of these tests
    // is part of the result. AnalysedLeadsText tests chest, orthogonal and EASI in the same order;
    // keep the two in step, or the mode and the leads would describe different systems.
    if (kind & StudyKindChest)
        return count + (n <= 1 ? " грудное отведение" : " грудных отведения");
    if (kind & StudyKindOrthogonal)
        return "Ортогональные отведения";
    if (kind & StudyKindEasi)
        return "Отведения в системе EASI";
    if (kind & StudyKindTwelveLeads)
        return count + (n <= 4 ? " стандартных отведения" : " стандартных отведений");
    if (kind & StudyKindRestored)
        return count + (n <= 4 ? " отведения Эйнтховена" : " отведений Эйнтховена");
    // The Russian noun changes with the number: one form for 1, another for 2 to 4 and a third
    // from 5 on.
    return count + (n <= 1 ? " отведение" : n <= 4 ? " отведения" : " отведений");
}

std::string AnalysedLeadsText(const TJsonBridge& bridge)
{
    if (!findingsHasEcg(bridge))
        return {};
    const std::uint32_t kind = bridge.Research->Kind;
    const std::int32_t n = findingsLeadCount(bridge);
    if (kind & StudyKindChest)
        return LeadNamesText("1-CM5|2-CM2|3-CM3", n);
    if (kind & StudyKindOrthogonal)
        return LeadNamesText("1-X|2-Y|3-Z", n);
    if (kind & StudyKindEasi)
        return LeadNamesText("A-I|A-S|E-S", n);
    // Other kinds have no list of leads. The null test is needed as well, because the channel
    // counts are read from the source right below.
    if ((kind & (StudyKindTwelveLeads | StudyKindRestored)) == 0 || bridge.EcgSource == nullptr)
        return {};
    const std::int32_t channels = bridge.EcgSource->Channels - bridge.EcgSource->AuxChannels;
    // Each set bit among the lowest twelve is a chosen lead. They are numbered in bit order, with
    // unset bits taking no number: bits 0, 1 and 7 with three channels give "1-I, 2-II, 3-V2".
    const std::int32_t mask = bridge.Research->ConversionChoice;
    std::string leads;
    std::int32_t number = 0;
    for (int j = 0; j < 12; ++j) {
        if ((mask & (1 << j)) == 0)
            continue;
        // Stops when the mask names more leads than there are channels, so no number is printed
        // without a channel behind it.
        if (++number > channels)
            break;
        if (!leads.empty())
            leads += ", ";
        leads += core::CFormat("%d-%s", number, std::string(kFindingsLeadNames[j]).c_str());
    }
    // The heading is added only when a lead was chosen; an empty mask gives an empty text.
    return leads.empty() ? std::string() : "Выбрано для анализа: " + leads;
}

std::string QrsCountText(const TJsonBridge& bridge)
{
    // Counts every beat in the list, artefacts too, so it is the whole that ArtefactShareText
    // divides by.
    return core::IntToText(bridge.Recognize != nullptr ? bridge.Recognize->Complexes.Count() : 0);
}

// The share of beats with class 'A' among all beats. Without results or beats both numbers are 0,
// and PercentText turns that into a zero share, not an empty text.
std::string ArtefactShareText(const TJsonBridge& bridge)
{
    std::int64_t artefacts = 0;
    std::int64_t all = 0;
    if (bridge.Recognize != nullptr) {
        const TComplexList& beats = bridge.Recognize->Complexes;
        all = beats.Count();
        for (std::int32_t i = 0; i < beats.Count(); ++i)
            if (beats[i]->Class == 'A')
                ++artefacts;
    }
    return PercentText(static_cast<double>(artefacts), static_cast<double>(all));
}

std::string BaseRhythmText(const TJsonBridge& bridge)
{
    // Also ensures that sums below gets at least one entry, without which the result of
    // max_element could not be dereferenced.
    if (bridge.Recognize == nullptr || bridge.Research == nullptr || bridge.Recognize->Violates.BaseRhythms.empty())
        return {};
    // Kinds of one name (every unknown kind) add up; names in order of first appearance.
    std::vector<std::pair<std::string, std::int64_t>> sums;
    for (const TViolate& segment : bridge.Recognize->Violates.BaseRhythms) {
        const std::string name = RhythmName(segment.Type);
        // End is the last sample of the segment, hence the + 1: 0..249 is 250 samples, one second.
        const std::int64_t length = std::int64_t { segment.End } - segment.Start + 1;
        auto found = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == name; });
        if (found == sums.end())
            sums.emplace_back(name, length);
        else
            found->second += length;
    }
    // max_element keeps the first of equal sums, so on a tie the rhythm that appeared earlier is
    // named.
    const auto best
        = std::max_element(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const TTimeBase study = bridge.Research->TimeBase();
    // The share is taken of the whole study, not of the time covered by rhythm segments, so gaps
    // between segments lower it.
    return best->first + " (" + PercentText(static_cast<double>(best->second), GetStudyLength(&study)) + ")";
}

std::string PacemakerText(const TJsonBridge& bridge)
{
    // A missing study is treated like pacing type 0 and reads as no pacemaker.
    const std::int32_t type = bridge.Research != nullptr ? bridge.Research->PacingType : 0;
    if (type == 0)
        return "Нет";
    return "Есть, режим стимуляции " + PacingTypeName(type);
}

std::string EventCountText(const TJsonBridge& bridge, std::int32_t type)
{
    std::int64_t count = 0;
    // The comparison adds 1 or 0. All three event lists are searched, so the caller need not know
    // which of them holds the type.
    if (bridge.Recognize != nullptr)
        findingsForEachEvent(*bridge.Recognize, [&](const TViolate& event) { count += event.Type == type; });
    return count == 0 ? std::string(kFindingsNone) : core::IntToText(count);
}

// Adds up the full span of each event of the type, both end samples included. Events that overlap
// are counted twice, unlike in StEpisodeDurationText.
std::string EventDurationText(const TJsonBridge& bridge, std::int32_t type)
{
    std::int64_t sum = 0;
    if (bridge.Recognize != nullptr)
        findingsForEachEvent(*bridge.Recognize, [&](const TViolate& event) {
            if (event.Type == type)
                sum += std::int64_t { event.End } - event.Start + 1;
        });
    if (sum == 0)
        return {};
    // The sum is 64-bit while the formatter is given 32 bits; clamping makes a sum that is too
    // large stop at the maximum instead of turning negative.
    return SamplesToTimeText(static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, INT32_MAX)));
}

std::string RrCountText(const TJsonBridge& bridge, std::int32_t low, std::int32_t high)
{
    if (bridge.Recognize == nullptr)
        return {};
    std::int64_t count = 0;
    const TComplexList& beats = bridge.Recognize->Complexes;
    for (std::int32_t i = 0; i < beats.Count(); ++i) {
        const TComplex& beat = *beats[i];
        // Rr is in samples, so milliseconds come in steps of 4. The two ranges that HolterFeatures
        // asks for, 2000..3000 and 3001..10000, therefore leave no gap: 750 samples are 3000 and
        // fall into the first, 751 are 3004 and fall into the second.
        const std::int32_t ms = beat.Rr * 4;
        // Both limits are inclusive. Artefact beats are left out, as their intervals say nothing
        // about the rhythm.
        if (beat.Class != 'A' && ms >= low && ms <= high)
            ++count;
    }
    return count == 0 ? std::string() : core::IntToText(count);
}

std::string CircadianIndexText(const TJsonBridge& bridge)
{
    if (bridge.Research == nullptr || bridge.Recognize == nullptr)
        return {};
    const TResearch& research = *bridge.Research;
    // Equal sleep times mean that no night is set, so there is nothing to compare.
    if (research.SleepStart == research.SleepEnd)
        return {};
    const TTimeBase study = research.TimeBase();
    const THeartRateSettings settings = bridge.Recognize->HeartRateSettings();
    const TComplexList& beats = bridge.Recognize->Complexes;
    // The window's end comes first: the day runs from the sleep end to the sleep start.
    const std::int32_t day = DailyWindowHeartRate(beats, study, settings, research.SleepStart, research.SleepEnd);
    const std::int32_t night = DailyWindowHeartRate(beats, study, settings, research.SleepEnd, research.SleepStart);
    // A rate of 0 means the window gave none. Besides hiding a meaningless index, this prevents a
    // division by zero.
    if (day == 0 || night == 0)
        return {};
    // The cast forces a fractional result: 78 by day and 60 at night give 1.30, where integers
    // would give 1.
    return core::Format("%1.2f", static_cast<double>(day) / night);
}

std::string SvEctopyText(const TJsonBridge& bridge)
{
    return findingsEctopyText(bridge, formats::ViolateSupraventricularExtrasystole,
        formats::ViolateSupraventricularCouplet, formats::ViolateSupraventricularRun);
}

std::string VEctopyText(const TJsonBridge& bridge)
{
    return findingsEctopyText(bridge, formats::ViolateVentricularExtrasystole, formats::ViolateVentricularCouplet,
        formats::ViolateVentricularRun);
}

// Gives the number of runs and the beats in all of them together. A run in which no beat is found
// still counts as a run and adds 0 beats.
std::string RunsText(const TJsonBridge& bridge, std::int32_t type)
{
    std::int32_t runs = 0;
    std::int64_t complexes = 0;
    if (bridge.Recognize != nullptr)
        findingsForEachEvent(*bridge.Recognize, [&](const TViolate& event) {
            if (event.Type != type)
                return;
            ++runs;
            complexes += RunComplexCount(*bridge.Recognize, event);
        });
    if (runs == 0)
        return kFindingsNone;
    return core::CFormat("%d (комплексов в пробежках: %lld)", runs, static_cast<long long>(complexes));
}

std::string LongestRunText(const TJsonBridge& bridge, std::int32_t type)
{
    if (bridge.Recognize == nullptr || bridge.Research == nullptr)
        return {};
    const TViolate* longest = nullptr;
    std::int32_t most = 0;
    findingsForEachEvent(*bridge.Recognize, [&](const TViolate& event) {
        if (event.Type != type)
            return;
        const std::int32_t complexes = RunComplexCount(*bridge.Recognize, event);
        // Strictly greater, so the first of equally long runs stays, and a run without beats is
        // never chosen because most starts at 0.
        if (complexes > most) {
            most = complexes;
            longest = &event;
        }
    });
    if (longest == nullptr)
        return {};
    const TTimeBase study = bridge.Research->TimeBase();
    // The time printed is that of the run's first sample; the heart rate below belongs to the same
    // event.
    const std::string at = core::FormatDateTime("tt", SampleToDateTime(study, longest->Start));
    const std::int32_t rate = ViolateHr(*longest, bridge.Recognize->Complexes, bridge.Recognize->HeartRateSettings());
    return core::CFormat("%d комплексов в %s, ЧСС %d уд/мин", most, at.c_str(), rate);
}

// Measures each pause between the beats on either side where both are found, keeps the longest,
// and prints its length with the time of its middle.
std::string MaxPauseText(const TJsonBridge& bridge)
{
    if (bridge.Recognize == nullptr || bridge.Research == nullptr)
        return {};
    const TRecognize& results = *bridge.Recognize;
    const TViolate* longest = nullptr;
    std::int64_t longestLength = 0;
    findingsForEachEvent(results, [&](const TViolate& event) {
        if (event.Type != formats::ViolatePause)
            return;
        // The neighbours are looked up one sample outside the pause. The tests against the integer
        // limits keep Start - 1 and End + 1 from overflowing.
        const std::int32_t before = event.Start > INT32_MIN ? results.FindComplexIndex(event.Start - 1) : -1;
        const std::int32_t after = event.End < INT32_MAX ? results.FindComplexIndex(event.End + 1) : -1;
        // Distance between the two neighbours' positions: beats at 990 and 1610 give 620 samples,
        // printed as 2480 ms, even if the event itself spans only 1001..1599. When a neighbour is
        // missing, or both lookups give the same beat, the event's own span is used.
        const std::int64_t length = before >= 0 && after >= 0 && before != after
            ? std::int64_t { results.Complexes[after]->Position } - results.Complexes[before]->Position
            : std::int64_t { event.End } - event.Start + 1;
        // The null test accepts the first pause whatever its length; later ones must be strictly
        // longer, so the earliest in list order wins a tie.
        if (longest == nullptr || length > longestLength) {
            longest = &event;
            longestLength = length;
        }
    });
    if (longest == nullptr)
        return {};
    const TTimeBase study = bridge.Research->TimeBase();
    const std::string at = core::FormatDateTime("tt", SampleToDateTime(study, formats::ViolateMidpoint(*longest)));
    return core::CFormat("%lld мс в %s", static_cast<long long>(longestLength * 4), at.c_str());
}

std::string StEpisodeDurationText(const TJsonBridge& bridge, std::int32_t kind)
{
    if (bridge.Recognize == nullptr)
        return {};
    // The union of the included episodes' spans: time that several overlapping episodes cover
    // counts once, however many overlap.
    const std::int64_t sum = StEpisodeDuration(bridge.Recognize->StEpisodes, kind);
    if (sum == 0)
        return {};
    // Limited to the 32-bit maximum before narrowing, as in EventDurationText.
    return SamplesToTimeText(static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, INT32_MAX)));
}

std::string IschaemicBurdenText(const TJsonBridge& bridge)
{
    if (bridge.Recognize == nullptr)
        return {};
    double sum = 0.0;
    // Sums the areas of the included episodes alone. Unlike the durations, overlapping episodes
    // each add their full area.
    for (const auto& episode : bridge.Recognize->StEpisodes)
        if (episode->Included)
            sum += bridge.Recognize->StEpisodeArea(*episode);
    return IschaemicBurdenText(sum);
}

std::string IschaemicBurdenText(double sum)
{
    if (sum == 0.0)
        return {};
    // The precision is passed as an argument for the asterisk: three decimals below 10 and two
    // from 10 on, so 3.456 keeps its digits and 12.346 becomes 12.35.
    return core::Format("%1.*f мВ*мин", sum >= 10.0 ? 2 : 3, sum);
}

std::string StParametersText(const TJsonBridge& bridge)
{
    const std::int32_t elevation = bridge.Recognize != nullptr ? bridge.Recognize->StElevationThreshold : 0;
    const std::int32_t depression = bridge.Recognize != nullptr ? bridge.Recognize->StDepressionThreshold : 0;
    // The doubled backslash puts the two characters "\" and "n" into the text, not a line break.
    // Thresholds are in hundredths of a millivolt: 10 prints as 0.10, and a depression threshold
    // of 10 as 0.10 below zero, since its sign is turned here.
    return "\\n" + core::CFormat("    - Порог элевации сегмента ST: %1.2f мВ", elevation * 0.01) + "\\n"
        + core::CFormat("    - Порог депрессии сегмента ST: %1.2f мВ", -depression * 0.01);
}

std::string QtEpisodeDurationText(const TJsonBridge& bridge, std::int32_t kind)
{
    if (bridge.Recognize == nullptr || bridge.Research == nullptr)
        return {};
    std::int64_t sum = 0;
    for (const auto& episode : bridge.Recognize->QtEpisodes)
        if (episode->Included && episode->Kind == kind)
            sum += episode->Duration;
    if (sum == 0)
        return {};
    const TTimeBase study = bridge.Research->TimeBase();
    const std::int64_t seconds = GetStudyLength(&study) / 250;
    // Both sides are in whole seconds. 900000 samples of episodes are 3600 s, which is 4.17% of a
    // study of 86400 s. A study length below one second would make the divisor 0, so a full day is
    // used in its place.
    const double share = static_cast<double>(sum / 250) * 100.0 / static_cast<double>(seconds != 0 ? seconds : 86400);
    return core::CFormat("%s (%1.2f%% в сутки)",
        SamplesToTimeText(static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, INT32_MAX))).c_str(), share);
}

std::string QtParametersText(const TJsonBridge& bridge)
{
    const std::int32_t longQt = bridge.Recognize != nullptr ? bridge.Recognize->QtLongThreshold : 0;
    const std::int32_t shortQt = bridge.Recognize != nullptr ? bridge.Recognize->QtShortThreshold : 0;
    // The QT thresholds are printed as stored, in milliseconds, without the scaling that the ST
    // ones need. Missing results print as 0.
    return "\\n" + core::CFormat("    - Порог длинного QT: %d мс", longQt) + "\\n"
        + core::CFormat("    - Порог короткого QT: %d мс", shortQt);
}

// The lines of one family of ectopic beats. `plural` and `adjective` are the family's word as the
// lines need it; `singles` is the event code of its single beats, which its couplets, runs,
// bigeminy and trigeminy follow.
std::string EctopyLines(const TJsonBridge& b, std::string_view total, std::string_view plural,
    std::string_view adjective, std::int32_t singles, std::int32_t quadrigeminy)
{
    const std::string many(plural);
    const std::string of(adjective);
    // The codes of a family are consecutive: from 256 for single beats come 257 for couplets, 258
    // for runs, 259 for bigeminy and 260 for trigeminy. Quadrigeminy lies outside that sequence
    // (271 and 272) and so has its own parameter. Renumbering a family would break these offsets
    // without any compile error.
    return LabelledLine("Эпизодов " + of + " эктопической активности", total)
        + LabelledLine("    - " + many + " экстрасистол", EventCountText(b, singles))
        + LabelledLine("    - " + many + " куплетов", EventCountText(b, singles + 1))
        + LabelledLine("    - Пробежек " + of + " тахикардии", RunsText(b, singles + 2))
        + LabelledLine("    - Наибольшая пробежка " + of + " тахикардии", LongestRunText(b, singles + 2))
        + LabelledLine("    - Эпизодов " + of + " бигеминии", EventCountText(b, singles + 3))
        + LabelledLine("    - Эпизодов " + of + " тригеминии", EventCountText(b, singles + 4))
        + LabelledLine("    - Эпизодов " + of + " квадригеминии", EventCountText(b, quadrigeminy));
}

std::string QtCorrectionText(const TJsonBridge& bridge)
{
    // The names stand in the order of the QtFormula codes, so a new formula belongs at the end of
    // the list.
    return ChoiceName(bridge.Profile().CurrentProfile.QtFormula, 0,
        { "Базетт (Bazett)", "Фредерик (Fridericia)", "Фрамингем (Sagie, Framingham)" });
}

} // namespace emias

// The order of the item calls is the order of the topics in the result, because each call appends
// to the same string.
std::string TJsonCreator::HolterFeatures() const
{
    using namespace emias;
    const TJsonBridge& b = *this;
    std::string run;
    const auto item
        = [&run](std::string_view key, const std::string& description) { run += TextItem(key, "", description); };

    item(EcgCommonType,
        LabelledLine("Режим мониторирования ЭКГ", EcgModeText(b)) + LabelledLine("Отведения", AnalysedLeadsText(b))
            + LabelledLine("Количество проанализированных комплексов QRS", QrsCountText(b))
            + LabelledLine("Артефакты", ArtefactShareText(b)));
    item("Rhythm",
        LabelledLine("Основной ритм", BaseRhythmText(b))
            + LabelledLine("Искусственный водитель ритма", PacemakerText(b)));
    item("Pulse",
        LabelledLine("Эпизодов тахикардии", EventCountText(b, formats::ViolateTachycardia))
            + LabelledLine("Общая продолжительность тахикардии", EventDurationText(b, formats::ViolateTachycardia))
            + LabelledLine("Эпизодов брадикардии", EventCountText(b, formats::ViolateBradycardia))
            + LabelledLine("Общая продолжительность брадикардии", EventDurationText(b, formats::ViolateBradycardia))
            + LabelledLine("Интервалов RR длительностью от 2 до 3 сек", RrCountText(b, 2000, 3000))
            + LabelledLine("Интервалов RR длительностью свыше 3 сек", RrCountText(b, 3001, 10000))
            + LabelledLine("Циркадный индекс", CircadianIndexText(b)));
    // The codes given here must name the same family as the total in front of them: 261 starts the
    // supraventricular codes and 256, in the next call, the ventricular ones.
    item("Supraventricular", EctopyLines(b, SvEctopyText(b), "Наджелудочковых", "наджелудочковой", 261, 272));
    item("Ventricular", EctopyLines(b, VEctopyText(b), "Желудочковых", "желудочковой", 256, 271));
    item("BlockadeAndPause",
        LabelledLine("Всего пауз", EventCountText(b, formats::ViolatePause))
            + LabelledLine("Максимальная пауза", MaxPauseText(b)));

    // The kinds 1 to 4 are in the same order as the captions in StPairCaption: ischaemic and
    // significant elevation, then ischaemic and significant depression.
    std::string st = LabelledLine("Продолжительность эпизодов ишемической элевации ST", StEpisodeDurationText(b, 1))
        + LabelledLine("Продолжительность эпизодов значительной элевации ST", StEpisodeDurationText(b, 2))
        + LabelledLine("Продолжительность эпизодов ишемической депрессии ST", StEpisodeDurationText(b, 3))
        + LabelledLine("Продолжительность эпизодов значительной депрессии ST", StEpisodeDurationText(b, 4))
        + LabelledLine("Суммарный индекс ишемической нагрузки", IschaemicBurdenText(b));
    // Tested before the parameter line is added. That line has text even without results, so a
    // later test would never find the section empty.
    if (st.empty())
        st = LabelledLine("", "Значимой динамики сегмента ST не обнаружено");
    item("ST", st + LabelledLine("Параметры анализа сегмента ST", StParametersText(b)));

    // Kind 1 is the long QT and kind 0 the short one. As with ST, the test for emptiness has to
    // come before the parameters and the correction method are appended.
    std::string qt = LabelledLine("Суммарная продолжительность эпизодов длинного QT", QtEpisodeDurationText(b, 1))
        + LabelledLine("Суммарная продолжительность эпизодов короткого QT", QtEpisodeDurationText(b, 0));
    if (qt.empty())
        qt = LabelledLine("", "Значимой динамики интервала QT не обнаружено");
    item("QT",
        qt + LabelledLine("Параметры анализа интервала QT", QtParametersText(b))
            + LabelledLine("Метод определения корригированных показателей QT ", QtCorrectionText(b)));
    return run;
}
