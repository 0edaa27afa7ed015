#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QFont>
#include <QImage>
#include <QRect>

#include "foundation/colortable.h"
#include "render/strip/stripoptions.h"
#include "render/strip/stripscale.h"
#include "render/strip/stripstudy.h"
#include "render/strip/striptools.h"
#include "render/surface.h"

namespace render {

// The main ECG strip of a study on the screen: the images its owner copies to the screen, the
// scroll position and the settings, wired to the strip painter (TStripPainter, PaintStripGrid) and
// the mouse tools (TStripTools). The strip shows the visible leads and the pacemaker channel side
// by side in time, or one channel folded into rows (the disclosure view), over a paper grid at
// true paper scale, with beat letters, RR labels, time ticks, boxes, a calibration pulse, a
// caliper, the selection and the zoom band.
//
// Contract:
// - Geometry (the TStripScale fields and conversions): pixels per centimetre come from the screen
//   (ScreenPixelsPerCm), amplitudes are in mm/mV, the speed in tenths of mm/s, kSamplesPerSecond
//   samples a second. y grows with the sample value. Position is the sample at the centre.
// - The study is what SetStudy hands in; every paint reads it anew and the view keeps none of its
//   data. Colours are read from the colour table by entry at every paint.
// - Rebuild lays out the leads and paints the grid into GridBuffer, then redraws; Redraw copies
//   GridBuffer into Buffer and paints the picture over it (and the header into Header), then calls
//   OnRepaint. Setters of things that move leads or grid rebuild; position, mark and tool changes
//   only redraw.
// - Nothing is read outside the signal: the visible range is clamped to it, a channel the signal
//   lacks is not drawn, and a view of height 0 draws no grid.
// - Tools() takes the owner's left-button events (see TStripTools).
// - User-interface thread only; not copyable.
class TEcgView : public TStripScale
{
public:
    explicit TEcgView(const TScreenInfo& screen = {}, const TColorTable* colors = nullptr);
    ~TEcgView();
    TEcgView(const TEcgView&) = delete;
    TEcgView& operator=(const TEcgView&) = delete;

    std::uint8_t GridType = 1;
    QImage GridBuffer;
    QImage Buffer;
    QImage Header;
    std::function<void(TEcgView& sender)> OnRepaint;
    int ScreenDiagonal = 42;
    int GridStep = 5;
    bool RRAsHrate = false;
    bool ShowLead1 = true;
    bool ShowLead2 = true;
    bool ShowLead3 = true;
    bool ShowPacer = true;
    bool Disclosure = false;
    bool ShowPQRST = false;
    bool HollowQRS = false;
    int ActiveLead = 0;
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
    // Marks change only the picture; leads, amplitude and speed move the leads and the grid.
    void SetShowPQRST(bool on) { Change(ShowPQRST, on, &TEcgView::Redraw); }
    void SetHollowQRS(bool on) { Change(HollowQRS, on, &TEcgView::Redraw); }
    void SetShowLead1(bool on) { Change(ShowLead1, on, &TEcgView::Rebuild); }
    void SetShowLead2(bool on) { Change(ShowLead2, on, &TEcgView::Rebuild); }
    void SetShowLead3(bool on) { Change(ShowLead3, on, &TEcgView::Rebuild); }
    void SetShowPacer(bool on) { Change(ShowPacer, on, &TEcgView::Rebuild); }
    void SetDisclosure(bool on);
    void SetActiveLead(int lead) { Change(ActiveLead, lead, &TEcgView::Rebuild); }
    void SetAmplitude(int mmPerMv) { Change(Amplitude, mmPerMv, &TEcgView::Rebuild); }
    void SetSpeed(int tenthsMmPerSecond) { Change(Speed, tenthsMmPerSecond, &TEcgView::Rebuild); }
    void SetPosition(std::int32_t sample);
    void SetHeaderHeight(int pixels);
    void SetSize(int width, int height);
    void Rebuild();
    void Refresh();

    // What the painters get: the scale of the view (the geometry fields and conversions it
    // inherits), its options and its surface.
    const TStripScale& Scale() const { return *this; }
    TStripOptions Options() const;
    TSurface Surface() const { return TSurface { PixelsPerCmX, PixelsPerCmY, m_colors }; }
    const QFont& Font() const { return m_font; }
    // Lead 0-2, or 3 for the pacemaker channel, switched on.
    bool LeadShown(int lead) const;

    TStripTools& Tools() { return m_tools; }
    const TStripTools& Tools() const { return m_tools; }

private:
    // Sets a field and repaints as `then` does, unless it already holds the value.
    template <typename T> void Change(T& field, T value, void (TEcgView::*then)())
    {
        if (field == value)
            return;
        field = value;
        (this->*then)();
    }
    void PaintGrid();
    void Redraw();
    void PaintPicture();
    std::int64_t SignalLength() const;

    TScreenInfo m_screen;
    const TColorTable* m_colors = nullptr;
    TStripStudy m_study;
    QFont m_font; // the Buffer canvas font
    TStripTools m_tools { *this };
};

} // namespace render
