// The ST page's quantum tab: the pair view with its grids, the player, border editing, the
// measuring tool, the selection check boxes and the quantum popup's commands.
#include "pages/st/stframe.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "pages/st/stquanta.h"
#include "render/complex/pairview.h"
#include "study/recognize/beats/selector.h"
#include "study/research/research.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/quantplayer.h"

namespace {

// Runs the quantum tab by passing data between m_quanta, which works out values and edits,
// PairView, which holds the picture, and the widgets. connectQuantTab creates m_quanta and
// connects the player, mouse and popup, so it has to run before the other methods here.
// UpdateQuantum refreshes the picture and both grids for the current position, while changes of
// marking or borders end in afterStChange, which rebuilds the page. DraggedPoint and DragOffset
// carry a border drag from press through moves to release, with -1 for no drag.
constexpr int kStQuantGridTop = 118;
constexpr int kStGridRowHeight = 13;
// Used for both the merged label cells and the alternating shade, which keeps their edges
// together.
constexpr int kStGroupRows = 3;

} // namespace

void TStFrame::connectQuantTab()
{
    m_quanta = std::make_unique<TStQuanta>(m_study, m_profile, m_context.Settings, m_context.Colors, m_state);
    QuantumTab().Player().Tick = [this] {
        // Taken before the step, because AutoStop compares the mask on both sides of it.
        const std::uint32_t before = m_quanta->DynamicsMask;
        if (QuantumTab().PlayDirection < 0)
            QuantumTab().PrevButtonClick();
        else if (QuantumTab().PlayDirection > 0)
            QuantumTab().NextButtonClick();
        // Checked again after the step, which may itself have stopped the player at the end of its
        // range.
        if (QuantumTab().PlayDirection != 0
            && TStQuanta::AutoStop(AutostopCheck->isChecked(), before, m_quanta->DynamicsMask)) {
            QuantumTab().StopButtonClick();
            SyncEpisodeRow();
        }
    };
    connect(ManualButton, &QToolButton::clicked, this, [this] { ManualButtonClick(ManualButton); });
    connect(JunctionButton, &QToolButton::clicked, this, [this] { ManualButtonClick(JunctionButton); });

    PairPaint->Down = [this](Qt::MouseButton button, int x, int y) { PairPaintMouseDown(button, x, y); };
    PairPaint->Moved = [this](Qt::MouseButtons buttons, int x, int y) { PairPaintMouseMove(buttons, x, y); };
    PairPaint->Up = [this](Qt::MouseButton button, int x, int y) { PairPaintMouseUp(button, x, y); };

    connect(PopupQuantImposition, &QAction::triggered, this, [this] {
        if (!PairView())
            return;
        PairView()->Superimpose = PopupQuantImposition->isChecked();
        // Superimposing changes only how the picture is drawn, so a redraw is enough; the 3D
        // switch below goes through UpdateQuantum instead.
        PairView()->NeedsRedraw = true;
        PairPaint->update();
    });
    connect(PopupQuantView3D, &QAction::triggered, this, [this] {
        if (PairView())
            PairView()->ShowImages = PopupQuantView3D->isChecked();
        UpdateQuantum();
    });
    connect(PopupAddReport, &QAction::triggered, this, [this] { QuantumTab().Report.Add->click(); });
}

TStQuanta& TStFrame::Quanta()
{
    return *m_quanta;
}

// ---- the view --------------------------------------------------------------------------------------

void TStFrame::UpdateQuantum()
{
    auto& quantum = QuantumTab();
    if (!PairView()) {
        // Without a view there is nothing to compute; the grids keep their last texts.
        PairPaint->update();
        return;
    }
    // Must precede the reads below, since it refreshes the Values and Depth they take.
    m_quanta->Update(*PairView(), Position(), QuantTab);
    const std::vector<std::string>& values = m_quanta->Values;
    // The smaller count bounds the loop, so neither a missing value nor a missing row is indexed.
    const int rows = std::min(quantum.QuantGrid->rowCount(), static_cast<int>(values.size()));
    // Only the third column gets a new text. SetQuantGridRow takes the whole row, so the first two
    // are read back and written unchanged, a missing item as an empty text.
    for (int row = 0; row < rows; ++row)
        SetQuantGridRow(quantum.QuantGrid, row,
            { quantum.QuantGrid->item(row, 0) != nullptr ? quantum.QuantGrid->item(row, 0)->text() : QString(),
                quantum.QuantGrid->item(row, 1) != nullptr ? quantum.QuantGrid->item(row, 1)->text() : QString(),
                QString::fromStdString(values[static_cast<std::size_t>(row)]) });
    for (int lead = 0; lead < 3; ++lead)
        SetQuantGridRow(DepthGrid, lead,
            { QString::number(lead + 1), QString::fromStdString(m_quanta->Depth[static_cast<std::size_t>(lead)]) });
    // Styling comes after the rows are filled, because it uses the items of DepthGrid's first
    // column without a null check.
    styleQuantGrids();
    quantum.QuantGrid->viewport()->update();
    DepthGrid->viewport()->update();
    PairPaint->update();
}

void TStFrame::styleQuantGrids()
{
    auto& quantum = QuantumTab();
    // The rows of a group ("Смещение ST", ...) share one label cell.
    if (quantum.QuantGrid->rowCount() > kStGroupRows && quantum.QuantGrid->rowSpan(kStGroupRows, 0) != kStGroupRows) {
        // Reached only when the first group is not yet merged, so repeated updates do not rebuild
        // the spans.
        quantum.QuantGrid->clearSpans();
        // The first three rows keep separate cells, and only complete groups are merged: 12 rows
        // give spans at 3, 6 and 9, while 11 rows give them at 3 and 6.
        for (int row = kStGroupRows; row + kStGroupRows <= quantum.QuantGrid->rowCount(); row += kStGroupRows)
            quantum.QuantGrid->setSpan(row, 0, kStGroupRows, 1);
    }
    const QColor shade = ToQColor(m_context.Colors.Color(color::NavigatorBackground));
    std::vector<bool> shaded(static_cast<std::size_t>(quantum.QuantGrid->rowCount()), false);
    // Every second group is shaded: rows 0 to 2 stay plain, 3 to 5 are shaded, 6 to 8 plain again.
    // With PickCategory off no row is.
    if (m_context.Settings.PickCategory)
        for (int row = 0; row < quantum.QuantGrid->rowCount(); ++row)
            shaded[static_cast<std::size_t>(row)] = (row / kStGroupRows) % 2 == 1;
    StyleQuantGrid(quantum.QuantGrid, 2, shaded, shade);
    StyleQuantGrid(DepthGrid, 1, {}, shade);
    for (int row = 0; row < DepthGrid->rowCount(); ++row)
        DepthGrid->item(row, 0)->setTextAlignment(Qt::AlignCenter);
}

void TStFrame::PlayPanelResize()
{
    auto& quantum = QuantumTab();
    // Leaves 8 pixels on each side and never goes negative on a narrow panel.
    const int width = std::max(quantum.PlayPanel->width() - 16, 0);
    // The table as tall as its heading, its three rows and its frame, whatever the style's frame.
    const int depthHeight
        = DepthGrid->horizontalHeader()->height() + 3 * kStGridRowHeight + 2 * DepthGrid->frameWidth();
    // The layout runs from the bottom up: the depth table stands 8 pixels above the panel's lower
    // edge, and the quantum grid gets what remains above it.
    const int depthTop = quantum.PlayPanel->height() - 8 - depthHeight;
    DepthGrid->setGeometry(8, depthTop, width, depthHeight);
    DepthGrid->setVisible(depthTop > 7);
    const int tabsTop = depthTop - 20;
    // The grid shows whole rows (the rest scrolls into view), its tabs right under it.
    const int heading = quantum.QuantGrid->horizontalHeader()->height() + 2 * quantum.QuantGrid->frameWidth();
    // With tabsTop 300 and a heading of 22, 158 pixels remain, which hold 12 rows of 13. The grid
    // is then 178 high and its tabs start at 298. A panel too low for this gives 0 rows instead of
    // a negative count.
    const int rows = std::max(tabsTop - 2 - kStQuantGridTop - heading, 0) / kStGridRowHeight;
    const int gridHeight = heading + rows * kStGridRowHeight;
    quantum.QuantGrid->setGeometry(8, kStQuantGridTop, width, gridHeight);
    // The names' column as wide as its longest name at the font in use, the values get the rest.
    FitQuantNamesColumn(quantum.QuantGrid);
    QuantTabset->setGeometry(8, kStQuantGridTop + gridHeight + 2, width, 17);
    // A grid that cannot show a row under its heading goes, with its tabs.
    const bool gridShown = rows >= 1;
    quantum.QuantGrid->setVisible(gridShown);
    QuantTabset->setVisible(gridShown);
}

// ---- the player --------------------------------------------------------------------------------

void TStFrame::stepQuantum(int direction)
{
    const TQuantMove step = m_quanta->StepFrom(Position(), direction);
    // At a stop the position and the episode row stay as they are.
    if (step.Stop) {
        QuantumTab().StopButtonClick();
        return;
    }
    // A step may carry no position; the page then does not move, but the episode row is still
    // synchronised.
    if (step.Position)
        SetPosition(*step.Position);
    SyncEpisodeRow();
}

// ---- the ECG selection ---------------------------------------------------------------------------

void TStFrame::selectOnEcg(QCheckBox* box, bool averagedOnly)
{
    auto& quantum = QuantumTab();
    QCheckBox* other = box == quantum.PlayerControls.SelQuantCheck ? quantum.PlayerControls.SelCompCheck
                                                                   : quantum.PlayerControls.SelQuantCheck;
    if (box->isChecked()) {
        // A refused selection ends here, leaving the other box alone and announcing nothing.
        if (!m_quanta->SelectQuant(Position(), averagedOnly))
            return;
        // Set silently, because an uncheck that came through this method would take the else
        // branch and clear the selection just made.
        SetControlValueSilently(other, 0);
    } else {
        m_study.Selection->Clear();
    }
    if (Closures.OnSelectionChanged)
        Closures.OnSelectionChanged(this);
}

// ---- marking and the picture ---------------------------------------------------------------------

void TStFrame::ManualButtonClick(QToolButton* sender)
{
    // The two buttons make one group in which at most one is down.
    QToolButton* other = sender == ManualButton ? JunctionButton : ManualButton;
    // Only a button going down releases the other, so both may be up. The states are read
    // afterwards, so SetMarking never gets both as true.
    if (sender->isChecked())
        SetControlValueSilently(other, 0);
    m_quanta->SetMarking(ManualButton->isChecked(), JunctionButton->isChecked());
    afterStChange();
}

void TStFrame::PairPaintMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !PairView() || !m_quanta->HasEcg())
        return;
    PairView()->MouseDown(x, y);
    PairPaint->update();
    // A border can be grabbed only while borders are editable; otherwise the press serves the
    // view's own tool alone.
    DraggedPoint = m_quanta->BordersEditable(*PairView()) ? PairView()->PointAt(x, y) : -1;
    // Keeps the distance between pointer and border: one at 120 grabbed at 117 gives 3, so moving
    // to 140 asks for 143 and the border does not jump to the pointer.
    if (DraggedPoint >= 0)
        DragOffset = PairView()->GetPointPos(DraggedPoint) - x;
}

void TStFrame::PairPaintMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    if (!PairView() || !m_quanta->HasEcg())
        return;
    TPairView& view = *PairView();
    const bool held = (buttons & Qt::LeftButton) != 0;
    const bool editable = m_quanta->BordersEditable(view);
    int named = -1;
    if (held) {
        // MovePoint may refuse a place, and then nothing is repainted.
        if (DraggedPoint >= 0 && view.MovePoint(DraggedPoint, x + DragOffset))
            PairPaint->update();
        // Independent of the border drag: in this mode the view itself follows the pointer while
        // the left button is held.
        if (view.ToolMode == 3) {
            view.MouseMove(x, y);
            PairPaint->update();
        }
        // During a drag the hint names a border only for point 3 under junction marking; for other
        // points named stays -1.
        if (DraggedPoint == 3 && m_quanta->JunctionMarking())
            named = 3;
    } else if (editable) {
        // With no button held, the pointer's shape shows whether a border could be grabbed here,
        // and the hint names the same one.
        named = view.PointAt(x, y);
        if (named >= 0)
            PairPaint->setCursor(Qt::SplitHCursor);
        else
            PairPaint->unsetCursor();
    }
    // Called after the border cursor is settled, so a cursor it sets replaces that one.
    QuantMeterCursor(view, PairPaint, x, y);
    ShowWidgetHint(PairPaint, QString::fromStdString(m_quanta->PictureHint(view, x, y, named)));
}

void TStFrame::PairPaintMouseUp(Qt::MouseButton button, int, int)
{
    if (!PairView())
        return;
    // Remembered before the reset, which happens on the release of any button.
    const bool dragged = DraggedPoint >= 0;
    DraggedPoint = -1;
    // The order matters: StoreBorders runs only after a real drag and with AllowSetST on, and the
    // page is rebuilt only if it reports a change.
    if (dragged && m_context.Settings.AllowSetST && m_quanta->StoreBorders(*PairView()))
        afterStChange();
    if (button == Qt::LeftButton) {
        // Closes the view's own tool for the left button, after the borders have been read from
        // the view.
        PairView()->MouseUp();
        PairPaint->update();
    }
}
