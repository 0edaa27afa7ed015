/*
 * Fills a two-column grid with screening titles and values. Titles and row colours are set in the
 * constructor, while the values are computed at show time, because the opener assigns the record,
 * rate and bit count after construction.
 */
#include "dialogs/recorder/screeningwnd.h"

#include "dialogs/common/detailsgrid.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"

TScreeningWnd::TScreeningWnd(QWidget* parent)
    : TScreeningWnd(AppSettings(), parent)
{
}

TScreeningWnd::TScreeningWnd(TAppSettings& settings, QWidget* parent)
    : TDetailsWnd(
        settings, QStringLiteral("ScreeningWnd"), QStringLiteral("Скрининг-диагностика"), QSize(440, 314), parent)
{
    makeDetailsFrame(QStringLiteral("Сводные результаты скрининг-диагностики"), QRect(8, 7, 425, 268), kScreeningRows,
        13, QRect(9, 17, 406, 241), QRect(182, 284, 75, 22));
    Grid->SetColumn0Width(290, 1);
    QStringList titles;
    for (int row = 0; row < kScreeningRows; ++row) {
        // Titles and colours use the same row index as ScreeningTexts does for the values, which
        // keeps the two columns in step.
        const TScreeningRow& entry = ScreeningRows()[static_cast<std::size_t>(row)];
        titles << QString::fromUtf8(entry.Title);
        // The colours of the moment the window is made.
        Grid->SetRowColor(row, ToQColor(ColorTable().Color(entry.ColorEntry)));
    }
    Grid->SetTitles(titles);
    restorePlacement();
}

void TScreeningWnd::showEvent(QShowEvent* event)
{
    if (Screening != nullptr) {
        QStringList values;
        for (const std::string& text : ScreeningTexts(*Screening, SampleRate, AdcBits))
            values << QString::fromStdString(text);
        Grid->SetValues(values);
    }
    // The values are already in the grid when this call runs FormShow.
    TFixedDialog::showEvent(event);
}
