#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>

#include "foundation/colortable.h"
#include "render/strip/stripoptions.h"
#include "render/strip/stripscale.h"
#include "render/strip/stripstudy.h"
#include "render/surface.h"

struct SYSTEMTIME;
class QPainter;
struct TComplex;

namespace render {

// A beat met by the walk along the strip: its letter, centred on X in the header.
struct TStripLetter
{
    int X = 0;
    char Letter = 'N';
    color::Entry Color = color::ClassNormal;
};

// What a walk along the signal covered: the first and last sample it painted, and in the strip
// the beats met (for the letters and RR labels of the header) and the range of their indexes.
struct TStripWalk
{
    std::int32_t FirstVisible = 0;
    std::int32_t LastVisible = 0;
    std::vector<TStripLetter> Letters;
    std::int32_t FirstBeat = -1;
    std::int32_t LastBeat = -1;
};

// The caliper as drawn: a rectangle between two points and a label box of two lines (amplitude
// and duration), each a caption left and a value right.
struct TStripCaliperShape
{
    QPoint First;
    QPoint Second;
    QRect Label;
    int LineHeight = 0;
    QString AmplitudeLabel;
    QString AmplitudeValue;
    QString DurationLabel;
    QString DurationValue;
};

// The ECG strip painted on any QPainter: the study's channels side by side in time (the strip) or
// one channel folded into rows (the disclosure view), at the scale and with the options given.
//
// Contract:
// - Each Paint function paints into its target only, in the target's own coordinates; the scale
//   must be made for the target's size (the header's target as wide as the strip's). Colours come
//   from the surface, text in the options' font as the device resolves it.
// - The study is read at each call and only samples of the signal are read; a channel the signal
//   lacks is not drawn. A study without signal paints nothing (HasSignal false).
// - The strip: traces coloured by what lies under each stretch (GetSampleMark), time ticks each
//   whole second below, wave letters and pacemaker marks where asked; then the boxes (heart rate
//   or blood pressure, zoom or calibration pulses, scale). The header above it: the beat letters
//   in their colours and the RR labels between them where they fit.
// - The disclosure view: from the position backward and forward row by row until the trace
//   leaves the target; boxes (channel, rate, zoom, scale); the header shows the position and the
//   time range shown.
// - The print style (options.Print set) draws the strip or the disclosure view on report paper
//   (render/strip/stripoptions.h): x by the paper's rounding (TStripScale::PaperSampleToX), traces
//   two pens wide as polylines per colour, the pacemaker spikes as arrows along the top where the
//   pacemaker channel is not shown, ticks and letters measured as the report pictures measure
//   text, the RR labels kept clear of the letters beside them (else their bare numbers, else
//   none); the strip's traces are clipped above its row of second marks, nothing else is clipped
//   (the page decides), the header is empty. The walk of the strip gives
//   FirstVisible one past the first sample at x = 1 and LastVisible the last sample drawn (first
//   one less when none); the disclosure view's walk the first and last samples drawn.
// - Not thread-safe with the study it reads; paint from the thread that owns the study.
class TStripPainter
{
public:
    TStripPainter(
        const TStripStudy& study, const TSurface& surface, const TStripScale& scale, const TStripOptions& options);

    bool HasSignal() const { return !m_signal.Empty(); }

    // The traces and the marks along them; returns what the walk covered.
    TStripWalk PaintTraces(QPainter& p, const QRect& target) const;
    // The boxes over the traces (none in the print style).
    void PaintBoxes(QPainter& p, const QRect& target) const;
    // The header band for the walk (without a background).
    void PaintHeader(QPainter& p, const QRect& target, const TStripWalk& walk) const;
    // The study's selection inverted over what the walk covered.
    void PaintSelection(QPainter& p, const QRect& target, const TStripWalk& walk) const;
    // A caliper in the canvas font.
    void PaintCaliper(QPainter& p, const QRect& target, const TStripCaliperShape& caliper) const;

    // The zero line the millimetre paper runs through: lead 2's in the strip of a three-lead
    // signal, else the first row's.
    int PaperAnchor() const;

    // The whole picture at once: paper, traces and boxes into `strip`, the header into `header`
    // (none when it is empty). Returns the walk. In the print style: the millimetre paper through
    // PaperAnchor and the traces; the boxes, header and selection are the page's.
    TStripWalk Paint(QPainter& p, const QRect& strip, const QRect& header) const;

private:
    struct TLetterBox
    {
        int Height = 0;
        int HalfWidth = 0;
    };
    TLetterBox letterBox(const QPainter& p) const;
    TStripWalk paintStrip(QPainter& p) const;
    TStripWalk paintFolded(QPainter& p) const;
    void paintStripHeader(QPainter& p, const TStripWalk& walk) const;
    void paintFoldedHeader(QPainter& p, const TStripWalk& walk) const;
    void paintStripSelection(QPainter& p, const TStripWalk& walk) const;
    void paintFoldedSelection(QPainter& p, const TStripWalk& walk) const;
    int drawTextBox(QPainter& p, int x, const QString& text, int y) const;
    int drawRateBox(QPainter& p, int x, int y) const;
    void drawZoomBox(QPainter& p, int x, int y) const;
    void drawScaleBox(QPainter& p) const;
    void drawCalibration(QPainter& p, int zeroY, const QString& label) const;
    void drawRRLabel(QPainter& p, const TLetterBox& letters, int x, int rr) const;
    void drawTimeLabel(QPainter& p, int x, const SYSTEMTIME& time) const;
    void drawPacerMark(QPainter& p, std::int32_t sample, color::Entry entry) const;
    void drawWaveLetters(QPainter& p, const TLetterBox& letters, const TComplex& beat) const;
    bool shown(int channel) const;
    // The print style (strippaper.cpp).
    TStripWalk paintPaperStrip(QPainter& p) const;
    TStripWalk paintPaperFolded(QPainter& p) const;
    void paintPaperArrow(QPainter& p, int x) const;
    void paintPaperPacer(QPainter& p, std::int64_t from, std::int64_t to,
        const std::vector<std::pair<std::int32_t, color::Entry>>& spikes) const;
    void paintPaperTicks(QPainter& p, const std::vector<std::int64_t>& seconds) const;
    void paintPaperLetters(QPainter& p, const std::vector<std::int32_t>& beats) const;
    void paintPaperBrackets(QPainter& p) const;
    QColor paperColor(color::Entry entry) const;

    TStripStudy m_study;
    TSignalFrames m_signal;
    TSurface m_surface;
    TStripScale m_scale;
    TStripOptions m_options;
};

} // namespace render
