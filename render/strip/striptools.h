#pragma once

#include <cstdint>

#include <QImage>
#include <QRect>

#include "render/strip/caliperhit.h"
#include "render/strip/strippainter.h"

namespace render {

class TEcgView;

// The mouse tools of the ECG strip view: the selection drag, the pan, the caliper and the zoom
// rectangle, as a state machine over the owner's left-button events.
//
// Contract:
// - ToolMode 0 idle (a press starts a selection drag, mode 1), 2 pan, 3 caliper, 4 zoom rectangle;
//   MouseDown, MouseMove (button held) and MouseUp take the events in view pixels.
// - The tools read the view's scale and channels at each event and change the view's position,
//   zoom, zero lines (a pan while zoomed) and the study's selection; they redraw the view where
//   the picture changes. The zoom band is drawn straight into the view's Buffer as an
//   exclusive-or, so that drawing it twice restores the picture.
// - Caliper geometry is in view pixels; the label box is measured in the view's font.
// - Owned by the view; user-interface thread only; not copyable.
class TStripTools
{
public:
    explicit TStripTools(TEcgView& view);
    TStripTools(const TStripTools&) = delete;
    TStripTools& operator=(const TStripTools&) = delete;

    std::uint8_t ToolMode = 0;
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
    bool FixMetter = false; // the caliper keeps its place on the screen when the position moves

    // Leaves the tool in use (a zoom band is taken off, a caliper drag ends) for `mode`.
    void CancelTracking(std::uint8_t mode);
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp();
    // Back to zoom 1 without caliper, selection or tool.
    void ResetZoom();

    // 0 nothing, 1/2 the vertical/horizontal edge through the first point, 3/4 through the
    // second point, 5 the label box.
    int CaliperHitTest(int x, int y) const;
    // 0 default, 1 a horizontal caliper edge, 2 a vertical edge, 3 the label box.
    int CursorAt(int x, int y) const;
    // The whole caliper moved with the pointer from where it was pressed.
    void MoveCaliper(int x, int y);

    // Caliper geometry as drawn: the two points on the screen, the label box, the whole shape.
    void GetCaliperPoints(int& x1, int& y1, int& x2, int& y2) const;
    QRect CaliperLabelRect() const;
    TStripCaliperShape CaliperShape() const;

    // The view's position moved by `shift` samples.
    void PositionMoved(std::int32_t shift);
    // The caliper is hidden (the view changed between strip and disclosure).
    void DropCaliper() { CaliperShown = CaliperFixed = false; }

private:
    std::int32_t sampleUnder(int x, int y) const;
    std::int32_t valueUnder(int y) const;
    int leadForY(int y) const;
    QRect orderedZoomRect() const;
    // The dotted exclusive-or frame (XorFocusRect) on the view's Buffer; corners as edges.
    void xorFocusRect(const QRect& ordered);

    TEcgView& m_view;
};

} // namespace render
