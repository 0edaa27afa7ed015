// The marks and boxes of the strip painter: text boxes, calibration pulses, RR and time labels,
// pacemaker marks, wave letters and the caliper.
#include "render/strip/strippainter.h"

#include <algorithm>
#include <climits>

#include <QFontMetrics>
#include <QPainter>

#include "formats/signalview.h"
#include "gui/paint/colormath.h"
#include "core/datetime.h"
#include "core/format.h"
#include "render/strip/ecgviewmath.h"
#include "render/strip/striptext.h"
#include "render/targetscope.h"
#include "study/recognize/beats/complexlist.h"

namespace render {

using detail::TruncInt;
using strip::frameRect;
using strip::qs;
using strip::textAt;

namespace {

// Boxes stand half a centimetre in from the edges.
int halfCm(double pixelsPerCm)
{
    return TruncInt(pixelsPerCm / 2);
}

} // namespace

void TStripPainter::PaintBoxes(QPainter& p, const QRect& target) const
{
    if (!HasSignal() || target.isEmpty() || m_options.Print)
        return;
    const TTargetScope scope(p, target);
    p.setFont(m_options.Font);
    p.setPen(m_surface.Color(color::Marks));
    const int half = halfCm(m_scale.PixelsPerCmX);
    const int top = halfCm(m_scale.PixelsPerCmY);
    int w = 0;
    if (m_options.Disclosure) {
        const int lead = m_options.ActiveLead;
        const QString channel = lead >= 0 && lead < m_signal.Leads ? QStringLiteral("Отведение № %1").arg(lead + 1)
                                                                   : QStringLiteral("Канал стимулятора");
        // drawTextBox returns the text width without its 6 pixels of padding, and w carries the
        // gap as well. With half = 18 and a text 100 wide the box spans 18 to 124 and the next one
        // starts at 136.
        w = drawTextBox(p, half, channel, top) + half;
        const int rateWidth = drawRateBox(p, half + w, top);
        if (rateWidth > 0)
            w += rateWidth + half;
    } else {
        w = drawRateBox(p, half, top);
        if (w > 0)
            w += half;
    }
    if (m_options.Zoomed)
        drawZoomBox(p, half + w, top);
    else if (!m_options.Disclosure) {
        static const char* const labels[4] = { "1", "2", "3", "P" };
        for (int k = 0; k < 4; ++k)
            if (shown(k))
                drawCalibration(p, m_scale.Baselines[static_cast<std::size_t>(k)], QString::fromLatin1(labels[k]));
    }
    drawScaleBox(p);
}

// Draws a framed text and returns the width of the text alone. A negative x or y is measured from
// the right or bottom edge of the strip. Pen, brush and clip are restored, so the caller's pen
// holds for the next box.
int TStripPainter::drawTextBox(QPainter& p, int x, const QString& text, int y) const
{
    const QFontMetrics metrics(p.font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // An edge at `at` from the near side, or at -`at` from the far side of `extent`.
    const auto place = [](int at, int length, int extent, int& first, int& last) {
        // With extent 800, at -18 and length 106 the box runs from 676 to 782, so 18 pixels stay
        // free at the far side.
        first = at < 0 ? extent + at - length : at;
        last = first + length;
    };
    int left, right, top, bottom;
    place(x, w + 6, m_scale.Width, left, right);
    place(y, h + 4, m_scale.Height, top, bottom);
    p.save();
    p.setPen(m_surface.Color(color::Divider));
    p.setBrush(Qt::NoBrush);
    frameRect(p, left, top, right, bottom);
    const QRect inside(left + 1, top + 1, right - left - 2, bottom - top - 2);
    p.fillRect(inside, ToQColor(clInfoBk));
    // Intersecting keeps the clip already in force and cuts text that is larger than the box.
    p.setClipRect(inside, Qt::IntersectClip);
    p.setPen(m_surface.Color(color::Marks));
    textAt(p, inside.left() + 2, inside.top() + 1, text);
    p.restore();
    return w;
}

// Returns the text width, or 0 when there is nothing to show, so that the caller leaves no gap for
// a missing box.
int TStripPainter::drawRateBox(QPainter& p, int x, int y) const
{
    std::int32_t rate = 0;
    if (m_study.Complexes != nullptr && !m_study.Complexes->Empty())
        rate = SliceHeartRate(*m_study.Complexes, m_scale.Position, m_study.HeartRate);
    QString text;
    // A text from BpMarkText comes first; it is asked for even with a rate of 0. The plain rate is
    // shown only when that text is empty.
    if (m_study.BpMarkText)
        text = qs(m_study.BpMarkText(m_scale.Position, rate));
    if (text.isEmpty() && rate != 0)
        text = QStringLiteral("ЧСС: %1 уд/мин").arg(rate);
    if (text.isEmpty())
        return 0;
    return drawTextBox(p, x, text, y);
}

void TStripPainter::drawZoomBox(QPainter& p, int x, int y) const
{
    drawTextBox(p, x, qs(core::Format("Увеличение: %1.1fx", m_scale.Zoom)), y);
}

void TStripPainter::drawScaleBox(QPainter& p) const
{
    const int amplitude = m_scale.Amplitude, speed = m_scale.Speed;
    // Speed is in tenths of mm/s: 250 shows as 25, 125 as 12.5.
    const std::string text = speed % 10 != 0 ? core::Format("%d мм/мВ, %1.1f мм/сек", amplitude, speed * 0.1)
                                             : core::Format("%d мм/мВ, %d мм/сек", amplitude, speed / 10);
    drawTextBox(p, -halfCm(m_scale.PixelsPerCmX), qs(text), halfCm(m_scale.PixelsPerCmY));
}

void TStripPainter::drawCalibration(QPainter& p, int zeroY, const QString& label) const
{
    // A 1 mV step a third of a centimetre wide within a centimetre.
    const int m = TruncInt(m_scale.PixelsPerCmY * m_scale.Amplitude / 10);
    // A step as tall as the row pitch would reach into the row above, so it is left out.
    if (m >= m_scale.RowPitch)
        return;
    const int px = TruncInt(m_scale.PixelsPerCmX);
    // For px = 40, q is 10: the pulse rises at x = 16, falls at 30 and ends at 40.
    const int q = px / 3 - 3;
    const QPoint points[6] = { { 6, zeroY }, { q + 6, zeroY }, { q + 6, zeroY - m }, { px - q, zeroY - m },
        { px - q, zeroY }, { px, zeroY } };
    p.drawPolyline(points, 6);
    const QFontMetrics metrics(p.font());
    const int th = metrics.height();
    if (th < m) {
        const int tw = metrics.horizontalAdvance(label);
        textAt(p, (q + 6 + px - q - tw) / 2, zeroY - th, label);
    }
}

void TStripPainter::drawRRLabel(QPainter& p, const TLetterBox& letters, int x, int rr) const
{
    // An RR of 0 (a first beat, a damaged record) has no interval to show.
    if (rr <= 0)
        return;
    // Pixels the interval covers on the strip, less one letter's width. One second at 25 mm/s
    // (Speed 250) and 40 pixels per centimetre is 100 pixels; with HalfWidth 4 that leaves 92.
    const std::int64_t room
        = std::int64_t(TruncInt(double(rr) * m_scale.Speed * m_scale.PixelsPerCmX / (100.0 * kSamplesPerSecond)))
        - 2 * letters.HalfWidth;
    const QFontMetrics metrics(p.font());
    QString text;
    int need = 0;
    bool perMinute = false;
    if (m_options.RRAsHrate) {
        // Integer division cuts the rate down: an RR of 0.7 s shows 85.
        const QString number = QString::number(60 * kSamplesPerSecond / rr);
        const QString full = number + QStringLiteral("м");
        // The 6 extra pixels hold the superscript drawn below; without room for them the bare
        // number is tried.
        if (metrics.horizontalAdvance(full) + 6 <= room) {
            text = full;
            need = metrics.horizontalAdvance(full) + 6;
            perMinute = true;
        } else if (metrics.horizontalAdvance(number) <= room) {
            text = number;
            need = metrics.horizontalAdvance(number);
        }
    } else {
        const QString number = QString::number(rr * 1000 / kSamplesPerSecond);
        const QString full = number + QStringLiteral("мс");
        if (metrics.horizontalAdvance(full) <= room) {
            text = full;
            need = metrics.horizontalAdvance(full);
        } else if (metrics.horizontalAdvance(number) <= room) {
            text = number;
            need = metrics.horizontalAdvance(number);
        }
    }
    // Not even the bare number fits, so the interval goes unlabelled.
    if (text.isEmpty())
        return;
    textAt(p, x - need / 2, 1, text);
    if (perMinute) {
        // A superscript "-1" after the "м": a minus and a one, stroked.
        const int right = x + need / 2;
        // Both strokes fall in the 6 pixels reserved after the text.
        p.drawLine(right - 5, 4, right - 3, 4);
        p.drawLine(right, 2, right, 6);
    }
}

void TStripPainter::drawTimeLabel(QPainter& p, int x, const SYSTEMTIME& time) const
{
    const QString text = qs(core::TimeToStr(core::SystemTimeToDateTime(time)));
    const QFontMetrics metrics(p.font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // Pixels a second: Speed * 0.01 is centimetres a second, so 40 pixels per centimetre at 250
    // and Zoom 1 give 100.
    const int perSecond = TruncInt(m_scale.PixelsPerCmX * m_scale.Zoom * m_scale.Speed * 0.01);
    if (perSecond <= 0)
        return;
    const int k = w / perSecond + 1; // the smallest k >= 1 with k x perSecond > w
    // A label 50 wide at 20 pixels a second gives k = 3, so seconds 0, 3, 6 and so on are
    // labelled. Going by the clock keeps the same seconds labelled while the strip scrolls.
    if (time.wSecond % k != 0)
        return;
    const int bottom = m_scale.Height;
    const QPen pen = p.pen();
    p.setPen(m_surface.Color(color::Marks));
    p.drawLine(x, bottom - h - 10, x, bottom - h - 6);
    textAt(p, x - w / 2, bottom - h - 6, text);
    p.setPen(pen);
}

void TStripPainter::drawPacerMark(QPainter& p, std::int32_t sample, color::Entry entry) const
{
    // An arrow from the top down to the spike's time.
    const int x = m_scale.SampleToX(sample);
    const QPen pen = p.pen();
    p.setPen(m_surface.Color(entry));
    // The shaft runs from 19 up to 4; bars 5 and then 3 pixels wide narrow towards its lower end.
    p.drawLine(x, 19, x, 4);
    p.drawLine(x - 2, 14, x + 2, 14);
    p.drawLine(x - 2, 15, x + 2, 15);
    p.drawLine(x - 1, 16, x + 1, 16);
    p.drawLine(x - 1, 17, x + 1, 17);
    p.setPen(pen);
}

// Writes the wave letters of one beat on each shown lead, or on the active lead when folded.
// drawFor does the letters; the place callback it is given hides whether a sample maps to a plain
// strip position or to a folded row.
void TStripPainter::drawWaveLetters(QPainter& p, const TLetterBox& letters, const TComplex& beat) const
{
    const TStripScale& s = m_scale;
    const TSignalFrames& signal = m_signal;
    const std::int64_t last = signal.Count - 1;
    const bool folded = m_options.Disclosure;
    p.save();
    p.setPen(m_surface.Color(color::Marks));
    p.setBackgroundMode(Qt::TransparentMode);
    // Offsets of a beat near either end may point outside the signal; the value is then read from
    // the first or last sample.
    const auto clampSample = [&](std::int64_t k) { return std::clamp<std::int64_t>(k, 0, last); };

    // One trace: the channel and, for a sample, its x and the zero line of its row.
    const auto drawFor = [&](int channel, auto&& place) {
        const auto letter = [&](char c, std::int64_t k, bool above) {
            int x = 0, row = 0;
            // x comes from the unclamped sample, so only the value is borrowed from the end of the
            // signal.
            place(k, x, row);
            const int y = s.ValueToY(signal.Value(clampSample(k), channel), row);
            textAt(p, x - letters.HalfWidth, above ? y - letters.Height - 2 : y + 2, QString(QChar::fromLatin1(c)));
        };
        // A wave with offset 0 gets no letter. Offsets count from the beat's position, and the sum
        // is taken in 64 bits so that it cannot overflow.
        if (beat.POffset != 0)
            letter('P', std::int64_t(beat.Position) + beat.POffset, true);
        if (beat.QrsOnset != 0)
            letter('Q', std::int64_t(beat.Position) + beat.QrsOnset, false);
        {
            // R: above the highest point of the trace under the letter when the R sample lies
            // below the zero value (drawn upward), else below its lowest point.
            int x = 0, row = 0;
            place(beat.Position, x, row);
            const int xl = x - letters.HalfWidth;
            const int xr = xl + 2 * letters.HalfWidth;
            // The samples under the letter's width; the folded view converts within the row of the
            // R.
            const std::int64_t from = clampSample(folded ? s.PointToSampleFolded(xl, row) : s.XToSample(xl));
            const std::int64_t to = clampSample(folded ? s.PointToSampleFolded(xr, row) : s.XToSample(xr));
            int lo = INT_MAX, hi = INT_MIN;
            // y grows downward, so lo is the highest point on the screen.
            for (std::int64_t k = from; k <= to; ++k) {
                const int y = s.ValueToY(signal.Value(k, channel), row);
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
            const std::int32_t peak = signal.Value(clampSample(beat.Position), channel);
            // No sample was walked when from lies after to; the R sample itself then gives the
            // height.
            if (lo == INT_MAX)
                lo = hi = s.ValueToY(peak, row);
            textAt(p, xl, peak < s.AdcZero ? lo - letters.Height - 2 : hi + 2, QStringLiteral("R"));
        }
        if (beat.QrsEnd != 0)
            letter('S', std::int64_t(beat.Position) + beat.QrsEnd, false);
        if (beat.TEnd != 0)
            letter('T', std::int64_t(beat.Position) + beat.TEnd, true);
    };

    if (folded) {
        if (signal.HasLead(m_options.ActiveLead))
            drawFor(m_options.ActiveLead, [&](std::int64_t k, int& x, int& row) { s.SampleToPointFolded(k, x, row); });
    } else {
        // Leads 0 to 2 only; the pacemaker channel has no wave letters.
        for (int lead = 0; lead < 3; ++lead)
            if (shown(lead) && signal.HasLead(lead))
                drawFor(lead, [&](std::int64_t k, int& x, int& row) {
                    x = s.SampleToX(k);
                    row = s.Baselines[static_cast<std::size_t>(lead)];
                });
    }
    p.restore();
}

void TStripPainter::PaintCaliper(QPainter& p, const QRect& target, const TStripCaliperShape& caliper) const
{
    if (target.isEmpty())
        return;
    const TTargetScope scope(p, target);
    const QPoint& a = caliper.First;
    const QPoint& b = caliper.Second;
    // Listed around the rectangle, so the two points may be any opposite corners.
    const QPoint corners[4] = { a, { b.x(), a.y() }, b, { a.x(), b.y() } };
    p.setPen(m_surface.Color(color::Marks));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(corners, 4);

    const QRect& box = caliper.Label;
    // The right edge is left plus width, since QRect::right() is one pixel less.
    const int left = box.left(), top = box.top(), right = box.left() + box.width();
    p.setFont(m_options.Font);
    const QFontMetrics metrics(p.font());
    p.setPen(m_surface.Color(color::Divider));
    p.setBrush(ToQColor(clInfoBk));
    frameRect(p, left, top, right, box.top() + box.height());
    p.setPen(m_surface.Color(color::Marks));
    const int second = top + 2 + caliper.LineHeight;
    textAt(p, left + 4, top + 2, caliper.AmplitudeLabel);
    textAt(p, right - 4 - metrics.horizontalAdvance(caliper.AmplitudeValue), top + 2, caliper.AmplitudeValue);
    textAt(p, left + 4, second, caliper.DurationLabel);
    textAt(p, right - 4 - metrics.horizontalAdvance(caliper.DurationValue), second, caliper.DurationValue);
}

} // namespace render
