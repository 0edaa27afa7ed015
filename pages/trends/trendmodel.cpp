/*
 * Builds the trend series of a study and answers which kinds it offers and shows.
 * FindAvailableKinds stores the flags that the other tests read, so it has to run before
 * ComputeTrends once the study has changed. ComputeTrends refreshes stale ST and QT results,
 * derives the period and count from the averaging, sizes the series and passes the shown ones to
 * TTrendFill.
 */
#include "pages/trends/trendmodel.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>

#include "foundation/profile.h"
#include "foundation/textutils.h"
#include "gui/hinttext.h"
#include "render/trend/trendpicture.h"
#include "render/trend/trendfill.h"
#include "study/research/research.h"

namespace {

void RunWithWaitCursor(const std::function<void()>& work)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The event pump comes before the work, because the work then holds the thread and nothing
    // pending is handled until it ends.
    QApplication::processEvents();
    work();
    QApplication::restoreOverrideCursor();
}

} // namespace

TTrendModel::TTrendModel(TResearch& study, IVrsLibrary& vrs, const TColorTable& colors)
    : RunBusy(RunWithWaitCursor)
    , m_study(study)
    , m_vrs(vrs)
    , m_colors(colors)
{
    // The series must exist before ApplyColors, which dereferences each of them.
    for (int kind = 0; kind < TrendKindCount; ++kind)
        m_series[static_cast<std::size_t>(kind)] = std::make_unique<TTrendDesc>(TrendKindStyle(kind).HasRange);
    ApplyColors();
}

TTrendModel::~TTrendModel() = default;

void TTrendModel::ApplyColors()
{
    for (int kind = 0; kind < TrendKindCount; ++kind)
        ApplyTrendKindStyle(*m_series[static_cast<std::size_t>(kind)], kind, m_colors);
}

void TTrendModel::FindAvailableKinds()
{
    // The leading :: picks the free function; the member of the same name would hide it.
    m_available = ::FindAvailableKinds(m_study);
}

bool TTrendModel::KindAvailable(int kind) const
{
    // The range test stands first, so a kind of -1 answers false instead of indexing outside the
    // array.
    return kind >= 0 && kind < TrendKindCount && m_available.Kinds[static_cast<std::size_t>(kind)];
}

bool TTrendModel::GroupAvailable(int group) const
{
    return group >= 0 && group < TrendGroupCount && m_available.Groups[static_cast<std::size_t>(group)];
}

bool TTrendModel::KindShown(int kind) const
{
    return ::KindShown(m_available, m_study.Report->Sum, kind);
}

bool TTrendModel::anyShown(int first, int last) const
{
    for (int kind = first; kind <= last; ++kind)
        if (KindShown(kind))
            return true;
    return false;
}

bool TTrendModel::NeedsStTrends() const
{
    return anyShown(27, 32);
}

bool TTrendModel::NeedsQtTrends() const
{
    return anyShown(33, 48);
}

void TTrendModel::ComputeTrends(const TTrendAveraging& averaging, int filterIndex, const TProfileV27& profile)
{
    TRecognize& results = *m_study.Results;
    const auto busy = [this](const std::function<void()>& work) {
        if (RunBusy)
            RunBusy(work);
        else
            work();
    };
    const bool beats = !results.Complexes.Empty();
    // An available group 7 asks for the ST analysis even when none of the kinds 27-32 is shown;
    // the QT analysis depends on shown kinds alone.
    if ((NeedsStTrends() || GroupAvailable(7)) && beats && results.StQuantsDirty != 0)
        busy([&results] { results.AnalyzeSt(); });
    if (NeedsQtTrends() && beats && results.QtDirty != 0)
        busy([&results] { results.AnalyzeQt(); });

    const TTimeBase time = m_study.TimeBase();
    // The length comes first, since both the period and the count are derived from it.
    m_length = GetStudyLength(&time);
    m_period = TrendPeriodOf(averaging, m_length);
    m_count = TrendCountOf(averaging, m_length);
    m_filter = std::clamp(filterIndex, 0, 5);
    TTrendSeriesSet shown {};
    for (int kind = 0; kind < TrendKindCount; ++kind) {
        TTrendDesc& series = *m_series[static_cast<std::size_t>(kind)];
        const bool available = KindAvailable(kind);
        // An available kind that is not shown still gets its size and period but stays cleared;
        // only shown kinds enter the set, and the others remain null there.
        series.SetCount(available ? m_count : 0);
        series.Period = available ? m_period : 0;
        series.Clear();
        if (KindShown(kind))
            shown[static_cast<std::size_t>(kind)] = &series;
    }
    TTrendFillOptions options;
    options.QuantFilter = m_filter;
    options.PageCaptions = true;
    TTrendFill(m_study, profile, m_vrs).Fill(shown, m_period, m_count, options);
}

double TTrendModel::ValueScale() const
{
    return TrendValueScale(m_study.Signal->AdcBits);
}

const TTrendDesc& TTrendModel::Series(int kind) const
{
    // Clamping gives a valid series for an odd kind too: -1 yields series 0.
    return *m_series[static_cast<std::size_t>(std::clamp(kind, 0, TrendKindCount - 1))];
}

int TTrendModel::QuantQualityLevel(std::uint32_t status)
{
    return TTrendFill::QuantQualityLevel(status);
}

int TTrendModel::ColumnWidth(const QString& header)
{
    return static_cast<int>(std::max<qsizetype>({ ShortHint(header).size(), LongHint(header).size(), 8 }));
}
