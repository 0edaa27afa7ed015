/*
 * Converts between samples and ADC values on one side and device pixels on the other, for the
 * plain strip, the folded disclosure rows and report paper. Of sets size, densities and ADC scale
 * first, then the grid cell, then the channel layout, because the cell reads the densities and the
 * layout reads CellHeight. The conversions read those fields without changing them, so a new zoom
 * or density needs SetCell and then LayOutLeads before values and rows map correctly.
 */
#include "render/strip/stripscale.h"

#include <algorithm>
#include <climits>

#include "formats/signalview.h"
#include "foundation/textutils.h"
#include "render/strip/ecgviewmath.h"
#include "render/strip/stripoptions.h"
#include "render/strip/stripstudy.h"
#include "render/surface.h"

namespace render {

using detail::RoundHalfUp;
using detail::TruncInt;

namespace {

// Speed (tenths of mm/s) x pixels per cm / this = pixels per sample.
constexpr double kSpeedDivisor = 100.0 * kSamplesPerSecond;

} // namespace

int TStripScale::SampleToX(std::int64_t sample) const
{
    // ZoomOffsetX counts unzoomed pixels, so it is subtracted before the zoom is applied. With a
    // divisor of 25000, Speed 250 and 40 pixels a centimetre make a sample 0.4 pixels wide.
    const double d = static_cast<double>(sample - Position);
    return TruncInt((Speed * d * PixelsPerCmX / kSpeedDivisor - ZoomOffsetX) * Zoom + Width / 2);
}

std::int32_t TStripScale::XToSample(int x) const
{
    const double pixels = static_cast<double>(Speed) * PixelsPerCmX;
    // Without speed, density or zoom there is nothing to divide by, so the centre sample is the
    // answer.
    if (pixels == 0 || Zoom == 0)
        return Position;
    const double v = (kSpeedDivisor / pixels) * ((x - Width / 2) / Zoom + ZoomOffsetX);
    return detail::ClampToInt32(std::int64_t(RoundHalfUp(v)) + Position);
}

int TStripScale::PaperSampleToX(std::int64_t sample) const
{
    return TruncInt(std::max(Speed, 1) * static_cast<double>(sample - Position) * PixelsPerCmX * 4e-5 + Width / 2);
}

std::int64_t TStripScale::PaperXToSample(int x) const
{
    // Both factors are held at 1 or more, which keeps the division defined without the early
    // return of XToSample.
    const double perPixel = kSpeedDivisor / (static_cast<double>(std::max(Speed, 1)) * std::max(PixelsPerCmX, 1.0));
    return static_cast<std::int64_t>(RoundHalfUp(perPixel * (x - Width / 2))) + Position;
}

int TStripScale::PaperPacerValueToY(std::int32_t value, int base) const
{
    // The density loses its fraction before the 64-bit integer multiplication, unlike in
    // PacerValueToY.
    const std::int64_t product
        = (static_cast<std::int64_t>(value) - 2 * std::int64_t(AdcZero)) * Amplitude * TruncInt(PixelsPerCmY);
    return TruncInt(base + product / (4 * AdcScale));
}

int TStripScale::ValueToY(std::int32_t value, int base) const
{
    // At AdcScale 1000, 100 units are 1 mV; amplitude 10 and 40 pixels a centimetre give 100 x 10
    // x 40 / 1000 = 40 pixels, or 1 cm.
    const double product = (std::int64_t(value) - AdcZero) * Amplitude * PixelsPerCmY;
    return TruncInt(base + Zoom * (product / AdcScale));
}

int TStripScale::PacerValueToY(std::int32_t value, int base) const
{
    const double product = (std::int64_t(value) - 2 * std::int64_t(AdcZero)) * Amplitude * PixelsPerCmY;
    return TruncInt(base + Zoom * (product / AdcScale));
}

std::int32_t TStripScale::YToValue(int y, int base) const
{
    const double d = Amplitude * Zoom * PixelsPerCmY;
    if (d == 0)
        return AdcZero;
    return detail::ClampToInt32(std::int64_t(TruncInt((y - base) * AdcScale / d)) + AdcZero);
}

int TStripScale::LeadValueToY(std::int32_t value, int lead) const
{
    if (lead < 0 || lead > 2)
        return 0;
    return ValueToY(value, Baselines[static_cast<std::size_t>(lead)]);
}

std::int32_t TStripScale::LeadYToValue(int y, int lead) const
{
    if (lead < 0 || lead > 2)
        return 0;
    return YToValue(y, Baselines[static_cast<std::size_t>(lead)]);
}

void TStripScale::SampleToPointFolded(std::int64_t sample, int& x, int& row) const
{
    x = SampleToX(sample);
    row = Baselines[0];
    const double span = Width * Zoom;
    // A span under one pixel could keep the loops below from ending, and without a real pitch
    // there is no other row, so x stays unfolded.
    if (span < 1 || RowPitch <= 0 || RowPitch == INT_MAX)
        return;
    std::int64_t r = row;
    while (x < 0) {
        x = TruncInt(span + x);
        r -= RowPitch;
    }
    // With a span of 800, a pitch of 100 and the centre row at 300, x 1700 becomes 900 on row 400,
    // then 100 on row 500. An x equal to Width stays on its row.
    while (x > Width) {
        x = TruncInt(x - span);
        r += RowPitch;
    }
    row = detail::ClampToInt32(r);
}

std::int32_t TStripScale::PointToSampleFolded(int x, int y) const
{
    const std::int64_t r = Baselines[0];
    const std::int64_t d = RowPitch / 2;
    const double span = Width * Zoom;
    std::int64_t yy = y;
    if (RowPitch > 0 && RowPitch != INT_MAX && span >= 1) {
        while (yy < r - d) {
            x = TruncInt(x - span);
            yy += RowPitch;
        }
        // Undoes the folding: with the same numbers y 460 lies beyond 350, so two steps add 1600
        // to x and bring y to 260, inside the centre row's half pitch.
        while (yy > r + d) {
            x = TruncInt(span + x);
            yy -= RowPitch;
        }
    }
    return XToSample(x);
}

void TStripScale::SetCell(int millimetres)
{
    CellWidth = PixelsPerCmX * Zoom * millimetres * 0.1;
    CellHeight = PixelsPerCmY * Zoom * millimetres * 0.1;
}

void TStripScale::LayOutLeads(const std::array<bool, 4>& shown, bool disclosure)
{
    const int n = disclosure ? 1 : static_cast<int>(std::count(shown.begin(), shown.end(), true));
    const int h = Height;
    const double z = Zoom;
    const int c = TruncInt(CellHeight);
    const double oy = ZoomOffsetY;
    int s[4] = { 0, 0, 0, 0 };
    switch (n) {
    case 1:
        s[0] = TruncInt(h / 2 - oy * z);
        RowPitch = disclosure ? TruncInt(Amplitude * CellHeight * 0.2) : INT_MAX;
        break;
    case 2: {
        // A height of 410 at zoom 1 with 20-pixel cells gives 205, rounded to a pitch of 200; the
        // rows then start at 105 and 305, before the half cell added below.
        const int p = c > 0 ? RoundToMultiple(TruncInt(h * z * 0.5), c) : TruncInt(h * z * 0.5);
        RowPitch = p;
        const int f = (h - p) / 2;
        s[0] = TruncInt(f - oy * z);
        s[1] = s[0] + p;
        break;
    }
    case 3: {
        const int p = RoundDownToMultiple(TruncInt(h * z / 3), c);
        RowPitch = p;
        s[1] = TruncInt(h / 2 - oy * z);
        s[0] = s[1] - p;
        s[2] = s[1] + p;
        break;
    }
    case 4: {
        const int p = RoundDownToMultiple(TruncInt(h * z * 0.25), c);
        RowPitch = p;
        const int f = (h - p) / 2;
        s[1] = TruncInt(f - oy * z);
        s[0] = s[1] - p;
        s[2] = s[1] + p;
        s[3] = s[1] + 2 * p;
        break;
    }
    default:
        RowPitch = 0;
        break;
    }
    if (disclosure) {
        Baselines.fill(s[0]);
        return;
    }
    int slot = 0;
    // Rows go to the shown channels in order, not by channel number: with leads 1 and 3 shown,
    // lead 3 takes s[1]. A hidden channel gets 0 and uses up no row.
    for (std::size_t k = 0; k < 4; ++k)
        Baselines[k] = shown[k] ? TruncInt(s[slot++] + CellHeight * 0.5) : 0;
}

TStripScale TStripScale::Of(const TSurface& surface, const QSize& size, std::int32_t position, int speed, int amplitude,
    const TStripOptions& options, const TSignalFrames& signal)
{
    TStripScale s;
    s.PixelsPerCmX = surface.PixelsPerCmX;
    s.PixelsPerCmY = surface.PixelsPerCmY;
    s.Width = std::max(size.width(), 0);
    s.Height = std::max(size.height(), 0);
    s.Speed = speed;
    s.Amplitude = amplitude;
    s.Position = position;
    s.AdcScale = AdcScaleOf(signal.AdcBits);
    s.AdcZero = AdcZeroOf(signal.AdcBits);
    s.SetCell(options.GridStep);
    s.LayOutLeads(options.Shown, options.Disclosure);
    return s;
}

} // namespace render
