#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "formats/quantpicture.h"
#include "foundation/colortable.h"
#include "render/complex/avgcomplexpaint.h"
#include "reports/pictures/printpicture.h"

// Millimetre ECG paper for the report pictures of complexes and strips: pixels per cm rounded to
// whole millimetres, lead baselines on whole centimetres, the caption box and the texts. The paper
// grid, the calibration pulses and the curves are the averaged-complex painter's
// (render::TQuantPainter on a Paper geometry); this class lays them out on the picture.
//
// Contract (besides TPrintPicture's):
// - PixelsPerCmX/Y = RoundToMultiple(trunc(R / 2.54), 10); the font keeps the unrounded size.
// - A larger sample value is drawn lower: y = trunc(baseline + v x Amplitude x PixelsPerCmY /
//   AdcScale), AdcScale the ADC units per 10 mV of the study's ADC bits.
// - The drawing is clipped to the picture, whatever the "ClipEcg" preference says.
class TQuantPaper : public TPrintPicture
{
public:
    int PixelsPerCmX = 0;
    int PixelsPerCmY = 0;
    int Amplitude = 10; // mm per mV
    int Speed = 500; // tenths of mm per second
    double AdcScale = 1000; // ADC units per 10 mV, set by the set-up
    int LeadSpacing = 0;
    std::array<int, 4> Baselines {}; // leads 1-3 (the ECG strip: and the pacemaker channel)
    QString Caption;

    // Pixels per cm of the paper at a resolution: trunc(dpi / 2.54) rounded to a multiple of 10.
    static int PaperPixelsPerCm(double dpi);
    // Baselines and spacing of n leads (1..3) on a picture of height `height`.
    static void PlaceLeads(int leads, int height, int pixelsPerCmY, std::array<int, 4>& baselines, int& spacing);
    // The number of leads drawn: the study's lead count held in 1..3.
    int LeadCount() const;

protected:
    // The painter's view of the picture: its size, paper scale, speed, amplitude and the baselines
    // and spacing placed here; the paper style (pens, colour, dots) and the colour scheme.
    render::TQuantGeometry PaperGeometry() const;
    render::TPaperStyle PaperStyle() const;
    render::TSurface PaperSurface() const;
    // Runs `draw` with the averaged-complex painter on the canvas.
    void PaintOnPaper(const std::function<void(render::TQuantPainter& parts)>& draw);

    // The device set-up with the paper's pixels per cm, the clip and AdcScale; false for a zero
    // size.
    bool StartPaperCanvas();
    // The set-up, the baselines of the study's leads, the paper and the pulses; false for a zero
    // size.
    bool StartPaper();
    void FinishPaper();
    // A calibration pulse of 1 mV at a baseline, labelled, when 1 mV is less than LeadSpacing.
    void PaintPulse(int baseline, const QString& label);
    // The label of that pulse alone, over whatever has been painted there since.
    void PaintPulseLabel(int baseline, const QString& label);
    // A caption box at (x, y), text width plus 5 mm wide and 5 mm high; a negative coordinate
    // anchors the box that far from the right or bottom edge.
    void DrawPaperBox(int x, int y, const QString& text);
    // A text on the paper with its top-left corner at (x, y), on a white cell of its own so that
    // the grid stops at its edges; painted before the curves, so that none is hidden under it.
    void PaintPaperLabel(int x, int y, const QString& text);
    // x of image sample i of a complex centred on c.
    int SampleX(int i, int centre) const;
    // The curves of the image's leads centred on c, 2 pens wide, black when not Colored.
    void DrawCurve(const TQuantPicture& image, int centre, const QColor& color);
    // The text at the bottom at the x of sample 0 of a complex centred on c.
    void DrawBottomText(int centre, const QString& text);
    // The quantum's curves centred on c with "Квант: " and its time below them, the text cut to
    // `limit`; for no image or one without samples the text that there is no quantum, and false.
    bool DrawQuantum(const TQuantPicture* image, int centre, TColor color, std::int32_t position, int limit);
    // The sample count of an image held in 0..512.
    static int SampleCount(const TQuantPicture& image);
    // "hh:mm:ss" of a position in the study; empty for a negative one.
    QString PositionTime(std::int32_t position) const;
};

// One averaged complex with its labelled measurement marks on millimetre paper.
class TQuantPrint : public TQuantPaper
{
public:
    const TQuantPicture* Image = nullptr; // the caller's; null: the paper only
    std::int32_t Position = -1; // of the quantum in the study; negative: no time
    TColor ImageColor = 0;
    std::vector<TQuantMark> Marks;

    void AddMark(std::int32_t position, const std::string& text, std::int32_t align);
    void ClearMarks() { Marks.clear(); }
    const QPicture& Render();

    // The samples whose curve a mark at `position` of an image of `count` samples stands by:
    // position - 4 to position + 3 held inside the image; {-1, -1} outside it.
    static std::pair<int, int> MarkSpan(int position, int count);

private:
    void PaintMarks(int centre);
    // Whether the curve of a lead other than `own` runs through the box [left, right] x
    // [top, bottom] of the picture: a mark there could not be read.
    bool CurveCrosses(
        const render::TQuantGeometry& geometry, int centre, int own, int left, int right, int top, int bottom) const;
};

// A reference complex ("Эталон") beside the current one ("Квант") on millimetre paper.
class TPairPrint : public TQuantPaper
{
public:
    const TQuantPicture* Etalon = nullptr;
    std::int32_t EtalonPosition = -1;
    TColor EtalonColor = 0;
    const TQuantPicture* Current = nullptr;
    std::int32_t CurrentPosition = -1;
    TColor CurrentColor = 0;

    const QPicture& Render();
};
