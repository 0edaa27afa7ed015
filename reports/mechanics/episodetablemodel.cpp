/*
 * Turns a study's ST and QT episodes into the texts that the episode tables print. Each Build
 * walks its episode list once, skips null and excluded entries, and adds up the totals while
 * making the rows; the statistics texts are then made from those totals and the study's
 * thresholds. Results of an earlier Build are cleared or overwritten, so a model can be built
 * again for another study.
 */
#include "reports/mechanics/episodetablemodel.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "foundation/textutils.h"
#include "render/trend/trendkinds.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/measures/stresults.h"
#include "study/research/research.h"
#include "widgets/pagepieces/quantepisodes.h"

namespace {

constexpr int kMaxEpisodeLeads = 3;
constexpr std::int32_t kDaySeconds = 86400;

std::string TimeOfDay(const TTimeBase& time, std::int32_t sample)
{
    return core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(time, sample));
}

} // namespace

const std::array<const char*, TIshemReportModel::TypeCount> TIshemReportModel::StEpisodeTypeNames {
    "Ишемическая элевация ST",
    "Значительная элевация ST",
    "Ишемическая депрессия ST",
    "Значительная депрессия ST",
};

std::string TIshemReportModel::EpisodeTypeText(int type)
{
    // Types count from 1 and the array from 0, so the range is checked before the index is taken.
    return type >= 1 && type <= TypeCount ? StEpisodeTypeNames[static_cast<std::size_t>(type - 1)] : "Неизвестно";
}

std::string TIshemReportModel::MillivoltText(double value, double unitsPerMv)
{
    // The sign comes from SignText, hence the absolute value here: -25 at 100 units per millivolt
    // gives the sign mark and 0.25. A scale of 0 or less gives 0.00 instead of a division.
    const double mv = unitsPerMv > 0 ? std::fabs(value / unitsPerMv) : 0.0;
    return core::Format("%s%1.2f мВ", SignText(value).c_str(), mv);
}

std::string TIshemReportModel::LoadText(double load)
{
    // The decimals are chosen before rounding, so 9.9996 still takes three and prints as 10.000.
    return core::Format("%1.*f мВ*мин", load >= 10.0 ? 2 : 3, load);
}

void TIshemReportModel::Build(const TResearch& study)
{
    const TRecognize& results = *study.Results;
    const TTimeBase time = study.TimeBase();
    // Set before the loop, since the rows' millivolt texts already divide by it.
    m_unitsPerMv = TrendValueScale(study.Signal->AdcBits);
    m_rows.clear();
    Load = 0;
    const auto& episodes = results.StEpisodes;
    for (std::size_t i = 0; i < episodes.size(); ++i) {
        const TIshemia* e = episodes[i].get();
        if (e == nullptr || e->Included == 0)
            continue;
        TRow row;
        // The index counts skipped episodes too: with the second of three excluded, the rows hold
        // 0 and 2.
        row.Episode = static_cast<int>(i);
        row.Type = EpisodeTypeText(e->Type);
        row.Lead = core::IntToText(e->Lead + 1);
        row.Start = TimeOfDay(time, e->Start);
        row.Length = EpisodeDurationText(e->Length);
        row.MaxPos = TimeOfDay(time, e->MaxPosition);
        row.MaxVal = MillivoltText(e->MaxDeviation, m_unitsPerMv);
        row.Note = e->Comment;
        m_rows.push_back(std::move(row));
        // Areas are simply added, so overlapping episodes each count in full, unlike the durations
        // below.
        Load += results.StEpisodeArea(*e);
    }

    const std::string when = core::FormatDateTime("ddddd tt", SampleToDateTime(time, results.StEtalon.Position));
    switch (results.StEtalonMode) {
    case 0:
        EtalonText = "Нулевой";
        break;
    case 1:
        EtalonText = "Авто, " + when;
        break;
    case 2:
        EtalonText = when;
        break;
    // Clears the text that a previous Build may have left.
    default:
        EtalonText.clear();
    }
    // The zero etalon measures 0 everywhere, whatever the kept copy of an earlier etalon holds.
    const bool zero = results.StEtalonMode == 0;
    const TStQuant& etalon = results.StEtalon;
    const int leads = std::min(study.EcgLeadCount(), kMaxEpisodeLeads);
    LeadRows.clear();
    for (int l = 0; l < leads; ++l) {
        // With levels 30, 10 and 5 at 100 units per millivolt, the shift is 20 units or 0.20 mV,
        // and the slope below is 5 units or 0.05 mV.
        const double shift = zero ? 0.0 : static_cast<double>(etalon.Level1[l]) - etalon.Level2[l];
        LeadRows.push_back({ core::Format("Смещение ST в отведении %d:", l + 1), MillivoltText(shift, m_unitsPerMv) });
    }
    // A second loop, so that the shifts of all leads come before the first slope.
    for (int l = 0; l < leads; ++l) {
        const double slope = zero ? 0.0 : static_cast<double>(etalon.Level2[l]) - etalon.Level3[l];
        LeadRows.push_back({ core::Format("Наклон ST в отведении %d:", l + 1), MillivoltText(slope, m_unitsPerMv) });
    }
    ElevText = core::Format("%1.2f мВ", results.StElevationThreshold * 0.01);
    // Thresholds are in hundredths of a millivolt, and this one is printed negated: 10 becomes
    // -0.10.
    DeprText = core::Format("%1.2f мВ", -results.StDepressionThreshold * 0.01);

    static constexpr std::array<const char*, TypeCount> durationTitles {
        "Продолжительность эпизодов ишемической элевации:",
        "Продолжительность эпизодов значительной элевации:",
        "Продолжительность эпизодов ишемической депрессии:",
        "Продолжительность эпизодов значительной депрессии:",
    };
    DurationRows.clear();
    for (int type = 1; type <= TypeCount; ++type) {
        const std::int64_t sum = StEpisodeDuration(episodes, type);
        // Stored for zero sums too, which overwrites an earlier study's value; only the printed
        // row is left out.
        Durations[static_cast<std::size_t>(type - 1)] = sum;
        if (sum != 0)
            DurationRows.push_back({ durationTitles[static_cast<std::size_t>(type - 1)], EpisodeDurationText(sum) });
    }
    IndexText = LoadText(Load);
}

std::string TQtEpisReportModel::EpisodeTypeText(std::uint8_t kind)
{
    return kind != 0 ? "Удлинение интервала QTc" : "Укорочение интервала QTc";
}

std::string TQtEpisReportModel::ThresholdText(std::int32_t ms)
{
    return ms >= 1 ? core::Format("%d мс", ms) : std::string("—");
}

std::string TQtEpisReportModel::SumText(std::int64_t samples, std::int32_t studyLength)
{
    // At 250 samples a second, a length under 250 samples divides to 0, and the day stands in to
    // keep the divisor from being zero.
    const std::int32_t studySeconds = studyLength / 250 != 0 ? studyLength / 250 : kDaySeconds;
    // Whole seconds only: 90000 samples are 360 s, which in a study of 86400 s is 0.42 and prints
    // as 0.4%. With 15000 samples the share is 0.07, so the "менее" text is used.
    const double share = static_cast<double>(samples / 250) * 100.0 / studySeconds;
    const std::string duration = EpisodeDurationText(samples);
    if (share < 0.1)
        return duration + core::Format(" (менее %1.1f%% в сутки)", 0.1);
    return duration + core::Format(" (%1.1f%% в сутки)", share);
}

void TQtEpisReportModel::Build(const TResearch& study)
{
    const TRecognize& results = *study.Results;
    const TTimeBase time = study.TimeBase();
    const THeartRateSettings rates = results.HeartRateSettings();
    m_rows.clear();
    // Reset here because the loop adds to them.
    LongSum = ShortSum = 0;
    for (std::size_t i = 0; i < results.QtEpisodes.size(); ++i) {
        const TQtEpisode* e = results.QtEpisodes[i].get();
        if (e == nullptr || e->Included == 0)
            continue;
        TRow row;
        row.Episode = static_cast<int>(i);
        row.Type = EpisodeTypeText(e->Kind);
        row.Start = TimeOfDay(time, e->Start);
        row.Length = EpisodeDurationText(e->Duration);
        row.ExtPos = TimeOfDay(time, e->ExtremumPos);
        // The heart rate is worked out from the complexes at the extremum's position, while QT and
        // QTc are taken from the episode.
        row.Hrt = core::IntToText(SliceHeartRate(results.Complexes, e->ExtremumPos, rates));
        row.QT = core::IntToText(e->QT);
        row.QTc = core::IntToText(e->QTc);
        m_rows.push_back(std::move(row));
        (e->Kind != 0 ? LongSum : ShortSum) += e->Duration;
    }
    LongText = ThresholdText(results.QtLongThreshold);
    ShortText = ThresholdText(results.QtShortThreshold);
    const std::int32_t length = GetStudyLength(&time);
    // A zero sum gets no row, so the block may have none, one or two.
    SumRows.clear();
    if (LongSum != 0)
        SumRows.push_back({ "Суммарная продолжительность эпизодов длинного QT:", SumText(LongSum, length) });
    if (ShortSum != 0)
        SumRows.push_back({ "Суммарная продолжительность эпизодов короткого QT:", SumText(ShortSum, length) });
}
