/*
 * Steps through quanta by button or timer, switches a picture's caliper with Ctrl and styles the
 * quantum tables. Buttons and timer ticks end in the callbacks the page assigns, Step or Tick, so
 * the player itself moves nothing. The playing direction lives in a variable of the page, so both
 * sides see the same state. The caliper functions keep no state of their own either: they read the
 * view's ToolMode to learn whether the tool is on.
 */
#include "widgets/pagepieces/quantplayer.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>

#include "gui/hinttext.h"
#include "render/complex/avgcomplexview.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/slider.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/cursors.h"
#include "widgets/kit/textfit.h"
#include "widgets/pagepieces/quantstepping.h"

namespace {

// Passed to SetCaliperMode on Ctrl down and compared with ToolMode on release and on cursor moves,
// so these places must keep using one value.
constexpr int kQuantMeterMode = 3;

} // namespace

TQuantPlayer::TQuantPlayer(QObject* page, const TQuantPlayerControls& controls, ControlTimer& timer, int& direction)
    : m_controls(controls)
    , m_timer(timer)
    , m_direction(direction)
{
    // The page is the context object, so these connections end with the page and not with the
    // player. The lambdas hold `this`, so the player has to stay at its address while the page's
    // buttons can still signal.
    QObject::connect(m_controls.RewindButton, &QToolButton::clicked, page, [this] { Rewind(); });
    QObject::connect(m_controls.ForwardButton, &QToolButton::clicked, page, [this] { Forward(); });
    QObject::connect(m_controls.PrevButton, &QToolButton::clicked, page, [this] {
        if (Step)
            Step(-1);
    });
    QObject::connect(m_controls.NextButton, &QToolButton::clicked, page, [this] {
        if (Step)
            Step(1);
    });
    QObject::connect(m_controls.PlaySlider, &TSlider::valueChanged, page, [this] { SliderChange(); });
    // Tick and Step are looked up at each tick, so the page may assign them after construction.
    // With direction 0 a tick makes no step.
    m_timer.SetHandler([this] {
        if (Tick)
            Tick();
        else if (Step && m_direction != 0)
            Step(m_direction);
    });
}

void TQuantPlayer::Rewind()
{
    play(-1);
}

void TQuantPlayer::Forward()
{
    play(1);
}

void TQuantPlayer::play(int direction)
{
    // Set before the timer starts, so that the first tick already finds its direction.
    m_direction = direction;
    m_timer.Start(Interval());
    m_controls.PrevButton->setEnabled(false);
    m_controls.NextButton->setEnabled(false);
    // The three buttons show one state: for direction -1 Rewind is down (1) while Stop and Forward
    // are up (0).
    SetControlValueSilently(m_controls.RewindButton, direction < 0 ? 1 : 0);
    SetControlValueSilently(m_controls.StopButton, 0);
    SetControlValueSilently(m_controls.ForwardButton, direction > 0 ? 1 : 0);
}

void TQuantPlayer::Stop()
{
    m_direction = 0;
    m_timer.Stop();
    SetControlValueSilently(m_controls.RewindButton, 0);
    SetControlValueSilently(m_controls.ForwardButton, 0);
    SetControlValueSilently(m_controls.StopButton, 1);
    // StopButton's enabled state stands for the whole player's: if the page has disabled it, Prev
    // and Next stay locked too.
    if (m_controls.StopButton->isEnabled()) {
        m_controls.PrevButton->setEnabled(true);
        m_controls.NextButton->setEnabled(true);
    }
}

int TQuantPlayer::Interval() const
{
    const TSlider* slider = m_controls.PlaySlider;
    return QuantPlayInterval(slider->value(), slider->minimum(), slider->maximum());
}

void TQuantPlayer::SliderChange()
{
    TSlider* slider = m_controls.PlaySlider;
    const QString hint = QString::fromStdString(QuantPlayHint(slider->value(), slider->minimum(), slider->maximum()));
    ShowWidgetHint(slider, hint);
    // A running player goes on at the new speed.
    if (m_timer.IsActive())
        m_timer.Start(Interval());
    // Focus moves only to a target that can take it, so a hidden or disabled grid leaves the
    // keyboard where it is.
    if (FocusTarget != nullptr && FocusTarget->isVisible() && FocusTarget->isEnabled())
        FocusTarget->setFocus();
}

bool QuantMeterKeyDown(TQuantView& view, QWidget* box, int key)
{
    // Any mode other than 0 refuses the key, which also absorbs the auto-repeat of a held Ctrl. A
    // held left button refuses it too, so the mode never changes in the middle of a drag.
    if (key != Qt::Key_Control || view.ToolMode != 0 || (QApplication::mouseButtons() & Qt::LeftButton) != 0)
        return false;
    box->setCursor(ScreenCursor(crMetter));
    view.SetCaliperMode(kQuantMeterMode);
    return true;
}

bool QuantMeterKeyUp(TQuantView& view, QWidget* box, int key)
{
    // Releasing Ctrl ends only the caliper; a different tool mode and its cursor are left alone.
    if (key != Qt::Key_Control || view.ToolMode != kQuantMeterMode)
        return false;
    box->unsetCursor();
    view.SetCaliperMode(0);
    return true;
}

void QuantMeterKey(TQuantView* view, QWidget* box, int key, bool pressed)
{
    if (view != nullptr && (pressed ? QuantMeterKeyDown(*view, box, key) : QuantMeterKeyUp(*view, box, key)))
        box->update();
}

void QuantMeterCursor(const TQuantView& view, QWidget* box, int x, int y)
{
    if (view.ToolMode == kQuantMeterMode)
        box->setCursor(ScreenCursor(CaliperCursor(view.CursorAt(x, y))));
}

void StyleQuantGrid(QTableWidget* grid, int valueColumn, const std::vector<bool>& shaded, const QColor& shade)
{
    const QTableWidgetItem* first = grid->item(0, valueColumn);
    // A missing item counts as empty, and this one cell decides the text colour of the entire
    // grid.
    const bool empty = first == nullptr || first->text().isEmpty();
    const QPalette& palette = grid->palette();
    const QBrush text
        = palette.brush(empty ? QPalette::Disabled : QPalette::Active, empty ? QPalette::Text : QPalette::WindowText);
    const QBrush window = palette.brush(QPalette::Base);
    for (int row = 0; row < grid->rowCount(); ++row) {
        // `shaded` may be shorter than the grid; rows past its end are unshaded.
        const bool shadedRow = static_cast<std::size_t>(row) < shaded.size() && shaded[static_cast<std::size_t>(row)];
        for (int column = 0; column < grid->columnCount(); ++column) {
            QTableWidgetItem* item = grid->item(row, column);
            // Colours and alignment are stored in items, so a cell without one gets an empty item,
            // which the grid then owns.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                grid->setItem(row, column, item);
            }
            item->setForeground(text);
            item->setBackground(shadedRow ? QBrush(shade) : window);
            item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::Alignment(Qt::AlignCenter));
        }
    }
}

void FitQuantNamesColumn(QTableWidget* grid, const std::vector<int>& spanning)
{
    const QTableWidgetItem* title = grid->horizontalHeaderItem(0);
    int names = HeaderSectionWidthNeeded(grid->horizontalHeader(), title != nullptr ? title->text() : QString());
    // A spanning row's text runs on across the other columns; measuring it here would make column
    // 0 far too wide.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (std::find(spanning.begin(), spanning.end(), row) == spanning.end() && grid->item(row, 0) != nullptr)
            names = std::max(names, CellWidthNeeded(grid, grid->item(row, 0)->text()));
    grid->setColumnWidth(0, names);
}
