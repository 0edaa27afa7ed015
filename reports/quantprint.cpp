#include "reports/quantprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainter>
#include <QPolygon>

#include "foundation/textutils.h"
#include "foundation/ui/drawutils.h"
#include "platform/core/format.h"
#include "render/stripstudy.h"
#include "study/research/timebase.h"

namespace {

const QColor kPaperGrey(110, 110, 110);

QString noQuantumText(const TPrintPicture& picture, int limit)
{
    const QString text = QStringLiteral("Нет кванта");
    return picture.TextWidth(text) < limit ? text : QStringLiteral("—");
}

} // namespace

int TQuantPaper::PaperPixelsPerCm(double dpi)
{
    return RoundToMultiple(static_cast<int>(std::trunc(dpi / 2.54)), 10);
}

void TQuantPaper::PlaceLeads(int leads, int height, int pixelsPerCmY, std::array<int, 4>& baselines, int& spacing)
{
    baselines = {};
    switch (leads) {
    case 1:
        baselines[0] = RoundToMultiple(height / 2, pixelsPerCmY);
        spacing = std::numeric_limits<int>::max();
        break;
    case 2:
        spacing = RoundDownToMultiple(height / 2, pixelsPerCmY);
        baselines[0] = RoundToMultiple((height - spacing) / 2, pixelsPerCmY);
        baselines[1] = baselines[0] + spacing;
        break;
    default:
        spacing = RoundDownToMultiple(height / 3, pixelsPerCmY);
        baselines[1] = RoundToMultiple(height / 2, pixelsPerCmY);
        baselines[0] = baselines[1] - spacing;
        baselines[2] = baselines[1] + spacing;
        break;
    }
}

int TQuantPaper::LeadCount() const
{
    return std::clamp(Study.LeadCount, 1, 3);
}

bool TQuantPaper::StartPaperCanvas()
{
    PixelsPerCmX = PaperPixelsPerCm(Resolution);
    PixelsPerCmY = PaperPixelsPerCm(Resolution);
    AdcScale = render::AdcScaleOf(Study.AdcBits);
    if (!StartCanvas(PixelsPerCmX, PixelsPerCmY))
        return false;
    if (ClipEcg)
        Canvas->setClipRect(QRect(0, 0, WidthPx, HeightPx));
    return true;
}

bool TQuantPaper::StartPaper()
{
    if (!StartPaperCanvas())
        return false;
    PlaceLeads(LeadCount(), HeightPx, PixelsPerCmY, Baselines, LeadSpacing);
    PaintPaper(Baselines[0]);
    for (int k = 0; k < LeadCount(); ++k)
        PaintPulse(Baselines[static_cast<std::size_t>(k)], QString::number(k + 1));
    return true;
}

void TQuantPaper::FinishPaper()
{
    FinishCanvas();
}

void TQuantPaper::PaintPaper(int base)
{
    Canvas->fillRect(QRect(0, 0, WidthPx, HeightPx), Qt::white);
    const int mmX = std::max(1, PixelsPerCmX / 10);
    const int mmY = std::max(1, PixelsPerCmY / 10);
    const auto horizontal = [&](int j, int y) {
        if (j % 10 == 0)
            DrawSolidLine(0, y, WidthPx - 1, y, kPaperGrey, Pen);
        else if (!ScreenMode)
            DrawPaperDots(0, y, WidthPx - 1, y, j % 5 == 0 ? 3 * Pen : mmX);
    };
    for (int j = 0, y = base; y > 0; ++j, y = base - j * mmY)
        horizontal(j, y);
    for (int j = 1, y = base + mmY; y < HeightPx; ++j, y = base + j * mmY)
        horizontal(j, y);
    for (int j = 0, x = 0; x < WidthPx; ++j, x = j * mmX) {
        for (const int end : { 1, HeightPx - 1 }) {
            if (j % 10 == 0) {
                DrawSolidLine(x, base, x, end, kPaperGrey, Pen);
            } else if (j % 5 == 0 && !ScreenMode) {
                DrawSolidLine(x, base, x, end, Qt::white, Pen);
                DrawPaperDots(x, base, x, end, 3 * Pen);
            }
        }
    }
}

void TQuantPaper::DrawPaperDots(int x1, int y1, int x2, int y2, int step)
{
    if (Pen < 2) {
        DrawDottedLine(*Canvas, x1, y1, x2, y2, step, Qt::black, Pen);
        return;
    }
    // The paper holds tens of thousands of dots at a printer's resolution: each line goes out as
    // one dashed line, dashes one pen long every `step` pixels from its start, which every device
    // (and a metafile) keeps as one record.
    QPen pen(Qt::black, Pen, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({ 1.0, std::max(1.0, static_cast<double>(step) / Pen - 1.0) });
    Canvas->setPen(pen);
    Canvas->drawLine(x1, y1, x2, y2);
}

void TQuantPaper::PaintPulse(int baseline, const QString& label)
{
    const int h = PixelsPerCmY / 10 * Amplitude;
    if (h >= LeadSpacing)
        return;
    const int a = PixelsPerCmX / 3;
    const int e = PixelsPerCmX - a;
    const int b = baseline;
    const QColor color = TextColor();
    Canvas->setPen(QPen(color, Pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    Canvas->setBrush(Qt::NoBrush);
    const QPoint pulse[] = { { 3, b }, { a, b }, { a, b - h }, { e, b - h }, { e, b }, { PixelsPerCmX - 3, b } };
    Canvas->drawPolyline(pulse, 6);
    const int textHeight = TextHeight(label);
    if (textHeight < h)
        DrawTextAt((a + e - TextWidth(label)) / 2, b - textHeight, label, color);
}

int TQuantPaper::SampleX(int i, int centre) const
{
    const int half = WidthPx / 2;
    return static_cast<int>(std::trunc(Speed * (i - TQuantPicture::ReferenceSample) * PixelsPerCmX * 4e-5 + half))
        + (centre - half);
}

int TQuantPaper::ValueY(int lead, std::int32_t value) const
{
    const std::int64_t product = static_cast<std::int64_t>(value) * Amplitude * PixelsPerCmY;
    return static_cast<int>(std::trunc(Baselines[static_cast<std::size_t>(lead)] + product / AdcScale));
}

int TQuantPaper::SampleCount(const TQuantPicture& image)
{
    return std::clamp<int>(image.Count, 0, TQuantPicture::Slots);
}

void TQuantPaper::DrawCurve(const TQuantPicture& image, int centre, const QColor& color)
{
    const int count = SampleCount(image);
    if (count == 0)
        return;
    Canvas->setPen(QPen(color, 2 * Pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    Canvas->setBrush(Qt::NoBrush);
    for (int k = 0; k < LeadCount(); ++k) {
        const std::int16_t* samples = image.Samples[k];
        QPolygon curve;
        curve.append(QPoint(SampleX(0, centre), ValueY(k, samples[0])));
        for (int i = 1; i < count && curve.back().x() < WidthPx; ++i) {
            const QPoint point(SampleX(i, centre), ValueY(k, samples[i]));
            if (point.x() >= WidthPx)
                break;
            if (point != curve.back())
                curve.append(point);
        }
        Canvas->drawPolyline(curve);
    }
}

void TQuantPaper::DrawBottomText(int centre, const QString& text)
{
    if (text.isEmpty())
        return;
    const int h = TextHeight(text);
    DrawTextAt(SampleX(0, centre), HeightPx - h - h / 2, text, TextColor());
}

void TQuantPaper::DrawPaperBox(int x, int y, const QString& text)
{
    const int width = TextWidth(text) + 5 * (PixelsPerCmX / 10);
    const int height = 5 * (PixelsPerCmY / 10);
    const int left = x < 0 ? WidthPx + x - width : x;
    const int top = y < 0 ? HeightPx + y - height : y;
    DrawTextBox(left, top, left + width, top + height, text);
}

QString TQuantPaper::PositionTime(std::int32_t position) const
{
    if (position < 0)
        return {};
    const TTimeBase none;
    return QString::fromStdString(core::FormatDateTime(
        core::kLongTimeFormat, SampleToDateTime(Study.TimeBase != nullptr ? *Study.TimeBase : none, position)));
}

QColor TQuantPaper::CurveColor(TColor color) const
{
    return Colored ? ToQColor(color) : QColor(Qt::black);
}

void TQuantPrint::AddMark(std::int32_t position, const std::string& text, std::int32_t align)
{
    Marks.push_back(TQuantMark { position, text, align });
}

std::pair<int, int> TQuantPrint::MarkSpan(int position, int count)
{
    if (position < 0 || position >= count)
        return { -1, -1 };
    return { std::max(0, position - 4), std::min(count - 1, position + 3) };
}

const QPicture& TQuantPrint::Render()
{
    if (!StartPaper())
        return Metafile;
    if (Image != nullptr) {
        const int centre = WidthPx * 17 / 40;
        if (SampleCount(*Image) > 0) {
            DrawCurve(*Image, centre, CurveColor(ImageColor));
            DrawBottomText(centre, FitTimeText(*this, QStringLiteral("Квант: "), PositionTime(Position), centre));
            PaintMarks(centre);
        } else {
            DrawBottomText(centre, noQuantumText(*this, centre));
        }
        if (!Caption.isEmpty())
            DrawPaperBox(PixelsPerCmX / 2, PixelsPerCmY / 2, Caption);
    }
    FinishPaper();
    return Metafile;
}

void TQuantPrint::PaintMarks(int centre)
{
    const int count = SampleCount(*Image);
    for (const TQuantMark& mark : Marks) {
        const auto [first, last] = MarkSpan(mark.Position, count);
        if (first < 0)
            continue;
        const QString text = QString::fromStdString(mark.Text);
        const int w = TextWidth(text);
        const int h = TextHeight(text);
        const int x = SampleX(mark.Position, centre) - w / 2;
        for (int k = 0; k < LeadCount(); ++k) {
            const std::int16_t* samples = Image->Samples[k];
            int highest = std::numeric_limits<int>::max();
            int lowest = std::numeric_limits<int>::min();
            for (int i = first; i <= last; ++i) {
                const int y = ValueY(k, samples[i]);
                highest = std::min(highest, y);
                lowest = std::max(lowest, y);
            }
            const bool below = mark.Alignment < 0 || (mark.Alignment == 0 && samples[mark.Position] >= 0);
            const int top = below ? lowest + 2 * Pen : highest - 2 * Pen - h;
            if (top < 0 || top > HeightPx - 5 * h / 2)
                continue;
            DrawTextAt(x, top, text, TextColor());
        }
    }
}

const QPicture& TPairPrint::Render()
{
    if (!StartPaper())
        return Metafile;
    if (Etalon == nullptr && Current == nullptr) {
        FinishPaper();
        return Metafile;
    }
    const int limit = WidthPx / 3;
    const int first = WidthPx / 3 - WidthPx / 16;
    if (Etalon != nullptr) {
        DrawCurve(*Etalon, first, CurveColor(EtalonColor));
        DrawBottomText(first, FitTimeText(*this, QStringLiteral("Эталон: "), PositionTime(EtalonPosition), limit));
    } else {
        // No reference yet: its place shows the zero line over the length of the current complex.
        DrawBottomText(first, FitTimeText(*this, QStringLiteral("Эталон: "), QStringLiteral("Нулевой"), limit));
        const int count = Current != nullptr ? SampleCount(*Current) : 0;
        const int length = static_cast<int>(std::trunc(count * Speed * PixelsPerCmX * 4e-5));
        const QColor color = Colored ? EntryColor(43) : QColor(Qt::black);
        const int x = SampleX(0, first);
        for (int k = 0; k < LeadCount(); ++k) {
            const int b = Baselines[static_cast<std::size_t>(k)];
            DrawSolidLine(x, b, x + length, b, color, 2 * Pen);
        }
    }
    const int second = 2 * WidthPx / 3;
    if (Current != nullptr && SampleCount(*Current) > 0) {
        DrawCurve(*Current, second, CurveColor(CurrentColor));
        DrawBottomText(second, FitTimeText(*this, QStringLiteral("Квант: "), PositionTime(CurrentPosition), limit));
    } else {
        DrawBottomText(second, noQuantumText(*this, limit));
    }
    if (!Caption.isEmpty())
        DrawPaperBox(PixelsPerCmX / 2, PixelsPerCmY / 2, Caption);
    FinishPaper();
    return Metafile;
}
