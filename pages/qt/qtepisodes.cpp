/*
 * Turns the study's stored QT episodes into the texts and numbers of the QT page, and writes the
 * two thresholds and the report flags back to the results. Nothing is cached here: rows,
 * statistics and searches read the episode list again at each call, so callers must ask again once
 * Apply has rescanned it. Positions and durations count samples, 250 to the second, while
 * thresholds and QTc are in milliseconds. An episode's Kind other than 0 means a prolongation, 0 a
 * shortening.
 */
#include "pages/qt/qtepisodes.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/pagepieces/quantepisodes.h"

namespace {

constexpr std::int64_t kQtDaySeconds = 86400;
const char* const kQtNoValue = "—";

// Counted included episodes of one kind.
struct QtKindTally
{
    int Count = 0;
    std::int64_t Length = 0;
    // The largest QTc of the long episodes or the smallest of the short ones; without meaning
    // while Count is 0.
    std::int32_t Extreme = 0;
    std::int32_t Position = 0;
};

std::string qtMs(std::int32_t value)
{
    return core::IntToText(value) + " мс";
}

} // namespace

TQtEpisodes::TQtEpisodes(TResearch& study)
    : TQuantEpisodeList(study, study.Results->QtEpisodes)
{
}

std::optional<TQtEpisodes::TThresholds> TQtEpisodes::Typed(double longValue, double shortValue)
{
    // 440.9 is stored as 440; 0.9 truncates to 0 and so switches the kind off.
    const auto threshold = [](double value) {
        const auto ms = static_cast<std::int32_t>(std::trunc(value));
        return ms == 0 ? -1 : ms;
    };
    const TThresholds typed { threshold(longValue), threshold(shortValue) };
    // A kind that is off holds -1 and cannot block the other one; equal thresholds pass.
    if (typed.Long > 0 && typed.Short > 0 && typed.Long < typed.Short)
        return std::nullopt;
    return typed;
}

std::int32_t TQtEpisodes::OnLeaving(bool longEdit, double longValue, double shortValue)
{
    const auto longMs = static_cast<std::int32_t>(std::trunc(longValue));
    const auto shortMs = static_cast<std::int32_t>(std::trunc(shortValue));
    // With long 400 and short 450, leaving the long edit gives 450 and leaving the short one gives
    // 400: the edit being left yields to the other.
    if (longMs > 0 && shortMs > 0 && longMs < shortMs)
        return longEdit ? shortMs : longMs;
    return longEdit ? longMs : shortMs;
}

bool TQtEpisodes::Apply(const TThresholds& thresholds)
{
    TRecognize& results = *m_study.Results;
    if (results.QtLongThreshold == thresholds.Long && results.QtShortThreshold == thresholds.Short)
        return false;
    // The scan takes no arguments, so both thresholds must be in the results before it runs.
    results.QtLongThreshold = thresholds.Long;
    results.QtShortThreshold = thresholds.Short;
    results.ScanQtEpisodes();
    return true;
}

std::string TQtEpisodes::KindText(bool prolongation)
{
    return prolongation ? "Удлинение интервала QTc" : "Укорочение интервала QTc";
}

std::array<std::string, TQtEpisodes::GridColumns> TQtEpisodes::GridRow(int index) const
{
    const TQtEpisode* episode = At(index);
    if (episode == nullptr)
        return {};
    const TRecognize& results = *m_study.Results;
    const TTimeBase time = m_study.TimeBase();
    const auto moment = [&](std::int32_t sample) {
        return core::FormatDateTime("ddddd tt", SampleToDateTime(time, sample));
    };
    // The order is that of the table's columns. The heart rate is taken at the extremum, not at
    // the episode's start.
    return { core::IntToText(index + 1), KindText(episode->Kind != 0), moment(episode->Start),
        EpisodeDurationText(episode->Duration), moment(episode->ExtremumPos),
        core::IntToText(SliceHeartRate(results.Complexes, episode->ExtremumPos, results.HeartRateSettings())),
        core::IntToText(episode->QT), core::IntToText(episode->QTc), std::string() };
}

bool TQtEpisodes::ToggleReport(int index)
{
    TQtEpisode* episode = At(index);
    if (episode == nullptr)
        return false;
    m_study.Results->SetQtEpisodeChecked(*episode, episode->Included == 0);
    return true;
}

std::string TQtEpisodes::DayShareText(std::int64_t seconds, std::int64_t studySeconds)
{
    // The study length must not be 0; Details sees to that. 864 s of 86400 give 1.0%, while 60 s
    // give about 0.07 and fall into the "<" text, as a share of 0 does.
    const double share = static_cast<double>(seconds) * 100.0 / static_cast<double>(studySeconds);
    return share >= 0.1 ? core::Format("%1.1f%%", share) : core::Format("< %1.1f%%", 0.1);
}

TQtEpisodes::TDetails TQtEpisodes::Details() const
{
    TDetails details;
    const TRecognize& results = *m_study.Results;
    if (results.Complexes.Count() == 0)
        return details;

    // The mean the QT trends name too.
    const std::int32_t mean = results.MeanQtc();
    details.Values[0] = mean != 0 ? core::IntToText(mean) + " мс" : kQtNoValue;

    QtKindTally longs;
    QtKindTally shorts;
    for (int index = 0; index < Count(); ++index) {
        const TQtEpisode& episode = *At(index);
        if (episode.Included == 0)
            continue;
        QtKindTally& tally = episode.Kind != 0 ? longs : shorts;
        const bool beyond = episode.Kind != 0 ? episode.QTc > tally.Extreme : episode.QTc < tally.Extreme;
        // The first episode of a kind sets the extreme whatever its QTc: against the initial 0 no
        // short episode could be smaller. Of equal extremes the earlier in the list stays.
        if (tally.Count == 0 || beyond) {
            tally.Extreme = episode.QTc;
            tally.Position = episode.ExtremumPos;
        }
        ++tally.Count;
        tally.Length += episode.Duration;
    }

    const TTimeBase time = m_study.TimeBase();
    std::int64_t studySeconds = GetStudyLength(&time) / 250;
    // A study shorter than one second would make the share divide by 0, so a full day stands in.
    if (studySeconds == 0)
        studySeconds = kQtDaySeconds;
    const auto fill = [&](const QtKindTally& tally, int firstRow) {
        // Four rows from the count row on: 2 to 5 for the long episodes, 7 to 10 for the short
        // ones, the last being the extreme QTc.
        for (int row = firstRow; row < firstRow + 4; ++row)
            details.Values[static_cast<std::size_t>(row)] = kQtNoValue;
        if (tally.Count == 0)
            return;
        // Divided after summing, so two episodes of 375 samples give 3 s and not 1 + 1.
        const std::int64_t seconds = tally.Length / 250;
        details.Values[static_cast<std::size_t>(firstRow)] = core::IntToText(tally.Count);
        details.Values[static_cast<std::size_t>(firstRow + 1)] = EpisodeDurationText(tally.Length);
        details.Values[static_cast<std::size_t>(firstRow + 2)] = DayShareText(seconds, studySeconds);
        details.Values[static_cast<std::size_t>(firstRow + 3)] = qtMs(tally.Extreme);
    };
    fill(longs, LongCountRow);
    fill(shorts, ShortCountRow);
    if (longs.Count > 0)
        details.MaxQtcPosition = longs.Position;
    if (shorts.Count > 0)
        details.MinQtcPosition = shorts.Position;
    return details;
}

int TQtEpisodes::NextIncluded(int current, bool prolongation) const
{
    const int count = Count();
    for (int step = 1; step <= count; ++step) {
        // With 5 episodes and current 3 the order is 4, 0, 1, 2, 3: the current one comes last, so
        // a sole match returns itself. An empty list never reaches the modulo.
        const int index = (std::max(current, -1) + step) % count;
        const TQtEpisode& episode = *At(index);
        if (episode.Included != 0 && (episode.Kind != 0) == prolongation)
            return index;
    }
    return -1;
}

int TQtEpisodes::WithExtremumAt(std::int32_t position) const
{
    for (int index = 0; index < Count(); ++index)
        if (At(index)->ExtremumPos == position)
            return index;
    return -1;
}
