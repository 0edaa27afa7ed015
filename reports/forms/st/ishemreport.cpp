/*
 * Lays out the table of significant ST episodes and the statistics block under it. The constructor
 * creates the statistic lines without final positions; FillStatistics then writes the model's
 * texts and stacks the lines from top to bottom, each group starting where the one before it
 * ended.
 */
#include "reports/forms/st/ishemreport.h"

#include <QStringList>

#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"

namespace {

constexpr double kIshemLeadValueRight = 801.7;
constexpr double kIshemParamsLeft = 968.0;
constexpr double kIshemParamValueRight = 1741.0;
constexpr double kIshemDurationValueRight = 1198.6;

// One width for each of the eight titles below, 183.89 mm in total; a column added to one list
// needs its partner in the other.
constexpr double kIshemColumns[] = { 6.88, 51.06, 9.0, 20.37, 21.43, 20.64, 22.23, 32.28 }; // mm

} // namespace

TIshemReport::TIshemReport(const TReportEnvironment& environment)
    : TEpisodeModelForm(environment, QStringLiteral("Таблица эпизодов значимой динамики сегмента ST"), kIshemColumns,
        { QStringLiteral("№"), QStringLiteral("Динамика ST"), QStringLiteral("Отв"), QStringLiteral("Начало эпизода"),
            QStringLiteral("Продолжи-тельность"), QStringLiteral("Максимум"), QStringLiteral("Макс отклонение"),
            QStringLiteral("Комментарий") })
{
    AddStatTitle(kReportInset, 0, true).Text = QStringLiteral("Эталон:");
    EtalonLabel = AddStatLine(kReportInset, kIshemLeadValueRight).Value;
    AddThresholds(kIshemParamsLeft, kIshemParamValueRight, QStringLiteral("Параметры анализа динамики сегмента ST"),
        QStringLiteral("Порог элевации сегмента ST:"), QStringLiteral("Порог депрессии сегмента ST:"));
    for (TStatLine& line : m_leadLines)
        line = AddStatLine(kReportInset, kIshemLeadValueRight);
    for (TStatLine& line : m_durationLines)
        line = AddStatLine(kReportInset, kIshemDurationValueRight);
    m_indexLine = AddStatLine(kReportInset, kIshemDurationValueRight);
    m_indexLine.Title->Text = QStringLiteral("Суммарный индекс ишемической нагрузки:");
    IshemiaIndexLabel = m_indexLine.Value;
}

double TIshemReport::FillStatistics()
{
    EtalonLabel->Text = gui::Qs(m_model.EtalonText);
    ShowThresholds(m_model.ElevText, m_model.DeprText);
    // The lead rows of the study's leads, packed under the etalon: shifts, then slopes.
    const std::span<const TEpisodeStatRow> rows = m_model.LeadRows;
    // Half the rows are shifts and half slopes: two leads give 4 rows, of which 0-1 go to the
    // first three lines and 2-3 to the last three. The row count must therefore be even.
    const std::size_t leads = rows.size() / 2;
    const std::span<TStatLine> lines = m_leadLines;
    double y = PlaceStatRows(lines.first(3), rows.first(leads), StatRowHeight);
    y = PlaceStatRows(lines.last(3), rows.subspan(leads, leads), y);
    // The bevel goes below whichever side reaches further down, the lead rows or the thresholds,
    // so it crosses neither.
    BevelShape->Top = std::max(y, ThresholdsBottom());
    y = PlaceStatRows(m_durationLines, m_model.DurationRows, BevelShape->Top + BevelShape->Height);
    IshemiaIndexLabel->Text = gui::Qs(m_model.IndexText);
    m_indexLine.Place(y, true);
    // The bottom of the index line, which is the last one placed.
    return y + StatRowHeight;
}
