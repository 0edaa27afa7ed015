/*
 * Works out heights for forms that print units one under another, so that pages are filled down to
 * the footer. A form takes the body height of a page from its bands and margins and starts the
 * fitter with it. The fitter keeps a running total of the height used on the current page, so
 * units have to be placed in the order they print.
 */
#include "reports/mechanics/itemforms.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/report/reportform.h"

namespace {

// The rounding of band heights may leave this much over or short, in native units.
constexpr double kItemFitSlack = 0.01;

} // namespace

void TItemPageFit::Start(double usable)
{
    m_usable = usable;
    m_used = 0;
}

// With 100 usable and 60 used, a unit of 30 followed by one of 20 brings the total to 90. The 20
// does not fit the 10 left, so 10 is returned and the total goes back to 0 for the new page.
double TItemPageFit::Place(double height, std::optional<double> next)
{
    if (m_used > 0 && m_used + height > m_usable + kItemFitSlack)
        m_used = 0;
    m_used += height;
    const double remaining = Remaining();
    if (next && *next <= remaining + kItemFitSlack)
        return 0;
    if (next)
        m_used = 0;
    // A unit taller than the page, or one let in by the slack, leaves a negative rest, by which
    // the band must not shrink.
    return std::max(0.0, remaining);
}

double UsableHeight(const gui::ReportForm& form, const gui::ReportBand* heading)
{
    const gui::ReportBand* header = form.FindBand(gui::BandKind::PageHeader);
    return form.PageLength - (heading != nullptr ? heading->Height : 0.0) - form.PageFooterHeight()
        - (header != nullptr && header->Enabled ? header->Height : 0.0) - form.TopMargin - form.BottomMargin;
}

int NoteLineCount(std::span<const double> lineWidths, double memoWidth)
{
    int count = static_cast<int>(lineWidths.size());
    if (memoWidth <= 0)
        return count;
    for (const double width : lineWidths)
        count += static_cast<int>(std::trunc(width / memoWidth));
    return count;
}

double NoteHeight(const gui::ReportForm& form, const gui::ReportMemo& memo, const QString& note)
{
    if (note.isEmpty())
        return 0;
    const gui::TextMeasure& measure = form.Measure();
    const QFont font = gui::MakeReportFont(memo.Font, form.Dpi());
    const QStringList lines = note.split(QLatin1Char('\n'));
    std::vector<double> widths;
    widths.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines)
        widths.push_back(gui::FromDevice(measure.Width(font, line), form.Dpi()));
    gui::ReportMemo wrapped;
    wrapped.Font = memo.Font;
    wrapped.Width = memo.Width;
    wrapped.WordWrap = memo.WordWrap;
    wrapped.Lines = lines;
    // Whole division does not see where words break, so the real wrapping can need more lines than
    // it gives.
    const int count
        = std::max(NoteLineCount(widths, memo.Width), static_cast<int>(wrapped.PrintedLines(measure).size()));
    return memo.LineHeight(measure) * count;
}

void CloseToFooter(const gui::ReportForm& form, gui::ReportBand& band, bool& print)
{
    band.Height = form.RestOfPage();
    print = band.Height > 0;
}
