#pragma once

#include <array>
#include <cstdint>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include "foundation/colortable.h"
#include "render/small/smallgrid.h"
#include "render/small/smallpaint.h"
#include "render/strip/stripstudy.h"
#include "render/surface.h"

namespace render {

// A short ECG strip around one sample, painted into Buffer for thumbnails and previews by
// PaintSmallStrip: a paper grid whose step follows the image height (one step stands for 10 mm),
// up to three leads coloured by what lies under each stretch, the shaded extent of the beat at the
// centre, an optional dotted centre line, an optional overlay picture at (4, 4) and four corner
// labels.
//
// Contract:
// - Scale (small::TScale): GridStep = height x 0.2 (halves up); a second of signal is Speed x
//   GridStep / 100 pixels and a millivolt Amplitude x GridStep x Gain / 10 pixels; y grows with
//   the sample value. Each drawn lead keeps to its own band of the height (SmallStripLayout), the
//   amplitude lowered (Gain below 1) where a trace would not fit its band. Baselines, Gain,
//   AdcScale and AdcZero are those of the last paint that drew traces.
// - Every setter that changes something repaints at once unless UpdateLock is above 0
//   (SetPosition and SetSize repaint even when the value is the same); SetStudy only stores.
// - Position -1 draws grid, overlay and labels without traces. Only samples of the signal are
//   read: the strip starts at sample 0 and ends at the last sample, a lead the signal lacks is not
//   drawn, and a signal without samples draws no traces.
// - A view with a grid step of 0 (height 0 to 2) draws nothing but its background.
// - User-interface thread only; not copyable.
class TSmallView
{
public:
    explicit TSmallView(const TColorTable* colors = nullptr);
    ~TSmallView();
    TSmallView(const TSmallView&) = delete;
    TSmallView& operator=(const TSmallView&) = delete;

    QImage Buffer;
    QImage Overlay;
    QRect Bounds; // left and top 0, right and bottom the width and height
    std::array<QString, 4> Labels; // 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right
    bool LabelFront = false;
    bool HollowQRS = true;
    bool MarkComplex = true;
    bool CenterLine = false;
    bool AllLeads = false;
    std::int32_t Position = -1;
    int GridStep = 0;
    double AdcScale = 1000;
    std::int32_t AdcZero = 511;
    std::array<int, 3> Baselines {};
    double Gain = 1;
    int CenterX = 0;
    int Amplitude = 10;
    int Speed = 500;
    int UpdateLock = 0;
    bool ShowLead1 = true;
    bool ShowLead2 = true;
    bool ShowLead3 = true;

    void SetStudy(const TStripStudy& study) { m_study = study; }
    const TStripStudy& Study() const { return m_study; }
    void SetColors(const TColorTable* colors);

    // Indexes outside 0..3 are ignored.
    void SetLabel(int index, const QString& text);
    void SetLabelFront(bool on);
    void SetHollowQRS(bool on);
    void SetMarkComplex(bool on);
    void SetCenterLine(bool on);
    void SetAllLeads(bool on);
    void SetShowLead1(bool on);
    void SetShowLead2(bool on);
    void SetShowLead3(bool on);
    void SetAmplitude(int mmPerMv);
    void SetSpeed(int tenthsMmPerSecond);
    void SetOverlay(const QImage& picture);
    void SetSize(int width, int height);
    void SetPosition(std::int32_t sample);

    int SampleToX(std::int64_t sample) const;
    std::int32_t XToSample(int x) const;
    int ValueToY(std::int32_t value, int baseline) const;

    // What the painter gets: the view's settings, its scale and its surface.
    TSmallStripOptions Options() const;
    small::TScale Scale() const;
    TSurface Surface() const { return TSurface { 0, 0, m_colors }; }

    void Paint();
    // Repaints so far (each setter's repaint and each Paint).
    int PaintCount() const { return m_paints; }

private:
    void Changed();

    const TColorTable* m_colors = nullptr;
    TStripStudy m_study;
    QFont m_font;
    int m_paints = 0;
};

} // namespace render
