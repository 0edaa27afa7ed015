#include "reports/forms/st/ishemreport.h"

#include <QStringList>

#include "gui/report/reportcomponents.h"

namespace {

constexpr double kIshemLeft = 29.1; // native units
constexpr double kIshemLeadValueRight = 801.7;
constexpr double kIshemParamsLeft = 968.0;
constexpr double kIshemParamValueRight = 1741.0;
constexpr double kIshemDurationValueRight = 1198.6;

constexpr double kIshemColumns[] = { 6.88, 51.06, 9.0, 20.37, 21.43, 20.64, 22.23, 32.28 }; // mm

} // namespace

TIshemReport::TIshemReport(const TReportEnvironment& environment)
    : TEpisodeModelForm(environment, QStringLiteral("Таблица эпизодов значимой динамики сегмента ST"), kIshemColumns,
        { QStringLiteral("№"), QStringLiteral("Динамика ST"), QStringLiteral("Отв"), QStringLiteral("Начало эпизода"),
            QStringLiteral("Продолжи-тельность"), QStringLiteral("Максимум"), QStringLiteral("Макс отклонение"),
            QStringLiteral("Комментарий") })
{
    AddStatTitle(kIshemLeft, 0, true).Text = QStringLiteral("Эталон:");
    EtalonLabel = AddStatLine(kIshemLeft, kIshemLeadValueRight).Value;
    const auto thresholds = AddThresholds(kIshemParamsLeft, kIshemParamValueRight,
        QStringLiteral("Параметры анализа динамики сегмента ST"), QStringLiteral("Порог элевации сегмента ST:"),
        QStringLiteral("Порог депрессии сегмента ST:"));
    ElevLabel = thresholds[0];
    DeprLabel = thresholds[1];
    for (TStatLine& line : m_leadLines)
        line = AddStatLine(kIshemLeft, kIshemLeadValueRight);
    for (TStatLine& line : m_durationLines)
        line = AddStatLine(kIshemLeft, kIshemDurationValueRight);
    m_indexLine = AddStatLine(kIshemLeft, kIshemDurationValueRight);
    m_indexLine.Title->Text = QStringLiteral("Суммарный индекс ишемической нагрузки:");
    IshemiaIndexLabel = m_indexLine.Value;
}

double TIshemReport::FillStatistics()
{
    EtalonLabel->Text = EpisodeTableText(m_model.EtalonText);
    ElevLabel->Text = EpisodeTableText(m_model.ElevText);
    DeprLabel->Text = EpisodeTableText(m_model.DeprText);
    // The lead rows of the study's leads, packed under the etalon: shifts, then slopes.
    double y = StatRowHeight;
    const std::size_t leads = m_model.LeadRows.size() / 2;
    for (std::size_t i = 0; i < m_leadLines.size(); ++i) {
        const std::size_t lead = i % 3;
        const bool shown = lead < leads;
        TStatLine& line = m_leadLines[i];
        line.Place(y, shown);
        if (!shown)
            continue;
        const TEpisodeStatRow& row = m_model.LeadRows[(i < 3 ? 0 : leads) + lead];
        line.Title->Text = EpisodeTableText(row.Title);
        line.Value->Text = EpisodeTableText(row.Value);
        y += StatRowHeight;
    }
    BevelShape->Top = std::max(y, DeprLabel->Top + StatRowHeight);
    y = BevelShape->Top + BevelShape->Height;
    for (std::size_t i = 0; i < m_durationLines.size(); ++i) {
        const bool shown = i < m_model.DurationRows.size();
        m_durationLines[i].Place(y, shown);
        if (!shown)
            continue;
        m_durationLines[i].Title->Text = EpisodeTableText(m_model.DurationRows[i].Title);
        m_durationLines[i].Value->Text = EpisodeTableText(m_model.DurationRows[i].Value);
        y += StatRowHeight;
    }
    IshemiaIndexLabel->Text = EpisodeTableText(m_model.IndexText);
    m_indexLine.Place(y, true);
    return y + StatRowHeight;
}
