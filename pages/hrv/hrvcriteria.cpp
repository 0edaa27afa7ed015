/*
 * Counts how many criteria of reduced variability the whole recording, the night and the morning
 * meet and words the counts for a five-row grid. FillReducedHrvCriteria walks the period table in
 * order, gets a span for each period, asks the library through PeriodCriteria and adds up the
 * answers. CriteriaPeriodCode separately maps the page's current period to one of the three codes.
 */
#include "pages/hrv/hrvcriteria.h"

#include "core/format.h"
#include "outside/hevra/hevra.h"
#include "pages/hrv/varperiods.h"
#include "study/hrv/variabilityrun.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

struct TCriteriaPeriodRow
{
    int Code;
    const char* Name;
};

// The order in which the periods are asked: the whole recording first sets the daily-window
// counter back to the first day, the night takes its window and the morning the one it leaves.
constexpr TCriteriaPeriodRow kCriteriaPeriodRows[] = {
    { CriteriaWholeRecording, "Сутки:" },
    { CriteriaNight, "Ночь:" },
    { CriteriaMorning, "Утро:" },
};

} // namespace

int CriteriaPeriodCode(const TVarPeriods& periods)
{
    // Tested first, so it wins over whatever Period holds: with vpNight set and an extra interval
    // chosen the answer is still CriteriaWholeRecording.
    if (periods.ExtraIntervalChosen())
        return CriteriaWholeRecording;
    switch (periods.Period) {
    case vpNight:
        return CriteriaNight;
    case vpMorning:
        return CriteriaMorning;
    default:
        return CriteriaWholeRecording;
    }
}

TReducedHrvCriteria::TReducedHrvCriteria(
    TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods)
    : m_study(study)
    , m_profile(profile)
    , m_library(library)
    , m_periods(periods)
{
    m_rows = { "Критерии снижения ВРС", "Сутки", "Ночь", "Утро", "Всего" };
}

void TReducedHrvCriteria::FillReducedHrvCriteria()
{
    // Cleared before the early return, so a study without beats does not keep the counts of an
    // earlier fill.
    m_counts = {};
    const TRecognize& results = *m_study.Results;
    m_enabled = results.Complexes.Count() > 0;
    if (!m_enabled) {
        m_rows = { "Критерии снижения ВРС", "Сутки", "Ночь", "Утро", "Всего" };
        return;
    }
    TVariabilityRun run(m_library, results, m_profile);
    TAnalysisSpan span;
    int total = 0;
    int judged = 0;
    for (std::size_t i = 0; i < std::size(kCriteriaPeriodRows); ++i) {
        const TCriteriaPeriodRow& period = kCriteriaPeriodRows[i];
        m_periods.CriteriaPeriodSpan(period.Code, span);
        m_counts[i] = PeriodCriteria(run, m_library, span, period.Code);
        // An empty optional differs from a count of 0, which is added and raises judged. Counts of
        // 3, none and 2 give a total of 5 out of twice CriteriaPerPeriod.
        if (!m_counts[i]) {
            m_rows[i + 1] = core::Format("%s|%s", period.Name, CriteriaNotJudged);
            continue;
        }
        total += *m_counts[i];
        ++judged;
        m_rows[i + 1] = core::Format("%s|Выполнено %d из %d", period.Name, *m_counts[i], CriteriaPerPeriod);
    }
    // Only the periods judged count toward the total.
    m_rows[4] = judged == 0 ? core::Format("Всего:|%s", CriteriaNotJudged)
                            : core::Format("Всего:|Выполнено %d из %d", total, CriteriaPerPeriod * judged);
}
