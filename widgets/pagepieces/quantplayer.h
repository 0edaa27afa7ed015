#pragma once

#include <functional>
#include <vector>

#include <QColor>

#include "widgets/pagepieces/quantpageparts.h"

class ControlTimer;
class QObject;
class QTableWidget;
class QWidget;
class TQuantView;

// The quantum player of the ST and QT pages over their controls (MakeQuantPlayerControls) and the
// page's PlayTimer: Rewind and Forward start the timer in their direction and lock single
// stepping, Stop returns to stopped, the speed slider sets the timer's interval and its own hint.
// The page steps (Step) and may take the timer's ticks itself (Tick, e.g. to stop on a change it
// watches); without Tick a tick steps in the player's direction.
//
// The controls, the timer and `direction` (the page's PlayDirection: -1 rewinding, 0 stopped, +1
// forwarding) belong to the page and outlive the player. User-interface thread only.
class TQuantPlayer
{
public:
    TQuantPlayer(QObject* page, const TQuantPlayerControls& controls, ControlTimer& timer, int& direction);

    // Prev (-1) and Next (+1), also from the timer.
    std::function<void(int direction)> Step;
    std::function<void()> Tick;
    // Takes the keyboard after a change of speed (the page's QuantGrid); may be null.
    QWidget* FocusTarget = nullptr;

    void Rewind();
    void Forward();
    // Stopped: the timer off, StopButton down, and single stepping back when the player is
    // enabled.
    void Stop();
    // The timer's interval and the slider's hint from its position.
    void SliderChange();
    int Interval() const;

private:
    void play(int direction);

    TQuantPlayerControls m_controls;
    ControlTimer& m_timer;
    int& m_direction;
};

// The measuring tool of a quantum picture. Ctrl pressed while the view is in its normal mode and
// the left button is up turns the caliper on with the measuring cursor on the picture's box;
// releasing Ctrl turns it off with the default cursor. While it is on, the cursor follows the
// caliper's parts (TQuantView::CursorAt: crMetter, crVMetter, crHMetter, crSMetter). Each returns
// true when it changed the mode (the box is to be repainted).
bool QuantMeterKeyDown(TQuantView& view, QWidget* box, int key);
bool QuantMeterKeyUp(TQuantView& view, QWidget* box, int key);
void QuantMeterCursor(const TQuantView& view, QWidget* box, int x, int y);
// Ctrl pressed or released over a page's view, which may be absent: the box repaints after a change.
void QuantMeterKey(TQuantView* view, QWidget* box, int key, bool pressed);

// The look of a value grid of a quantum tab, applied to its items: text in the window-text colour
// or, while the value of the first row (`valueColumn`) is empty, the grey-text colour; the rows of
// `shaded` on `shade`, the others on the window colour; column 0 left-aligned, the other cells
// centred. Cells with texts wider than themselves end in an ellipsis (the grid's own elision).
void StyleQuantGrid(QTableWidget* grid, int valueColumn, const std::vector<bool>& shaded, const QColor& shade);
// Makes column 0 of a quantum's table as wide as its title and its cells' texts need at the grid's
// font, the rows of `spanning` (whose cells span the columns) left out.
void FitQuantNamesColumn(QTableWidget* grid, const std::vector<int>& spanning = {});
