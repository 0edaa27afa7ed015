// The pictures of the ECG strip painter: the strip, the disclosure view and their marks.
#include "render/ecgview.h"

#include <algorithm>
#include <climits>

#include <QFontMetrics>
#include <QPainter>

#include "foundation/ui/colormath.h"
#include "platform/core/datetime.h"
#include "platform/core/format.h"
#include "render/ecgviewmath.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/beats/selector.h"
#include "study/signal/ecgsource.h"

namespace render {

using detail::TruncInt;

namespace {

constexpr TColor kWindowText = kSystemColorFlag | 8;
constexpr TColor kHighlight = kSystemColorFlag | 13;

// The bytes are decoded as UTF-8, so the Cyrillic texts made by core::Format must arrive in that
// encoding. The length is passed along, so no terminator is searched for.
QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Text with its top-left corner at (x, top), as the classic canvas places it.
void textAt(QPainter& p, int x, int top, const QString& text)
{
    // drawText takes the baseline, so the ascent of the painter's current font is added to turn a
    // top edge into one. The font must therefore be set before the call.
    p.drawText(x, top + QFontMetrics(p.font()).ascent(), text);
}

// A rectangle given by its edges, the right and bottom edge exclusive.
void frameRect(QPainter& p, int left, int top, int right, int bottom)
{
    // An empty or inverted rectangle draws nothing.
    if (right - left < 1 || bottom - top < 1)
        return;
    // With a one-pixel pen drawRect covers one pixel more than the given size, hence the second
    // subtraction. Edges 10 and 20 pass a width of 9 and cover pixels 10 to 19. The painter's
    // current brush fills the inside.
    p.drawRect(left, top, right - left - 1, bottom - top - 1);
}

// Lines gathered per pen colour and drawn together: a strip costs one call per colour run.
class LineBatch
{
public:
    // The batch keeps a reference, so the painter must outlive it: declare the batch after the
    // painter, as the callers here do.
    explicit LineBatch(QPainter& p)
        : m_p(p)
    {
    }
    // Lines still waiting are drawn when the batch leaves its scope.
    ~LineBatch() { flush(); }
    // Lines already gathered belong to the old colour, so they are drawn before the new one is
    // stored. Setting the same colour again keeps the run going.
    void setColor(const QColor& c)
    {
        if (c == m_color && m_started)
            return;
        flush();
        m_color = c;
        m_started = true;
    }
    void line(int x1, int y1, int x2, int y2) { m_lines.append(QLine(x1, y1, x2, y2)); }
    // Draws what has gathered so far and leaves the painter's pen changed. Call it before drawing
    // something else with the same painter that has to lie over the trace.
    void flush()
    {
        if (m_lines.isEmpty())
            return;
        m_p.setPen(QPen(m_color, 1));
        m_p.drawLines(m_lines);
        m_lines.clear();
    }

private:
    QPainter& m_p;
    QColor m_color;
    // Tells a colour that was set from the default one, so the first setColor is taken whatever
    // its value.
    bool m_started = false;
    QVector<QLine> m_lines;
};

int sign(std::int64_t v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // namespace

// --- the strip ---

void TEcgView::PaintStrip()
{
    // The strip is built in layers: traces with beat letters and time labels, then the pacemaker
    // channel, RR labels, boxes and finally the selection. FirstVisible and LastVisible are set on
    // the way, and the selection needs them.
    const TSignalFrames signal(m_study.Signal);
    {
        QPainter hp(&Header);
        hp.setFont(m_headerFont);
    }
    if (signal.Empty())
        return;
    QPainter p(&Buffer);
    p.setFont(m_font);
    // While it is being dragged the caliper goes under the trace; at rest it is drawn near the
    // end, over the trace and the boxes.
    if (CaliperShown && CaliperDragging)
        DrawCaliper(p);
    p.setBrush(Qt::NoBrush);

    const std::int64_t count = signal.Count;
    // The visible range keeps a margin of 4 pixels on both sides and is cut to the samples that
    // exist. It can come out empty, with FirstVisible above LastVisible, and then the whole trace
    // part is skipped.
    FirstVisible = std::max<std::int32_t>(XToSample(4), 0);
    LastVisible = static_cast<std::int32_t>(std::min<std::int64_t>(XToSample(Width - 4), count - 1));

    // The leads that are both switched on and present in the signal, packed at the front so that
    // the inner loops run over leadCount entries.
    int leads[3];
    int leadCount = 0;
    for (int k = 0; k < 3; ++k)
        if (LeadShown(k) && signal.HasLead(k))
            leads[leadCount++] = k;

    // Indexes of the first and last beat whose span was met while drawing; -1 means there was
    // none. They bound the RR labels below.
    std::int32_t firstBeat = -1, lastBeat = -1;
    std::vector<std::int32_t> firstSpikes, secondSpikes;
    const bool pacerShown = ShowPacer && signal.PacerChannel >= 0;

    if (FirstVisible <= LastVisible) {
        const SYSTEMTIME& start = m_study.Signal->StartTime;
        const bool timed = core::IsValidSystemTime(start);
        const int startMs = start.wMilliseconds;
        QPainter hp(&Header);
        hp.setFont(m_headerFont);
        // Declared after p inside this block, so its last lines are drawn before p goes away.
        LineBatch lines(p);

        std::int64_t i = FirstVisible;
        int prevX = SampleToX(i);
        // The last drawn y of a lead, by its place in leads and not by lead number. One prevX
        // serves them together, since the leads share the time axis.
        int prevY[3] = {};
        for (int n = 0; n < leadCount; ++n)
            prevY[n] = ValueToY(signal.Value(i, leads[n]), Baselines[static_cast<std::size_t>(leads[n])]);
        int lastX = prevX;
        ++i;
        // One pass covers one span of samples with the same mark, and so one colour. The pass
        // moves on only through i, so GetSampleMark has to return a SpanEnd not below i.
        while (i <= LastVisible && lastX < Width - 3) {
            const TSampleMark mark
                = GetSampleMark(m_study.Complexes, m_study.Violates, static_cast<std::int32_t>(i), HollowQRS);
            const QColor color = Entry(mark.ColorEntry);
            lines.setColor(color);
            // The span may reach past the data, so it is cut to the last sample.
            const std::int64_t spanEnd = std::min<std::int64_t>(mark.SpanEnd, count - 1);
            for (; i <= spanEnd; ++i) {
                const int x = SampleToX(i);
                // Past the right margin the break leaves only the inner loop; lastX, now at or
                // beyond the limit, ends the outer one. The beat of this span still gets its
                // letter and marks.
                if (x >= Width - 3) {
                    lastX = x;
                    break;
                }
                for (int n = 0; n < leadCount; ++n) {
                    const int y = ValueToY(signal.Value(i, leads[n]), Baselines[static_cast<std::size_t>(leads[n])]);
                    // A sample that falls on the same pixel as the one before adds no line. At
                    // high sample density this drops a good part of the segments without changing
                    // the picture.
                    if (x != prevX || y != prevY[n]) {
                        lines.line(prevX, prevY[n], x, y);
                        prevY[n] = y;
                    }
                }
                prevX = lastX = x;
                // Samples are 4 ms apart. With a start at 200 ms the test holds for sample 200
                // (200 + 800 = 1000), then for 450, 700 and so on. DrawTimeLabel may still drop
                // the label if the seconds stand too close.
                if (timed && (startMs + 4 * i) % 1000 == 0) {
                    SYSTEMTIME t;
                    if (m_study.Signal->SampleToSystemTime(i, t)) {
                        // The label is drawn at once while the lines wait in the batch, so they go
                        // out first to keep the label on top of them.
                        lines.flush();
                        DrawTimeLabel(p, x, t);
                    }
                }
            }
            // A span that belongs to a beat puts the class letter into the header, centred on the
            // beat position and in the colour of the span.
            if (mark.Complex != nullptr) {
                const TComplex& beat = *mark.Complex;
                hp.setPen(color);
                textAt(hp, SampleToX(beat.Position) - LetterHalfWidth, 1, QString(QChar::fromLatin1(beat.Class)));
                if (firstBeat < 0)
                    firstBeat = mark.Index;
                lastBeat = mark.Index;
                if (ShowPQRST) {
                    lines.flush();
                    DrawWaveLetters(p, beat);
                }
                if (beat.Class == 'P') {
                    // The first spike is the atrial one (bytes 2-3), the second the ventricular.
                    const std::int16_t spikes[2] = { beat.AtrialSpike, beat.VentricularSpike };
                    for (int s = 0; s < 2; ++s) {
                        // The spikes are stored as offsets in samples from the beat position, and
                        // 0 stands for no spike.
                        if (spikes[s] == 0)
                            continue;
                        const std::int32_t at = beat.Position + spikes[s];
                        // With the pacemaker channel shown the spikes are kept and later drawn as
                        // recoloured pieces of that trace. Without it they become arrows at the
                        // top of the strip right away.
                        if (pacerShown)
                            (s == 0 ? firstSpikes : secondSpikes).push_back(at);
                        else {
                            lines.flush();
                            DrawPacerMark(p, at, s == 0 ? 27 : 28);
                        }
                    }
                }
            }
        }
        // The waiting ECG lines must be out before the pacemaker channel is drawn, or they would
        // end up over it.
        lines.flush();

        // The pacemaker channel, then its spikes again in their own colours.
        if (pacerShown) {
            // Draws the pacemaker trace between two samples in one colour. The range is cut to the
            // signal first, so a spike near either end of the record needs no check by the caller.
            auto drawPacer = [&](std::int64_t from, std::int64_t to, const QColor& color) {
                from = std::max<std::int64_t>(from, 0);
                to = std::min<std::int64_t>(to, count - 1);
                if (from > to)
                    return;
                LineBatch pacer(p);
                pacer.setColor(color);
                int px = SampleToX(from);
                int py = PacerValueToY(signal.Value(from, signal.PacerChannel), Baselines[3]);
                for (std::int64_t s = from + 1; s <= to; ++s) {
                    const int x = SampleToX(s);
                    if (x >= Width - 3)
                        break;
                    const int y = PacerValueToY(signal.Value(s, signal.PacerChannel), Baselines[3]);
                    if (x != px || y != py) {
                        pacer.line(px, py, x, y);
                        px = x;
                        py = y;
                    }
                }
            };
            drawPacer(FirstVisible, LastVisible, Entry(HollowQRS ? 26 : 19));
            // A spike is redrawn from 8 samples before it to 8 after, which is 32 ms on either
            // side, over the channel drawn just above.
            for (std::int32_t s : firstSpikes)
                drawPacer(std::int64_t(s) - 8, std::int64_t(s) + 8, Entry(27));
            for (std::int32_t s : secondSpikes)
                drawPacer(std::int64_t(s) - 8, std::int64_t(s) + 8, Entry(28));
        }

        // RR labels between the letters.
        QFont normal = m_headerFont;
        normal.setBold(false);
        hp.setFont(normal);
        hp.setPen(ToQColor(kWindowText));
        if (m_study.Complexes != nullptr)
            for (std::int32_t k = firstBeat + 1; firstBeat >= 0 && k <= lastBeat; ++k) {
                const TComplex* before = m_study.Complexes->At(k - 1);
                const TComplex* beat = m_study.Complexes->At(k);
                if (before == nullptr || beat == nullptr)
                    continue;
                const int x = (SampleToX(before->Position) + SampleToX(beat->Position)) / 2;
                DrawRRLabel(hp, x, beat->Rr);
            }
    }

    p.setPen(Entry(2));
    const int half = PixelsPerCmX / 2;
    // The result is the text width, or 0 when there was no rate to show. The gap is then added
    // only for a real box, so the zoom box moves left if the rate box is absent.
    int w = DrawRateBox(p, half, PixelsPerCmY / 2);
    if (w > 0)
        w += half;
    // The calibration pulses are left out while zoomed and the zoom factor is shown instead.
    if (Zoomed)
        DrawZoomBox(p, half + w, PixelsPerCmY / 2);
    else {
        static const char* const labels[4] = { "1", "2", "3", "P" };
        for (int k = 0; k < 4; ++k)
            if (LeadShown(k))
                DrawCalibration(p, Baselines[static_cast<std::size_t>(k)], QString::fromLatin1(labels[k]));
    }
    DrawScaleBox(p);
    if (CaliperShown && !CaliperDragging)
        DrawCaliper(p);
    DrawSelectionStrip(p);
}

void TEcgView::DrawSelectionStrip(QPainter& p)
{
    if (m_study.Selector == nullptr || m_study.Selector->Intervals.empty())
        return;
    p.save();
    // The inverted source is XORed with the picture, so the trace stays visible inside the
    // selection. On white (255) a source channel of 51 gives 204 XOR 255 = 51, the highlight
    // itself; on black it gives the inverse, 204.
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    for (const TSelInterval& interval : m_study.Selector->Intervals) {
        // Intervals wholly outside the drawn range are skipped, so FirstVisible and LastVisible
        // must already be set for this picture.
        if (interval.Upper() < FirstVisible || interval.Lower() > LastVisible)
            continue;
        const int x1 = std::max(SampleToX(interval.Lower()), 4);
        const int x2 = std::min(SampleToX(interval.Upper()), Width - 3);
        // An interval narrower than a pixel still gets a line one pixel wide, placed around its
        // middle.
        const int width = std::max(x2 - x1, 1);
        const int centre = (x1 + x2) / 2;
        p.fillRect(QRect(centre - width / 2, 4, width, std::max(Height - 8, 0)), ToQColor(kHighlight));
    }
    p.restore();
}

// --- the disclosure view ---

void TEcgView::PaintFolded()
{
    // The disclosure view shows one channel as rows wrapped at the picture width. The trace is
    // drawn outward from Position in two walks, which also find FirstVisible and LastVisible; the
    // selection and the header read those afterwards.
    const TSignalFrames signal(m_study.Signal);
    if (signal.Empty())
        return;
    QPainter p(&Buffer);
    p.setFont(m_font);
    if (CaliperShown && CaliperDragging)
        DrawCaliper(p);
    p.setBrush(Qt::NoBrush);

    const std::int64_t count = signal.Count;
    // Position may lie outside the record, so the walks start from the nearest existing sample.
    const std::int64_t centre = std::clamp<std::int64_t>(Position, 0, count - 1);
    FirstVisible = LastVisible = static_cast<std::int32_t>(centre);
    // A RowPitch of INT_MAX stands for a single row without wrapping. Then a walk ends at the edge
    // of the picture.
    const bool rowsMove = RowPitch > 0 && RowPitch != INT_MAX && Width > 0;

    const int lead = ActiveLead;
    // If ActiveLead is not a lead of this signal the pacemaker channel is drawn, with its own
    // baseline and value scale. If that is missing too, channel is negative and no trace is drawn.
    const bool drawLead = lead >= 0 && lead < signal.Leads;
    const int channel = drawLead ? lead : signal.PacerChannel;
    const int base = drawLead ? Baselines[0] : Baselines[3];
    auto yOf = [&](std::int64_t s, int row) {
        const std::int32_t v = signal.Value(s, channel);
        return drawLead ? ValueToY(v, row) : PacerValueToY(v, row);
    };

    std::vector<std::int32_t> firstSpikes, secondSpikes;
    // Spikes are gathered during a walk of the pacemaker channel and drawn after it, so that they
    // lie over the trace.
    auto collectSpikes = [&](const TComplex& beat) {
        if (beat.Class != 'P')
            return;
        if (beat.AtrialSpike != 0)
            firstSpikes.push_back(beat.Position + beat.AtrialSpike);
        if (beat.VentricularSpike != 0)
            secondSpikes.push_back(beat.Position + beat.VentricularSpike);
    };
    // The spikes of a pass drawn again in their colours, rows wrapped as the trace wraps.
    auto drawSpikes = [&]() {
        LineBatch spikes(p);
        for (int which = 0; which < 2; ++which) {
            spikes.setColor(Entry(which == 0 ? 27 : 28));
            for (std::int32_t s : which == 0 ? firstSpikes : secondSpikes) {
                const std::int64_t from = std::max<std::int64_t>(std::int64_t(s) - 8, 0);
                const std::int64_t to = std::min<std::int64_t>(std::int64_t(s) + 8, count - 1);
                int px = 0, prow = 0, py = 0;
                for (std::int64_t k = from; k <= to; ++k) {
                    int x = 0, row = 0;
                    SampleToPointFolded(k, x, row);
                    const int y = yOf(k, row);
                    // Two neighbouring samples are joined only within one row; otherwise a line
                    // would run across the picture at the wrap.
                    if (k > from && row == prow && (x != px || y != py))
                        spikes.line(px, py, x, y);
                    px = x;
                    prow = row;
                    py = y;
                }
            }
        }
        // Emptied here because drawSpikes runs once per walk, and the second walk must not repeat
        // the spikes of the first.
        firstSpikes.clear();
        secondSpikes.clear();
    };

    if (channel >= 0) {
        LineBatch lines(p);
        const QColor pacerColor = Entry(HollowQRS ? 26 : 19);
        if (!drawLead)
            lines.setColor(pacerColor);

        // From the position backward (dir -1, rows wrapping upward) or forward (dir +1, rows
        // wrapping downward) until the trace leaves the last row.
        const auto walk = [&](int dir) {
            const bool back = dir < 0;
            double o = 0;
            int r = base;
            int prevX = SampleToX(centre);
            int prevY = yOf(centre, r);
            // The x of a sample in the current row: o grows by Width at each wrap and is added
            // going back, subtracted going forward. With Zoom 1 and Width 1000, a raw x of -3
            // becomes 997 after one wrap backward.
            const auto xOf = [&](std::int64_t s) {
                return TruncInt(back ? SampleToX(s) + o * Zoom : SampleToX(s) - o * Zoom);
            };
            std::int64_t i = centre + dir;
            // The break at the last row leaves only the inner loop, so this flag is needed to stop
            // the walk itself.
            bool done = false;
            while (i >= 0 && i < count && !done) {
                const TSampleMark mark
                    = GetSampleMark(m_study.Complexes, m_study.Violates, static_cast<std::int32_t>(i), HollowQRS);
                if (drawLead)
                    lines.setColor(Entry(mark.ColorEntry));
                // A walk backward runs through the span to its start, a walk forward to its end,
                // both cut to the record.
                const std::int64_t spanEnd = back ? std::max<std::int64_t>(mark.SpanStart, 0)
                                                  : std::min<std::int64_t>(mark.SpanEnd, count - 1);
                for (; back ? i >= spanEnd : i <= spanEnd; i += dir) {
                    (back ? FirstVisible : LastVisible) = static_cast<std::int32_t>(i);
                    // The visible bound was moved before the edge test, so it includes the sample
                    // at which the trace leaves the view.
                    int x = xOf(i);
                    int y = yOf(i, r);
                    if (back ? x < 0 : x > Width) {
                        // This reduces to r <= 0 going up and r > Height going down. It is
                        // computed before rowsMove is looked at, and RowPitch may be INT_MAX, so
                        // the sums are made in 64 bits. With a pitch of 100 and a base of 250 the
                        // upward rows are 250, 150, 50 and -50.
                        const bool lastRow = back
                            ? static_cast<std::int64_t>(r) - RowPitch <= -std::int64_t(RowPitch)
                            : static_cast<std::int64_t>(r) + RowPitch > std::int64_t(Height) + RowPitch;
                        if (!rowsMove || lastRow) {
                            done = true;
                            break;
                        }
                        o += Width;
                        r += dir * RowPitch;
                        // The previous sample is placed again in the new row, where it lies about
                        // the far edge. The next segment thus enters the row from that edge
                        // instead of crossing the picture.
                        prevX = xOf(i - dir);
                        prevY = yOf(i - dir, r);
                        x = xOf(i);
                        y = yOf(i, r);
                    }
                    if (x != prevX || y != prevY) {
                        lines.line(prevX, prevY, x, y);
                        prevX = x;
                        prevY = y;
                    }
                }
                if (mark.Complex != nullptr) {
                    if (drawLead && ShowPQRST) {
                        // The letters are drawn directly, so the waiting lines go first.
                        lines.flush();
                        DrawWaveLetters(p, *mark.Complex);
                    }
                    if (!drawLead)
                        collectSpikes(*mark.Complex);
                }
            }
            lines.flush();
            if (!drawLead)
                drawSpikes();
        };
        // Backward first, then forward; both start at the centre sample, so the two halves meet
        // there.
        walk(-1);
        if (!drawLead)
            lines.setColor(pacerColor);
        walk(1);
    }

    p.setPen(Entry(2));
    const int half = PixelsPerCmX / 2;
    const QString channelText
        = drawLead ? QStringLiteral("Отведение № %1").arg(lead + 1) : QStringLiteral("Канал стимулятора");
    // Here w gathers the width used so far, gaps included, so the next box starts at half + w. A
    // missing rate box adds nothing.
    int w = DrawTextBox(p, half, channelText, PixelsPerCmY / 2) + half;
    const int rateWidth = DrawRateBox(p, half + w, PixelsPerCmY / 2);
    if (rateWidth > 0)
        w += rateWidth + half;
    if (Zoomed)
        DrawZoomBox(p, half + w, PixelsPerCmY / 2);
    DrawScaleBox(p);
    if (CaliperShown && !CaliperDragging)
        DrawCaliper(p);
    // Selection and header come after the walks because they use the visible range found there.
    DrawSelectionFolded(p);
    DrawFoldedHeader();
}

void TEcgView::DrawSelectionFolded(QPainter& p)
{
    // The row pitch is the step of the loops below: at 0 or less they would not end, and at
    // INT_MAX the additions would overflow.
    if (m_study.Selector == nullptr || m_study.Selector->Intervals.empty() || RowPitch <= 0 || RowPitch == INT_MAX)
        return;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    const QColor color = ToQColor(kHighlight);
    for (const TSelInterval& interval : m_study.Selector->Intervals) {
        if (interval.Upper() < FirstVisible || interval.Lower() > LastVisible)
            continue;
        int x1 = 0, r1 = 0, x2 = 0, r2 = 0;
        SampleToPointFolded(interval.Lower(), x1, r1);
        // A selection that starts before the picture is filled from the left edge, and its row is
        // moved down to the first one near the top, keeping the pitch. The end is treated the same
        // way at the bottom.
        if (x1 < 0 || r1 < -RowPitch)
            x1 = 0;
        while (r1 < -RowPitch)
            r1 += RowPitch;
        SampleToPointFolded(interval.Upper(), x2, r2);
        if (x2 > Width || r2 > Height + RowPitch)
            x2 = Width;
        while (r2 > Height + RowPitch)
            r2 -= RowPitch;
        for (int y = r1; y <= r2; y += RowPitch) {
            // The first row starts at x1, the last ends at x2, those between are full. With Width
            // 1000, pitch 100, start (300, 150) and end (80, 350), the bars are 300 to 1000, 0 to
            // 1000 and 0 to 80.
            const int from = y == r1 ? x1 : 0;
            const int to = y + RowPitch > r2 ? x2 : Width;
            // The bar is centred on the zero line of its row and one pitch high, so neighbouring
            // rows join without overlapping.
            if (to > from)
                p.fillRect(QRect(from, y - RowPitch / 2, to - from, RowPitch), color);
        }
    }
    p.restore();
}

void TEcgView::DrawFoldedHeader()
{
    if (Header.isNull())
        return;
    QPainter hp(&Header);
    QFont normal = m_headerFont;
    normal.setBold(false);
    hp.setFont(normal);
    const QFontMetrics metrics(normal);
    // Gives an empty text when there is no signal or the sample has no time, so the captions are
    // still drawn.
    auto timeOf = [&](std::int32_t sample, bool withDate) {
        SYSTEMTIME st;
        if (m_study.Signal == nullptr || !m_study.Signal->SampleToSystemTime(sample, st))
            return QString();
        const TDateTime t = core::SystemTimeToDateTime(st);
        return qs(withDate ? core::DateTimeToStr(t) : core::TimeToStr(t));
    };
    // Captions and values are set in one line from left to right; x moves on by the measured
    // width, so the metrics must be of the font the painter uses.
    int x = 2;
    const QString caption = QStringLiteral("Текущая позиция: ");
    hp.setPen(ToQColor(kWindowText));
    textAt(hp, x, 1, caption);
    x += metrics.horizontalAdvance(caption);
    const QString when = timeOf(Position, true);
    hp.setPen(ToQColor(kHighlight));
    textAt(hp, x, 1, when);
    x += metrics.horizontalAdvance(when) + 16;
    const QString range = QStringLiteral("Интервал времени: ");
    hp.setPen(ToQColor(kWindowText));
    textAt(hp, x, 1, range);
    x += metrics.horizontalAdvance(range);
    hp.setPen(ToQColor(kHighlight));
    textAt(hp, x, 1, timeOf(FirstVisible, false) + QStringLiteral(" - ") + timeOf(LastVisible, false));
}

// --- marks and boxes ---

int TEcgView::DrawTextBox(QPainter& p, int x, const QString& text, int y)
{
    // A negative x or y is counted from the right or bottom edge, for the far side of the box.
    // With Width 800, x = -20 and a text of 100 pixels, the box runs from 674 to 780.
    const QFontMetrics metrics(p.font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    int left, right, top, bottom;
    if (x < 0) {
        right = Width + x;
        left = right - w - 6;
    } else {
        left = x;
        right = x + w + 6;
    }
    if (y < 0) {
        bottom = Height + y;
        top = bottom - h - 4;
    } else {
        top = y;
        bottom = y + h + 4;
    }
    p.save();
    p.setPen(Entry(1));
    p.setBrush(Qt::NoBrush);
    frameRect(p, left, top, right, bottom);
    const QRect inside(left + 1, top + 1, right - left - 2, bottom - top - 2);
    p.fillRect(inside, ToQColor(clInfoBk));
    // Text that does not fit is cut at the inside of the frame. The restore below takes the clip
    // away again.
    p.setClipRect(inside);
    p.setPen(Entry(2));
    textAt(p, inside.left() + 2, inside.top() + 1, text);
    p.restore();
    // This is the width of the text, 6 less than the box. Callers that line boxes up add their own
    // gap to it.
    return w;
}

int TEcgView::DrawRateBox(QPainter& p, int x, int y)
{
    std::int32_t rate = 0;
    // Without beats the rate stays 0, which below means there is no rate to show.
    if (m_study.Complexes != nullptr && !m_study.Complexes->Empty())
        rate = SliceHeartRate(*m_study.Complexes, Position, m_study.HeartRate);
    QString text;
    // A text supplied through BpMarkText takes the place of the rate; the rate is written only
    // when that text is empty. With neither, nothing is drawn and 0 is returned.
    if (m_study.BpMarkText)
        text = qs(m_study.BpMarkText(Position, rate));
    if (text.isEmpty() && rate != 0)
        text = QStringLiteral("ЧСС: %1 уд/мин").arg(rate);
    if (text.isEmpty())
        return 0;
    return DrawTextBox(p, x, text, y);
}

void TEcgView::DrawZoomBox(QPainter& p, int x, int y)
{
    DrawTextBox(p, x, qs(core::Format("Увеличение: %1.1fx", Zoom)), y);
}

void TEcgView::DrawScaleBox(QPainter& p)
{
    // Speed is held in tenths of mm/s: 250 is written as 25, while 125 needs the decimal and
    // becomes 12.5. The negative x below puts the box at the right edge.
    const std::string text = Speed % 10 != 0 ? core::Format("%d мм/мВ, %1.1f мм/сек", Amplitude, Speed * 0.1)
                                             : core::Format("%d мм/мВ, %d мм/сек", Amplitude, Speed / 10);
    DrawTextBox(p, -(PixelsPerCmX / 2), qs(text), PixelsPerCmY / 2);
}

void TEcgView::DrawCalibration(QPainter& p, int zeroY, const QString& label)
{
    // Amplitude is in mm per mV, so this is the height of 1 mV in pixels: 40 pixels per cm and 10
    // mm/mV give 40. A pulse as high as the row pitch or higher is left out.
    const int m = PixelsPerCmY * Amplitude / 10;
    if (m >= RowPitch)
        return;
    const int px = PixelsPerCmX;
    const int q = px / 3 - 3;
    // A rectangular pulse with a short foot on both sides. With px = 38, q is 9: it rises at x =
    // 15, falls at 29 and ends at 38.
    const QPoint points[6] = { { 6, zeroY }, { q + 6, zeroY }, { q + 6, zeroY - m }, { px - q, zeroY - m },
        { px - q, zeroY }, { px, zeroY } };
    p.drawPolyline(points, 6);
    const QFontMetrics metrics(p.font());
    const int th = metrics.height();
    // The number stands inside the pulse on the zero line, centred between its sides, and is
    // dropped if the pulse is too low for it.
    if (th < m) {
        const int tw = metrics.horizontalAdvance(label);
        textAt(p, (q + 6 + px - q - tw) / 2, zeroY - th, label);
    }
}

void TEcgView::DrawRRLabel(QPainter& header, int x, int rr)
{
    // An RR of 0 (a first beat, a damaged record) has no interval to show.
    if (rr <= 0)
        return;
    // The pixels the interval takes at Zoom 1, less the space of one letter. RR is in samples of 4
    // ms and Speed in tenths of mm/s: 200 samples at 250 and 40 pixels per cm give 200 * 250 * 40
    // / 25000 = 80. The product is made in 64 bits.
    const std::int64_t room = std::int64_t(rr) * Speed * PixelsPerCmX / 25000 - 2 * LetterHalfWidth;
    const QFontMetrics metrics(header.font());
    QString text;
    int need = 0;
    bool perMinute = false;
    if (RRAsHrate) {
        // A minute holds 15000 samples of 4 ms, so an RR of 200 gives 75 beats per minute. The 6
        // extra pixels below keep room for the superscript.
        const QString number = QString::number(15000 / rr);
        const QString full = number + QStringLiteral("м");
        if (metrics.horizontalAdvance(full) + 6 <= room) {
            text = full;
            need = metrics.horizontalAdvance(full) + 6;
            perMinute = true;
        } else if (metrics.horizontalAdvance(number) <= room) {
            text = number;
            need = metrics.horizontalAdvance(number);
        }
    } else {
        const QString number = QString::number(rr * 4);
        const QString full = number + QStringLiteral("мс");
        if (metrics.horizontalAdvance(full) <= room) {
            text = full;
            need = metrics.horizontalAdvance(full);
        } else if (metrics.horizontalAdvance(number) <= room) {
            text = number;
            need = metrics.horizontalAdvance(number);
        }
    }
    if (text.isEmpty())
        return;
    textAt(header, x - need / 2, 1, text);
    if (perMinute) {
        // A superscript "-1" after the "м": a minus and a one, stroked.
        const int right = x + need / 2;
        header.drawLine(right - 5, 4, right - 3, 4);
        header.drawLine(right, 2, right, 6);
    }
}

void TEcgView::DrawTimeLabel(QPainter& p, int x, const SYSTEMTIME& time)
{
    const QString text = qs(core::TimeToStr(core::SystemTimeToDateTime(time)));
    const QFontMetrics metrics(p.font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // Pixels per second, with Speed in tenths of mm/s: 40 pixels per cm, Zoom 1 and Speed 250 give
    // 100. A result of 0 would be a divisor in the next step, so it returns first.
    const int perSecond = TruncInt(PixelsPerCmX * Zoom * Speed * 0.01);
    if (perSecond <= 0)
        return;
    const int k = w / perSecond + 1; // the smallest k >= 1 with k x perSecond > w
    // Labels that would touch are thinned out by the seconds of the clock. At 100 pixels per
    // second a text of 60 gives k = 1, and one of 130 gives k = 2, so odd seconds are skipped
    // together with their tick.
    if (time.wSecond % k != 0)
        return;
    const QPen pen = p.pen();
    p.setPen(Entry(2));
    p.drawLine(x, Height - h - 10, x, Height - h - 6);
    textAt(p, x - w / 2, Height - h - 6, text);
    p.setPen(pen);
}

void TEcgView::DrawPacerMark(QPainter& p, std::int32_t sample, int colorEntry)
{
    // A small arrow pointing down at a fixed height near the top: a stem with a head that narrows
    // from 5 pixels to 3. The caller's pen is put back afterwards.
    const int x = SampleToX(sample);
    const QPen pen = p.pen();
    p.setPen(Entry(colorEntry));
    p.drawLine(x, 19, x, 4);
    p.drawLine(x - 2, 14, x + 2, 14);
    p.drawLine(x - 2, 15, x + 2, 15);
    p.drawLine(x - 1, 16, x + 1, 16);
    p.drawLine(x - 1, 17, x + 1, 17);
    p.setPen(pen);
}

void TEcgView::DrawWaveLetters(QPainter& p, const TComplex& beat)
{
    // Writes the wave letters of one beat on its trace, in the strip on each shown lead and in the
    // disclosure view on the active one. The two layouts differ only in the place function handed
    // to drawFor.
    const TSignalFrames signal(m_study.Signal);
    if (signal.Empty())
        return;
    const std::int64_t last = signal.Count - 1;
    p.save();
    p.setPen(Entry(2));
    p.setBackgroundMode(Qt::TransparentMode);
    // Wave offsets can point before the start or past the end of the record, so values are read at
    // the nearest existing sample.
    auto clampSample = [&](std::int64_t s) { return std::clamp<std::int64_t>(s, 0, last); };

    // One trace: the channel and, for a sample, its x and the zero line of its row.
    auto drawFor = [&](int channel, auto&& place) {
        auto yAt = [&](std::int64_t s) {
            int x = 0, row = 0;
            place(s, x, row);
            return ValueToY(signal.Value(clampSample(s), channel), row);
        };
        // P and T are set above the trace and Q and S below it, with a gap of 2 pixels, centred on
        // the sample.
        auto letter = [&](char c, std::int64_t s, bool above) {
            int x = 0, row = 0;
            place(s, x, row);
            const int y = yAt(s);
            textAt(p, x - LetterHalfWidth, above ? y - LetterHeight - 2 : y + 2, QString(QChar::fromLatin1(c)));
        };
        // For P, Q, S and T an offset of 0 means the wave was not marked, and its letter is left
        // out. R sits at the beat position itself and needs no such test.
        if (beat.POffset != 0)
            letter('P', std::int64_t(beat.Position) + beat.POffset, true);
        if (beat.QrsOnset != 0)
            letter('Q', std::int64_t(beat.Position) + beat.QrsOnset, false);
        {
            // R: above the highest point of the trace under the letter when the R sample lies
            // below the zero value (drawn upward), else below its lowest point.
            int x = 0, row = 0;
            place(beat.Position, x, row);
            const int xl = x - LetterHalfWidth;
            std::int64_t from, to;
            // The samples covered by the width of the letter. In the folded view they are looked
            // up in the row of the beat.
            if (Disclosure) {
                from = PointToSampleFolded(xl, row);
                to = PointToSampleFolded(xl + 2 * LetterHalfWidth, row);
            } else {
                from = XToSample(xl);
                to = XToSample(xl + 2 * LetterHalfWidth);
            }
            from = clampSample(from);
            to = clampSample(to);
            // As y grows downward, lo is the highest point on the screen and hi the lowest. The
            // start values also show an empty range, in which case the R sample alone decides the
            // height.
            int lo = INT_MAX, hi = INT_MIN;
            for (std::int64_t s = from; s <= to; ++s) {
                const int y = ValueToY(signal.Value(s, channel), row);
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
            if (lo == INT_MAX)
                lo = hi = ValueToY(signal.Value(clampSample(beat.Position), channel), row);
            const bool above = signal.Value(clampSample(beat.Position), channel) < AdcZero;
            textAt(p, xl, above ? lo - LetterHeight - 2 : hi + 2, QStringLiteral("R"));
        }
        if (beat.QrsEnd != 0)
            letter('S', std::int64_t(beat.Position) + beat.QrsEnd, false);
        if (beat.TEnd != 0)
            letter('T', std::int64_t(beat.Position) + beat.TEnd, true);
    };

    if (Disclosure) {
        if (signal.HasLead(ActiveLead))
            drawFor(ActiveLead, [&](std::int64_t s, int& x, int& row) { SampleToPointFolded(s, x, row); });
    } else {
        for (int k = 0; k < 3; ++k)
            if (LeadShown(k) && signal.HasLead(k))
                drawFor(k, [&](std::int64_t s, int& x, int& row) {
                    x = SampleToX(s);
                    row = Baselines[static_cast<std::size_t>(k)];
                });
    }
    p.restore();
}

// --- the caliper ---

void TEcgView::GetCaliperPoints(int& x1, int& y1, int& x2, int& y2) const
{
    if (Disclosure) {
        int row1 = 0, row2 = 0;
        SampleToPointFolded(CaliperStart.Sample, x1, row1);
        y1 = ValueToY(CaliperStart.Value, row1);
        SampleToPointFolded(CaliperEnd.Sample, x2, row2);
        y2 = ValueToY(CaliperEnd.Value, row2);
        // If the end lies on the next row its x can fall on the wrong side of the start. It is
        // then moved one width onward and one row back: with Zoom 1, Width 1000 and pitch 100,
        // start (950, 200) and end (50, 300) give an end at x = 1050 level with the start. The
        // subtraction is 64-bit to avoid overflow.
        const int order = sign(std::int64_t(CaliperEnd.Sample) - CaliperStart.Sample);
        if (order != 0 && sign(std::int64_t(x2) - x1) != order) {
            x2 = TruncInt(x2 + order * Width * Zoom);
            y2 -= order * RowPitch;
        }
        return;
    }
    int lead = CaliperLead;
    // A caliper on a hidden lead is shown on another one, tried in the order of the table: for
    // lead 0 first 1, then 2. If neither is shown the lead stays as it was.
    if (!LeadShown(lead)) {
        static const int replacement[3][2] = { { 1, 2 }, { 2, 0 }, { 1, 0 } };
        if (lead >= 0 && lead < 3) {
            const int first = replacement[lead][0], second = replacement[lead][1];
            if (LeadShown(first))
                lead = first;
            else if (LeadShown(second))
                lead = second;
        }
    }
    x1 = SampleToX(CaliperStart.Sample);
    y1 = LeadValueToY(CaliperStart.Value, lead);
    x2 = SampleToX(CaliperEnd.Sample);
    y2 = LeadValueToY(CaliperEnd.Value, lead);
}

void TEcgView::DrawCaliperFrame(QPainter& p)
{
    // The two caliper points are opposite corners of the frame and may come in either order.
    int x1, y1, x2, y2;
    GetCaliperPoints(x1, y1, x2, y2);
    const QPoint points[4] = { { x1, y1 }, { x2, y1 }, { x2, y2 }, { x1, y2 } };
    p.save();
    p.setPen(Entry(2));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(points, 4);
    p.restore();
}

void TEcgView::CaliperTexts(QString& amplitudeLabel, QString& amplitudeValue, QString& durationLabel,
    QString& durationValue, int& labelWidth, int& valueWidth) const
{
    amplitudeLabel = QStringLiteral("Амплитуда: ");
    amplitudeValue = qs(core::Format("%1.2f мВ", CaliperAmplitude));
    durationLabel = QStringLiteral("Длительность: ");
    durationValue = qs(core::Format("%1.0f мс", CaliperDuration));
    // Measured with m_font, the font DrawCaliper writes with; the two must stay the same or the
    // box no longer fits its text.
    const QFontMetrics metrics(m_font);
    const int al = metrics.horizontalAdvance(amplitudeLabel), av = metrics.horizontalAdvance(amplitudeValue);
    const int dl = metrics.horizontalAdvance(durationLabel), dv = metrics.horizontalAdvance(durationValue);
    // The widths of the longer line are taken as a pair, not the maximum of each column. With
    // lines of 70 + 50 and 90 + 40 the result is 90 and 40; the values are right-aligned, so the
    // sum alone has to be enough.
    if (dl + dv < al + av) {
        labelWidth = al;
        valueWidth = av;
    } else {
        labelWidth = dl;
        valueWidth = dv;
    }
}

QRect TEcgView::CaliperLabelRect() const
{
    int x1, y1, x2, y2;
    GetCaliperPoints(x1, y1, x2, y2);
    QString al, av, dl, dv;
    int a = 0, b = 0;
    CaliperTexts(al, av, dl, dv, a, b);
    // The box stands beside the end point, on the side away from the start, and is centred on it
    // in height. The 8 pixels added to the text leave 4 on both sides.
    const int left = x2 < x1 ? x2 - (a + b + 11) : x2 + 4;
    const int right = left + a + b + 8;
    const int top = y2 - LetterHeight - 2;
    const int bottom = y2 + LetterHeight + 2;
    // QRect built from two points includes both corners, hence the -1. Its width and height then
    // equal the differences of the edges, and DrawCaliper adds them back to get the exclusive
    // edges.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TEcgView::DrawCaliper(QPainter& p)
{
    // The frame comes first so that the filled label box covers it where they meet.
    DrawCaliperFrame(p);
    QString al, av, dl, dv;
    int a = 0, b = 0;
    CaliperTexts(al, av, dl, dv, a, b);
    const QRect box = CaliperLabelRect();
    const int left = box.left(), top = box.top(), right = box.left() + box.width();
    const QFontMetrics metrics(m_font);
    p.save();
    p.setFont(m_font);
    p.setPen(Entry(1));
    // The brush is set before frameRect, so the same call draws the border and fills the
    // background.
    p.setBrush(ToQColor(clInfoBk));
    frameRect(p, left, top, right, box.top() + box.height());
    p.setPen(Entry(2));
    textAt(p, left + 4, top + 2, al);
    // Labels start at the left edge and values end at the right one, so the two lines form columns
    // whatever their lengths.
    textAt(p, right - 4 - metrics.horizontalAdvance(av), top + 2, av);
    textAt(p, left + 4, top + 2 + LetterHeight, dl);
    textAt(p, right - 4 - metrics.horizontalAdvance(dv), top + 2 + LetterHeight, dv);
    p.restore();
}

} // namespace render
