#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include "formats/complex.h"
#include "foundation/colortable.h"
#include "render/complex/imposepaint.h"
#include "render/strip/stripstudy.h"
#include "render/surface.h"

struct TAppSettings;

namespace render {

// The complexes of one beat group drawn over each other into Buffer by PaintSuperimposition: each
// from 30 samples before its position to its end, aligned on its position and levelled on its own
// isoelectric line per lead, the group faded and the current complex last in full colour; in
// cascade mode one lead with each complex shifted right and up. Grid, overlay and labels as in
// TSmallView.
//
// Contract:
// - Never paints by itself: every change sets Dirty and the owner calls Paint.
// - Complexes holds pointers into the study's beat list, not owned; the owner refills the view
//   (Clear, AddComplex, SetCurrent) whenever that list changes. A paint first cuts the list to the
//   "ImposeDepth" setting's number of complexes least like the current one (by shape descriptor).
// - Only samples of the signal are read (a beat near either end is drawn from what is there), and
//   a lead the signal lacks is not drawn. A grid step of 0 (height 0 to 2) draws nothing but the
//   background.
// - User-interface thread only; not copyable.
class TImposeView
{
public:
    explicit TImposeView(const TColorTable* colors = nullptr, const TAppSettings* settings = nullptr);
    ~TImposeView();
    TImposeView(const TImposeView&) = delete;
    TImposeView& operator=(const TImposeView&) = delete;

    TComplex Current {};
    std::vector<const TComplex*> Complexes;
    QImage Buffer;
    QImage Overlay;
    QRect Bounds; // left and top 0, right and bottom the width and height
    std::array<QString, 4> Labels;
    bool LabelFront = false;
    bool AllLeads = false;
    int GridStep = 0;
    int ShiftX = 0;
    double AdcScale = 1000;
    std::int32_t LevelStep = 1;
    std::array<int, 3> Baselines {};
    int CenterX = 0;
    int Amplitude = 0;
    int Speed = 500;
    std::array<bool, 3> Drawn {};
    bool ShowLead1 = true;
    bool ShowLead2 = true;
    bool ShowLead3 = true;
    int CascadeLead = 0;
    bool Cascade = false;
    bool ScaleReady = false;
    bool Dirty = true;

    void SetStudy(const TStripStudy& study);
    const TStripStudy& Study() const { return m_study; }
    void SetColors(const TColorTable* colors);
    void SetOverlay(const QImage& picture);

    // Indexes outside 0..3 are ignored.
    void SetLabel(int index, const QString& text);
    void AddComplex(const TComplex* complex);
    void SetCurrent(const TComplex* complex);
    void Clear();
    void SetSize(int width, int height);
    void DrawGrid();
    void Paint();

    int SampleToX(std::int64_t sample, std::int64_t origin) const;
    std::int32_t XToSample(int x, std::int64_t origin) const;
    int ValueToY(std::int32_t value, int baseline, std::int32_t level) const;
    // The isoelectric level of each lead (0 for leads the signal lacks) before a complex.
    std::array<std::int32_t, 3> EstimateLevels(const TComplex& complex) const;
    // Cuts Complexes to the setting's depth, keeping those least like Current.
    void TrimList();

    // What the painter gets: the view's settings, its scale and its surface.
    TImposeOptions Options() const;
    small::TScale Scale() const;
    TSurface Surface() const { return TSurface { 0, 0, m_colors }; }

private:
    void PrepareScale(const TSignalFrames& signal);

    const TColorTable* m_colors = nullptr;
    const TAppSettings* m_settings = nullptr;
    TStripStudy m_study;
    QFont m_font;
};

} // namespace render
