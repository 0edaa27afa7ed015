#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include "foundation/colortable.h"
#include "render/samplemark.h"
#include "render/stripstudy.h"
#include "render/surface.h"

struct SYSTEMTIME;
class QPainter;

namespace render {

// One end of the caliper: a sample index and a sample value, so that it follows the signal.
struct TCaliperPoint
{
    std::int32_t Sample = 0;
    std::int32_t Value = 0;
    bool operator==(const TCaliperPoint&) const = default;
};

// The main ECG strip of a study, painted into images that its owner copies to the screen: the
// visible leads and the pacemaker channel side by side in time (the strip), or one channel folded
// into rows (the disclosure view), over a paper grid at true paper scale, with beat letters, RR
// labels, time ticks, boxes, a calibration pulse, a caliper, the selection and the zoom band.
//
// Contract:
// - Geometry: pixels per centimetre come from the screen (ScreenPixelsPerCm), amplitudes are in
//   mm/mV, the speed in tenths of mm/s, 250 samples a second. y grows with the sample value (the
//   stored signal is negated, so this draws it upright). Position is the sample at the centre.
// - The study is what SetStudy hands in; every paint reads it anew and the view keeps none of its
//   data. Colours are read from the colour table by entry at every paint.
// - Rebuild lays out the leads and paints the grid into GridBuffer, then redraws; Redraw copies
//   GridBuffer into Buffer and paints the picture over it, then calls OnRepaint. Setters of
//   things that move leads or grid rebuild; position, mark and tool changes only redraw.
// - Nothing is read outside the signal: the visible range is clamped to it, a channel the signal
//   lacks is not drawn, and a view of height 0 draws no grid.
// - Tools (ToolMode 0 idle, 1 selection drag, 2 pan, 3 caliper, 4 zoom rectangle) take the
//   owner's left-button events through MouseDown, MouseMove (button held) and MouseUp.
// - User-interface thread only; not copyable.
class TEcgView
{
public:
    explicit TEcgView(const TScreenInfo& screen = {}, const TColorTable* colors = nullptr);
    ~TEcgView();
    TEcgView(const TEcgView&) = delete;
    TEcgView& operator=(const TEcgView&) = delete;

    std::uint8_t ToolMode = 0;
    std::uint8_t GridType = 1;
    QImage GridBuffer;
    QImage Buffer;
    QImage Header;
    std::function<void(TEcgView& sender)> OnRepaint;
    int Width = 0;
    int Height = 0;
    int ScreenDiagonal = 42;
    int GridStep = 5;
    int PixelsPerCmX = 0;
    int PixelsPerCmY = 0;
    double CellWidth = 0;
    double CellHeight = 0;
    double AdcScale = 1000;
    std::int32_t AdcZero = 511;
    bool RRAsHrate = false;
    bool ShowLead1 = true;
    bool ShowLead2 = true;
    bool ShowLead3 = true;
    bool ShowPacer = true;
    bool Disclosure = false;
    bool ShowPQRST = false;
    bool HollowQRS = false;
    bool FixMetter = false;
    int ActiveLead = 0;
    int Amplitude = 10;
    int Speed = 500;
    std::int32_t Position = 0;
    std::array<int, 4> Baselines {};
    int RowPitch = 0;
    std::int32_t PanSample = 0;
    int PanY = 0;
    std::int32_t SelectAnchor = 0;
    TCaliperPoint CaliperAnchor;
    TCaliperPoint CaliperStart;
    TCaliperPoint CaliperEnd;
    int PressX = 0;
    int PressY = 0;
    bool CaliperShown = false;
    bool CaliperFixed = false;
    bool CaliperDragging = false;
    int CaliperLead = 0;
    int CaliperHit = 0;
    double CaliperAmplitude = 0; // mV
    double CaliperDuration = 0; // ms
    int CaliperRowBase = 0;
    QRect ZoomRect; // corners as given: left/top the first, right/bottom the second (not ordered)
    double Zoom = 1.0;
    int ZoomOffsetX = 0;
    int ZoomOffsetY = 0;
    bool Zoomed = false;
    std::int32_t FirstVisible = 0;
    std::int32_t LastVisible = 0;
    int LetterHeight = 0;
    int LetterHalfWidth = 0;

    // The study shown; rebuilds.
    void SetStudy(const TStripStudy& study);
    const TStripStudy& Study() const { return m_study; }
    // The screen measured by SetScreenSize (takes effect at the next SetScreenSize).
    void SetScreen(const TScreenInfo& screen) { m_screen = screen; }
    // The colour table read at every paint; null: the program's table.
    void SetColors(const TColorTable* colors);

    void SetScreenSize(int diagonal);
    void SetGridType(std::uint8_t type);
    void SetGridStep(int millimetres);
    void SetShowPQRST(bool on);
    void SetHollowQRS(bool on);
    void SetShowLead1(bool on);
    void SetShowLead2(bool on);
    void SetShowLead3(bool on);
    void SetShowPacer(bool on);
    void SetDisclosure(bool on);
    void SetActiveLead(int lead);
    void SetAmplitude(int mmPerMv);
    void SetSpeed(int tenthsMmPerSecond);
    void SetPosition(std::int32_t sample);
    void SetHeaderHeight(int pixels);
    void SetSize(int width, int height);
    void Rebuild();
    void Refresh();

    // Conversions (see the class comment for the scale). Lead k is 0, 1, 2 for leads 1-3; any
    // other lead gives 0.
    int SampleToX(std::int64_t sample) const;
    std::int32_t XToSample(int x) const;
    int ValueToY(std::int32_t value, int base) const;
    int PacerValueToY(std::int32_t value, int base) const;
    std::int32_t YToValue(int y, int base) const;
    int LeadValueToY(std::int32_t value, int lead) const;
    std::int32_t LeadYToValue(int y, int lead) const;
    // The disclosure view: x and the zero line of the row that shows a sample, and back.
    void SampleToPointFolded(std::int64_t sample, int& x, int& row) const;
    std::int32_t PointToSampleFolded(int x, int y) const;

    // Tools.
    void CancelTracking(std::uint8_t mode);
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp();
    // 0 default, 1 a horizontal caliper edge, 2 a vertical edge, 3 the label box.
    int CursorAt(int x, int y) const;
    void ResetZoom();
    // 0 nothing, 1/2 the vertical/horizontal edge through the first point, 3/4 through the
    // second point, 5 the label box.
    int CaliperHitTest(int x, int y) const;
    void MoveCaliper(int x, int y);

    // Caliper geometry as drawn: the two points on the screen, and the label box.
    void GetCaliperPoints(int& x1, int& y1, int& x2, int& y2) const;
    QRect CaliperLabelRect() const;

private:
    void LayoutLeads();
    void PaintGrid();
    void Redraw();
    void PaintStrip();
    void PaintFolded();

    // Drawing operations of the pictures (ecgviewpaint.cpp).
    int DrawTextBox(QPainter& p, int x, const QString& text, int y);
    void DrawCalibration(QPainter& p, int zeroY, const QString& label);
    void DrawRRLabel(QPainter& header, int x, int rr);
    void DrawTimeLabel(QPainter& p, int x, const SYSTEMTIME& time);
    void DrawWaveLetters(QPainter& p, const TComplex& beat);
    void DrawPacerMark(QPainter& p, std::int32_t sample, int colorEntry);
    void DrawCaliperFrame(QPainter& p);
    void DrawCaliper(QPainter& p);
    int DrawRateBox(QPainter& p, int x, int y);
    void DrawScaleBox(QPainter& p);
    void DrawZoomBox(QPainter& p, int x, int y);
    void DrawSelectionStrip(QPainter& p);
    void DrawSelectionFolded(QPainter& p);
    void DrawFoldedHeader();
    // The caliper label's texts and widths.
    void CaliperTexts(QString& amplitudeLabel, QString& amplitudeValue, QString& durationLabel, QString& durationValue,
        int& labelWidth, int& valueWidth) const;

    // Exclusive-or focus rectangle (dotted, every other pixel) on Buffer; drawing it twice
    // restores the picture.
    void XorFocusRect(const QRect& rect);
    QRect OrderedZoomRect() const;

    std::int32_t SampleUnder(int x, int y) const;
    std::int32_t ValueUnder(int y) const;
    int LeadForY(int y) const;
    bool LeadShown(int lead) const;
    QColor Entry(int index) const;
    std::int64_t SignalLength() const;

    TScreenInfo m_screen;
    const TColorTable* m_colors = nullptr;
    TStripStudy m_study;
    QFont m_font; // the Buffer canvas font
    QFont m_headerFont; // bold
};

} // namespace render
