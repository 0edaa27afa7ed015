#pragma once

#include <functional>
#include <memory>

class QCheckBox;
class QImage;
class QLabel;
class QPoint;
class TColorTable;
class TResearch;
class TThumbGridView;
struct TAppSettings;

namespace render {
class TSmallView;
} // namespace render

namespace thumbs {
struct TCellSize;
} // namespace thumbs

// What the pages of thumbnails (the complexes, violations and episodes pages) do alike around
// their grid: the one painter that draws every thumbnail, the grid's hooks, the counts in the
// header and the page's "in the report" box.

// The one painter of a page's thumbnails: a small view over the study in the settings' leads,
// label side and hollow complexes, with or without the mark of the complex, sized to the grid's
// cells. The page makes it at Initialize and frees it at SaveState.
std::unique_ptr<render::TSmallView> MakeThumbPainter(const TColorTable& colors, TResearch& study,
    const TAppSettings& settings, bool markComplex, const thumbs::TCellSize& cell);
// The amplitude, speed, leads and hollow complexes of the violations' view settings; nothing
// without a painter.
void ApplyThumbSettings(render::TSmallView* painter, const TAppSettings& settings);

// The hooks a page gives its grid: the thumbnail of an item, the selection changed, and the
// context menu. Enter and a left press move the page to the current item unless "SyncByKeys"
// moves it at every selection already; a press moves only where `pressMoves` allows. The painter
// follows the grid's cell size.
struct TThumbGridHooks
{
    std::function<const QImage*(int index)> Thumb;
    std::function<void()> Selected;
    std::function<void()> MoveToCurrent;
    std::function<bool()> PressMoves; // empty: every left press
    std::function<void(const QPoint& globalPos)> ContextMenu;
};
// `painter` is the page's and is read at each use; the settings outlive the grid.
void WireThumbGrid(TThumbGridView& grid, const std::unique_ptr<render::TSmallView>& painter,
    const TAppSettings& settings, TThumbGridHooks hooks);

// The numbers of the header in the colour of marks.
void ColorHeaderNumbers(std::initializer_list<QLabel*> numbers, const TColorTable& colors);

// A check box over a selection of items that each may or may not have it ("in the report", "in
// the episodes"): grey when they differ, checked when all have it, set silently.
void ShowSelectionBox(QCheckBox* box, bool grey, bool checked, bool enabled);
