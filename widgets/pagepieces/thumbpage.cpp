/*
 * Sets up the single small view that renders a page's thumbnails, ties it to the page's grid, and
 * dresses the header labels and check box around them. The closures WireThumbGrid installs hold
 * references to the grid, the settings and the page's painter pointer, so a painter made later or
 * a changed setting takes effect at the next call. All three must therefore outlive the closures.
 */
#include "widgets/pagepieces/thumbpage.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/datapaths.h"
#include "gui/paint/colormath.h"
#include "render/small/smallview.h"
#include "render/strip/stripstudy.h"
#include "widgets/pagepieces/thumbgridview.h"

std::unique_ptr<render::TSmallView> MakeThumbPainter(const TColorTable& colors, TResearch& study,
    const TAppSettings& settings, bool markComplex, const thumbs::TCellSize& cell)
{
    auto painter = std::make_unique<render::TSmallView>(&colors);
    painter->SetStudy(render::StripStudyOf(study));
    ++painter->UpdateLock;
    painter->SetAllLeads(settings.AllLeads);
    painter->SetLabelFront(settings.LabelFront);
    painter->SetHollowQRS(settings.HollowQRS);
    painter->SetMarkComplex(markComplex);
    --painter->UpdateLock;
    painter->SetSize(cell.ThumbWidth, cell.ThumbHeight);
    return painter;
}

void ApplyThumbSettings(render::TSmallView* painter, const TAppSettings& settings)
{
    if (painter == nullptr)
        return;
    ++painter->UpdateLock;
    painter->SetAmplitude(AmplitudeCodeToMm(settings.VioAmpl));
    painter->SetSpeed(SpeedCodeToTenthMm(settings.VioSpeed));
    painter->SetAllLeads(settings.AllLeads);
    painter->SetHollowQRS(settings.HollowQRS);
    // UpdateLock is a count, so a lock the caller already holds survives: 1 on entry rises to 2
    // and falls back to 1.
    painter->UpdateLock = std::max(painter->UpdateLock - 1, 0);
}

void WireThumbGrid(TThumbGridView& grid, const std::unique_ptr<render::TSmallView>& painter,
    const TAppSettings& settings, TThumbGridHooks hooks)
{
    grid.Thumb = std::move(hooks.Thumb);
    // The pointer is captured by reference because the page may replace or free the painter. A
    // size reported while there is none is dropped, and MakeThumbPainter is given the cell size
    // anew.
    grid.OnLayout = [&painter](const thumbs::TCellSize& size) {
        if (painter)
            painter->SetSize(size.ThumbWidth, size.ThumbHeight);
    };
    grid.OnSelected = std::move(hooks.Selected);
    // MoveToCurrent is copied, not moved, since the press closure below needs it too. It is called
    // untested, so the page must set it.
    grid.OnEnter = [&settings, toCurrent = hooks.MoveToCurrent] {
        if (!settings.SyncByKeys)
            toCurrent();
    };
    grid.OnPress = [&grid, &settings, toCurrent = hooks.MoveToCurrent, allowed = std::move(hooks.PressMoves)](int) {
        if (grid.PressButton() == Qt::LeftButton && (!allowed || allowed()) && !settings.SyncByKeys)
            toCurrent();
    };
    grid.OnContextMenu = std::move(hooks.ContextMenu);
}

void ColorHeaderNumbers(std::initializer_list<QLabel*> numbers, const TColorTable& colors)
{
    const QColor marks = ToQColor(colors.Color(color::Marks));
    for (QLabel* number : numbers) {
        QPalette p = number->palette();
        p.setColor(QPalette::WindowText, marks);
        number->setPalette(p);
    }
}

void ShowSelectionBox(QCheckBox* box, bool grey, bool checked, bool enabled)
{
    const QSignalBlocker blocker(box);
    // Grey wins over `checked`. Switching the third state off for a uniform selection lets the
    // user's clicks alternate between checked and unchecked.
    box->setTristate(grey);
    box->setCheckState(grey ? Qt::PartiallyChecked : checked ? Qt::Checked : Qt::Unchecked);
    box->setEnabled(enabled);
}
