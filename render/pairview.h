#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "render/avgcomplexview.h"

// The averaged-complex painter of the ST page: the current ST quantum beside (or over) a
// reference quantum ("Эталон"), the four borders of the ST marking as draggable vertical lines,
// an optional letter mark, and per lead two bars counting ST dynamics over the neighbouring quanta
// ("Элевация", "Депрессия"). Geometry, grid, calibration, images and caliper are TQuantView's.
//
// Contract: the reference and the current quantum are the owner's and only read; without a
// reference the zero reference (flat lines) is shown and the point operations answer -1 / false.
// BrowseDepth is the number of neighbouring quanta on each side (the profile's ST depth), taken as
// 0..64.
class TPairView : public TQuantView
{
public:
    explicit TPairView(const render::TScreenInfo& screen = {}, const TColorTable* colors = nullptr);

    const TQuantPicture* Reference = nullptr; // null: the zero reference
    TColor ReferenceColor = render::kWindowTextColor;
    std::int32_t ReferencePosition = -1; // sample of the reference in the study; negative: no time
    std::array<std::int32_t, 3> IschaemicElevation {}; // per lead, drawn in entry 46
    std::array<std::int32_t, 3> SignificantElevation {}; // per lead, entry 45
    std::array<std::int32_t, 3> IschaemicDepression {};
    std::array<std::int32_t, 3> SignificantDepression {};
    std::int32_t CaptionAnchor = 0; // captions start at sample anchor - 20 (sample 0 when 0)
    std::array<std::int32_t, 4> Points {}; // marking borders, offsets from the reference's origin; 0 = not shown
    std::int32_t LetterOffset = -1; // sample offset of the letter mark from the origin
    char Letter = 0; // 0: no letter mark
    QString Caption; // box in the top left corner
    bool Superimpose = false; // current quantum over the reference instead of beside it
    int BrowseDepth = 0;

    void PlaceOrigin() override; // the middle of the picture
    void Paint() override;

    void SetCaption(const QString& text);
    void SetHotPoint(std::int32_t offset, char letter);
    // Layout of a picture of width W: left is the x of the reference's origin sample.
    void GetSlots(int& left, int& width) const;
    // LeadAtY, and true only left of the bars (x < W x 3 / 4 - 10).
    bool LeadAt(int x, int y, int& distance, int& lead) const;
    // Index 0-3 of the shown point whose line is nearest to x (the first on a tie), within 3
    // pixels and between half a centimetre from the top and from the caption line; else -1.
    int PointAt(int x, int y) const;
    // x of point i; -1 without a reference.
    int GetPointPos(int i) const;
    // Moves point i to the sample under x, kept between its neighbours, inside the reference and
    // on its side of the origin (never 0). True when the point changed.
    bool MovePoint(int i, int x);

private:
    int ReferenceShift() const; // R: x offset of the reference against OriginX
    int Depth() const;
    QString FitCaption(const QFontMetrics& metrics, const QString& caption, int slotWidth) const;
    void DrawCaptionText(QPainter& painter, const QString& caption, int x, bool lineHigher) const;
    void DrawPairComplex(QPainter& painter, const TQuantPicture& picture, bool isReference, const QString& caption,
        int slotX, int slotWidth, TColor color) const;
    void DrawStBars(QPainter& painter, int lead, int barsX, bool labels) const;
};
