// The QT page's quantum tab: the quantum view with its grid, the player, the measuring tool, the
// selection check boxes, the leads of the QT analysis and the popups of the trend, correlation
// and quantum tabs.
#include "pages/qt/qtframe.h"

#include <algorithm>
#include <iterator>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "pages/qt/qtquanta.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/complex/avgcomplexview.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/paintbox.h"
#include "widgets/controls/slider.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/gridviewport.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/quantplayer.h"

namespace {

// Milliseconds the selection check boxes stay ticked after a successful selection.
constexpr int kQtFocusMs = 1000;
// Top of QuantGrid inside PlayPanel, in pixels; PlayPanelResize gives the grid the height left
// below it.
constexpr int kQtQuantGridTop = 118;
constexpr int kQtGridRowHeight = 13;
// QuantGrid's two group rows ("Характеристики интервала QT" and its corrected twin).
constexpr int kQtGroupRows[] = { 5, 11 };

const char* const kQtLeadNames[] = { "Отведение № 1 (канал X)", "Отведение № 2 (канал Y)", "Отведение № 3 (канал Z)" };

// Rows count from zero: 3, 4 and everything from 11 on are shaded, so the group row 11 is and the
// group row 5 is not. UpdateQuantum asks only while PickCategory is set.
bool qtShadedRow(int row)
{
    return row == 3 || row == 4 || row >= 11;
}

} // namespace

// m_quanta comes first because the handlers connected below, and Quanta(), dereference it without
// a check. FocusTimer and the widgets must already have been built.
void TQtFrame::connectQuantTab()
{
    m_quanta = std::make_unique<TQtQuanta>(m_study, m_context.Defaults.CurrentProfile, m_context.Colors);
    FocusTimer->SetHandler([this] { FocusTimerTimer(); });
    connect(ShowMarkCheck, &QCheckBox::clicked, this, [this] { UpdateQuantum(); });
    // itemChanged also reports changes made by code, which is why storeLeads blocks the list's
    // signals while it writes the ticks back.
    connect(LeadsCheck, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { LeadsCheckClickCheck(item); });

    QuantPaint->Down = [this](Qt::MouseButton button, int x, int y) { QuantPaintMouseDown(button, x, y); };
    QuantPaint->Moved = [this](Qt::MouseButtons buttons, int x, int y) { QuantPaintMouseMove(buttons, x, y); };
    QuantPaint->Up = [this](Qt::MouseButton button, int x, int y) { QuantPaintMouseUp(button, x, y); };

    buildQuantPopups();
}

TQtQuanta& TQtFrame::Quanta()
{
    return *m_quanta;
}

// ---- the view --------------------------------------------------------------------------------------

void TQtFrame::UpdateQuantum()
{
    auto& quantum = QuantumTab();
    // Without a view there is nothing to compute; the repaint still runs, so the picture does not
    // keep its old content.
    if (!quantum.View) {
        QuantPaint->update();
        return;
    }
    // Must run before the grid is filled, since the rows below take their texts from
    // m_quanta->Values.
    m_quanta->Update(*quantum.View, Position(), ShowMarkCheck->isChecked());
    // The smaller count keeps the loop inside both the grid and the rows TQtQuanta provides.
    const int rows = std::min(quantum.QuantGrid->rowCount(), TQtQuanta::RowCount);
    for (int row = 0; row < rows; ++row) {
        // The row is set as a whole, so the name already in column 0 is read and passed back with
        // the new value; a missing item gives an empty name.
        const QTableWidgetItem* label = quantum.QuantGrid->item(row, 0);
        SetQuantGridRow(quantum.QuantGrid, row,
            { label != nullptr ? label->text() : QString(),
                QString::fromStdString(m_quanta->Values[static_cast<std::size_t>(row)]) });
    }
    // The span is set only where it is not yet in place, so repeated updates do not set it again.
    // A grid of 11 rows or fewer has no row 11 and skips it.
    for (int row : kQtGroupRows)
        if (row < quantum.QuantGrid->rowCount() && quantum.QuantGrid->columnSpan(row, 0) != 2)
            quantum.QuantGrid->setSpan(row, 0, 1, 2);
    // One flag per grid row. With PickCategory off all of them stay false, and the styling below
    // still runs with them.
    std::vector<bool> shaded(static_cast<std::size_t>(quantum.QuantGrid->rowCount()), false);
    if (m_context.Settings.PickCategory)
        for (int row = 0; row < quantum.QuantGrid->rowCount(); ++row)
            shaded[static_cast<std::size_t>(row)] = qtShadedRow(row);
    StyleQuantGrid(quantum.QuantGrid, 1, shaded, ToQColor(m_context.Colors.Color(color::NavigatorBackground)));
    quantum.QuantGrid->viewport()->update();
    QuantPaint->update();
}

void TQtFrame::PlayPanelResize()
{
    // The grid keeps 8 pixels free at the left, right and bottom. A panel 300 wide and 400 high
    // gives a grid of 284 by 274; the lower bound of 0 covers a panel smaller than the margins.
    auto& quantum = QuantumTab();
    const int height = std::max(quantum.PlayPanel->height() - kQtQuantGridTop - 8, 0);
    quantum.QuantGrid->setGeometry(8, kQtQuantGridTop, std::max(quantum.PlayPanel->width() - 16, 0), height);
    // The names' column as wide as its longest name at the font in use, the values get the rest:
    // the group rows span both columns and do not count.
    FitQuantNamesColumn(quantum.QuantGrid, { std::begin(kQtGroupRows), std::end(kQtGroupRows) });
    // Measured after the names' column has been fitted, as the values get what it leaves, less one
    // pixel: 280 of viewport and 180 of names give 99. The width never drops below 1.
    const int client = GridViewportSize(quantum.QuantGrid).width();
    quantum.QuantGrid->setColumnWidth(1, std::max(client - quantum.QuantGrid->columnWidth(0) - 1, 1));
    // The grid is hidden when its header and one row do not fit: with a header of 20 it needs more
    // than 34 pixels.
    quantum.QuantGrid->setVisible(height > quantum.QuantGrid->horizontalHeader()->height() + kQtGridRowHeight + 1);
}

// ---- the player --------------------------------------------------------------------------------

void TQtFrame::stepQuantum(int direction)
{
    // A stop outranks a position, and a step with neither leaves the page where it is. Moving goes
    // through SetPosition like any other change of position.
    const TQuantMove step = m_quanta->StepFrom(Position(), direction);
    if (step.Stop)
        QuantumTab().StopButtonClick();
    else if (step.Position)
        SetPosition(*step.Position);
}

// ---- the ECG selection ---------------------------------------------------------------------------

void TQtFrame::selectOnEcg(QCheckBox* box, bool averagedOnly)
{
    // Unchecking keeps the selection: the boxes only say what was selected a moment ago, and clear
    // themselves a second later.
    if (!box->isChecked() || !m_quanta->SelectQuant(Position(), averagedOnly))
        return;
    // Reached only when the box was ticked and SelectQuant succeeded; otherwise nobody is told and
    // the timer is not started.
    if (Closures.OnSelectionChanged)
        Closures.OnSelectionChanged(this);
    FocusTimer->Start(kQtFocusMs);
}

// Clears both boxes, whichever one started the timer, and silently, so the clearing is not taken
// for a click. Stopping the timer makes this a single shot for each selection.
void TQtFrame::FocusTimerTimer()
{
    SetControlValueSilently(QuantumTab().PlayerControls.SelQuantCheck, 0);
    SetControlValueSilently(QuantumTab().PlayerControls.SelCompCheck, 0);
    FocusTimer->Stop();
}

// ---- the picture and the measuring tool -----------------------------------------------------------

void TQtFrame::QuantPaintMouseDown(Qt::MouseButton button, int x, int y)
{
    // A press counts only with the left button, a view and an ECG to measure on.
    if (button != Qt::LeftButton || !QuantumTab().View || !m_quanta->HasEcg())
        return;
    QuantumTab().View->MouseDown(x, y);
    QuantPaint->update();
}

void TQtFrame::QuantPaintMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    auto& quantum = QuantumTab();
    if (!quantum.View || !m_quanta->HasEcg())
        return;
    // The hint and the cursor follow every move, whatever button is held; only a left-button drag
    // in tool mode 3 reaches the view and costs a repaint.
    ShowWidgetHint(QuantPaint, QString::fromStdString(m_quanta->PictureHint(*quantum.View, x, y)));
    QuantMeterCursor(*quantum.View, QuantPaint, x, y);
    if ((buttons & Qt::LeftButton) != 0 && quantum.View->ToolMode == 3) {
        quantum.View->MouseMove(x, y);
        QuantPaint->update();
    }
}

void TQtFrame::QuantPaintMouseUp(Qt::MouseButton button, int, int)
{
    // Unlike the press and the move, the release does not ask for an ECG, so a drag already begun
    // is ended even if the ECG has gone meanwhile.
    if (button != Qt::LeftButton || !QuantumTab().View)
        return;
    QuantumTab().View->MouseUp();
    QuantPaint->update();
}

// ---- the leads of the QT analysis ------------------------------------------------------------------

void TQtFrame::LeadsCheckClickCheck(QListWidgetItem* item)
{
    // All three ticks are collected, not just the changed one, because StoreLeads takes the full
    // set together with the row that was clicked.
    std::array<bool, 3> states {};
    for (int i = 0; i < 3; ++i)
        states[static_cast<std::size_t>(i)] = LeadsCheck->item(i)->checkState() == Qt::Checked;
    storeLeads(states, LeadsCheck->row(item));
}

void TQtFrame::PopupLeadsClick(QMenu* menu, QAction* action)
{
    // A checkable action has already toggled when triggered arrives, so the ticks read here
    // include the click.
    const QList<QAction*> items = menu->actions();
    std::array<bool, 3> states {};
    for (int i = 0; i < 3 && i < items.size(); ++i)
        states[static_cast<std::size_t>(i)] = items[i]->isChecked();
    storeLeads(states, static_cast<int>(items.indexOf(action)));
    // Writes back the states as storeLeads left them, so the menu agrees with LeadsCheck.
    // setChecked does not emit triggered, so this does not come back here.
    for (int i = 0; i < 3 && i < items.size(); ++i)
        items[i]->setChecked(states[static_cast<std::size_t>(i)]);
}

// The common end of a click in the list and in a leads menu. The states are passed by reference,
// so the caller sees the same final set that is written to the list.
void TQtFrame::storeLeads(std::array<bool, 3>& states, int clicked)
{
    const bool changed = m_quanta->StoreLeads(states, clicked);
    {
        // Without the blocker each setCheckState would emit itemChanged and enter storeLeads again
        // through LeadsCheckClickCheck. The block ends before Rebuild, so signals work again
        // there.
        const QSignalBlocker quiet(LeadsCheck);
        for (int i = 0; i < 3; ++i)
            LeadsCheck->item(i)->setCheckState(states[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
    // Tested only after the ticks are written, so the list shows the resulting states even when
    // nothing changed and no new analysis is needed.
    if (!changed)
        return;
    Rebuild();
    if (Closures.OnModified)
        Closures.OnModified(this);
}

// The items stand in the order of the LeadsCheck rows, and the other lead methods match them by
// index. A null "before" puts the submenu at the end; the popup owns it.
QMenu* TQtFrame::addLeadsMenu(QMenu* popup, QAction* before)
{
    auto* menu = new QMenu(QStringLiteral("Анализ по отведениям"), popup);
    for (const char* name : kQtLeadNames)
        menu->addAction(QString::fromUtf8(name))->setCheckable(true);
    connect(menu, &QMenu::triggered, this, [this, menu](QAction* action) { PopupLeadsClick(menu, action); });
    popup->insertMenu(before, menu);
    return menu;
}

void TQtFrame::syncLeadsMenu(QMenu* menu)
{
    // LeadsCheck is the source of truth: its enabled state, row flags and ticks are copied each
    // time a popup is about to open, so the menus need no updating in between.
    menu->setEnabled(LeadsCheck->isEnabled());
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < 3 && i < items.size(); ++i) {
        const QListWidgetItem* lead = LeadsCheck->item(i);
        items[i]->setEnabled((lead->flags() & Qt::ItemIsEnabled) != 0);
        items[i]->setChecked(lead->checkState() == Qt::Checked);
    }
}

// ---- the popups ------------------------------------------------------------------------------------

void TQtFrame::buildQuantPopups()
{
    TrendPopupLeads = addLeadsMenu(TrendsTab().TrendPopup, nullptr);
    TrendPopupVisual = TrendsTab().TrendPopup->addMenu(QStringLiteral("Отображение трендов"));
    int index = 0;
    for (const char* text :
        { "Показать все тренды QT", "Корригированные характеристики QT", "Некорригированные характеристики QT" }) {
        QAction* action = TrendPopupVisual->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        // The index is captured by value, so each item keeps its own number, 0 to 2, which
        // TrendPopupVisualClick uses as the row of VisualCombo.
        connect(action, &QAction::triggered, this, [this, index] { TrendPopupVisualClick(index); });
        ++index;
    }
    TrendsTab().BuildPopupMeans(false);
    connect(TrendsTab().TrendPopup, &QMenu::aboutToShow, this, [this] { TrendPopupPopup(); });
    // The point goes to exec unchanged, so the grid has to deliver it in screen coordinates.
    TrendsTab().TrendGrid->OnContextMenu = [this](const QPoint& at) { TrendsTab().TrendPopup->exec(at); };

    // The leads submenu goes above the first existing item, or to the end if the menu is empty.
    const QList<QAction*> regress = CorrelationTab().RegressPopup.Menu->actions();
    RegressPopupLeads = addLeadsMenu(CorrelationTab().RegressPopup.Menu, regress.isEmpty() ? nullptr : regress.front());
    connect(
        CorrelationTab().RegressPopup.Menu, &QMenu::aboutToShow, this, [this] { syncLeadsMenu(RegressPopupLeads); });
    for (QMenu* axis : { CorrelationTab().AxisX.Menu, CorrelationTab().AxisY.Menu })
        for (QAction* action : axis->actions())
            action->setCheckable(true);

    // The submenu is inserted first and the separator after it, both before the 3D item, which
    // gives the order submenu, separator, 3D item.
    QuantPopupLeads = addLeadsMenu(QuantumTab().QuantPopup, QuantPopupView3D);
    QuantumTab().QuantPopup->insertSeparator(QuantPopupView3D);
    connect(QuantumTab().QuantPopup, &QMenu::aboutToShow, this, [this] { syncLeadsMenu(QuantPopupLeads); });
    connect(QuantPopupAddReport, &QAction::triggered, this, [this] { QuantumTab().Report.Add->click(); });
}

void TQtFrame::TrendPopupPopup()
{
    auto& trends = TrendsTab();
    syncLeadsMenu(TrendPopupLeads);
    TrendPopupVisual->setEnabled(VisualCombo->isEnabled());
    const QList<QAction*> visual = TrendPopupVisual->actions();
    // At most one item is ticked, the one whose index equals the combo's; with no current row (-1)
    // none is.
    for (int i = 0; i < visual.size(); ++i)
        visual[i]->setChecked(VisualCombo->currentIndex() == i);
    trends.SyncPopupMeans();
    trends.PopupFixHrt->setEnabled(trends.Params.FixHrtCheck->isEnabled());
}

void TQtFrame::TrendPopupVisualClick(int index)
{
    // The combo is set silently and the handler called directly, so the change is applied by that
    // one call.
    SetControlValueSilently(VisualCombo, index);
    VisualComboChange();
}
