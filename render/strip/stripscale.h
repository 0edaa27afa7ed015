#pragma once

#include <array>
#include <cstdint>

#include <QSize>

namespace render {

struct TStripOptions;
struct TSurface;
struct TSignalFrames;

// How the ECG strip maps samples and sample values onto a target of Width x Height device pixels
// (x from the target's left edge, y from its top edge), and where its channels lie.
//
// - A second of signal is Speed / 10 mm wide (Speed in tenths of mm/s), a millivolt Amplitude mm
//   high, at PixelsPerCmX / PixelsPerCmY device pixels a centimetre, kSamplesPerSecond samples a
//   second, all times Zoom. Position is the sample at the centre column; ZoomOffsetX/Y move the
//   zoomed picture (in unzoomed pixels).
// - y grows with the sample value: the stored signal is negated, so this draws it upright.
// - Baselines are the zero lines of leads 1-3 and the pacemaker channel (0 for a channel not
//   shown); in the disclosure view all four are the zero line of the row at the centre and
//   RowPitch the distance between rows. RowPitch is INT_MAX for a single channel in the strip.
// - Conversions truncate toward zero one way and round halves up the other, held in the int range.
struct TStripScale
{
    double PixelsPerCmX = 0; // device pixels a centimetre
    double PixelsPerCmY = 0;
    int Width = 0; // the target in device pixels
    int Height = 0;
    int Speed = 500; // tenths of mm/s
    int Amplitude = 10; // mm/mV
    double Zoom = 1.0;
    int ZoomOffsetX = 0; // unzoomed pixels
    int ZoomOffsetY = 0;
    std::int32_t Position = 0; // the sample at the centre column
    double AdcScale = 1000; // ADC units per 10 mV
    std::int32_t AdcZero = 511; // the ADC value of 0 mV
    double CellWidth = 0; // one grid cell in device pixels
    double CellHeight = 0;
    std::array<int, 4> Baselines {}; // y of the zero lines of leads 1-3 and the pacemaker channel
    int RowPitch = 0; // pixels between rows of the disclosure view, or between channels

    int SampleToX(std::int64_t sample) const;
    std::int32_t XToSample(int x) const;
    int ValueToY(std::int32_t value, int base) const;
    // The pacemaker channel rests at twice the zero value.
    int PacerValueToY(std::int32_t value, int base) const;
    std::int32_t YToValue(int y, int base) const;
    // Lead k is 0, 1, 2 for leads 1-3; any other lead gives 0.
    int LeadValueToY(std::int32_t value, int lead) const;
    std::int32_t LeadYToValue(int y, int lead) const;
    // The report paper's rounding at zoom 1: x = trunc(max(Speed, 1) x (sample - Position) x
    // PixelsPerCmX x 4e-5 + Width / 2) (the product times 4e-5, which rounds otherwise than a
    // division far from the centre), and back with halves rounded up.
    int PaperSampleToX(std::int64_t sample) const;
    std::int64_t PaperXToSample(int x) const;
    // The paper's pacemaker channel: a quarter of the leads' amplitude about twice the zero value.
    int PaperPacerValueToY(std::int32_t value, int base) const;
    // The disclosure view: x and the zero line of the row that shows a sample, and back.
    void SampleToPointFolded(std::int64_t sample, int& x, int& row) const;
    std::int32_t PointToSampleFolded(int x, int y) const;

    // The grid cell of `millimetres` at the current densities and zoom.
    void SetCell(int millimetres);
    // Baselines and RowPitch for the channels shown (leads 1-3, pacemaker channel), from Height,
    // Zoom, ZoomOffsetY, CellHeight and, for the disclosure view, Amplitude: the channels shown
    // share the height in rows a whole number of cells apart, each zero line half a cell below the
    // top of its row; the disclosure view has one channel at the middle and rows Amplitude x
    // CellHeight x 0.2 apart.
    void LayOutLeads(const std::array<bool, 4>& shown, bool disclosure);

    // A strip of `size` device pixels on the surface at true paper scale (zoom 1) around
    // `position`, with the signal's ADC scale, the grid cell and the channels of the options.
    static TStripScale Of(const TSurface& surface, const QSize& size, std::int32_t position, int speed, int amplitude,
        const TStripOptions& options, const TSignalFrames& signal);
};

} // namespace render
