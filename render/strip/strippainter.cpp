// The walks of the strip painter along the signal: the strip, the disclosure view, their headers
// and the selection.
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
#include "render/strip/samplemark.h"
#include "render/strip/stripgrid.h"
#include "render/strip/striptext.h"
#include "render/targetscope.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/beats/selector.h"
#include "study/signal/ecgsource.h"

namespace render {

using detail::TruncInt;
using strip::kHighlight;
using strip::kWindowText;
using strip::qs;
using strip::textAt;

namespace {

// Integer division, exact only when the rate divides 1000; 250 samples a second would give 4.
constexpr std::int64_t kMsPerSample = 1000 / kSamplesPerSecond;
// A pacemaker spike is drawn again in its colour this many samples either side.
constexpr std::int64_t kSpikeReach = 8;

// Lines gathered per pen colour and drawn together: a strip costs one call per colour run.
class LineBatch
{
public:
    explicit LineBatch(QPainter& p)
        : m_p(p)
    {
    }
    // Lines still waiting are drawn when the batch goes out of scope, so the painter must outlive
    // it. Anything painted directly in the meantime lands under them unless flush is called first.
    ~LineBatch() { flush(); }
    // A copy would hold the same waiting lines and draw them a second time.
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;
    void setColor(const QColor& c)
    {
        if (c == m_color && m_started)
            return;
        // Waiting lines belong to the old colour and have to go out before it is replaced.
        flush();
        m_color = c;
        m_started = true;
    }
    void line(int x1, int y1, int x2, int y2) { m_lines.append(QLine(x1, y1, x2, y2)); }
    void flush()
    {
        if (m_lines.isEmpty())
            return;
        // Replaces the painter's pen and does not put it back; with no lines waiting the pen stays
        // as it was.
        m_p.setPen(QPen(m_color, 1));
        m_p.drawLines(m_lines);
        m_lines.clear();
    }

private:
    QPainter& m_p;
    QColor m_color;
    // False until the first setColor, so the default colour in m_color is not taken for one that
    // was set.
    bool m_started = false;
    QVector<QLine> m_lines;
};

// The index matches the spike arrays of both walks: 0 atrial, 1 ventricular.
color::Entry spikeEntry(int which)
{
    return which == 0 ? color::AtrialPacing : color::VentricularPacing;
}

} // namespace

TStripPainter::TStripPainter(
    const TStripStudy& study, const TSurface& surface, const TStripScale& scale, const TStripOptions& options)
    : m_study(study)
    , m_signal(study.Signal)
    , m_surface(surface)
    , m_scale(scale)
    , m_options(options)
{
}

bool TStripPainter::shown(int channel) const
{
    // The range test comes first, so a channel outside 0 to 3 is simply not shown instead of
    // indexing past the array.
    return channel >= 0 && channel < 4 && m_options.Shown[static_cast<std::size_t>(channel)];
}

TStripPainter::TLetterBox TStripPainter::letterBox(const QPainter& p) const
{
    // The font is resolved against the painter's device, so the measured size fits the text drawn
    // there. The half width rounds up: an advance of 9 gives 5.
    const QFontMetrics metrics(QFont(m_options.HeaderFont(), p.device()));
    return { metrics.height(), (metrics.horizontalAdvance(QStringLiteral("N")) + 1) / 2 };
}

TStripWalk TStripPainter::PaintTraces(QPainter& p, const QRect& target) const
{
    // The default walk returned here has no letters, so a header painted from it shows no beats.
    if (!HasSignal() || target.isEmpty())
        return {};
    // The print walks do their own positioning: the origin moves to the target, but no clip is set
    // here.
    if (m_options.Print) {
        // On paper the picture clips to its cell (reports/pictures/quantprint.cpp).
        p.save();
        p.translate(target.topLeft());
        p.setFont(m_options.Font);
        p.setBrush(Qt::NoBrush);
        const TStripWalk walk = m_options.Disclosure ? paintPaperFolded(p) : paintPaperStrip(p);
        p.restore();
        return walk;
    }
    const TTargetScope scope(p, target);
    p.setFont(m_options.Font);
    p.setBrush(Qt::NoBrush);
    return m_options.Disclosure ? paintFolded(p) : paintStrip(p);
}

int TStripPainter::PaperAnchor() const
{
    // The paper's horizontal lines go through the second lead's zero line only for a three-lead
    // strip; the disclosure view and other lead counts use the first baseline.
    return !m_options.Disclosure && m_signal.Leads == 3 ? m_scale.Baselines[1] : m_scale.Baselines[0];
}

void TStripPainter::PaintHeader(QPainter& p, const QRect& target, const TStripWalk& walk) const
{
    // The walk must come from PaintTraces with the same scale, since it holds the x positions and
    // beat range the header relies on. Report paper gets no header from here.
    if (!HasSignal() || target.isEmpty() || m_options.Print)
        return;
    const TTargetScope scope(p, target);
    if (m_options.Disclosure)
        paintFoldedHeader(p, walk);
    else
        paintStripHeader(p, walk);
}

void TStripPainter::PaintSelection(QPainter& p, const QRect& target, const TStripWalk& walk) const
{
    if (!HasSignal() || target.isEmpty() || m_options.Print || m_study.Selector == nullptr
        || m_study.Selector->Intervals.empty())
        return;
    const TTargetScope scope(p, target);
    // This mode is its own inverse: filling the same area twice restores the pixels, and white
    // comes out as the fill colour itself. Fills that overlap would therefore cancel each other.
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    if (m_options.Disclosure)
        paintFoldedSelection(p, walk);
    else
        paintStripSelection(p, walk);
}

TStripWalk TStripPainter::Paint(QPainter& p, const QRect& strip, const QRect& header) const
{
    if (m_options.Print) {
        PaintMillimetrePaper(p, strip, m_scale, PaperAnchor(), m_options.Print->Pen, m_options.Print->ScreenMode);
        return PaintTraces(p, strip);
    }
    // The grid fills the whole target, so it has to come before the traces. The header comes after
    // them because it needs their walk. The selection is not part of this call.
    PaintStripGrid(p, strip, m_surface, m_scale, m_options);
    const TStripWalk walk = PaintTraces(p, strip);
    PaintBoxes(p, strip);
    PaintHeader(p, header, walk);
    return walk;
}

// --- the strip ---

TStripWalk TStripPainter::paintStrip(QPainter& p) const
{
    // The strip is walked span by span: GetSampleMark gives the colour, the end and possibly the
    // beat of the stretch around sample i, and all shown leads advance together over it. Beats met
    // on the way fill the walk for the header and selection.
    const TStripScale& s = m_scale;
    const TSignalFrames& signal = m_signal;
    const std::int64_t count = signal.Count;
    TStripWalk walk;
    // The view starts at column 4, just inside the frame, and both ends are clamped to the samples
    // that exist.
    walk.FirstVisible = std::max<std::int32_t>(s.XToSample(4), 0);
    walk.LastVisible = static_cast<std::int32_t>(std::min<std::int64_t>(s.XToSample(s.Width - 4), count - 1));
    if (walk.FirstVisible > walk.LastVisible)
        return walk;

    int leads[3];
    int leadCount = 0;
    for (int k = 0; k < 3; ++k)
        if (shown(k) && signal.HasLead(k))
            leads[leadCount++] = k;
    std::vector<std::int32_t> spikes[2];
    const bool pacerShown = shown(3) && signal.PacerChannel >= 0;
    const SYSTEMTIME& start = m_study.Signal->StartTime;
    const bool timed = core::IsValidSystemTime(start);
    const int startMs = start.wMilliseconds;
    const TLetterBox letters = letterBox(p);
    const auto baseline = [&](int lead) { return s.Baselines[static_cast<std::size_t>(lead)]; };
    LineBatch lines(p);

    std::int64_t i = walk.FirstVisible;
    int prevX = s.SampleToX(i);
    int prevY[3] = {};
    // The first sample only sets the starting point of each lead; drawing begins with the next
    // one.
    for (int n = 0; n < leadCount; ++n)
        prevY[n] = s.ValueToY(signal.Value(i, leads[n]), baseline(leads[n]));
    int lastX = prevX;
    ++i;
    // Only the inner loop advances i, so every span must end at or after i for this loop to
    // finish. The inner loop may run beyond LastVisible to the end of its span, and lastX stops
    // both loops at the right edge.
    while (i <= walk.LastVisible && lastX < s.Width - 3) {
        const TSampleMark mark
            = GetSampleMark(m_study.Complexes, m_study.Violates, static_cast<std::int32_t>(i), m_options.HollowQRS);
        lines.setColor(m_surface.Color(mark.ColorEntry));
        const std::int64_t spanEnd = std::min<std::int64_t>(mark.SpanEnd, count - 1);
        for (; i <= spanEnd; ++i) {
            const int x = s.SampleToX(i);
            if (x >= s.Width - 3) {
                // Leaves only the inner loop. The beat of this span is still handled below, so a
                // beat cut by the edge keeps its letter.
                lastX = x;
                break;
            }
            for (int n = 0; n < leadCount; ++n) {
                const int y = s.ValueToY(signal.Value(i, leads[n]), baseline(leads[n]));
                // Samples that fall on the same pixel add no line. Nothing is lost when prevX is
                // updated afterwards, as both coordinates are then unchanged.
                if (x != prevX || y != prevY[n]) {
                    lines.line(prevX, prevY[n], x, y);
                    prevY[n] = y;
                }
            }
            prevX = lastX = x;
            // True on whole seconds of the clock, not of the recording: with a start at 200 ms and
            // 4 ms a sample, sample 200 is at 1000 ms and gets a label.
            if (timed && (startMs + kMsPerSample * i) % 1000 == 0) {
                SYSTEMTIME t;
                if (m_study.Signal->SampleToSystemTime(i, t)) {
                    // The label is painted directly, so the waiting lines go first to keep the
                    // drawing order. The batch sets its own pen again at its next flush.
                    lines.flush();
                    drawTimeLabel(p, x, t);
                }
            }
        }
        if (mark.Complex == nullptr)
            continue;
        const TComplex& beat = *mark.Complex;
        // The letter takes the colour of its stretch of trace, and its x is that of the beat
        // itself, not of the span's start.
        walk.Letters.push_back({ s.SampleToX(beat.Position), beat.Class, mark.ColorEntry });
        // The first and last beat index bound the RR labels of the header; a negative FirstBeat
        // means that no beat was met.
        if (walk.FirstBeat < 0)
            walk.FirstBeat = mark.Index;
        walk.LastBeat = mark.Index;
        if (m_options.ShowPQRST) {
            lines.flush();
            drawWaveLetters(p, letters, beat);
        }
        if (beat.Class != 'P')
            continue;
        // The first spike is the atrial one, the second the ventricular.
        const std::int16_t offsets[2] = { beat.AtrialSpike, beat.VentricularSpike };
        for (int which = 0; which < 2; ++which) {
            // An offset of 0 means no spike. Others are relative to the beat: position 5000 with
            // offset -40 puts the spike at 4960.
            if (offsets[which] == 0)
                continue;
            const std::int32_t at = beat.Position + offsets[which];
            // With the pacemaker channel visible the spikes wait until that channel has been
            // drawn, since it would cover them. Without it each gets a mark straight away.
            if (pacerShown)
                spikes[which].push_back(at);
            else {
                lines.flush();
                drawPacerMark(p, at, spikeEntry(which));
            }
        }
    }
    // The leads must go out now; left to the destructor, they would be drawn over the pacemaker
    // channel.
    lines.flush();

    // The pacemaker channel, then its spikes again in their own colours.
    if (pacerShown) {
        const auto drawPacer = [&](std::int64_t from, std::int64_t to, const QColor& color) {
            // A spike near either end of the recording reaches past it, so the range is cut to
            // existing samples.
            from = std::max<std::int64_t>(from, 0);
            to = std::min<std::int64_t>(to, count - 1);
            if (from > to)
                return;
            // A batch of its own for each call is drawn when the lambda returns, which puts the
            // spikes on top of the channel.
            LineBatch pacer(p);
            pacer.setColor(color);
            int px = s.SampleToX(from);
            int py = s.PacerValueToY(signal.Value(from, signal.PacerChannel), s.Baselines[3]);
            for (std::int64_t k = from + 1; k <= to; ++k) {
                const int x = s.SampleToX(k);
                if (x >= s.Width - 3)
                    break;
                const int y = s.PacerValueToY(signal.Value(k, signal.PacerChannel), s.Baselines[3]);
                if (x != px || y != py) {
                    pacer.line(px, py, x, y);
                    px = x;
                    py = y;
                }
            }
        };
        drawPacer(walk.FirstVisible, walk.LastVisible,
            m_surface.Color(m_options.HollowQRS ? color::Unmarked : color::ClassNormal));
        // A spike at 5000 recolours the channel from 4992 to 5008.
        for (int which = 0; which < 2; ++which)
            for (std::int32_t at : spikes[which])
                drawPacer(
                    std::int64_t(at) - kSpikeReach, std::int64_t(at) + kSpikeReach, m_surface.Color(spikeEntry(which)));
    }
    return walk;
}

void TStripPainter::paintStripHeader(QPainter& p, const TStripWalk& walk) const
{
    p.setFont(m_options.HeaderFont());
    const TLetterBox letters = letterBox(p);
    for (const TStripLetter& letter : walk.Letters) {
        p.setPen(m_surface.Color(letter.Color));
        // X is the beat's column, so half the letter box is taken off to centre the letter on it.
        textAt(p, letter.X - letters.HalfWidth, 1, QString(QChar::fromLatin1(letter.Letter)));
    }
    // RR labels between the letters.
    QFont normal = m_options.HeaderFont();
    normal.setBold(false);
    p.setFont(normal);
    p.setPen(ToQColor(kWindowText));
    if (m_study.Complexes == nullptr)
        return;
    // Each label needs a pair of neighbouring beats, so counting starts at the second beat; a
    // single beat or none gives no label.
    for (std::int32_t k = walk.FirstBeat + 1; walk.FirstBeat >= 0 && k <= walk.LastBeat; ++k) {
        const TComplex* before = m_study.Complexes->At(k - 1);
        const TComplex* beat = m_study.Complexes->At(k);
        if (before == nullptr || beat == nullptr)
            continue;
        // The label sits midway between the two beats, at 340 for beats at 300 and 380, and shows
        // the interval stored with the later one.
        const int x = (m_scale.SampleToX(before->Position) + m_scale.SampleToX(beat->Position)) / 2;
        drawRRLabel(p, letters, x, beat->Rr);
    }
}

void TStripPainter::paintStripSelection(QPainter& p, const TStripWalk& walk) const
{
    const TStripScale& s = m_scale;
    for (const TSelInterval& interval : m_study.Selector->Intervals) {
        if (interval.Upper() < walk.FirstVisible || interval.Lower() > walk.LastVisible)
            continue;
        // The ends are held inside the frame, and the width is at least 1 so that a selection
        // narrower than a pixel still shows.
        const int x1 = std::max(s.SampleToX(interval.Lower()), 4);
        const int x2 = std::min(s.SampleToX(interval.Upper()), s.Width - 3);
        const int width = std::max(x2 - x1, 1);
        const int centre = (x1 + x2) / 2;
        // Going through the centre gives x1 back: 10 and 21 have width 11 and centre 15, so the
        // fill starts at 10.
        p.fillRect(QRect(centre - width / 2, 4, width, std::max(s.Height - 8, 0)), ToQColor(kHighlight));
    }
}

// --- the disclosure view ---

TStripWalk TStripPainter::paintFolded(QPainter& p) const
{
    // One channel is drawn from the centre sample outward in two passes, backward and then
    // forward. Both passes start on the same point, so the two halves of the trace join there.
    const TStripScale& s = m_scale;
    const TSignalFrames& signal = m_signal;
    const std::int64_t count = signal.Count;
    // std::clamp needs a lower bound no greater than the upper, so at least one sample must exist.
    const std::int64_t centre = std::clamp<std::int64_t>(s.Position, 0, count - 1);
    TStripWalk walk;
    walk.FirstVisible = walk.LastVisible = static_cast<std::int32_t>(centre);
    // A pitch that is not positive or is INT_MAX means a single row: the walk then stops at the
    // first edge instead of adding the pitch to the row.
    const bool rowsMove = s.RowPitch > 0 && s.RowPitch != INT_MAX && s.Width > 0;

    const int lead = m_options.ActiveLead;
    // Any ActiveLead that is not a lead of the signal selects the pacemaker channel, and without
    // one nothing is drawn.
    const bool drawLead = lead >= 0 && lead < signal.Leads;
    const int channel = drawLead ? lead : signal.PacerChannel;
    if (channel < 0)
        return walk;
    const int base = drawLead ? s.Baselines[0] : s.Baselines[3];
    // The row argument is the y of that row's zero line, so one sample can be placed in either of
    // two rows when the trace wraps.
    const auto yOf = [&](std::int64_t k, int row) {
        const std::int32_t v = signal.Value(k, channel);
        return drawLead ? s.ValueToY(v, row) : s.PacerValueToY(v, row);
    };
    const TLetterBox letters = letterBox(p);

    std::vector<std::int32_t> spikes[2];
    // Spikes are collected only when the pacemaker channel is the one shown; they are drawn after
    // the pass so that its trace does not cover them.
    const auto collectSpikes = [&](const TComplex& beat) {
        if (beat.Class != 'P')
            return;
        if (beat.AtrialSpike != 0)
            spikes[0].push_back(beat.Position + beat.AtrialSpike);
        if (beat.VentricularSpike != 0)
            spikes[1].push_back(beat.Position + beat.VentricularSpike);
    };
    // The spikes of a pass drawn again in their colours, rows wrapped as the trace wraps.
    const auto drawSpikes = [&]() {
        LineBatch batch(p);
        for (int which = 0; which < 2; ++which) {
            batch.setColor(m_surface.Color(spikeEntry(which)));
            for (std::int32_t at : spikes[which]) {
                const std::int64_t from = std::max<std::int64_t>(std::int64_t(at) - kSpikeReach, 0);
                const std::int64_t to = std::min<std::int64_t>(std::int64_t(at) + kSpikeReach, count - 1);
                int px = 0, prow = 0, py = 0;
                for (std::int64_t k = from; k <= to; ++k) {
                    int x = 0, row = 0;
                    s.SampleToPointFolded(k, x, row);
                    const int y = yOf(k, row);
                    // Points in different rows are not joined; otherwise a spike that wraps would
                    // draw a line back across the whole view.
                    if (k > from && row == prow && (x != px || y != py))
                        batch.line(px, py, x, y);
                    px = x;
                    prow = row;
                    py = y;
                }
            }
            // Emptied so that the second pass does not draw the spikes of the first again.
            spikes[which].clear();
        }
    };

    LineBatch lines(p);
    const QColor pacerColor = m_surface.Color(m_options.HollowQRS ? color::Unmarked : color::ClassNormal);
    if (!drawLead)
        lines.setColor(pacerColor);

    // From the position backward (dir -1, rows wrapping upward) or forward (dir +1, rows wrapping
    // downward) until the trace leaves the last row.
    const auto walkRows = [&](int dir) {
        const bool back = dir < 0;
        // The horizontal shift gathered from the rows already wrapped; xOf applies it in the
        // direction of the walk. At Zoom 1 and Width 800, a sample at x 801 going forward lands at
        // 1 in the next row.
        double o = 0;
        int r = base;
        int prevX = s.SampleToX(centre);
        int prevY = yOf(centre, r);
        const auto xOf = [&](std::int64_t k) {
            return TruncInt(back ? s.SampleToX(k) + o * s.Zoom : s.SampleToX(k) - o * s.Zoom);
        };
        std::int64_t i = centre + dir;
        bool done = false;
        while (i >= 0 && i < count && !done) {
            const TSampleMark mark
                = GetSampleMark(m_study.Complexes, m_study.Violates, static_cast<std::int32_t>(i), m_options.HollowQRS);
            if (drawLead)
                lines.setColor(m_surface.Color(mark.ColorEntry));
            // Going backward, a span is walked down to its start instead of its end, again held to
            // existing samples.
            const std::int64_t spanEnd
                = back ? std::max<std::int64_t>(mark.SpanStart, 0) : std::min<std::int64_t>(mark.SpanEnd, count - 1);
            // The bound is tested on the side the walk is heading for, and i is left one step
            // beyond the span for the next mark.
            for (; back ? i >= spanEnd : i <= spanEnd; i += dir) {
                (back ? walk.FirstVisible : walk.LastVisible) = static_cast<std::int32_t>(i);
                int x = xOf(i);
                int y = yOf(i, r);
                if (back ? x < 0 : x > s.Width) {
                    // Amounts to r <= 0 going backward and r > Height going forward, in 64 bits so
                    // that a large pitch cannot overflow. With Height 400, pitch 100 and base 200
                    // the rows run from 0 to 500, so a row just below the view can still show its
                    // peaks.
                    const bool lastRow = back
                        ? static_cast<std::int64_t>(r) - s.RowPitch <= -std::int64_t(s.RowPitch)
                        : static_cast<std::int64_t>(r) + s.RowPitch > std::int64_t(s.Height) + s.RowPitch;
                    if (!rowsMove || lastRow) {
                        done = true;
                        break;
                    }
                    o += s.Width;
                    r += dir * s.RowPitch;
                    // The previous sample is placed again in the new row, so the joining line
                    // comes in from beyond the edge instead of crossing the view.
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
            // Reached even when the walk has just ended inside this span, so its beat still gets
            // its letters or spikes.
            if (mark.Complex != nullptr) {
                if (drawLead && m_options.ShowPQRST) {
                    lines.flush();
                    drawWaveLetters(p, letters, *mark.Complex);
                }
                if (!drawLead)
                    collectSpikes(*mark.Complex);
            }
        }
        // The trace goes out before the spikes, which are to lie on top of it.
        lines.flush();
        if (!drawLead)
            drawSpikes();
    };
    walkRows(-1);
    if (!drawLead)
        lines.setColor(pacerColor);
    walkRows(1);
    return walk;
}

void TStripPainter::paintFoldedSelection(QPainter& p, const TStripWalk& walk) const
{
    const TStripScale& s = m_scale;
    const int pitch = s.RowPitch;
    // Without a usable pitch there are no rows to step through, and the loops below would not end
    // or would overflow.
    if (pitch <= 0 || pitch == INT_MAX)
        return;
    const QColor color = ToQColor(kHighlight);
    for (const TSelInterval& interval : m_study.Selector->Intervals) {
        if (interval.Upper() < walk.FirstVisible || interval.Lower() > walk.LastVisible)
            continue;
        int x1 = 0, r1 = 0, x2 = 0, r2 = 0;
        s.SampleToPointFolded(interval.Lower(), x1, r1);
        // A start above the drawn rows is moved down by whole pitches and begins at the left edge:
        // with pitch 100, row -250 becomes -50.
        if (x1 < 0 || r1 < -pitch)
            x1 = 0;
        while (r1 < -pitch)
            r1 += pitch;
        s.SampleToPointFolded(interval.Upper(), x2, r2);
        // The end is treated likewise from below: with Height 400 and pitch 100, row 650 becomes
        // 450 and the fill runs to the right edge.
        if (x2 > s.Width || r2 > s.Height + pitch)
            x2 = s.Width;
        while (r2 > s.Height + pitch)
            r2 -= pitch;
        for (int y = r1; y <= r2; y += pitch) {
            // Only the first row starts at x1 and only the last ends at x2; rows between them are
            // filled across. From row 100 to row 300, row 200 is the full one.
            const int from = y == r1 ? x1 : 0;
            const int to = y + pitch > r2 ? x2 : s.Width;
            // Each band is one pitch high around its zero line, so neighbouring rows touch without
            // overlapping, which matters because a second fill would undo the first.
            if (to > from)
                p.fillRect(QRect(from, y - pitch / 2, to - from, pitch), color);
        }
    }
}

void TStripPainter::paintFoldedHeader(QPainter& p, const TStripWalk& walk) const
{
    QFont normal = m_options.HeaderFont();
    normal.setBold(false);
    p.setFont(normal);
    // Measured after the font is set, because put advances x by these widths.
    const QFontMetrics metrics(p.font());
    const auto timeOf = [&](std::int32_t sample, bool withDate) {
        SYSTEMTIME st;
        // A sample that cannot be given a time yields an empty text, so the captions still appear
        // without their values.
        if (m_study.Signal == nullptr || !m_study.Signal->SampleToSystemTime(sample, st))
            return QString();
        const TDateTime t = core::SystemTimeToDateTime(st);
        return qs(withDate ? core::DateTimeToStr(t) : core::TimeToStr(t));
    };
    // Captions in the text colour, values highlighted.
    int x = 2;
    // Each call starts where the previous one ended plus its gap, so the order of the calls is the
    // order on the line.
    const auto put = [&](const QString& text, bool value, int gap) {
        p.setPen(ToQColor(value ? kHighlight : kWindowText));
        textAt(p, x, 1, text);
        x += metrics.horizontalAdvance(text) + gap;
    };
    put(QStringLiteral("Текущая позиция: "), false, 0);
    put(timeOf(m_scale.Position, true), true, 16);
    put(QStringLiteral("Интервал времени: "), false, 0);
    // The interval comes from the two ends that the walk reached, so it covers the rows actually
    // drawn.
    put(timeOf(walk.FirstVisible, false) + QStringLiteral(" - ") + timeOf(walk.LastVisible, false), true, 0);
}

} // namespace render
