#include "reports/ecgprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainter>
#include <QPolygon>

#include "foundation/textutils.h"
#include "platform/core/datetime.h"
#include "platform/core/format.h"
#include "render/ecgviewmath.h"
#include "render/samplemark.h"
#include "render/stripstudy.h"
#include "study/recognize/beats/complexlist.h"
#include "study/signal/ecgsource.h"

namespace {

constexpr int kSpikeHalfWidth = 8; // samples redrawn on either side of a pacemaker spike

// Segments of one colour gathered into one polyline per channel, so that a vector device gets a
// record per span and channel rather than one per segment. A colour change or a row change ends
// the polylines; the next ones go on from their last points.
class Traces
{
public:
    Traces(QPainter& painter, int width, int channels)
        : m_painter(painter)
        , m_width(width)
        , m_lines(static_cast<std::size_t>(channels))
    {
    }
    ~Traces() { flush(); }
    Traces(const Traces&) = delete;
    Traces& operator=(const Traces&) = delete;

    void setColor(const QColor& color)
    {
        if (color == m_color)
            return;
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
        draw(line);
        line.clear();
        line.append(p);
    }
    void flush()
    {
        for (QPolygon& line : m_lines) {
            if (line.isEmpty())
                continue;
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
class SpanCursor
{
public:
    explicit SpanCursor(const render::TStripStudy& study)
        : m_study(study)
    {
    }
    const render::TSampleMark& at(std::int64_t sample)
    {
        if (!m_valid || sample < m_mark.SpanStart || sample > m_mark.SpanEnd) {
            m_mark
                = render::GetSampleMark(m_study.Complexes, m_study.Violates, static_cast<std::int32_t>(sample), false);
            m_mark.SpanStart = std::min<std::int32_t>(m_mark.SpanStart, static_cast<std::int32_t>(sample));
            m_mark.SpanEnd = std::max<std::int32_t>(m_mark.SpanEnd, static_cast<std::int32_t>(sample));
            m_valid = true;
            m_fresh = true;
        } else {
            m_fresh = false;
        }
        return m_mark;
    }
    bool fresh() const { return m_fresh; } // the last lookup entered a new span

private:
    const render::TStripStudy& m_study;
    render::TSampleMark m_mark;
    bool m_valid = false;
    bool m_fresh = false;
};

} // namespace

TEcgPrint::TEcgPrint()
{
    Speed = 250;
}

QString TEcgPrint::ScaleText(int amplitude, int speed)
{
    if (speed % 10 != 0)
        return QString::fromStdString(core::Format("%d мм/мВ, %1.1f мм/сек", amplitude, speed / 10.0));
    return QString::fromStdString(core::Format("%d мм/мВ, %d мм/сек", amplitude, speed / 10));
}

int TEcgPrint::SampleToX(std::int64_t sample) const
{
    return static_cast<int>(std::trunc(
        std::max(Speed, 1) * static_cast<double>(sample - CenterSample) * PixelsPerCmX * 4e-5 + WidthPx / 2));
}

std::int64_t TEcgPrint::XToSample(int x) const
{
    const double perPixel = 25000.0 / (static_cast<double>(std::max(Speed, 1)) * std::max(PixelsPerCmX, 1));
    return static_cast<std::int64_t>(render::detail::RoundHalfUp(perPixel * (x - WidthPx / 2))) + CenterSample;
}

int TEcgPrint::LeadY(std::int32_t value, int baseline) const
{
    const std::int64_t product = static_cast<std::int64_t>(value - ZeroLevel) * Amplitude * PixelsPerCmY;
    return static_cast<int>(std::trunc(baseline + product / AdcScale));
}

int TEcgPrint::PacerY(std::int32_t value, int baseline) const
{
    const std::int64_t product = (static_cast<std::int64_t>(value) - 2 * ZeroLevel) * Amplitude * PixelsPerCmY;
    return static_cast<int>(std::trunc(baseline + product / (4 * AdcScale)));
}

int TEcgPrint::RowCount() const
{
    if (Disclosure)
        return 1;
    return int(ShowLead1) + int(ShowLead2) + int(ShowLead3) + int(ShowPacer);
}

void TEcgPrint::PlaceBaselines()
{
    Baselines = {};
    const int cm = PixelsPerCmY;
    const int h = HeightPx;
    const auto snap = [&](int v) { return Compact ? v : RoundToMultiple(v, cm); };
    const auto snapTwice = [&](int v) { return Compact ? v : RoundToMultiple(RoundToMultiple(v, 10), cm); };
    std::array<int, 4> rows {};
    const int count = RowCount();
    switch (count) {
    case 0:
        return; // nothing shown: no baselines
    case 1:
        rows[0] = snap(h / 2);
        LeadSpacing = Disclosure ? Amplitude * cm / 5 : std::numeric_limits<int>::max();
        break;
    case 2:
        LeadSpacing = Compact ? h / 2 : RoundToMultiple(h / 2, cm) - cm;
        rows[0] = snapTwice((h - LeadSpacing) / 2);
        rows[1] = rows[0] + LeadSpacing;
        break;
    case 3:
        LeadSpacing = RoundDownToMultiple(h / 3, cm) + (Compact ? cm / 4 : 0);
        rows[1] = snap(h / 2);
        rows[0] = rows[1] - LeadSpacing;
        rows[2] = rows[1] + LeadSpacing;
        break;
    default:
        LeadSpacing = RoundDownToMultiple(h / 4, cm);
        rows[1] = snapTwice((h - LeadSpacing) / 2);
        rows[0] = rows[1] - LeadSpacing;
        rows[2] = rows[1] + LeadSpacing;
        rows[3] = rows[1] + 2 * LeadSpacing;
        break;
    }
    if (Disclosure) {
        Baselines[0] = rows[0];
        return;
    }
    const bool shown[4] = { ShowLead1, ShowLead2, ShowLead3, ShowPacer };
    for (std::size_t channel = 0, row = 0; channel < 4; ++channel)
        if (shown[channel])
            Baselines[channel] = rows[row++];
}

bool TEcgPrint::SetUp()
{
    const render::TSignalFrames signal(Strip != nullptr ? Strip->Signal : nullptr);
    Study.AdcBits = signal.AdcBits;
    PixelsPerCmX = PaperPixelsPerCm(Resolution);
    PixelsPerCmY = PaperPixelsPerCm(Resolution);
    WidthPx = std::max(0, static_cast<int>(std::trunc(PixelsPerCmX * WidthMm * 0.1)));
    HeightPx = std::max(0, static_cast<int>(std::trunc(PixelsPerCmY * HeightMm * 0.1)));
    if (WidthPx == 0 || HeightPx == 0)
        return false;
    FontSize = FontPointsOf(Resolution);
    SmallFontSize = static_cast<int>(std::trunc(Resolution * 0.1));
    AdcScale = render::AdcScaleOf(signal.AdcBits);
    ZeroLevel = render::AdcZeroOf(signal.AdcBits);
    PlaceBaselines();
    return true;
}

const QPicture& TEcgPrint::Render()
{
    if (!SetUp() || !StartPaperCanvas()) {
        Metafile = QPicture();
        return Metafile;
    }
    const render::TSignalFrames signal(Strip != nullptr ? Strip->Signal : nullptr);
    PaintPaper(!Disclosure && signal.Leads == 3 ? Baselines[1] : Baselines[0]);
    if (Disclosure) {
        PaintDisclosure(signal);
    } else {
        if (!Compact) {
            const bool shown[4] = { ShowLead1, ShowLead2, ShowLead3, ShowPacer };
            const QString labels[4]
                = { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("P") };
            for (std::size_t channel = 0; channel < 4; ++channel)
                if (shown[channel])
                    PaintPulse(Baselines[channel], labels[channel]);
        }
        PaintStrip(signal);
    }
    FinishPaper();
    return Metafile;
}

QColor TEcgPrint::MarkColor(int entry) const
{
    return Colored ? EntryColor(entry) : QColor(Qt::black);
}

QString TEcgPrint::SampleTimeText(std::int64_t sample) const
{
    SYSTEMTIME time {};
    if (Strip == nullptr || Strip->Signal == nullptr || !Strip->Signal->SampleToSystemTime(sample, time))
        return {};
    return QString::fromStdString(core::FormatDateTime(core::kLongTimeFormat, core::SystemTimeToDateTime(time)));
}

void TEcgPrint::PaintStrip(const render::TSignalFrames& signal)
{
    if (signal.Empty())
        return;
    const int mm = PixelsPerCmX / 10;
    const std::int64_t first = std::max<std::int64_t>(0, XToSample(1));
    const std::int64_t last = std::min<std::int64_t>(signal.Count - 1, XToSample(WidthPx - 1));
    StripFirst = static_cast<std::int32_t>(first + 1);
    StripLast = static_cast<std::int32_t>(first);

    const bool shown[3] = { ShowLead1, ShowLead2, ShowLead3 };
    std::vector<int> leads;
    for (int k = 0; k < 3; ++k)
        if (shown[k] && signal.HasLead(k))
            leads.push_back(k);
    const SYSTEMTIME& start = Strip->Signal->StartTime;
    const bool timed = core::IsValidSystemTime(start);
    std::vector<std::int64_t> seconds;
    std::vector<std::int32_t> beats;
    std::vector<std::pair<std::int32_t, int>> spikes;
    const bool pacerShown = ShowPacer && signal.PacerChannel >= 0;

    {
        Traces traces(*Canvas, 2 * Pen, static_cast<int>(leads.size()));
        SpanCursor spans(*Strip);
        for (std::int64_t i = first; i <= last; ++i) {
            const render::TSampleMark& mark = spans.at(i);
            const int x = SampleToX(i);
            if (x >= WidthPx)
                break;
            traces.setColor(MarkColor(mark.ColorEntry));
            for (std::size_t n = 0; n < leads.size(); ++n)
                traces.point(static_cast<int>(n),
                    QPoint(x, LeadY(signal.Value(i, leads[n]), Baselines[static_cast<std::size_t>(leads[n])])));
            StripLast = static_cast<std::int32_t>(i);
            if (timed && (start.wMilliseconds + 4 * i) % 1000 == 0)
                seconds.push_back(i);
            if (!spans.fresh() || mark.Complex == nullptr)
                continue;
            if (beats.empty() || beats.back() != mark.Index)
                beats.push_back(mark.Index);
            const TComplex& beat = *mark.Complex;
            if (beat.Class != formats::ComplexClassPaced)
                continue;
            // The upper half of the record's first field is the atrial spike, the lower the
            // ventricular one.
            const std::pair<std::int16_t, int> offsets[2]
                = { { beat.AtrialSpike, color::AtrialPacing }, { beat.VentricularSpike, color::VentricularPacing } };
            for (const auto& [offset, entry] : offsets) {
                if (offset == 0)
                    continue;
                const std::int32_t at = beat.Position + offset;
                if (ShowPacer)
                    spikes.emplace_back(at, entry);
                else
                    PaintArrow(SampleToX(at));
            }
        }
    }
    if (pacerShown)
        PaintPacer(signal, StripFirst, StripLast, Baselines[3], spikes);

    if (!Compact) {
        PaintTicks(seconds);
        PaintLetters(beats);
        if (!Caption.isEmpty())
            DrawPaperBox(2 * mm, 2 * mm, Caption);
        DrawPaperBox(-2 * mm, 2 * mm, ScaleText(Amplitude, Speed));
    } else {
        DrawPaperBox(2 * mm, 2 * mm, SampleTimeText(CenterSample));
    }
}

void TEcgPrint::PaintArrow(int x)
{
    if (x < 0 || x >= WidthPx)
        return;
    const int mmX = PixelsPerCmX / 10;
    const int mmY = PixelsPerCmY / 10;
    const QColor color = Colored ? QColor(0, 0, 128) : QColor(Qt::black);
    DrawSolidLine(x, mmY / 2, x, 4 * mmY, color, Pen);
    const QPoint head[] = { { x, 4 * mmY }, { x - mmX / 2, 2 * mmY }, { x + mmX / 2, 2 * mmY } };
    Canvas->setPen(Qt::NoPen);
    Canvas->setBrush(color);
    Canvas->drawPolygon(head, 3);
    Canvas->setBrush(Qt::NoBrush);
}

void TEcgPrint::PaintPacer(const render::TSignalFrames& signal, std::int64_t from, std::int64_t to, int baseline,
    const std::vector<std::pair<std::int32_t, int>>& spikes)
{
    const auto trace = [&](std::int64_t a, std::int64_t b, const QColor& color) {
        a = std::max<std::int64_t>(a, from);
        b = std::min<std::int64_t>(b, to);
        Traces traces(*Canvas, 2 * Pen, 1);
        traces.setColor(color);
        for (std::int64_t i = a; i <= b; ++i) {
            const int x = SampleToX(i);
            if (x >= WidthPx)
                break;
            traces.point(0, QPoint(x, PacerY(signal.Value(i, signal.PacerChannel), baseline)));
        }
    };
    trace(from, to, MarkColor(color::ClassNormal));
    if (!Colored)
        return;
    for (const auto& [at, entry] : spikes)
        trace(static_cast<std::int64_t>(at) - kSpikeHalfWidth, static_cast<std::int64_t>(at) + kSpikeHalfWidth,
            EntryColor(entry));
}

void TEcgPrint::PaintTicks(const std::vector<std::int64_t>& seconds)
{
    const int perSecond = PixelsPerCmX * std::max(Speed, 1) / 100;
    if (perSecond <= 0)
        return;
    const int h = TextHeight();
    const QColor color = TextColor();
    for (const std::int64_t sample : seconds) {
        SYSTEMTIME time {};
        if (!Strip->Signal->SampleToSystemTime(sample, time))
            continue;
        const QString text
            = QString::fromStdString(core::FormatDateTime(core::kLongTimeFormat, core::SystemTimeToDateTime(time)));
        const int w = TextWidth(text);
        const int period = w / perSecond + 1;
        const int secondOfDay = time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
        if (secondOfDay % period != 0)
            continue;
        const int x = SampleToX(sample);
        if (x - w / 2 < 0 || x - w / 2 + w > WidthPx)
            continue; // sticking out: neither the text nor its tick
        DrawSolidLine(x, HeightPx - 2 * h, x, HeightPx - h - h / 2, color, Pen);
        DrawTextAt(x - w / 2, HeightPx - h - h / 2, text, color);
    }
}

int TEcgPrint::IntervalRoom(int rr) const
{
    QFont small = PictureFont(SmallFontSize);
    small.setBold(true);
    return rr * std::max(Speed, 1) * PixelsPerCmX / 25000 - TextWidth(small, QStringLiteral("0"));
}

QString TEcgPrint::IntervalLabel(int rr, bool* raised) const
{
    if (raised != nullptr)
        *raised = false;
    if (RRAsHrate && rr == 0)
        return {};
    QFont small = PictureFont(SmallFontSize);
    small.setBold(true);
    const int room = IntervalRoom(rr);
    const QString number = RRAsHrate ? QString::number(15000 / rr) : QString::number(rr * 4);
    const QString full = RRAsHrate ? number + QStringLiteral("м") : number + QStringLiteral("мс");
    const int fullWidth = TextWidth(small, full) + (RRAsHrate ? 6 : 0);
    if (fullWidth < room) {
        if (raised != nullptr)
            *raised = RRAsHrate;
        return full;
    }
    if (TextWidth(small, number) < room)
        return number;
    return {};
}

void TEcgPrint::PaintLetters(const std::vector<std::int32_t>& beats)
{
    if (Strip == nullptr || Strip->Complexes == nullptr)
        return;
    QFont small = PictureFont(SmallFontSize);
    small.setBold(true);
    const QFont saved = Canvas->font();
    Canvas->setFont(small);
    const int h = TextHeight(small);
    const int top = PixelsPerCmY - h / 2;
    const TComplexList& list = *Strip->Complexes;
    int previousX = 0;
    for (std::size_t n = 0; n < beats.size(); ++n) {
        if (beats[n] < 0 || beats[n] >= list.Count())
            continue;
        const TComplex& beat = *list[beats[n]];
        const int x = SampleToX(beat.Position);
        const QString letter(QLatin1Char(beat.Class));
        const int w = TextWidth(small, letter);
        if (x - w / 2 >= 0 && x - w / 2 + w <= WidthPx) {
            const render::TSampleMark mark = render::GetSampleMark(&list, Strip->Violates, beat.Position, false);
            DrawTextAt(x - w / 2, top, letter, MarkColor(mark.ColorEntry));
        }
        if (n > 0) {
            bool raised = false;
            const QString label = IntervalLabel(beat.Rr, &raised);
            if (!label.isEmpty()) {
                const int labelWidth = TextWidth(small, label) + (raised ? 6 : 0);
                const int left = (previousX + x) / 2 - labelWidth / 2;
                DrawTextAt(left, top, label, TextColor());
                if (raised) {
                    QFont power = PictureFont(SmallFontSize * 2 / 3);
                    power.setBold(true);
                    Canvas->setFont(power);
                    const QString minusOne = QStringLiteral("-1");
                    DrawTextAt(left + labelWidth - TextWidth(power, minusOne), top - h / 8, minusOne, TextColor());
                    Canvas->setFont(small);
                }
            }
        }
        previousX = x;
    }
    Canvas->setFont(saved);
}

std::int64_t TEcgPrint::WalkRows(std::int64_t lowest, std::int64_t highest, int direction, std::int64_t centre,
    const std::function<void(std::int64_t sample, int x, int baseline, bool newRow)>& visit) const
{
    const int spacing = std::max(1, LeadSpacing);
    const double perSample = std::max(Speed, 1) * PixelsPerCmX * 4e-5;
    const auto columnOf = [&](std::int64_t s) {
        return static_cast<std::int64_t>(std::trunc(perSample * static_cast<double>(s - centre) + WidthPx / 2));
    };
    int baseline = Baselines[0];
    std::int64_t shift = 0;
    std::int64_t visited = 0;
    std::int64_t previous = centre;
    for (std::int64_t s = centre; s >= lowest && s <= highest; s += direction) {
        std::int64_t x = columnOf(s) + shift;
        const bool leftOut = direction < 0 && x < 0;
        const bool rightOut = direction > 0 && x >= WidthPx;
        if (leftOut || rightOut) {
            const int next = baseline + (leftOut ? -spacing : spacing);
            if (leftOut ? next < spacing / 2 : HeightPx - next < spacing / 2)
                break;
            baseline = next;
            shift += leftOut ? WidthPx : -WidthPx;
            x += leftOut ? WidthPx : -WidthPx;
            if (visit)
                visit(previous, static_cast<int>(columnOf(previous) + shift), baseline, true);
        }
        if (visit)
            visit(s, static_cast<int>(x), baseline, false);
        ++visited;
        previous = s;
    }
    return visited;
}

void TEcgPrint::PaintBrackets()
{
    if (StripFirst < 0 || StripLast < 0)
        return;
    const int mmX = PixelsPerCmX / 10;
    const int mmY = PixelsPerCmY / 10;
    const int top = HeightPx / 2 - 7 * mmY;
    const int bottom = HeightPx / 2 + 7 * mmY;
    for (const auto& [sample, arm] : { std::pair { StripFirst, 2 * mmX }, std::pair { StripLast, -2 * mmX } }) {
        const int x = SampleToX(sample);
        if (x < 4 || x > WidthPx - 1 - 4)
            continue;
        DrawSolidLine(x, top, x, bottom, Qt::black, Pen);
        DrawSolidLine(x, top, x + arm, top, Qt::black, Pen);
        DrawSolidLine(x, bottom, x + arm, bottom, Qt::black, Pen);
    }
}

void TEcgPrint::PaintDisclosure(const render::TSignalFrames& signal)
{
    if (signal.Empty())
        return;
    const int mm = PixelsPerCmX / 10;
    PaintBrackets();
    const bool pacer = !signal.HasLead(ActiveLead);
    if (pacer && signal.PacerChannel < 0)
        return;
    const int channel = pacer ? signal.PacerChannel : ActiveLead;
    std::int64_t firstDrawn = CenterSample;
    std::int64_t lastDrawn = CenterSample;
    std::vector<std::pair<std::int32_t, int>> spikes;
    // Where each drawn sample of the pacemaker channel went, for redrawing its spikes.
    std::vector<std::pair<std::int64_t, QPoint>> placed;
    {
        Traces traces(*Canvas, 2 * Pen, 1);
        SpanCursor spans(*Strip);
        for (const int direction : { -1, 1 }) {
            bool started = false;
            WalkRows(
                0, signal.Count - 1, direction, CenterSample, [&](std::int64_t s, int x, int baseline, bool newRow) {
                    const std::int32_t value = signal.Value(s, channel);
                    const QPoint point(x, pacer ? PacerY(value, baseline) : LeadY(value, baseline));
                    const render::TSampleMark& mark = spans.at(s);
                    traces.setColor(pacer ? MarkColor(color::ClassNormal) : MarkColor(mark.ColorEntry));
                    if (newRow || !started)
                        traces.restart(0, point);
                    else
                        traces.point(0, point);
                    started = true;
                    firstDrawn = std::min(firstDrawn, s);
                    lastDrawn = std::max(lastDrawn, s);
                    if (!pacer)
                        return;
                    placed.emplace_back(s, point);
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
    if (pacer && Colored && !spikes.empty()) {
        // The walk went backwards then forwards: order the placed points by sample, the row starts
        // (a sample placed twice) kept with the row they start.
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, entry] : spikes) {
            QPolygon line;
            const auto from
                = std::lower_bound(placed.begin(), placed.end(), static_cast<std::int64_t>(at) - kSpikeHalfWidth,
                    [](const auto& p, std::int64_t s) { return p.first < s; });
            Canvas->setPen(QPen(EntryColor(entry), 2 * Pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (auto it = from; it != placed.end() && it->first <= at + kSpikeHalfWidth; ++it) {
                if (!line.isEmpty() && std::abs(it->second.y() - line.back().y()) > LeadSpacing / 2) {
                    Canvas->drawPolyline(line);
                    line.clear();
                }
                line.append(it->second);
            }
            Canvas->drawPolyline(line);
        }
    }

    DrawPaperBox(2 * mm, -2 * mm, SampleTimeText(firstDrawn) + QStringLiteral(" - ") + SampleTimeText(lastDrawn));
    if (Compact)
        return;
    if (!Caption.isEmpty())
        DrawPaperBox(-2 * mm, -2 * mm, Caption);
    DrawPaperBox(2 * mm, 2 * mm,
        pacer ? QStringLiteral("Канал стимулятора") : QStringLiteral("Отведение № ") + QString::number(ActiveLead + 1));
    DrawPaperBox(-2 * mm, 2 * mm, ScaleText(Amplitude, Speed));
}

std::int64_t TEcgPrint::Capacity()
{
    if (!SetUp())
        return 0;
    if (!Disclosure)
        return XToSample(WidthPx - 1) - XToSample(1) + 1;
    const render::TSignalFrames signal(Strip != nullptr ? Strip->Signal : nullptr);
    const std::int64_t centre = signal.Count / 2;
    constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max() / 4;
    return WalkRows(-far, far, -1, centre, {}) + WalkRows(-far, far, 1, centre, {});
}
