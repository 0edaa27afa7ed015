/*
 * Builds the text rows of the hourly HRV table and answers which sample a row leads to. Row 0 is
 * the heading, row 1 the whole period, row 2 the heading of the hours, and the hours follow. A row
 * holds a text and a number per column; the number in column 0 is the start sample or -1.
 * BuildHourlyTable sets the range count before it makes any row, because the row builders derive
 * their column positions from it.
 */
#include "pages/hrv/hourlytable.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <QTableWidget>

#include "core/format.h"
#include "foundation/normitems.h"
#include "foundation/profile.h"
#include "pages/hrv/shortsegment.h"
#include "pages/hrv/varperiods.h"
#include "pages/hrv/varsettings.h"
#include "study/hrv/variabilityrun.h"
#include "study/patient/patient.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/textfit.h"

namespace {

constexpr int HourlyFirstHourRow = 3;
constexpr std::int32_t HourlyPieceSamples = 900000; // one hour at 250 samples a second
constexpr const char* HourlyMissing = "—";

// One millisecond as a fraction of a day, the unit in which TDateTime counts.
constexpr TDateTime kHourlyMillisecond = 1.0 / 86400000.0;
constexpr const char* kHourlyPairMissing = "—|—";

std::string HourlyMs(std::int32_t samples)
{
    // At 250 samples a second one sample lasts 4 ms, so 203 samples read "812". The widening comes
    // before the multiplication to keep it from overflowing.
    return core::IntToText(static_cast<long long>(samples) * 4);
}

} // namespace

// Reads the figures back from the cell texts, so a change of the cell format must be followed
// here. "812|1500" gives 812, while a dash, an empty text or a missing column gives 0, which keeps
// one value per range. The ranges start at column 2, after the period and the parameter.
std::vector<std::int32_t> MiniHistogramValues(const THourlyRow& row, std::int32_t rangeCount)
{
    std::vector<std::int32_t> values;
    for (std::int32_t k = 0; k < rangeCount; ++k) {
        const auto column = static_cast<std::size_t>(k) + 2;
        std::int32_t value = 0;
        if (column < row.Cells.size()) {
            const std::string& text = row.Cells[column];
            const std::string_view head = std::string_view(text).substr(0, text.find('|'));
            const auto [end, error] = std::from_chars(head.data(), head.data() + head.size(), value);
            // The number must fill the whole text before the bar. When digits are followed by
            // something else, from_chars has already stored them, so the value is set back to 0.
            if (error != std::errc {} || end != head.data() + head.size())
                value = 0;
        }
        values.push_back(value);
    }
    return values;
}

void ApplyHourlyColumnWidths(
    QTableWidget* grid, const TRhythmGridWidths& widths, std::int32_t rangeCount, int viewClientWidth, int screenWidth)
{
    if (grid == nullptr)
        return;
    const std::vector<std::int32_t> columns = widths.ColumnWidths(rangeCount);
    // The grid and the width list may differ in length; the shorter one ends the loop.
    for (int c = 0; c < grid->columnCount() && c < static_cast<int>(columns.size()); ++c)
        grid->setColumnWidth(c, columns[static_cast<std::size_t>(c)]);
    grid->resize(viewClientWidth, grid->height());
    // The hours' column no narrower than an hour's span.
    ScaleGridColumns(grid, screenWidth / 2, { CellWidthNeeded(grid, QStringLiteral("00:00:00 - 00:00:00")) });
}

THourlyTable::THourlyTable(
    TResearch& study, const TProfileV27& profile, IVrsLibrary& library, const TVarPeriods& periods)
    : m_study(study)
    , m_profile(profile)
    , m_library(library)
    , m_periods(periods)
{
}

THourlyRow THourlyTable::emptyRow() const
{
    THourlyRow row;
    row.Cells.assign(static_cast<std::size_t>(ColumnCount()), std::string {});
    row.Objects.assign(static_cast<std::size_t>(ColumnCount()), 0);
    // Sample 0 is a valid target, so a row that leads nowhere needs -1 rather than the 0 of the
    // other columns.
    row.Objects[0] = -1;
    return row;
}

THourlyRow THourlyTable::headerRow() const
{
    THourlyRow row = emptyRow();
    const auto n = static_cast<std::size_t>(m_ranges);
    row.Cells[0] = "Период";
    row.Cells[1] = "Параметр";
    // With 4 ranges, they take columns 2 to 5 and the three closing columns are 6, 7 and 8.
    for (std::size_t k = 0; k < n; ++k) {
        row.Cells[k + 2]
            = "Диапазон изменения интервала RR, мс|" + VkrRangeText(m_profile, static_cast<std::int32_t>(k), false);
        row.Objects[k + 2] = 1;
    }
    row.Cells[n + 2] = "ВКРМ";
    row.Cells[n + 3] = "СВВР, мс";
    row.Cells[n + 4] = "Заключение";
    return row;
}

void THourlyTable::fillSvvr(THourlyRow& row, const _vrs_responce_struct& r) const
{
    const auto n = static_cast<std::size_t>(m_ranges);
    // An Svvr of 0 stands for no figure: the value becomes a dash, and the conclusion and both
    // numbers are reset. Otherwise the number in the last column carries the colour of the age
    // grade whose text is shown there.
    if (r.Svvr == 0) {
        row.Objects[n + 2] = 0;
        row.Cells[n + 3] = HourlyMissing;
        row.Cells[n + 4].clear();
        row.Objects[n + 4] = 0;
        return;
    }
    row.Objects[n + 2] = 1;
    row.Cells[n + 3] = HourlyMs(r.Svvr);
    std::string conclusion;
    const TColor colour
        = AgeNormGradeText(m_profile.AgeBounds, m_profile.SvvrNorms, m_study.Patient->GetAge(), r.Svvr, &conclusion);
    row.Cells[n + 4] = conclusion;
    row.Objects[n + 4] = colour;
}

// Each range cell pairs the value in ms with its interval count, as in "812|1500"; a count of 0
// gives the pair of dashes. Columns 0 and 1 are left empty for the caller to fill.
THourlyRow THourlyTable::periodRow(const _vrs_responce_struct& r) const
{
    THourlyRow row = emptyRow();
    for (std::size_t k = 0; k < static_cast<std::size_t>(m_ranges); ++k)
        row.Cells[k + 2]
            = r.RangeNn[k] != 0 ? HourlyMs(r.Vkrm[k]) + "|" + core::IntToText(r.RangeNn[k]) : kHourlyPairMissing;
    fillSvvr(row, r);
    return row;
}

void THourlyTable::BuildHourlyTable(bool clear)
{
    m_ranges = VkrRangeCount(m_profile);
    THourlyRow hoursHeader = emptyRow();
    for (std::string& cell : hoursHeader.Cells)
        cell = "Почасовые оценки ВРС";

    const TRecognize& results = *m_study.Results;
    if (clear || results.Complexes.Count() == 0) {
        m_rows.assign(HourlyClearedRows, emptyRow());
        m_rows[0] = headerRow();
        m_rows[2] = hoursHeader;
        return;
    }

    // The whole period is one analysis over all its spans, as the short-segment page makes it, so
    // that both show one figure under one label; each hour is then analysed alone.
    TVariabilityRun run(m_library, results, m_profile);
    std::vector<TAnalysisSpan> spans;
    TAnalysisSpan span;
    // Whether more spans follow is known only after a call, hence the test at the end. A span
    // without complexes is dropped but does not stop the loop.
    do {
        m_periods.NextAnalysisSpan(span);
        if (span.ComplexCount > 0)
            spans.push_back(span);
    } while (span.MoreSpans != 0);

    // The row for the first hour is created in advance, so the table keeps a blank row there when
    // no hour follows. The first hour overwrites it and later hours are appended.
    m_rows.assign(HourlyFirstHourRow + 1, emptyRow());
    m_rows[0] = headerRow();
    m_rows[2] = hoursHeader;
    // This reference points into m_rows and becomes invalid once the hour loop appends rows, so it
    // must not be used after that.
    THourlyRow& whole = m_rows[1];
    _vrs_responce_struct response {};
    if (run.HrvWindowRun(spans, response) > 0
        && !WithholdScantFigures(response, std::int64_t { response.NnCountWord } + 1)) {
        whole = periodRow(response);
    } else {
        for (std::size_t k = 0; k < static_cast<std::size_t>(m_ranges); ++k)
            whole.Cells[k + 2] = kHourlyPairMissing;
        whole.Cells[static_cast<std::size_t>(m_ranges) + 3] = HourlyMissing;
    }
    // The captions come after the figures because periodRow replaces the whole row and would wipe
    // them.
    whole.Cells[0] = m_periods.PeriodText(1);
    // Without spans the row keeps -1 as its target and no hours are added.
    whole.Cells[1] = "ВКРМ, мс|n";
    if (spans.empty())
        return;
    whole.Objects[0] = spans.front().StartSample;

    const TTimeBase base = m_study.TimeBase();
    std::size_t next = HourlyFirstHourRow;
    for (const TAnalysisSpan& s : spans) {
        // Hours count from the start of each span, not from the clock, and the last piece is cut
        // at the span's end: 0 to 2000000 gives pieces starting at 0, 900000 and 1800000. The
        // counter is 64-bit so that adding an hour near the 32-bit limit cannot overflow.
        for (std::int64_t a = s.StartSample; a < s.EndSample; a += HourlyPieceSamples) {
            const auto start = static_cast<std::int32_t>(a);
            const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(a + HourlyPieceSamples, s.EndSample));
            const TAnalysisSpan piece = m_periods.SpanOfSampleRange(start, end);
            // The zeroed response matters for a piece without complexes: no analysis runs, and its
            // zero counts turn into dashes below.
            _vrs_responce_struct hour {};
            if (piece.ComplexCount > 0) {
                run.RunVariability(
                    piece.FirstComplex, piece.ComplexCount, piece.FirstEvent, piece.EventCount, false, hour);
                WithholdScantFigures(hour, std::int64_t { hour.NnCountWord } + 1);
            }
            // A full hour from 10:00:00 reads up to 10:59:59; the span's own end is shown as it is.
            const TDateTime endTime = SampleToDateTime(base, end) - (end == s.EndSample ? 0 : kHourlyMillisecond);
            THourlyRow row = emptyRow();
            row.Cells[0] = core::TimeToStr(SampleToDateTime(base, start)) + " - " + core::TimeToStr(endTime);
            row.Objects[0] = start;
            row.Cells[1] = "ВКРМ, мс";
            for (std::size_t k = 0; k < static_cast<std::size_t>(m_ranges); ++k)
                row.Cells[k + 2] = hour.RangeNn[k] != 0 ? HourlyMs(hour.Vkrm[k]) : HourlyMissing;
            fillSvvr(row, hour);
            if (next < m_rows.size())
                m_rows[next] = std::move(row);
            else
                m_rows.push_back(std::move(row));
            ++next;
        }
    }
}

std::int64_t THourlyTable::GotoTarget(int row) const
{
    // Both heading rows and rows outside the table lead nowhere.
    if (row < 1 || row == 2 || row >= static_cast<int>(m_rows.size()))
        return -1;
    // The blank row kept for the first hour holds -1 here and so gives no target either.
    const std::int64_t target = m_rows[static_cast<std::size_t>(row)].Objects[0];
    return target >= 0 ? target : -1;
}
