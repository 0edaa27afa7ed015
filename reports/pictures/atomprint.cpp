#include "reports/pictures/atomprint.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QPainter>

#include "foundation/textutils.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "core/format.h"
#include "study/signal/timebase.h"

QColor TAtomPrint::barColor(TColor color) const
{
    const QColor c = ToQColor(color);
    // Black and white keeps the greys the bars are given and draws any colour black.
    if (Colored || (c.red() == c.green() && c.green() == c.blue()))
        return c;
    return Qt::black;
}

const QPicture& TAtomPrint::Render()
{
    if (!StartCanvas(PixelsPerCm(), PixelsPerCm()))
        return Metafile;
    BarWidth = 2 * Pen;
    TextHeightPx = TextHeight();
    TimeStep = TextWidth(QStringLiteral(" 00:00:00 "));
    {
        render::TTrendCanvas canvas(*Canvas, WidthPx, HeightPx, ColorScheme());
        Paint(canvas);
    }
    FinishCanvas();
    return Metafile;
}

int TAtomPrint::Capacity(double widthMm)
{
    SetUpDevice();
    const int bar = 2 * Pen;
    const double plot = PixelsPerCm() * widthMm * 0.1 - (TextHeight() - 1) - 6 * Pen;
    return std::max(0, static_cast<int>(std::trunc(plot))) / bar;
}

void TAtomPrint::Paint(render::TTrendCanvas& canvas)
{
    canvas.Fill({ 0, 0, WidthPx, HeightPx }, Qt::white);
    PlotRect = { TextHeightPx - 1, 0, WidthPx, HeightPx - TextHeightPx };
    canvas.Frame(PlotRect, Qt::black, 2 * Pen);
    if (!OnBar)
        return;
    PlotRect = PlotRect.Deflated(3 * Pen);
    const int left = PlotRect.left, top = PlotRect.top, right = PlotRect.right, bottom = PlotRect.bottom;
    const int perHundred = MaxValue == 0 ? 1 : std::max(1, (bottom - top) * 100 / MaxValue);

    // The bars are laid out first and drawn last, over the grid: the grid's dots that they cover
    // are left out, as nothing of them would show. The bars go to the canvas one list per colour:
    // a picture keeps a record (and its pen and brush) for every drawing call, and a strip holds
    // hundreds of bars. Bars never overlap, so the order of the colours does not show.
    std::vector<std::pair<QColor, QVector<QRect>>> bars;
    std::vector<int> barTops; // per bar from the first, the top of its rectangle; bottom for none
    {
        std::int64_t i = FirstIndex;
        for (int x = left; x < right && i <= LastIndex; x += BarWidth, ++i) {
            TAtomBar bar;
            OnBar(static_cast<int>(i), bar);
            barTops.push_back(bottom);
            if (bar.Value == 0)
                continue;
            const std::int64_t raw = bottom - static_cast<std::int64_t>(bar.Value) * perHundred / 100;
            const int y = static_cast<int>(std::clamp<std::int64_t>(raw, top, bottom));
            const QRect rect = SolidLineRect(x, y, x, bottom, BarWidth);
            if (rect.isEmpty())
                continue;
            barTops.back() = rect.top();
            const QColor color = barColor(bar.Color);
            auto same = std::find_if(bars.begin(), bars.end(), [&](const auto& run) { return run.first == color; });
            if (same == bars.end())
                same = bars.insert(bars.end(), { color, {} });
            same->second.append(rect);
        }
    }
    // Bar k covers the columns from left + k x BarWidth - BarWidth / 2, BarWidth wide, from its top
    // down to the bottom.
    const auto underBars = [&](const QRect& dot) {
        const std::int64_t from = static_cast<std::int64_t>(dot.left()) - left + BarWidth / 2;
        const std::int64_t to = static_cast<std::int64_t>(dot.right()) - left + BarWidth / 2;
        if (from < 0 || dot.bottom() >= bottom || BarWidth <= 0)
            return false;
        for (std::int64_t k = from / BarWidth; k <= to / BarWidth; ++k)
            if (k >= static_cast<std::int64_t>(barTops.size()) || barTops[static_cast<std::size_t>(k)] > dot.top())
                return false;
        return true;
    };
    const auto gridLine = [&](int x1, int y1, int x2, int y2) {
        DrawDottedLine(canvas.Painter(), x1, y1, x2, y2, 3 * Pen, Qt::black, Pen, underBars);
    };

    const int room = TextWidth(QString::number(MaxValue) + QLatin1Char(' ')) * 100 / perHundred;
    // A label narrower than half a step would round to 0 (and then label every unit): the step is
    // a multiple of 500 in every case.
    const int step = LabelStepOf(room, 500);
    for (std::int64_t v = 0; v <= MaxValue; v += step) {
        const int y = static_cast<int>(bottom - v * perHundred / 100);
        if (y > top && y < bottom)
            gridLine(left, y, right, y);
        DrawValueLabel(v == MaxValue ? y + 2 : y, QString::number(v), bottom + TextHeightPx);
    }

    const TTimeBase none;
    const TTimeBase& timeBase = Study.TimeBase != nullptr ? *Study.TimeBase : none;
    const int timeStep = std::max(1, TimeStep);
    for (int x = left + 2 * timeStep / 3; x < right; x += timeStep) {
        const std::int64_t i = static_cast<std::int64_t>((x - left) / BarWidth) + FirstIndex;
        if (i > LastIndex)
            break;
        gridLine(x, 0, x, bottom);
        if (x <= right - timeStep / 2) {
            TAtomBar bar;
            OnBar(static_cast<int>(i), bar);
            const QString text = QString::fromStdString(
                core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(timeBase, bar.Position)));
            DrawTextAt(x - TextWidth(text) / 2, bottom + 6 * Pen, text, TextColor());
        }
    }

    for (const auto& [color, rects] : bars)
        FillRects(canvas.Painter(), rects, color);

    DrawCaptions(left, top, right);
}
