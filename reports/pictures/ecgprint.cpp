/*
 * Draws a stretch of ECG on millimetre paper, as a strip of the shown channels or as one channel
 * folded over rows, and tells how many samples such a picture holds. SetUp derives scales, font
 * sizes, ADC levels and baselines from the public fields without a canvas, and PaperScale packs
 * them into the value that drawing, conversions and Capacity share, so counted and drawn spans
 * agree. Render then lays down paper, pulses, traces, pulse numbers and boxes, in that order. The
 * strip's visible range stays in the object for a later disclosure view, so the strip has to be
 * rendered first when brackets are wanted.
 */
#include "reports/pictures/ecgprint.h"

#include "foundation/textutils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainter>

#include "core/datetime.h"
#include "core/format.h"
#include "foundation/textutils.h"
#include "render/strip/stripgrid.h"
#include "render/strip/strippainter.h"
#include "render/strip/strippaper.h"
#include "render/strip/stripstudy.h"
#include "render/surface.h"
#include "study/signal/ecgsource.h"

TEcgPrint::TEcgPrint()
{
    Speed = 250;
}

QString TEcgPrint::ScaleText(int amplitude, int speed)
{
    // The speed is in tenths of a millimetre per second: 125 prints as 12.5, 250 as a plain 25.
    if (speed % 10 != 0)
        return QString::fromStdString(core::Format("%d мм/мВ, %1.1f мм/сек", amplitude, speed / 10.0));
    return QString::fromStdString(core::Format("%d мм/мВ, %d мм/сек", amplitude, speed / 10));
}

int TEcgPrint::SampleToX(std::int64_t sample) const
{
    return PaperScale().PaperSampleToX(sample);
}

std::int64_t TEcgPrint::XToSample(int x) const
{
    return PaperScale().PaperXToSample(x);
}

int TEcgPrint::RowCount() const
{
    // The folded view has a single base row whatever Shown says.
    if (Disclosure)
        return 1;
    return static_cast<int>(std::count(Shown.begin(), Shown.end(), true));
}

// Reads HeightPx, PixelsPerCmY and Amplitude, so SetUp has to compute the sizes before calling it.
// Outside Compact one row is snapped to a whole centimetre and the others follow at LeadSpacing;
// Compact keeps that row at its raw pixel position.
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
        // A folded row takes the height of 2 mV: 10 mm/mV at 120 pixels per cm gives 240. A lone
        // strip row has no neighbour, so its pitch is set beyond any picture height.
        LeadSpacing = Disclosure ? Amplitude * cm / 5 : std::numeric_limits<int>::max();
        break;
    case 2:
        // With h = 700 and cm = 120, half the height is 350, rounded to 360, less one centimetre
        // is 240; the rows then land on 240 and 480.
        LeadSpacing = Compact ? h / 2 : RoundToMultiple(h / 2, cm) - cm;
        rows[0] = snapTwice((h - LeadSpacing) / 2);
        rows[1] = rows[0] + LeadSpacing;
        break;
    case 3:
        // With h = 700 and cm = 120 the pitch is 120 and the rows are 240, 360 and 480; Compact
        // widens the pitch to 150 and gives 200, 350 and 500.
        LeadSpacing = RoundDownToMultiple(h / 3, cm) + (Compact ? cm / 4 : 0);
        rows[1] = snap(h / 2);
        rows[0] = rows[1] - LeadSpacing;
        rows[2] = rows[1] + LeadSpacing;
        break;
    default:
        // With h = 1000 and cm = 120 the pitch is 240, the second row snaps from 380 to 360, and
        // the rows are 120, 360, 600 and 840.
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
    // Rows are handed out to shown channels only: with channels 0 and 2 shown they get rows 0 and
    // 1, and the hidden ones keep the 0 of the reset.
    for (std::size_t channel = 0, row = 0; channel < Shown.size(); ++channel)
        if (Shown[channel])
            Baselines[channel] = rows[row++];
}

bool TEcgPrint::SetUp()
{
    const render::TSignalFrames signal(Strip != nullptr ? Strip->Signal : nullptr);
    // StartPaperCanvas computes AdcScale again from Study.AdcBits; storing the signal's own bits
    // here makes both computations give the same scale.
    Study.AdcBits = signal.AdcBits;
    PixelsPerCmX = PaperPixelsPerCm(Resolution);
    PixelsPerCmY = PaperPixelsPerCm(Resolution);
    WidthPx = std::max(0, static_cast<int>(std::trunc(PixelsPerCmX * WidthMm * 0.1)));
    HeightPx = std::max(0, static_cast<int>(std::trunc(PixelsPerCmY * HeightMm * 0.1)));
    if (WidthPx == 0 || HeightPx == 0)
        return false;
    // Both sizes truncate: 300 dpi gives 37 points for the main font and 30 for the small one.
    FontSize = FontPointsOf(Resolution);
    SmallFontSize = static_cast<int>(std::trunc(Resolution * 0.1));
    AdcScale = render::AdcScaleOf(signal.AdcBits);
    ZeroLevel = render::AdcZeroOf(signal.AdcBits);
    PlaceBaselines();
    return true;
}

// A copy of the fields as they are now, meaningful only after a successful SetUp.
render::TStripScale TEcgPrint::PaperScale() const
{
    render::TStripScale s;
    s.PixelsPerCmX = PixelsPerCmX;
    s.PixelsPerCmY = PixelsPerCmY;
    s.Width = WidthPx;
    s.Height = HeightPx;
    s.Speed = Speed;
    s.Amplitude = Amplitude;
    s.Position = CenterSample;
    s.AdcScale = AdcScale;
    s.AdcZero = ZeroLevel;
    s.Baselines = Baselines;
    s.RowPitch = LeadSpacing;
    return s;
}

QFont TEcgPrint::SmallFont() const
{
    QFont small = PictureFont(SmallFontSize);
    small.setBold(true);
    return small;
}

// Font() is made when the canvas is opened, so Render asks for these options only after
// StartPaperCanvas. StripFirst and StripLast are copied before the strip's walk overwrites them.
render::TStripOptions TEcgPrint::PaperOptions() const
{
    render::TStripOptions options;
    options.Shown = Shown;
    options.Disclosure = Disclosure;
    options.ActiveLead = ActiveLead;
    options.RRAsHrate = RRAsHrate;
    options.Font = Font();
    render::TStripPrintStyle style;
    style.Pen = Pen;
    style.Colored = Colored;
    style.Labels = !Compact;
    style.ScreenMode = ScreenMode;
    style.SmallFont = SmallFont();
    style.RaisedFont = PictureFont(SmallFontSize * 2 / 3);
    style.RaisedFont.setBold(true);
    style.BracketFirst = StripFirst;
    style.BracketLast = StripLast;
    options.Print = style;
    return options;
}

const QPicture& TEcgPrint::Render()
{
    // When SetUp fails StartPaperCanvas is not reached and nothing has cleared the previous
    // picture, so it is dropped here.
    if (!SetUp() || !StartPaperCanvas()) {
        Metafile = QPicture();
        return Metafile;
    }
    // The surface holds only a pointer to the colours, so the default table is static and outlives
    // it.
    static const TColorTable builtIn;
    render::TSurface surface;
    surface.PixelsPerCmX = PixelsPerCmX;
    surface.PixelsPerCmY = PixelsPerCmY;
    surface.Colors = Colors != nullptr ? Colors : &builtIn;
    const render::TStripStudy none;
    const render::TStripPainter painter(Strip != nullptr ? *Strip : none, surface, PaperScale(), PaperOptions());
    const QRect target(0, 0, WidthPx, HeightPx);
    render::PaintMillimetrePaper(*Canvas, target, PaperScale(), painter.PaperAnchor(), Pen, ScreenMode);
    const bool pulses = !Disclosure && !Compact;
    const QString labels[4] = { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("P") };
    if (pulses)
        for (std::size_t channel = 0; channel < 4; ++channel)
            if (Shown[channel])
                PaintPulse(Baselines[channel], QString());
    const render::TStripWalk walk = painter.HasSignal() ? painter.PaintTraces(*Canvas, target) : render::TStripWalk {};
    // The traces run through the pulses from the picture's left edge: the pulses' numbers are
    // painted over them, so that a lead's own trace never crosses out which lead it is.
    if (pulses)
        for (std::size_t channel = 0; channel < 4; ++channel)
            if (Shown[channel])
                PaintPulseLabel(Baselines[channel], labels[channel]);
    if (painter.HasSignal()) {
        if (!Disclosure) {
            StripFirst = walk.FirstVisible;
            StripLast = walk.LastVisible;
            PaintStripBoxes();
        } else {
            const render::TSignalFrames signal(Strip->Signal);
            // An ActiveLead that is no lead of the signal means the pacemaker channel; if the
            // signal has none (PacerChannel below 0) no boxes are drawn.
            const bool pacer = !signal.HasLead(ActiveLead);
            if (!pacer || signal.PacerChannel >= 0)
                PaintDisclosureBoxes(walk, pacer);
        }
    }
    FinishPaper();
    return Metafile;
}

// Gives an empty text when there is no signal or the sample cannot be turned into a time.
QString TEcgPrint::SampleTimeText(std::int64_t sample) const
{
    SYSTEMTIME time {};
    if (Strip == nullptr || Strip->Signal == nullptr || !Strip->Signal->SampleToSystemTime(sample, time))
        return {};
    return QString::fromStdString(core::FormatDateTime(core::kLongTimeFormat, core::SystemTimeToDateTime(time)));
}

void TEcgPrint::PaintStripBoxes()
{
    // Boxes keep 2 mm from the edges; DrawPaperBox counts a negative coordinate from the right or
    // bottom edge.
    const int mm = PixelsPerCmX / 10;
    if (Compact) {
        DrawPaperBox(2 * mm, 2 * mm, SampleTimeText(CenterSample));
        return;
    }
    if (!Caption.isEmpty())
        DrawPaperBox(2 * mm, 2 * mm, Caption);
    DrawPaperBox(-2 * mm, 2 * mm, ScaleText(Amplitude, Speed));
}

void TEcgPrint::PaintDisclosureBoxes(const render::TStripWalk& walk, bool pacer)
{
    const int mm = PixelsPerCmX / 10;
    DrawPaperBox(
        2 * mm, -2 * mm, SampleTimeText(walk.FirstVisible) + QStringLiteral(" - ") + SampleTimeText(walk.LastVisible));
    if (Compact)
        return;
    if (!Caption.isEmpty())
        DrawPaperBox(-2 * mm, -2 * mm, Caption);
    DrawPaperBox(2 * mm, 2 * mm,
        pacer ? QStringLiteral("Канал стимулятора") : QStringLiteral("Отведение № ") + QString::number(ActiveLead + 1));
    DrawPaperBox(-2 * mm, 2 * mm, ScaleText(Amplitude, Speed));
}

// Measures with a font made from SmallFontSize and not with Canvas, so it also answers after
// Capacity alone.
int TEcgPrint::IntervalRoom(int rr) const
{
    return render::PaperIntervalRoom(PaperScale(), SmallFont(), rr);
}

QString TEcgPrint::IntervalLabel(int rr, bool* raised) const
{
    return render::PaperIntervalLabel(PaperScale(), SmallFont(), RRAsHrate, rr, raised);
}

std::int64_t TEcgPrint::Capacity()
{
    if (!SetUp())
        return 0;
    const render::TStripScale scale = PaperScale();
    // Counts the samples from pixel 1 to the last pixel, both included. At speed 250, 120 pixels
    // per cm and a width of 1200 a sample takes 1.2 pixels, so the ends are 499 samples either
    // side of the centre and the result is 999.
    if (!Disclosure)
        return scale.PaperXToSample(WidthPx - 1) - scale.PaperXToSample(1) + 1;
    const render::TSignalFrames signal(Strip != nullptr ? Strip->Signal : nullptr);
    const std::int64_t centre = signal.Count / 2;
    // The bounds stand for a signal without ends, so the count depends on the paper and not on the
    // recording's length. A quarter of the maximum leaves room for sums and differences of the
    // bounds without overflow.
    constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max() / 4;
    return render::WalkPaperRows(scale, -far, far, -1, centre, {})
        + render::WalkPaperRows(scale, -far, far, 1, centre, {});
}
