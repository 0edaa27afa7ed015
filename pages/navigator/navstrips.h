#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

class QPainter;

#include "pages/navigator/navrows.h"
#include "core/datetime.h"

class TColorTable;
class TResearch;

// What the navigator counts over the study at each rebuild: complexes, paced and artefact
// complexes, ventricular (256-258) and supraventricular (261-263) events, the mean heart rate from
// sample 0 to the end of the last complex, and the heart-rate extremes with their moments (rates
// 0 when there is none).
struct TNavCounters
{
    std::int32_t ComplexCount = 0;
    std::int32_t PacedCount = 0;
    std::int32_t ArtefactCount = 0;
    std::int32_t VentricularCount = 0;
    std::int32_t SupraventricularCount = 0;
    std::int32_t MeanHr = 0;
    std::int32_t MinHr = 0;
    TDateTime MinHrTime = 0;
    std::int32_t MaxHr = 0;
    TDateTime MaxHrTime = 0;
};

// The navigator's event strips without a widget: one image per event row, drawn once per rebuild,
// with a pixel map that tells for every strip pixel which item was drawn there (-1 none), the
// rows' counts, the counters, and the time scale over the whole study. Painting copies the images
// and hit testing reads the maps, so neither searches the study's lists; only Rebuild and
// SetGeometry recompute strips.
//
// Geometry: the strip of a row is W = column 2's width - 4 pixels wide and H = the row height - 4
// high and sits in the grid at (cell left + 2, cell top + 2) of column 2; strip pixel p is grid
// x = ScaleLeft + p, with ScaleLeft = column 0's + column 1's width + 4 and ScaleRight = the last
// strip pixel.
//
// Scale: L = the study length (GetStudyLength; 21,599,750 without a study) maps samples 0 .. L - 1
// onto ScaleLeft .. ScaleRight, rounded half up. A strip of one pixel (ScaleRight - ScaleLeft < 1)
// or a study shorter than 2 samples has no scale: every sample maps to ScaleLeft and every x to
// sample 0, and the Left / Right step is still at least one sample.
//
// The study belongs to the caller and must outlive the strips. User-interface thread only.
class TNavStrips
{
public:
    explicit TNavStrips(const TResearch& study);

    // Sizes the images and pixel maps (all -1) and sets the scale; no drawing.
    void SetGeometry(int column0Width, int column1Width, int column2Width, int rowHeight);
    // Redraws every strip, rewrites every map, counts every row and the counters.
    void Rebuild(const TColorTable& colors);
    // A row's strip as the last rebuild laid it out: the background, the divider frame and the
    // items of its pixel map (base-rhythm segments in their rhythm colours, other items as marks
    // one pixel wide), strip pixel p at origin.x() + p; nothing outside the strip. The
    // row images are this painting, done once per rebuild.
    void PaintRow(QPainter& painter, const QPoint& origin, int row, const TColorTable& colors) const;

    int StripWidth() const { return m_width; }
    int StripHeight() const { return m_height; }
    int ScaleLeft() const { return m_scaleLeft; }
    int ScaleRight() const { return m_scaleRight; }
    const QImage& RowImage(int row) const { return m_images[static_cast<std::size_t>(row)]; }
    const std::vector<std::int32_t>& PixelMap(int row) const { return m_maps[static_cast<std::size_t>(row)]; }
    std::int32_t RowCount(int row) const { return m_counts[static_cast<std::size_t>(row)]; }
    const TNavCounters& Counters() const { return m_counters; }
    // Column 1 of a row: "—" for a base rhythm with segments, a row's count, empty for none. An
    // empty cell means that the row has no occurrence.
    std::string CountText(int row) const;
    bool HasItems(int row) const { return !CountText(row).empty(); }
    // How many times a rebuild ran (a paint never rebuilds).
    int RebuildCount() const { return m_rebuilds; }

    // The study length the scale spans.
    std::int32_t ScaleLength() const;
    int SampleToScaleX(std::int32_t sample) const;
    std::int32_t ScaleXToSample(int x) const;
    // The samples of one strip pixel, at least 1: the Left / Right step.
    std::int32_t PixelStep() const;

    // The item under grid x in a row: the pixel map, then up to 3 pixels to the left, then to the
    // right (rows 1-21); in row 0 the nearest segment middle among the segment at x and the first
    // other ones within 3 pixels on each side, left before "at" before right. `Pixel` is the strip
    // pixel where the item was found. An index beyond its list's current length is no item.
    struct THit
    {
        TNavItem Item;
        int Pixel = -1;
    };
    std::optional<THit> HitTest(int row, int x) const;

    // Where a left click at grid x of a row moves: in row 0 the clicked moment inside a segment,
    // else the segment's middle when it fits one pixel, else its start or end, whichever side the
    // click lies; in other rows the item's position; without an item the clicked moment.
    std::int32_t ClickTarget(int row, int x) const;

    // The hint and hover rectangle for the mouse at grid x over a cell of column 2 (its rectangle
    // in grid coordinates). The hint is "short|long": over a base-rhythm segment the short part
    // names the rhythm, elsewhere it is empty; the long part gives the pointer's time and the
    // item's name. `focused` adds the key help while the grid holds the focus.
    struct THover
    {
        std::string Hint;
        std::optional<QRect> Rect; // none when no item is under the mouse
        std::int32_t Segment = -1; // the base-rhythm segment the hint names
    };
    THover Hover(int row, const QRect& cell, int x, bool focused) const;

    // The page a double click on a row opens (OnShowPage's kind): 3 HRV for the base rhythm, 1
    // violations for the rhythm events, 4 ST, 0 complexes for the paced complexes; none for the
    // patient marks and for a row without occurrences.
    std::optional<int> ShowPageKind(int row) const;

private:
    // The scale over a fixed study length.
    struct TScale
    {
        int Left = 0;
        int Right = 0;
        std::int32_t Length = 0;
        bool Flat() const { return Right - Left < 1 || Length < 2; }
        int ToX(std::int32_t sample) const;
        std::int32_t ToSample(int x) const;
    };
    TScale scale() const { return { m_scaleLeft, m_scaleRight, ScaleLength() }; }
    std::int32_t validIndex(int row, int pixel) const;

    const TResearch& m_study;
    int m_width = 0;
    int m_height = 0;
    int m_scaleLeft = 0;
    int m_scaleRight = 0;
    std::array<QImage, NavRowCount> m_images;
    std::array<std::vector<std::int32_t>, NavRowCount> m_maps;
    std::array<std::int32_t, NavRowCount> m_counts {};
    TNavCounters m_counters;
    int m_rebuilds = 0;
};
