// The strip painter's print style: the strip and the disclosure view on report paper.
#include "gui/paint/drawutils.h"
#include "render/strip/strippaper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include <QPainter>
#include <QPolygon>

#include "formats/complex.h"
#include "core/datetime.h"
#include "core/format.h"
#include "render/strip/ecgviewmath.h"
#include "render/paperdraw.h"
#include "render/strip/samplemark.h"
#include "render/strip/strippainter.h"
#include "study/recognize/beats/complexlist.h"
#include "study/signal/ecgsource.h"

namespace render {

using detail::TruncInt;

namespace {

// A spike at sample 1000 is redrawn over samples 992 to 1008, cut to what the walk covered.
constexpr int kPaperSpikeReach = 8; // samples redrawn on either side of a pacemaker spike

// Segments of one colour gathered into one polyline per channel, so that a vector device gets a
// record per span and channel rather than one per segment. A colour change or a row change ends
// the polylines; the next ones go on from their last points.
class PaperTraces
{
public:
    // Keeps a reference to the painter, so the painter has to outlive this object. One polyline is
    // kept per channel, and the channel numbers passed to point and restart index them from 0.
    PaperTraces(QPainter& painter, int width, int channels)
        : m_painter(painter)
        , m_width(width)
        , m_lines(static_cast<std::size_t>(channels))
    {
    }
    // The last polylines reach the paper only here, so the object has to go out of scope while the
    // painter still has the clip meant for the traces.
    ~PaperTraces() { flush(); }
    PaperTraces(const PaperTraces&) = delete;
    PaperTraces& operator=(const PaperTraces&) = delete;

    void setColor(const QColor& color)
    {
        if (color == m_color)
            return;
        // The waiting points belong to the old colour and draw reads m_color, so they go out
        // before it changes.
        flush();
        m_color = color;
    }
    // A point joined to the channel's previous one (a coincident point is skipped).
    void point(int channel, const QPoint& p)
    {
        QPolygon& line = m_lines[static_cast<std::size_t>(channel)];
        if (line.isEmpty() || line.back() != p)
            line.append(p);
    }
    // The channel's trace starts anew at p.
    void restart(int channel, const QPoint& p)
    {
        QPolygon& line = m_lines[static_cast<std::size_t>(channel)];
        // What was gathered is drawn first; no segment then links its last point to p. This is how
        // a trace jumps to another row without a line across the picture.
        draw(line);
        line.clear();
        line.append(p);
    }
    void flush()
    {
        for (QPolygon& line : m_lines) {
            if (line.isEmpty())
                continue;
            // The last point seeds the next polyline, so a colour change leaves no gap: after A,
            // B, C in one colour and D in the next, A-B-C is drawn in the first and C-D in the
            // second. A second flush in a row draws nothing, as only the seed is left.
            const QPoint last = line.back();
            draw(line);
            line.clear();
            line.append(last);
        }
    }

private:
    void draw(const QPolygon& line)
    {
        if (line.size() < 2)
            return;
        // Pen and brush are set for each polyline because other drawing, such as the spike arrows,
        // uses the same painter between two polylines and changes both.
        m_painter.setPen(QPen(m_color, m_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawPolyline(line);
    }

    QPainter& m_painter;
    int m_width;
    QColor m_color = Qt::black;
    std::vector<QPolygon> m_lines;
};

// The span of one colour that holds a sample, looked up once per span.
class PaperSpanCursor
{
public:
    explicit PaperSpanCursor(const TStripStudy& study)
        : m_study(study)
    {
    }
    // The reference points at the cached mark, which the next lookup overwrites, so use it before
    // calling again. Both ends of the span are tested, so the cursor serves walks in either
    // direction.
    const TSampleMark& at(std::int64_t sample)
    {
        if (!m_valid || sample < m_mark.SpanStart || sample > m_mark.SpanEnd) {
            m_mark = GetSampleMark(m_study.Complexes, m_study.Violates, static_cast<std::int32_t>(sample), false);
            // The span is widened to hold the sample it was looked up for, so asking for that
            // sample again hits the cache. A span of 510 to 600 returned for sample 500 is kept as
            // 500 to 600.
            m_mark.SpanStart = std::min<std::int32_t>(m_mark.SpanStart, static_cast<std::int32_t>(sample));
            m_mark.SpanEnd = std::max<std::int32_t>(m_mark.SpanEnd, static_cast<std::int32_t>(sample));
            m_valid = true;
            m_fresh = true;
        } else {
            m_fresh = false;
        }
        return m_mark;
    }
    // True only right after an at() that made a lookup; callers use it to handle a beat once per
    // span instead of once per sample.
    bool fresh() const { return m_fresh; } // the last lookup entered a new span

private:
    const TStripStudy& m_study;
    TSampleMark m_mark;
    bool m_valid = false;
    bool m_fresh = false;
};

// Sizes in millimetres are taken from this integer by a further integer division, so they lose the
// remainder: 118 pixels per centimetre give 11 per millimetre.
int wholeCm(double pixelsPerCm)
{
    return TruncInt(pixelsPerCm);
}

// An RR interval (samples) as its bare number: milliseconds, or the rate per minute.
QString paperIntervalNumber(bool asRate, int rr)
{
    // A sample lasts 4 ms, so the rate is 60000 / (4 * rr) = 15000 / rr, cut to a whole number: rr
    // = 200 gives 800 ms or 75 per minute. For a rate rr must not be 0; PaperIntervalLabel returns
    // before that.
    return asRate ? QString::number(15000 / rr) : QString::number(rr * 4);
}

// The top of the row of second marks along the strip's bottom: the ticks, then their captions.
int paperTickTop(int height, const QFont& font)
{
    // Shared by the clip of the traces and the ticks, so that both meet at one line. With a height
    // of 1000 and text 40 high the ticks run from 920 to 940 and the captions start at 940.
    return height - 2 * PaperTextHeight(font);
}

QColor paperTextColor(bool colored)
{
    return colored ? QColor(0, 0, 255) : QColor(Qt::black);
}

} // namespace

// Walks from centre one sample at a time, folding the trace into rows, until the samples or the
// rows run out, and returns how many samples were placed. The direction has to be 1 or -1, as it
// is both the step and the choice of edge. The centre itself is visited, so a walk each way visits
// it twice. An empty visit just counts.
std::int64_t WalkPaperRows(const TStripScale& s, std::int64_t lowest, std::int64_t highest, int direction,
    std::int64_t centre, const std::function<void(std::int64_t sample, int x, int baseline, bool newRow)>& visit)
{
    // At least 1, so each fold moves the baseline and the row limit is reached in the end.
    const int spacing = std::max(1, s.RowPitch);
    // Pixels per sample: a Speed of 250 at 100 pixels per centimetre gives 250 * 100 * 4e-5 = 1.
    const double perSample = std::max(s.Speed, 1) * s.PixelsPerCmX * 4e-5;
    const auto columnOf = [&](std::int64_t k) {
        // The column is rounded on the unfolded line and the row shift added afterwards in whole
        // widths. Truncation goes towards zero, so a column of -0.4 still counts as 0 and stays in
        // its row.
        return static_cast<std::int64_t>(std::trunc(perSample * static_cast<double>(k - centre) + s.Width / 2));
    };
    int baseline = s.Baselines[0];
    std::int64_t shift = 0;
    std::int64_t visited = 0;
    std::int64_t previous = centre;
    for (std::int64_t k = centre; k >= lowest && k <= highest; k += direction) {
        std::int64_t x = columnOf(k) + shift;
        const bool leftOut = direction < 0 && x < 0;
        const bool rightOut = direction > 0 && x >= s.Width;
        if (leftOut || rightOut) {
            const int next = baseline + (leftOut ? -spacing : spacing);
            // A new row needs half a row's height to the edge it moves towards. With a spacing of
            // 100 and a height of 1000, a baseline at 950 is still used and one at 951 ends the
            // walk, before the sample is visited or counted.
            if (leftOut ? next < spacing / 2 : s.Height - next < spacing / 2)
                break;
            baseline = next;
            shift += leftOut ? s.Width : -s.Width;
            x += leftOut ? s.Width : -s.Width;
            if (visit)
                visit(previous, static_cast<int>(columnOf(previous) + shift), baseline, true);
        }
        if (visit)
            visit(k, static_cast<int>(x), baseline, false);
        ++visited;
        previous = k;
    }
    return visited;
}

int PaperIntervalRoom(const TStripScale& scale, const QFont& small, int rr)
{
    // The interval's length in pixels less one digit as a margin: rr = 200 at Speed 250 and 100
    // pixels per centimetre is 200 pixels, minus the width of "0".
    return rr * std::max(scale.Speed, 1) * wholeCm(scale.PixelsPerCmX) / 25000
        - PaperTextWidth(small, QStringLiteral("0"));
}

// Tries the number with its unit, then the bare number, then gives an empty string. A text must be
// narrower than the interval's room and no wider than free. The raised flag, which may be null, is
// set only for a full rate label and tells the caller to add the small "-1".
QString PaperIntervalLabel(const TStripScale& scale, const QFont& small, bool asRate, int rr, bool* raised, int free)
{
    if (raised != nullptr)
        *raised = false;
    if (asRate && rr == 0)
        return {};
    const int room = PaperIntervalRoom(scale, small, rr);
    const QString number = paperIntervalNumber(asRate, rr);
    const QString full = asRate ? number + QStringLiteral("м") : number + QStringLiteral("мс");
    // The 6 pixels are kept for the raised "-1"; paintPaperLetters adds the same amount to its
    // label width, so change both together.
    const int fullWidth = PaperTextWidth(small, full) + (asRate ? 6 : 0);
    if (fullWidth < room && fullWidth <= free) {
        if (raised != nullptr)
            *raised = asRate;
        return full;
    }
    const int numberWidth = PaperTextWidth(small, number);
    if (numberWidth < room && numberWidth <= free)
        return number;
    return {};
}

QColor TStripPainter::paperColor(color::Entry entry) const
{
    // Print is dereferenced unchecked here and in the other print functions, so they may run only
    // when the print style is set.
    return m_options.Print->Colored ? m_surface.Color(entry) : QColor(Qt::black);
}

TStripWalk TStripPainter::paintPaperStrip(QPainter& p) const
{
    const TStripPrintStyle& style = *m_options.Print;
    const TStripScale& s = m_scale;
    const TSignalFrames& signal = m_signal;
    const std::int64_t first = std::max<std::int64_t>(0, s.PaperXToSample(1));
    const std::int64_t last = std::min<std::int64_t>(signal.Count - 1, s.PaperXToSample(s.Width - 1));
    TStripWalk walk;
    walk.FirstVisible = static_cast<std::int32_t>(first + 1);
    // Starts one below FirstVisible, an empty range: if the loop draws nothing, the pacemaker
    // trace, which runs between the two, draws nothing either.
    walk.LastVisible = static_cast<std::int32_t>(first);

    std::vector<int> leads;
    for (int k = 0; k < 3; ++k)
        if (shown(k) && signal.HasLead(k))
            leads.push_back(k);
    const SYSTEMTIME& start = m_study.Signal->StartTime;
    const bool timed = core::IsValidSystemTime(start);
    std::vector<std::int64_t> seconds;
    std::vector<std::int32_t> beats;
    std::vector<std::pair<std::int32_t, color::Entry>> spikes;
    const bool pacerShown = shown(3) && signal.PacerChannel >= 0;
    // The traces keep to the picture above the row of second marks: a complex taller than its row
    // would otherwise cross out the time captions. The letters along the top rise clear of the
    // traces by themselves.
    p.save();
    // Intersecting keeps whatever clip the caller has set. Without labels no row is reserved and
    // the full height is used.
    p.setClipRect(QRect(0, 0, s.Width, style.Labels ? paperTickTop(s.Height, m_options.Font) : s.Height),
        Qt::IntersectClip);
    {
        // The inner block ends the life of the traces, and so draws their last polylines, before
        // the pacemaker channel is painted and the clip is restored.
        PaperTraces traces(p, 2 * style.Pen, static_cast<int>(leads.size()));
        PaperSpanCursor spans(m_study);
        for (std::int64_t i = first; i <= last; ++i) {
            const TSampleMark& mark = spans.at(i);
            const int x = s.PaperSampleToX(i);
            if (x >= s.Width)
                break;
            // The colour is set before the point is added, so the segment leading to a sample
            // takes that sample's colour.
            traces.setColor(paperColor(mark.ColorEntry));
            for (std::size_t n = 0; n < leads.size(); ++n)
                traces.point(static_cast<int>(n),
                    QPoint(x, s.ValueToY(signal.Value(i, leads[n]), s.Baselines[static_cast<std::size_t>(leads[n])])));
            walk.LastVisible = static_cast<std::int32_t>(i);
            // At 4 ms per sample, a start at 200 ms past the second puts the first mark at sample
            // 200 (200 + 800 = 1000) and the next at 450.
            if (timed && (start.wMilliseconds + 4 * i) % 1000 == 0)
                seconds.push_back(i);
            if (!spans.fresh() || mark.Complex == nullptr)
                continue;
            // A beat can be met again in a following span; comparing with the last index keeps it
            // from being listed twice in a row.
            if (beats.empty() || beats.back() != mark.Index)
                beats.push_back(mark.Index);
            const TComplex& beat = *mark.Complex;
            if (beat.Class != formats::ComplexClassPaced)
                continue;
            // The upper half of the record's first field is the atrial spike, the lower the
            // ventricular one.
            const std::pair<std::int16_t, color::Entry> offsets[2]
                = { { beat.AtrialSpike, color::AtrialPacing }, { beat.VentricularSpike, color::VentricularPacing } };
            for (const auto& [offset, entry] : offsets) {
                // Spikes are stored as offsets from the beat's position, and an offset of 0 means
                // there is no such spike.
                if (offset == 0)
                    continue;
                const std::int32_t at = beat.Position + offset;
                // With the pacemaker channel chosen, spikes are gathered for recolouring its
                // trace; otherwise each becomes an arrow at once.
                if (shown(3))
                    spikes.emplace_back(at, entry);
                else
                    paintPaperArrow(p, s.PaperSampleToX(at));
            }
        }
    }
    if (pacerShown)
        paintPaperPacer(p, walk.FirstVisible, walk.LastVisible, spikes);
    p.restore();
    // Drawn after the restore, because the second marks lie in the row that the clip cuts off.
    if (style.Labels) {
        paintPaperTicks(p, seconds);
        paintPaperLetters(p, beats);
    }
    return walk;
}

void TStripPainter::paintPaperArrow(QPainter& p, int x) const
{
    const TStripScale& s = m_scale;
    if (x < 0 || x >= s.Width)
        return;
    const int mmX = wholeCm(s.PixelsPerCmX) / 10;
    const int mmY = wholeCm(s.PixelsPerCmY) / 10;
    const QColor color = m_options.Print->Colored ? QColor(0, 0, 128) : QColor(Qt::black);
    // With 11 pixels per millimetre the shaft runs from y = 5 to the tip at 44, and the head spans
    // x - 5 to x + 5 at y = 22.
    DrawSolidLine(p, x, mmY / 2, x, 4 * mmY, color, m_options.Print->Pen);
    const QPoint head[] = { { x, 4 * mmY }, { x - mmX / 2, 2 * mmY }, { x + mmX / 2, 2 * mmY } };
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head, 3);
    p.setBrush(Qt::NoBrush);
}

// Draws the whole channel in the normal colour, then goes over the stretch around each spike in
// the spike's colour. Each pass has its own PaperTraces, which draws when the pass ends, so the
// spikes come out on top.
void TStripPainter::paintPaperPacer(QPainter& p, std::int64_t from, std::int64_t to,
    const std::vector<std::pair<std::int32_t, color::Entry>>& spikes) const
{
    const TStripScale& s = m_scale;
    const int channel = m_signal.PacerChannel;
    const auto trace = [&](std::int64_t a, std::int64_t b, const QColor& color) {
        // Cut to the walked range: with from = 1, a spike at sample 3 is redrawn from 1 to 11. A
        // spike wholly outside gives a > b and draws nothing.
        a = std::max<std::int64_t>(a, from);
        b = std::min<std::int64_t>(b, to);
        PaperTraces traces(p, 2 * m_options.Print->Pen, 1);
        traces.setColor(color);
        for (std::int64_t i = a; i <= b; ++i) {
            const int x = s.PaperSampleToX(i);
            if (x >= s.Width)
                break;
            traces.point(0, QPoint(x, s.PaperPacerValueToY(m_signal.Value(i, channel), s.Baselines[3])));
        }
    };
    trace(from, to, paperColor(color::ClassNormal));
    if (!m_options.Print->Colored)
        return;
    for (const auto& [at, entry] : spikes)
        trace(static_cast<std::int64_t>(at) - kPaperSpikeReach, static_cast<std::int64_t>(at) + kPaperSpikeReach,
            m_surface.Color(entry));
}

void TStripPainter::paintPaperTicks(QPainter& p, const std::vector<std::int64_t>& seconds) const
{
    const TStripScale& s = m_scale;
    // Pixels per second, 250 for 100 pixels per centimetre at Speed 250. It divides the caption
    // width below, so zero has to return first.
    const int perSecond = wholeCm(s.PixelsPerCmX) * std::max(s.Speed, 1) / 100;
    if (perSecond <= 0)
        return;
    const QFont& font = m_options.Font;
    const int h = PaperTextHeight(font);
    const QColor color = paperTextColor(m_options.Print->Colored);
    for (const std::int64_t sample : seconds) {
        SYSTEMTIME time {};
        if (!m_study.Signal->SampleToSystemTime(sample, time))
            continue;
        const QString text
            = QString::fromStdString(core::FormatDateTime(core::kLongTimeFormat, core::SystemTimeToDateTime(time)));
        const int w = PaperTextWidth(font, text);
        // Captions are thinned so that they do not overlap: a text 300 wide at 250 pixels per
        // second gives 300 / 250 + 1 = 2, every second one. Counting from the start of the day
        // keeps the choice independent of where the strip begins.
        const int period = w / perSecond + 1;
        const int secondOfDay = time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
        if (secondOfDay % period != 0)
            continue;
        const int x = s.PaperSampleToX(sample);
        if (x - w / 2 < 0 || x - w / 2 + w > s.Width)
            continue; // sticking out: neither the text nor its tick
        DrawSolidLine(p, x, paperTickTop(s.Height, font), x, s.Height - h - h / 2, color, m_options.Print->Pen);
        DrawPaperText(p, x - w / 2, s.Height - h - h / 2, text, color);
    }
}

void TStripPainter::paintPaperLetters(QPainter& p, const std::vector<std::int32_t>& beats) const
{
    if (m_study.Complexes == nullptr)
        return;
    const TStripPrintStyle& style = *m_options.Print;
    const TStripScale& s = m_scale;
    const QFont& small = style.SmallFont;
    const QFont saved = p.font();
    // The painter's font has to match the one the widths are measured in; it is put back at the
    // end.
    p.setFont(small);
    const int h = PaperTextHeight(small);
    // Centres the letters' line one centimetre below the strip's top.
    const int top = wholeCm(s.PixelsPerCmY) - h / 2;
    const QColor textColor = paperTextColor(style.Colored);
    const TComplexList& list = *m_study.Complexes;
    // A beat's letter stands over its own complex: a tall R wave would run into it, so the letter
    // rises above the traces beneath it, as far as the strip's top.
    const TSignalFrames& signal = m_signal;
    // Traces are two pens wide, so this leaves a gap around the line's centre as wide as the trace
    // itself.
    const int reach = 2 * style.Pen;
    const auto clearOfTraces = [&](int left, int width, int y, int height) {
        const std::int64_t from = std::max<std::int64_t>(0, s.PaperXToSample(left - reach));
        const std::int64_t to = std::min<std::int64_t>(signal.Count - 1, s.PaperXToSample(left + width + reach));
        for (int k = 0; k < 3; ++k) {
            if (!shown(k) || !signal.HasLead(k))
                continue;
            for (std::int64_t i = from; i <= to; ++i) {
                const int trace = s.ValueToY(signal.Value(i, k), s.Baselines[static_cast<std::size_t>(k)]);
                // y only ever moves up, so samples already checked stay clear and one pass over
                // the leads is enough. With y = 103, height 30 and reach 4, a trace at 120 reaches
                // into the letter (116 < 133) and lifts it to y = 86.
                if (trace - reach < y + height)
                    y = trace - reach - height;
            }
        }
        // Where a trace comes too near the top there is no room left, and the letter stays at 0
        // over it.
        return std::max(0, y);
    };
    // The labels share the letters' line: a label keeps half a millimetre from the letters on
    // either side, shortened to its bare number where the whole label would run into them.
    const int pad = wholeCm(s.PixelsPerCmX) / 20;
    int previousX = 0;
    int previousHalf = 0;
    for (std::size_t n = 0; n < beats.size(); ++n) {
        if (beats[n] < 0 || beats[n] >= list.Count())
            continue;
        const TComplex& beat = *list[beats[n]];
        const int x = s.PaperSampleToX(beat.Position);
        const QString letter(QLatin1Char(beat.Class));
        const int w = PaperTextWidth(small, letter);
        if (x - w / 2 >= 0 && x - w / 2 + w <= s.Width) {
            const TSampleMark mark = GetSampleMark(&list, m_study.Violates, beat.Position, false);
            DrawPaperText(p, x - w / 2, clearOfTraces(x - w / 2, w, top, h), letter, paperColor(mark.ColorEntry));
        }
        if (n > 0) {
            bool raised = false;
            // The gap between the two letters less the padding: beats at 300 and 500 with half
            // widths of 10 and a pad of 5 leave 200 - 10 - 10 - 10 = 170 pixels.
            const int free = x - previousX - previousHalf - (w + 1) / 2 - 2 * pad;
            const QString label = PaperIntervalLabel(s, small, m_options.RRAsHrate, beat.Rr, &raised, free);
            const int labelWidth = label.isEmpty() ? 0 : PaperTextWidth(small, label) + (raised ? 6 : 0);
            const int left = (previousX + x) / 2 - labelWidth / 2;
            // An interval that runs off the paper keeps its label only where all of it prints: the
            // picture's edge would cut the rest.
            if (!label.isEmpty() && left >= 0 && left + labelWidth <= s.Width) {
                DrawPaperText(p, left, top, label, textColor);
                if (raised) {
                    p.setFont(style.RaisedFont);
                    const QString minusOne = QStringLiteral("-1");
                    // The "-1" ends at the label's right edge and sits an eighth of the text
                    // height higher; the small font must return before the next beat is measured
                    // against it and drawn.
                    DrawPaperText(p, left + labelWidth - PaperTextWidth(style.RaisedFont, minusOne), top - h / 8,
                        minusOne, textColor);
                    p.setFont(small);
                }
            }
        }
        // Updated even when the letter itself did not fit on the paper, so the next interval is
        // still centred between its two beats.
        previousX = x;
        previousHalf = (w + 1) / 2;
    }
    p.setFont(saved);
}

void TStripPainter::paintPaperBrackets(QPainter& p) const
{
    const TStripPrintStyle& style = *m_options.Print;
    // Both ends must be set; a negative one leaves out the pair.
    if (style.BracketFirst < 0 || style.BracketLast < 0)
        return;
    const TStripScale& s = m_scale;
    const int mmX = wholeCm(s.PixelsPerCmX) / 10;
    const int mmY = wholeCm(s.PixelsPerCmY) / 10;
    const int top = s.Height / 2 - 7 * mmY;
    const int bottom = s.Height / 2 + 7 * mmY;
    // The arms point towards each other, right from the first and left from the last. At 11 pixels
    // per millimetre they are 22 long, on a stem reaching 77 above and below the middle.
    for (const auto& [sample, arm] :
        { std::pair { style.BracketFirst, 2 * mmX }, std::pair { style.BracketLast, -2 * mmX } }) {
        const int x = s.PaperSampleToX(sample);
        // Each bracket is judged alone, so one near the edge is dropped while the other can still
        // be drawn.
        if (x < 4 || x > s.Width - 1 - 4)
            continue;
        DrawSolidLine(p, x, top, x, bottom, Qt::black, style.Pen);
        DrawSolidLine(p, x, top, x + arm, top, Qt::black, style.Pen);
        DrawSolidLine(p, x, bottom, x + arm, bottom, Qt::black, style.Pen);
    }
}

TStripWalk TStripPainter::paintPaperFolded(QPainter& p) const
{
    const TStripPrintStyle& style = *m_options.Print;
    const TStripScale& s = m_scale;
    const TSignalFrames& signal = m_signal;
    TStripWalk walk;
    // This stays the answer when there is no channel to draw.
    walk.FirstVisible = walk.LastVisible = s.Position;
    paintPaperBrackets(p);
    // If the signal lacks the active lead, the pacemaker channel is drawn in its place.
    const bool pacer = !signal.HasLead(m_options.ActiveLead);
    if (pacer && signal.PacerChannel < 0)
        return walk;
    const int channel = pacer ? signal.PacerChannel : m_options.ActiveLead;
    std::int64_t firstDrawn = s.Position;
    std::int64_t lastDrawn = s.Position;
    std::vector<std::pair<std::int32_t, color::Entry>> spikes;
    // Where each drawn sample of the pacemaker channel went, for redrawing its spikes.
    std::vector<std::pair<std::int64_t, QPoint>> placed;
    {
        PaperTraces traces(p, 2 * style.Pen, 1);
        PaperSpanCursor spans(m_study);
        for (const int direction : { -1, 1 }) {
            // Reset for each direction, so the forward walk begins afresh at the position instead
            // of being joined to the far end of the backward one.
            bool started = false;
            WalkPaperRows(
                s, 0, signal.Count - 1, direction, s.Position, [&](std::int64_t k, int x, int baseline, bool newRow) {
                    const std::int32_t value = signal.Value(k, channel);
                    const QPoint point(x, pacer ? s.PaperPacerValueToY(value, baseline) : s.ValueToY(value, baseline));
                    const TSampleMark& mark = spans.at(k);
                    // The pacemaker trace keeps one colour here; its spikes are coloured
                    // afterwards from the placed points.
                    traces.setColor(pacer ? paperColor(color::ClassNormal) : paperColor(mark.ColorEntry));
                    if (newRow || !started)
                        traces.restart(0, point);
                    else
                        traces.point(0, point);
                    started = true;
                    firstDrawn = std::min(firstDrawn, k);
                    lastDrawn = std::max(lastDrawn, k);
                    if (!pacer)
                        return;
                    placed.emplace_back(k, point);
                    // The beat around the position can be met in both walks; its spikes are then
                    // listed twice and simply drawn over again.
                    if (spans.fresh() && mark.Complex != nullptr && mark.Complex->Class == formats::ComplexClassPaced) {
                        const TComplex& beat = *mark.Complex;
                        if (beat.AtrialSpike != 0)
                            spikes.emplace_back(beat.Position + beat.AtrialSpike, color::AtrialPacing);
                        if (beat.VentricularSpike != 0)
                            spikes.emplace_back(beat.Position + beat.VentricularSpike, color::VentricularPacing);
                    }
                });
        }
    }
    walk.FirstVisible = static_cast<std::int32_t>(firstDrawn);
    walk.LastVisible = static_cast<std::int32_t>(lastDrawn);
    if (!pacer || !style.Colored || spikes.empty())
        return walk;
    // The walk went backwards then forwards: order the placed points by sample, the row starts
    // (a sample placed twice) kept with the row they start.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, entry] : spikes) {
        QPolygon line;
        // The binary search relies on the sort above and finds the first point at or after the
        // spike less the reach.
        const auto from
            = std::lower_bound(placed.begin(), placed.end(), static_cast<std::int64_t>(at) - kPaperSpikeReach,
                [](const auto& q, std::int64_t k) { return q.first < k; });
        p.setPen(QPen(m_surface.Color(entry), 2 * style.Pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (auto it = from; it != placed.end() && it->first <= at + kPaperSpikeReach; ++it) {
            // A jump of more than half the row pitch is taken as a change of row and ends the
            // polyline, so no line runs between rows: with a pitch of 100, a step of 51 pixels
            // splits it and one of 50 does not.
            if (!line.isEmpty() && std::abs(it->second.y() - line.back().y()) > s.RowPitch / 2) {
                p.drawPolyline(line);
                line.clear();
            }
            line.append(it->second);
        }
        p.drawPolyline(line);
    }
    return walk;
}

} // namespace render
