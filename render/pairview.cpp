/*
 * Draws two averaged complexes side by side, or one over the other, with captions, marking lines
 * and a pair of count bars per lead, and turns mouse positions back into leads and marking points.
 * Paint starts from a copy of the grid picture and adds layers in order, so later ones cover
 * earlier ones. GetSlots gives the horizontal layout to both the painting and the hit tests, and
 * ReferenceShift repeats the offset that Paint applies when superimposing. A change to one of
 * these must be made in the other, or the lines and their grab areas separate. The setters and
 * MovePoint only change state and raise NeedsRedraw.
 */
#include "render/pairview.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QFontMetrics>
#include <QPainter>

#include "foundation/ui/colormath.h"
#include "render/ecgviewmath.h"

using render::detail::RoundHalfUp;
using render::detail::TruncInt;

namespace {

// The padding spaces count in the measured width, so they also affect whether Paint finds room for
// the labels and how far DrawStBars moves the bars.
const QString kElevation = QStringLiteral("  Элевация  ");
const QString kDepression = QStringLiteral("  Депрессия  ");
// FitCaption recognises this caption by comparing its text, so it must be passed there unchanged.
const QString kNoQuantum = QStringLiteral("Нет кванта");

} // namespace

// While the base constructor runs, a virtual call cannot reach this class's override, so the
// origin is placed again here.
TPairView::TPairView(const render::TScreenInfo& screen, const TColorTable* colors)
    : TQuantView(screen, colors)
{
    PlaceOrigin();
}

void TPairView::PlaceOrigin()
{
    OriginX = Picture.width() / 2;
}

// The limits keep a bar, 5 pixels per quantum plus 1, between 1 and 321 pixels wide.
int TPairView::Depth() const
{
    return std::clamp(BrowseDepth, 0, 64);
}

// Assigning the public fields directly does not raise NeedsRedraw; this setter does. An empty text
// removes the box at the next Paint.
void TPairView::SetCaption(const QString& text)
{
    Caption = text;
    NeedsRedraw = true;
}

// A letter of 0 removes the mark. The offset counts from the reference's origin, like the entries
// of Points.
void TPairView::SetHotPoint(std::int32_t offset, char letter)
{
    LetterOffset = offset;
    Letter = letter;
    NeedsRedraw = true;
}

// Faster sweeps get wider slots that start further left. For a picture 800 wide, left and width
// are 200 and 200 up to speed 500, 150 and 240 up to 750, and 130 and 272 above that.
void TPairView::GetSlots(int& left, int& width) const
{
    const int w = Picture.width();
    if (Speed > 750) {
        width = w * 34 / 100;
        left = w * 15 / 100 + 10;
    } else if (Speed <= 500) {
        width = w / 4;
        left = w / 4;
    } else {
        width = w * 30 / 100;
        left = w * 20 / 100 - 10;
    }
}

bool TPairView::LeadAt(int x, int y, int& distance, int& lead) const
{
    // LeadAtY runs first, so distance and lead may already be written when the x test makes the
    // result false.
    return LeadAtY(y, distance, lead) && x < Picture.width() * 3 / 4 - 10;
}

// Adding this to SampleToX gives the x where Paint draws a sample of the reference. The
// superimposed case must equal the shift of left in Paint.
int TPairView::ReferenceShift() const
{
    int left = 0;
    int width = 0;
    GetSlots(left, width);
    int r = left - OriginX;
    if (Superimpose)
        r += width / 2 + PixelsPerCmX / 2;
    return r;
}

int TPairView::PointAt(int x, int y) const
{
    if (Reference == nullptr)
        return -1;
    const QFontMetrics metrics(Font());
    const int r = ReferenceShift();
    const std::int64_t origin = Reference->Origin;
    int best = -1;
    long long bestDistance = 0;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t p = Points[static_cast<size_t>(i)];
        if (p == 0)
            continue;
        // The distance is taken in 64 bits, so a point far outside the picture cannot overflow the
        // subtraction.
        const long long distance = std::llabs(static_cast<long long>(x) - (SampleToX(origin + p, origin) + r));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0 || bestDistance > 3)
        return -1;
    // The same vertical span as the marking lines in DrawPairComplex, so a line can be grabbed
    // only where it is drawn.
    if (y < PixelsPerCmY / 2 || y > Picture.height() - metrics.height() - PixelsPerCmY / 2)
        return -1;
    return best;
}

// A point holding 0 is not rejected here: it answers with the x of the origin itself.
int TPairView::GetPointPos(int i) const
{
    if (Reference == nullptr || i < 0 || i > 3)
        return -1;
    return SampleToX(static_cast<std::int64_t>(Reference->Origin) + Points[static_cast<size_t>(i)], Reference->Origin)
        + ReferenceShift();
}

bool TPairView::MovePoint(int i, int x)
{
    if (Reference == nullptr || i < 0 || i > 3)
        return false;
    const std::int64_t o = Reference->Origin;
    const std::int64_t n = ValidCount(*Reference);
    const double unit = static_cast<double>(Speed) * PixelsPerCmX;
    if (unit == 0)
        return false;
    // The inverse of the drawing scale, giving an offset from the origin in samples. At speed 500
    // and 40 pixels per centimetre, unit is 20000, so 16 pixels to the right of the origin are 20
    // samples.
    const std::int64_t s = RoundHalfUp((static_cast<double>(x) - OriginX - ReferenceShift()) * 25000.0 / unit);
    const size_t k = static_cast<size_t>(i);
    // Neighbours limit the move even when they are 0 and not shown. With points -40, -10, 20, 80,
    // point 1 gets the range -39 to 19, which the sign rule below cuts to -39 to -1, so dragging
    // it to 5 leaves it at -1.
    std::int64_t lower = i == 0 ? -o : static_cast<std::int64_t>(Points[k - 1]) + 1;
    std::int64_t upper = i == 3 ? n - o : static_cast<std::int64_t>(Points[k + 1]) - 1;
    // A point stays on its side of the origin, so it never becomes 0 (not shown).
    if (Points[k] > 0)
        lower = std::max<std::int64_t>(lower, 1);
    else if (Points[k] < 0)
        upper = std::min<std::int64_t>(upper, -1);
    // Written as min then max because std::clamp requires lower <= upper, which close neighbours
    // can break; in that case lower wins.
    const std::int64_t moved = std::max(std::min(s, upper), lower);
    const std::int32_t value = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT_MIN, INT_MAX));
    // An unchanged value returns false without asking for a redraw, so small mouse moves within
    // one sample cost nothing.
    if (value == Points[k])
        return false;
    Points[k] = value;
    NeedsRedraw = true;
    return true;
}

// Tries shorter forms in turn: the whole caption, a dash for the no-quantum text, the part after
// ": ", and at last nothing. "Эталон: Нулевой" thus shrinks to "Нулевой". The dash is returned
// without being measured.
QString TPairView::FitCaption(const QFontMetrics& metrics, const QString& caption, int slotWidth) const
{
    if (metrics.horizontalAdvance(caption) < slotWidth)
        return caption;
    if (caption == kNoQuantum)
        return QStringLiteral("—");
    const int colon = caption.indexOf(QStringLiteral(": "));
    const QString value = colon >= 0 ? caption.mid(colon + 2) : QString();
    if (colon >= 0 && metrics.horizontalAdvance(value) < slotWidth)
        return value;
    return {};
}

// Splits at the first ": " and starts the value at a column measured from the longer label
// "Текущий: ", so the values of both captions line up. A caption already cut to its value has no
// separator and is drawn as the label.
void TPairView::DrawCaptionText(QPainter& painter, const QString& caption, int x, bool lineHigher) const
{
    const QFontMetrics metrics(painter.font());
    const int colon = caption.indexOf(QStringLiteral(": "));
    const QString label = (colon >= 0 ? caption.left(colon + 1) : caption).trimmed();
    const QString value = colon >= 0 ? caption.mid(colon + 2).trimmed() : QString();
    // Two lines of height lift the caption by one line, so that superimposed captions do not
    // overlap. With a 16-pixel line in a picture 300 high, top is 262 instead of 278.
    const int h = metrics.height() * (lineHigher ? 2 : 1);
    const int top = Picture.height() - h - 6;
    painter.save();
    painter.setPen(Entry(2));
    painter.drawText(x + 2, top + metrics.ascent(), label);
    if (!value.isEmpty())
        painter.drawText(x + 2 + metrics.horizontalAdvance(QStringLiteral("Текущий: ")), top + metrics.ascent(), value);
    painter.restore();
}

// Draws the trace and its caption for either quantum; the marking lines and the letter follow for
// the reference only. SampleToX works around OriginX, so slotX - OriginX moves its result into the
// slot.
void TPairView::DrawPairComplex(QPainter& painter, const TQuantPicture& picture, bool isReference,
    const QString& caption, int slotX, int slotWidth, TColor color) const
{
    // When superimposed, the reference is blended with colour 0 to tell it from the current trace
    // drawn over it.
    if (Superimpose && isReference)
        color = BlendColors(color, Colors().Color(0), 30);
    const int penWidth = (Superimpose || ShowImages) && Speed > 250 ? 2 : 1;
    DrawComplex(painter, picture, 0, slotX - OriginX, penWidth, ToQColor(color), false);

    const int anchor = CaptionAnchor != 0 ? CaptionAnchor : 20;
    // Both cases start the caption at anchor - 20: a CaptionAnchor of 0 stands for 20, which gives
    // sample 0.
    const std::int64_t b = CaptionAnchor != 0 ? static_cast<std::int64_t>(anchor) - 20 : 0;
    const int captionX = slotX + SampleToX(b, picture.Origin) - OriginX;
    const QFontMetrics metrics(painter.font());
    DrawCaptionText(painter, FitCaption(metrics, caption, slotWidth), captionX, Superimpose && isReference);
    if (!isReference)
        return;

    // The pen and the bold font set below are undone by the restore, so the caller's later
    // measuring and drawing keep the normal font.
    painter.save();
    painter.setPen(QPen(Entry(2), 0));
    const std::int64_t origin = picture.Origin;
    const int bottom = Picture.height() - metrics.height() - PixelsPerCmY / 2;
    for (std::int32_t p : Points) {
        if (p == 0)
            continue;
        const int x = slotX + SampleToX(origin + p, origin) - OriginX;
        painter.drawLine(x, PixelsPerCmY / 2, x, bottom);
    }
    if (Letter != 0) {
        // The letter sits over the reference's curve, as the marking lines do.
        const int x = slotX + SampleToX(origin + LetterOffset, origin) - OriginX;
        QFont bold = painter.font();
        bold.setBold(true);
        painter.setFont(bold);
        const QFontMetrics boldMetrics(bold);
        const QString letter = QString(QLatin1Char(Letter));
        const int sample = static_cast<int>(std::clamp<std::int64_t>(b, 0, TQuantPicture::Slots - 1));
        for (int lead = 0; lead < UsedLeads(); ++lead) {
            const int y = ValueToY(picture.Samples[lead][sample], Baselines[static_cast<size_t>(lead)]) + penWidth
                - PixelsPerCmY / 2;
            painter.drawLine(x, y, x, y + PixelsPerCmY - 1);
            painter.drawText(x - boldMetrics.horizontalAdvance(letter) / 2, y - 1 - boldMetrics.descent(), letter);
        }
    }
    painter.restore();
}

// Stacks two bars around the lead's baseline, elevation above and depression below, each filled
// with significant counts first and ischaemic counts after them. With a baseline at 100 and
// GridStepY 40 they span 84 to 97 and 104 to 117.
void TPairView::DrawStBars(QPainter& painter, int lead, int barsX, bool labels) const
{
    const int y = Baselines[static_cast<size_t>(lead)];
    const double half = GridStepY * 0.5;
    const int barWidth = Depth() * 5 + 1;
    int x = barsX;
    const QFontMetrics metrics(painter.font());
    const int elevationTop = TruncInt(y - half + 4);
    const int depressionBottom = TruncInt(y + half - 3);
    if (labels) {
        const int w = metrics.horizontalAdvance(kDepression);
        painter.save();
        painter.setPen(Entry(2));
        painter.drawText(
            x - metrics.horizontalAdvance(kElevation) / 2 + 1, elevationTop + metrics.ascent(), kElevation);
        painter.drawText(x - w / 2, y + 4 + metrics.ascent(), kDepression);
        painter.restore();
        // Moves the bars past the right half of the centred label, so they do not cover it.
        x += w / 2;
    }
    // Keeps the whole bar at least 3 pixels from the right edge, even if it then overlaps its
    // label.
    if (x + barWidth > Picture.width() - 3)
        x = Picture.width() - 3 - barWidth;

    const auto bar = [&](int top, int bottom, std::int32_t significant, std::int32_t ischaemic) {
        // A small grid step leaves no height between the baseline gap and the limit, and such a
        // bar is skipped.
        if (bottom <= top)
            return;
        painter.fillRect(QRect(x, top, barWidth, bottom - top), Entry(1));
        painter.setPen(QPen(Entry(2), 0));
        painter.setBrush(Qt::NoBrush);
        // Qt draws an outline one pixel beyond the rectangle's width and height, hence the -1 on
        // both.
        painter.drawRect(QRect(x, top, barWidth - 1, bottom - top - 1));
        // Counts come from the ST library: never fill past the bar's inside.
        const int innerLeft = x + 1;
        const int innerRight = x + barWidth - 1;
        const auto fill = [&](int from, std::int32_t count, int entry) {
            // Five pixels per count, multiplied in 64 bits so a huge count cannot overflow, with
            // negatives taken as 0. At depth 6 the bar is 31 wide: counts 2 and 3 fill x + 1 to x
            // + 11, then x + 11 to x + 26.
            const long long to = std::min<long long>(from + static_cast<long long>(std::max(count, 0)) * 5, innerRight);
            if (to > from)
                painter.fillRect(QRect(from, top + 1, static_cast<int>(to - from), bottom - top - 2), Entry(entry));
            // Never returns less than from, so at depth 0, where the bar has no inside, the second
            // fill does not start further left.
            return static_cast<int>(std::max<long long>(to, from));
        };
        const int after = fill(innerLeft, significant, 45);
        fill(after, ischaemic, 46);
    };
    const size_t k = static_cast<size_t>(lead);
    bar(elevationTop, y - 3, SignificantElevation[k], IschaemicElevation[k]);
    bar(y + 4, depressionBottom, SignificantDepression[k], IschaemicDepression[k]);
}

void TPairView::Paint()
{
    if (Picture.isNull())
        return;
    // A separate copy keeps GridPicture unmarked for the next Paint. With neither quantum set, the
    // bare grid is the result.
    Picture = GridPicture.copy();
    if (Reference == nullptr && Quantum == nullptr)
        return;
    QPainter painter(&Picture);
    painter.setFont(Font());
    const QFontMetrics metrics(painter.font());
    if (CaliperShown && CaliperUnder)
        DrawCaliper(painter);

    int left = 0;
    int width = 0;
    GetSlots(left, width);
    // Computed before left is shifted for superimposing, so the bars stay in place in both modes.
    const int barsX = left + 2 * width - PixelsPerCmX / 4 - 2;
    if (Superimpose)
        left += width / 2 + PixelsPerCmX / 2;
    const int anchor = CaptionAnchor != 0 ? CaptionAnchor : 20;
    const int currentCount = Quantum != nullptr ? ValidCount(*Quantum) : 0;

    if (Reference != nullptr) {
        const QString caption = QStringLiteral("Эталон: ") + TimeText(ReferencePosition);
        DrawPairComplex(painter, *Reference, true, caption, left, width, ReferenceColor);
    } else {
        const QString caption = QStringLiteral("Эталон: Нулевой");
        const int x0 = SampleToX(static_cast<std::int64_t>(anchor) - 20, anchor) + left - OriginX;
        DrawCaptionText(painter, FitCaption(metrics, caption, width), x0, Superimpose);
        // The flat lines are as long as the current quantum: 500 samples at speed 500 and 40
        // pixels per centimetre give 400 pixels. Without one, they are as long as the caption.
        const int length = currentCount > 0
            ? TruncInt(currentCount * static_cast<double>(Speed) * PixelsPerCmX / 25000.0)
            : metrics.horizontalAdvance(caption);
        painter.save();
        painter.setPen(QPen(Entry(43), 0));
        for (int lead = 0; lead < UsedLeads(); ++lead) {
            const int y = Baselines[static_cast<size_t>(lead)];
            painter.drawLine(x0, y, x0 + length - 1, y);
        }
        painter.restore();
    }
    // Superimposed, left stays where the reference was drawn, so both origins fall on the same x.
    if (!Superimpose)
        left += width;

    // The images go before the current quantum, so its trace stays on top of them.
    if (ShowImages) {
        for (const TQuantImage& image : Images)
            DrawComplex(painter, image.Picture, ImageOffset(image.Shift, -4),
                left - OriginX + ImageOffset(image.Shift, 8), 1,
                ToQColor(BlendColors(image.Color, Colors().Color(0), BlendPercent)), image.Shift != 0);
    }
    if (currentCount < 1) {
        const int x0 = SampleToX(static_cast<std::int64_t>(anchor) - 20, anchor) + left - OriginX;
        DrawCaptionText(painter, FitCaption(metrics, kNoQuantum, width), x0, false);
    } else {
        const QString caption = QStringLiteral("Текущий: ") + TimeText(QuantumPosition);
        DrawPairComplex(painter, *Quantum, false, caption, left, width, QuantumColor);
    }

    const int barWidth = Depth() * 5 + 1;
    int room = width;
    if (Speed > 750)
        room -= barWidth;
    // Decided once for all leads, so either each lead has labels or none has, and the bars stay in
    // one column.
    const bool labels = metrics.horizontalAdvance(kDepression) + barWidth < room;
    for (int lead = 0; lead < UsedLeads(); ++lead)
        DrawStBars(painter, lead, barsX, labels);

    DrawCalibration(painter);
    if (!Caption.isEmpty())
        DrawTextBox(painter, PixelsPerCmX / 2, Caption, PixelsPerCmY / 2);
    if (CaliperShown && !CaliperUnder)
        DrawCaliper(painter);
}
