/*
 * Lays out the table of QT episodes and the statistics printed beneath it. The constructor hands
 * the base form eight column widths and eight titles, which pair by position with the eight texts
 * from Cells. It also creates the threshold and sum lines once, while FillStatistics later gives
 * them the texts of the built model and their places.
 */
#include "reports/forms/qt/qtepisreport.h"

#include <QStringList>

#include "gui/report/reportcomponents.h"

namespace {

constexpr double kQtEpisParamsLeft = 968.4;
constexpr double kQtEpisParamValueRight = 1775.4;
constexpr double kQtEpisBevelTop = 153.5;
constexpr double kQtEpisSumValueLeft = 1055.7;

constexpr double kQtEpisColumns[] = { 7.41, 52.12, 20.64, 21.96, 21.17, 19.84, 19.84, 20.91 }; // mm

} // namespace

TQtEpisReport::TQtEpisReport(const TReportEnvironment& environment)
    : TEpisodeModelForm(environment, QStringLiteral("Таблица эпизодов значимой динамики интервала QT"), kQtEpisColumns,
        { QStringLiteral("№"), QStringLiteral("Динамика QT"), QStringLiteral("Начало эпизода"),
            QStringLiteral("Продолжи-тельность"), QStringLiteral("Экстремум"), QStringLiteral("ЧСС, уд/мин"),
            QStringLiteral("QT, мс"), QStringLiteral("QTc, мс") })
{
    AddThresholds(kQtEpisParamsLeft, kQtEpisParamValueRight, QStringLiteral("Параметры анализа динамики интервала QT"),
        QStringLiteral("Порог длинного QT:"), QStringLiteral("Порог короткого QT:"));
    // Created at top 0 because the real place depends on the bevel, which FillStatistics positions
    // first.
    for (TStatLine& line : m_sumLines)
        line = AddStatLine(kReportInset, 0, kQtEpisSumValueLeft);
}

double TQtEpisReport::FillStatistics()
{
    ShowThresholds(m_model.LongText, m_model.ShortText);
    BevelShape->Top = kQtEpisBevelTop;
    return PlaceStatRows(m_sumLines, m_model.SumRows, BevelShape->Top + BevelShape->Height);
}
