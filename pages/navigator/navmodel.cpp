/*
 * Derives the navigator's texts, lead boxes and jump targets from the study, which is held by
 * reference and read afresh on each call. The statistics instead come from counters the caller
 * passes in, with the study supplying only the time base that turns their moments into samples.
 * Targets are sample numbers, and -1 stands for nowhere to go.
 */
#include "pages/navigator/navmodel.h"

#include <cmath>
#include <cstdlib>

#include "dialogs/analysis/eventviewmodel.h"
#include "foundation/appsettings.h"
#include "core/format.h"
#include "study/research/research.h"

namespace {

// Kinds whose first information line carries the lead count; for other kinds that line stops after
// the word for the ECG.
constexpr std::uint32_t kNumberedLeadSystems = 0x3003;

// " в одном", " в двух", " в трех" for 1-3 (with `trailing` "в одном " and so on); nothing for
// another count.
std::string numberWord(int n, bool trailing)
{
    static const char* const words[] = { "одном", "двух", "трех" };
    if (n < 1 || n > 3)
        return {};
    return trailing ? "в " + std::string(words[n - 1]) + " " : " в " + std::string(words[n - 1]);
}

// The first matching bit wins, so the order of the tests decides the text when a kind has several
// bits set. With none of them set, the count goes into this line: n = 2 gives "в двух отведениях",
// while n = 5 has no number word and gives just "отведениях".
std::string leadSystemLine(std::uint32_t kind, int n)
{
    const bool many = n > 1;
    if (kind & StudyKindChest)
        return many ? "грудных отведениях" : "грудном отведении";
    if (kind & StudyKindOrthogonal)
        return many ? "ортогональных отведениях" : "ортогональном отведении";
    if (kind & StudyKindEasi)
        return many ? "отведениях в системе EASI" : "отведении в системе EASI";
    if (kind & StudyKindRestored)
        return many ? "отведениях" : "отведении";
    if (kind & StudyKindTwelveLeads)
        return "в 12-ти отведениях";
    return numberWord(n, true) + (many ? "отведениях" : "отведении");
}

std::string moment(TDateTime value)
{
    return core::FormatDateTime("ddddd tt", value);
}

} // namespace

TNavModel::TNavModel(const TResearch& study)
    : m_study(study)
{
}

TNavInfo TNavModel::Info() const
{
    TNavInfo info;
    if (!m_study.Loaded) {
        info.Lines = { "Исследование не загружено" };
        info.Begin = "00:00:00";
        info.End = "23:59:59";
        return info;
    }
    const std::uint32_t kind = m_study.Kind;
    const bool ecg = (kind & StudyKindEcg) != 0;
    const bool bp = (kind & StudyKindBp) != 0;
    const int n = m_study.EcgLeadCount();
    // ECG adds two lines and pressure one: a study with both shows three, the second ending in the
    // comma that the third continues.
    if (ecg) {
        info.Lines.push_back("Регистрация ЭКГ" + ((kind & kNumberedLeadSystems) != 0 ? numberWord(n, false) : ""));
        info.Lines.push_back(leadSystemLine(kind, n) + (bp ? "," : ""));
    }
    if (bp)
        info.Lines.push_back(ecg ? "мониторирование АД" : "Мониторирование АД"); // goes on after a comma
    info.Loaded = true;
    info.DetailsShown = true;
    info.Patient = m_study.Patient->GetShortName();
    info.Date = core::FormatDateTime("ddddd", m_study.StartTime);
    info.Time = core::FormatDateTime("tt", m_study.StartTime);
    info.Delay = m_study.GetDurationText();
    info.Begin = moment(m_study.StartTime);
    info.End = moment(m_study.GetEndTime());
    return info;
}

TNavLeads TNavModel::Leads() const
{
    TNavLeads leads;
    if (!m_study.Loaded)
        return leads;
    const int n = m_study.EcgLeadCount();
    const std::array<bool, 3> used { m_study.Lead1Used, m_study.Lead2Used, m_study.Lead3Used };
    leads.AnalyzeEnabled = (m_study.Kind & StudyKindEcg) != 0;
    for (int k = 0; k < 3; ++k) {
        // Boxes open from the first lead up: with n = 2, boxes 0 and 1 are enabled and box 2 is
        // not.
        leads.Enabled[static_cast<std::size_t>(k)] = n > k;
        // Without ECG all three boxes show as checked, whatever the used flags say; with ECG they
        // mirror the flags.
        leads.Checked[static_cast<std::size_t>(k)] = !leads.AnalyzeEnabled || used[static_cast<std::size_t>(k)];
    }
    return leads;
}

// Puts back the click that cleared the last box: all false with clicked = 1 becomes false, true,
// false. An index outside 0 to 2 changes nothing.
void TNavModel::KeepOneLead(std::array<bool, 3>& checks, int clicked)
{
    if (!checks[0] && !checks[1] && !checks[2] && clicked >= 0 && clicked < 3)
        checks[static_cast<std::size_t>(clicked)] = true;
}

// The marks row is home only for a loaded study with pressure and no ECG; an unloaded study or one
// with both gets the base rhythm row.
int TNavModel::HomeRow() const
{
    const bool bpOnly = m_study.Loaded && (m_study.Kind & StudyKindBp) != 0 && (m_study.Kind & StudyKindEcg) == 0;
    return bpOnly ? NavMarksRow : NavBaseRhythmRow;
}

std::string TNavModel::ShareSuffix(std::int32_t count, std::int32_t total)
{
    const double share = count * 100.0 / total;
    if (share > 0.9)
        return " (" + std::to_string(static_cast<long long>(std::floor(share + 0.5))) + "%)";
    return " (<1%)";
}

// The order of the eight texts is the row order of the statistic grid, and StatisticTarget relies
// on it: the highest and lowest rates must stay at 6 and 7.
std::array<std::string, 8> TNavModel::StatisticTexts(const TNavCounters& c)
{
    // A dash tells that complexes were counted but none of this sort; with no complexes at all the
    // cell stays empty.
    const std::string none = c.ComplexCount > 0 ? "—" : "";
    auto count = [&](std::int32_t value, bool share) {
        if (value <= 0)
            return none;
        return std::to_string(value) + (share ? ShareSuffix(value, c.ComplexCount) : "");
    };
    auto rate = [&](std::int32_t value, TDateTime when) {
        if (value == 0 || c.ComplexCount <= 0)
            return std::string();
        return std::to_string(value) + " (" + core::FormatDateTime("t", when) + ")";
    };
    return {
        count(c.ComplexCount, false),
        count(c.PacedCount, true),
        count(c.ArtefactCount, true),
        count(c.VentricularCount, false),
        count(c.SupraventricularCount, false),
        c.MeanHr != 0 ? std::to_string(c.MeanHr) : std::string(),
        rate(c.MaxHr, c.MaxHrTime),
        rate(c.MinHr, c.MinHrTime),
    };
}

// Only the two extreme rates have a moment to jump to, and a rate of zero means that it was not
// found.
std::int32_t TNavModel::StatisticTarget(const TNavCounters& c, int row) const
{
    if (row == 6 && c.MaxHr != 0)
        return DateTimeToSample(m_study.TimeBase(), c.MaxHrTime);
    if (row == 7 && c.MinHr != 0)
        return DateTimeToSample(m_study.TimeBase(), c.MinHrTime);
    return -1;
}

std::string TNavModel::StatisticHint(const TNavCounters& counters, int row) const
{
    const std::int32_t sample = StatisticTarget(counters, row);
    // Sample 0 gives no hint, just like -1. The bar at the end of the text closes the short half
    // of the "short|long" hint and leaves the long half empty.
    if (sample <= 0)
        return {};
    return moment(SampleToDateTime(m_study.TimeBase(), sample)) + "|";
}

std::int32_t TNavModel::LongestEventMiddle(int type) const
{
    const int row = NavRowOfType(type);
    if (row < 0)
        return -1;
    std::int32_t longest = -1;
    std::int32_t middle = -1;
    ForEachNavItem(m_study, row, [&](const TNavItem& item) {
        // Both ends belong to the item, so one that starts and ends at sample 100 has length 1.
        // The strict comparison keeps the first of equally long items.
        const std::int32_t length = item.End - item.Start + 1;
        if (length > longest) {
            longest = length;
            middle = item.Position;
        }
    });
    return middle;
}

std::int32_t TNavModel::LargestStMoment() const
{
    if (!m_study.Loaded)
        return -1;
    const TIshemia* largest = nullptr;
    // Deviations compare by size without sign, so -3 beats 2. Episodes with Included at 0 are
    // passed over, and the first of equals stays.
    for (const auto& episode : m_study.Results->StEpisodes)
        if (episode->Included != 0
            && (largest == nullptr || std::abs(episode->MaxDeviation) > std::abs(largest->MaxDeviation)))
            largest = episode.get();
    return largest != nullptr ? largest->MaxPosition : -1;
}

// The row's range is tested before the strips are asked, so a row of -1 simply answers false.
bool TNavModel::EventReviewEnabled(const TNavStrips& strips, int row) const
{
    return m_study.Loaded && (m_study.Kind & StudyKindEcg) != 0 && row >= 0 && row < NavRowCount
        && strips.HasItems(row);
}

// The row indexes the name table unchecked, so it must lie in the range EventReviewEnabled tests.
TNavEventReview TNavModel::EventReview(const TAppSettings& settings, int row) const
{
    TNavEventReview review;
    review.Caption = NavEventRowNames[static_cast<std::size_t>(row)];
    const int n = m_study.EcgLeadCount();
    const std::array<bool, 3> used { m_study.Lead1Used, m_study.Lead2Used, m_study.Lead3Used };
    // AllLeads shows each recorded lead, used or not; otherwise only those marked as used are
    // shown.
    for (int k = 0; k < 3; ++k)
        review.ShowLeads[static_cast<std::size_t>(k)] = settings.AllLeads ? n > k : used[static_cast<std::size_t>(k)];
    review.Events = NavEventViewItems(m_study, row);
    return review;
}
