/*
 * Paints a page's trend series as rows of one grid and turns mouse, key, scroll bar and averaging
 * input into a new study position or a rebuild. TQuantTrendPainters holds the series and two
 * picture painters over one time base: TAtomView draws when the averaging is qmByQuanta,
 * TTrendView otherwise. One painter serves all rows, so preparePainter must load it with a row's
 * kind, size and scroll before that row is drawn or hit-tested. After a computation ShowComputed
 * hands the results to the painters and AfterCompute brings the controls and rows in line. Create
 * must come before ShowComputed; drawing and mouse input skip the pictures while there are no
 * painters.
 */
#include "pages/quanttrendgrid.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include "foundation/colortable.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "pages/quanttrends.h"
#include "pages/rootframe.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "pages/violations/viotrends.h"
#include "render/graph/graphpicture.h"
#include "render/graph/graphview.h"
#include "render/trend/trendview.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/gridpaint.h"
#include "widgets/pagepieces/quantpages.h"

// The slots stay null until Create fills them. A negative count gives no series; cast to size_t
// unclamped, it would ask for a huge vector.
TQuantTrendPainters::TQuantTrendPainters(int kindCount)
    : m_series(static_cast<std::size_t>(std::max(kindCount, 0)))
{
}

// Both views keep a pointer to TimeBase, so this object must stay at one address while they live.
// Series 0 gets kind 0 and no fixed maximum; the others get measureKind and, unless measureMax is
// 0, that maximum.
void TQuantTrendPainters::Create(const TColorTable& colors, int measureKind, int measureMax,
    std::function<void(int index, int kind, TAtomItem& item)> value)
{
    TrendView = std::make_unique<TTrendView>(colors);
    TrendView->Study = &TimeBase;
    for (std::size_t kind = 0; kind < m_series.size(); ++kind) {
        auto& series = m_series[kind];
        series = std::make_unique<TTrendDesc>(false);
        series->Kind = static_cast<std::uint8_t>(kind == 0 ? 0 : measureKind);
        if (kind > 0 && measureMax != 0)
            series->FixedMax = measureMax;
    }
    AtomView = std::make_unique<TAtomView>(colors);
    AtomView->Study = &TimeBase;
    // The view hands back the pointer preparePainter stored in its Data, the address of an element
    // of m_kinds. Null counts as kind 0.
    AtomView->OnValue = [value = std::move(value)](int index, void* data, TAtomItem& item) {
        value(index, data != nullptr ? *static_cast<const int*>(data) : 0, item);
    };
}

// The views go first because TrendView keeps a plain pointer to one of the series. The vector
// keeps its length, so Create can fill the same slots again.
void TQuantTrendPainters::Free()
{
    TrendView.reset();
    AtomView.reset();
    for (auto& series : m_series)
        series.reset();
}

// The views keep finished pictures in their buffers, so a new series colour needs Dirty to be
// seen. Before Create there is nothing to colour and the call does nothing.
void TQuantTrendPainters::ApplyColor(TColor color)
{
    for (auto& series : m_series)
        if (series)
            series->Color = color;
    if (TrendView)
        TrendView->Dirty = true;
    if (AtomView)
        AtomView->Dirty = true;
}

// Null both for a kind out of range and for a slot Create has not filled yet, so callers need one
// check for either case.
TTrendDesc* TQuantTrendPainters::Series(int kind) const
{
    return kind >= 0 && kind < KindCount() ? m_series[static_cast<std::size_t>(kind)].get() : nullptr;
}

TQuantTrendGrid::TQuantTrendGrid(const TControls& controls, TPage page)
    : m_controls(controls)
    , m_page(std::move(page))
{
    m_kinds.resize(static_cast<std::size_t>(std::max(m_page.KindCount, 0)));
    // m_kinds[k] == k. It serves as the row list of ShowEveryRow and as storage whose element
    // addresses go to the atom view, so it must not be resized while that view is in use.
    for (int kind = 0; kind < m_page.KindCount; ++kind)
        m_kinds[static_cast<std::size_t>(kind)] = kind;
    TVioTrendGrid* grid = m_controls.Grid;
    grid->PaintRows = [this](QPainter& painter) { TrendGridDrawRows(painter); };
    // A row without a series carries a negative object and is refused as a selection.
    grid->CanSelect = [grid](int row) { return grid->RowObject(row) >= 0; };
    grid->OnMouseDown = [this](QMouseEvent* event) {
        TrendGridMouseDown(event->position().toPoint(), event->button() == Qt::LeftButton);
    };
    grid->OnMouseMove = [this](QMouseEvent* event) { TrendGridMouseMove(event->position().toPoint()); };
    grid->OnKeyDown = [this](QKeyEvent* event) { return TrendGridKeyDown(event); };
    grid->OnTopLeftChanged = [this] { TrendGridTopLeftChanged(); };

    // The grid is the context of these connections, so Qt drops them when the grid is destroyed.
    QObject* owner = grid;
    QObject::connect(m_controls.Params.MeanCombo, qOverload<int>(&QComboBox::currentIndexChanged), owner,
        [this] { MeanControlsChange(); });
    QObject::connect(m_controls.Params.MeanEdit, &TNumericEdit::OnChange, owner, [this] { MeanControlsChange(); });
    QObject::connect(m_controls.Params.ScaleSlider, &QSlider::valueChanged, owner, [this] { ScaleSliderChange(); });
    // setChecked does not emit clicked, so a check set from code moves the fixed rows only when
    // AfterCompute next applies them.
    QObject::connect(m_controls.Params.FixHrtCheck, &QCheckBox::clicked, owner, [this] { FixHrtCheckClick(); });
    QObject::connect(m_controls.ScrollBar, &QScrollBar::valueChanged, owner, [this] { ScrollBarChange(); });
}

void TQuantTrendGrid::ShowEveryRow()
{
    m_controls.Grid->SetRowObjects(m_kinds);
}

void TQuantTrendGrid::ApplyColors(TColor seriesColor, TColor meansColor)
{
    m_page.Painters->ApplyColor(seriesColor);
    QLabel* means = m_controls.MeansLabel;
    QPalette palette = means->palette();
    palette.setColor(QPalette::WindowText, ToQColor(meansColor));
    means->setPalette(palette);
    m_controls.Grid->viewport()->update();
}

int TQuantTrendGrid::MeanItem() const
{
    return m_controls.Params.MeanCombo->currentIndex();
}

TTrendAveraging TQuantTrendGrid::Averaging() const
{
    return QuantTrendAveraging(MeanItem(), m_controls.Params.MeanEdit->GetValue(), PlotWidth(), 0);
}

// Averaging and the scroll page in AfterCompute both take their width from here, so the two agree
// on how much of the trend fits. Without a trend view the header height counts as 0.
int TQuantTrendGrid::PlotWidth() const
{
    const TTrendView* view = trendPainter();
    return vio::TrendPlotWidth(m_controls.Grid->ColumnWidth(), view != nullptr ? view->GetHeaderHeight() : 0);
}

// Order matters: the averaging seconds are settled before the label that names them, and the rows
// are set before the fixed rows, which depend on the row count. An empty `rows` fills the panel's
// height with placeholder rows.
void TQuantTrendGrid::AfterCompute(int columns, int samplesPerColumn, const std::vector<int>& rows)
{
    const int item = MeanItem();
    TNumericEdit* edit = m_controls.Params.MeanEdit;
    edit->setEnabled(item == qmCustom && m_controls.Params.MeanCombo->isEnabled());
    std::optional<int> held;
    if (!edit->text().trimmed().isEmpty())
        held = static_cast<int>(edit->GetValue());
    // A blank edit passes no held value. The text is cleared when there are no seconds to show and
    // replaced for the fixed averagings; in qmCustom a number already typed is left alone. Signals
    // are blocked because OnChange would start another rebuild.
    const std::optional<int> seconds = QuantTrendMeanSeconds(item, held, samplesPerColumn);
    {
        const QSignalBlocker quiet(edit);
        if (!seconds)
            edit->setText(QString());
        else if (item != qmCustom || !held)
            edit->SetValue(*seconds);
    }

    QScrollBar* bar = m_controls.ScrollBar;
    const int plot = PlotWidth();
    // The old position is judged against the column count it belonged to, m_scrollCount, which is
    // kept from the last time the bar was enabled.
    const TTrendScroll scroll = QuantTrendScrollAfter(bar->value(), m_scrollCount, columns, plot);
    bar->setEnabled(scroll.Enabled);
    if (scroll.Enabled) {
        const QSignalBlocker quiet(bar);
        bar->setValue(0);
        // The range covers first visible columns only: with Maximum 1000 and Page 300 the bar runs
        // from 0 to 700, where the last column is still in view.
        bar->setRange(0, scroll.Maximum - scroll.Page);
        bar->setPageStep(scroll.Page);
        bar->setValue(scroll.Position);
        m_scrollCount = scroll.Maximum;
    }
    m_controls.MeansLabel->setText(QuantTrendMeansLabel(item, seconds));
    m_page.LayoutHeader();

    TVioTrendGrid* grid = m_controls.Grid;
    grid->SetRowObjects(
        rows.empty() ? QuantTrendEmptyRows(m_controls.ViewPanel->height(), grid->DefaultRowHeight()) : rows);
    grid->SetFixedRows(TVioTrends::FixedRows(m_controls.Params.FixHrtCheck->isChecked(), grid->RowCount()));
    // A current row among the fixed ones moves to the first row below them, or to the last row if
    // there is none: with 2 fixed rows of 5, row 0 becomes row 2.
    if (grid->CurrentRow() < grid->FixedRows())
        grid->SetCurrentRow(std::min(grid->FixedRows(), grid->RowCount() - 1));
    // The mark was measured on the previous picture and would be drawn in the wrong place.
    HintRectShown = false;
    grid->viewport()->update();
}

void TQuantTrendGrid::ShowComputed(int samplesPerColumn, const std::vector<int>& rows)
{
    TTrendDesc* first = seriesOf(0);
    const int columns = first->Count();
    TAtomView& atom = *atomPainter();
    // The atom view is made dirty only by a new count, while the trend view below is always
    // painted anew.
    if (atom.Count != columns) {
        atom.Count = columns;
        atom.Dirty = true;
    }
    TTrendView& trend = *trendPainter();
    trend.Series = first;
    trend.Dirty = true;
    AfterCompute(columns, samplesPerColumn, rows);
}

// Scrolls only when the position is out of view (negative PositionToX) and there is something to
// scroll. The centred scroll must be copied to the bar, since preparePainter reads the bar and
// would otherwise undo it at the next paint.
void TQuantTrendGrid::FollowPosition()
{
    QScrollBar* bar = m_controls.ScrollBar;
    const std::int32_t position = m_page.Frame->Position();
    if (MeanItem() != qmByQuanta) {
        TTrendView* view = trendPainter();
        if (view == nullptr)
            return;
        if (view->Series == nullptr)
            view->Series = seriesOf(0);
        view->Position = position;
        view->Dirty = true;
        if (view->PositionToX() < 0 && bar->isEnabled()) {
            view->CenterOnPosition();
            SetControlValueSilently(bar, view->Scroll);
        }
    } else if (TAtomView* view = atomPainter()) {
        // A negative index means no quantum to show, and the quantum marked before stays current.
        const std::int32_t index = m_page.QuantToShowAt(position);
        if (index >= 0 && index != view->CurrentIndex) {
            view->CurrentIndex = index;
            view->Dirty = true;
        }
        if (view->PositionToX() < 0 && bar->isEnabled()) {
            view->CenterOnPosition();
            SetControlValueSilently(bar, view->Scroll);
        }
    }
}

void TQuantTrendGrid::MeanControlsChange()
{
    m_page.Frame->Rebuild();
    {
        // If the bar's signal came through, ScrollBarChange would take the focus from the
        // averaging control in use to the grid.
        const QSignalBlocker quiet(m_controls.ScrollBar);
        FollowPosition();
    }
    m_controls.Grid->viewport()->update();
}

// The slider's value is the row height in pixels. Height and hint are touched only when they
// differ, and the focus goes back to the grid so that the arrow keys move the position again.
void TQuantTrendGrid::ScaleSliderChange()
{
    TSlider* slider = m_controls.Params.ScaleSlider;
    TVioTrendGrid* grid = m_controls.Grid;
    if (grid->DefaultRowHeight() != slider->value())
        grid->SetDefaultRowHeight(slider->value());
    const QString hint = TrendSliderHint(slider->value(), slider->minimum(), slider->maximum());
    if (slider->toolTip() != ShortHint(hint) || slider->statusTip() != LongHint(hint))
        ShowWidgetHint(slider, hint);
    if (grid->isVisible() && grid->isEnabled())
        grid->setFocus();
}

void TQuantTrendGrid::FixHrtCheckClick()
{
    TVioTrendGrid* grid = m_controls.Grid;
    const int fixed = TVioTrends::FixedRows(m_controls.Params.FixHrtCheck->isChecked(), grid->RowCount());
    grid->SetFixedRows(fixed);
    // A current row that is now fixed moves one row down, unless it is the last: with 2 fixed
    // rows, row 1 becomes row 2.
    const int current = grid->CurrentRow();
    if (current < fixed && current + 1 < grid->RowCount())
        grid->SetCurrentRow(current + 1);
    HintRectShown = false;
    grid->viewport()->update();
}

void TQuantTrendGrid::ScrollBarChange()
{
    HintRectShown = false;
    TVioTrendGrid* grid = m_controls.Grid;
    grid->viewport()->update();
    if (grid->isVisible() && grid->isEnabled())
        grid->setFocus();
}

// Needs an existing painter and a valid kind, which the callers check first. It does not set the
// atom view's current quantum; FollowPosition does that.
void TQuantTrendGrid::preparePainter(int kind, const QRect& cell)
{
    const TTrendDesc& series = *seriesOf(kind);
    // The picture leaves 3 pixels at each side and 2 above and below for the frames: a 300 by 40
    // cell gets 294 by 36. Drawing and hit-testing use the same offsets of 3 and 2.
    const QSize size(std::max(cell.width() - 6, 0), std::max(cell.height() - 4, 0));
    const int scroll = m_controls.ScrollBar->isEnabled() ? m_controls.ScrollBar->value() : 0;
    const QString title = ShortHint(m_page.Title(kind));
    if (MeanItem() != qmByQuanta) {
        TTrendView& view = *trendPainter();
        if (view.Buffer.size() != size)
            view.SetSize(size.width(), size.height());
        view.Series = &series;
        view.Scroll = scroll;
        view.Position = m_page.Frame->Position();
        view.SetLeftCaption(title);
        view.SetRightCaption(QString());
        view.Dirty = true; // one painter draws every row in turn
        return;
    }
    TAtomView& view = *atomPainter();
    // Marks the view dirty only on a real change, so the buffer is reused while the same row is
    // prepared again unchanged.
    const auto set = [&view](auto& member, auto value) {
        if (member != value) {
            member = value;
            view.Dirty = true;
        }
    };
    set(view.Kind, static_cast<std::uint8_t>(kind == 0 ? 0 : m_page.St ? 2 : 1));
    set(view.DecimalLabels, m_page.St && kind != 0);
    set(view.RangeMin, series.FixedMin);
    set(view.RangeMax, series.FixedMax);
    set(view.RefHigh, series.RefHigh);
    set(view.RefLow, series.RefLow);
    set(view.Scroll, scroll);
    set(view.Data, static_cast<void*>(&m_kinds[static_cast<std::size_t>(kind)]));
    if (view.Buffer.size() != size) {
        view.SetSize(size.width(), size.height());
        view.Dirty = true;
    }
    view.SetTitle(title);
}

int TQuantTrendGrid::positionX() const
{
    return MeanItem() != qmByQuanta ? trendPainter()->PositionToX() : atomPainter()->PositionToX();
}

void TQuantTrendGrid::TrendGridDrawRows(QPainter& painter)
{
    TVioTrendGrid* grid = m_controls.Grid;
    const QColor window = grid->palette().color(QPalette::Base);
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    painter.fillRect(QRect(QPoint(0, 0), grid->viewport()->size()), window);
    if (trendPainter() == nullptr || atomPainter() == nullptr)
        return;
    struct TLine
    {
        int X;
        int Y1;
        int Y2;
    };
    // Position lines are gathered here and drawn after the last row. They reach a pixel or more
    // beyond their cell, so the next row's picture would cover their ends.
    std::vector<TLine> lines;
    const int lastFixed = grid->FixedRows() - 1;
    for (int row = 0; row < grid->RowCount(); ++row) {
        const QRect cell = grid->RowRect(row);
        if (cell.isEmpty())
            continue;
        const int kind = grid->RowObject(row);
        if (row == 0 || !validKind(kind)) {
            painter.fillRect(cell, window);
            continue;
        }
        preparePainter(kind, cell);
        const QImage* picture = nullptr;
        if (MeanItem() != qmByQuanta) {
            trendPainter()->Paint();
            picture = &trendPainter()->Buffer;
        } else {
            TAtomView& view = *atomPainter();
            if (view.Dirty)
                view.Paint();
            picture = &view.Buffer;
        }
        painter.drawImage(cell.left() + 3, cell.top() + 2, *picture);
        QRect frame = cell;
        OutlineCell(painter, frame, window);
        frame.adjust(1, 0, -1, 0);
        OutlineCell(painter, frame, window);
        frame.adjust(1, 1, -1, -1);
        // Must be read before the next row is prepared, since the painter then answers for that
        // row. A negative x means the position is scrolled out of view and gets no line.
        const int x = positionX();
        if (row == grid->CurrentRow()) {
            if (x >= 0)
                lines.push_back({ cell.left() + x + 3, cell.top(), cell.bottom() + 1 });
            // Three nested frames, each a pixel further in, mark the current row; other rows get
            // one in the background colour at the same place.
            for (int k = 0; k < 3; ++k, frame.adjust(1, 1, -1, -1))
                OutlineCell(painter, frame, highlight);
        } else {
            OutlineCell(painter, frame, window);
            if (x >= 0)
                lines.push_back({ cell.left() + x + 3, cell.top() - 1, cell.bottom() + 2 });
            if (row == lastFixed)
                DrawLineColored(painter, 0, cell.bottom(), grid->viewport()->width(), cell.bottom(),
                    ToQColor(m_page.Colors->Color(color::Divider)));
        }
    }
    for (const TLine& line : lines)
        NotXorVerticalLine(painter, line.X, line.Y1, line.Y2, highlight);
    // The mark inverts what lies under it, so it comes last, over finished pictures and lines.
    if (HintRectShown)
        XorFocusRect(painter, HintRect);
}

TQuantTrendUnit TQuantTrendGrid::unitOf(int kind) const
{
    if (kind == 0)
        return TQuantTrendUnit::HeartRate;
    return m_page.St ? TQuantTrendUnit::Millivolts : TQuantTrendUnit::Milliseconds;
}

// Drops the old mark first, so leaving a plot removes it. A sample under the pointer gives a hint
// text, but the mark appears only when the painter also reports a hit.
void TQuantTrendGrid::TrendGridMouseMove(const QPoint& at)
{
    TVioTrendGrid* grid = m_controls.Grid;
    const bool wasShown = HintRectShown;
    const QRect wasRect = HintRect;
    HintRectShown = false;
    QString hint;
    const int row = grid->RowAt(at.y());
    const int kind = grid->RowObject(row);
    const QRect cell = grid->RowRect(row);
    if (trendPainter() != nullptr && atomPainter() != nullptr && validKind(kind) && !cell.isEmpty()) {
        // The shared painter still holds the row drawn or tested last, so it is loaded for the row
        // under the pointer before HitTest.
        preparePainter(kind, cell);
        const int x = at.x() - cell.left() - 3;
        const int y = at.y() - cell.top() - 2;
        const render::TBufferedPicture::THit hit
            = MeanItem() != qmByQuanta ? trendPainter()->HitTest(x, y) : atomPainter()->HitTest(x, y);
        if (hit.Sample >= 0) {
            hint = QuantTrendHint(unitOf(kind), hit.Sample, hit.Value, m_page.UnitsPerMv(), m_page.Painters->TimeBase);
            if (hit.Hit) {
                const int left = cell.left() + 3;
                const int top = cell.top() + 2;
                // The hit's right and bottom edges are exclusive while QRect's corner points are
                // inclusive, hence the -1: in a cell at left 0, a hint from 10 to 20 becomes 13 to
                // 22, still 10 pixels wide.
                HintRect = QRect(QPoint(hit.Hint.left + left, hit.Hint.top + top),
                    QPoint(hit.Hint.right + left - 1, hit.Hint.bottom + top - 1));
                HintRectShown = true;
            }
        }
    }
    if (grid->viewport()->statusTip() != LongHint(hint) || grid->viewport()->toolTip() != ShortHint(hint))
        ShowWidgetHint(grid->viewport(), hint);
    if (HintRectShown != wasShown || (HintRectShown && HintRect != wasRect))
        grid->viewport()->update(); // the paint draws the mark
}

// A left press moves the study position to the sample under the pointer. Presses beside the plot,
// where HitTest gives a negative sample, change nothing.
void TQuantTrendGrid::TrendGridMouseDown(const QPoint& at, bool left)
{
    TVioTrendGrid* grid = m_controls.Grid;
    const int row = grid->RowAt(at.y());
    const int kind = grid->RowObject(row);
    const QRect cell = grid->RowRect(row);
    if (!left || trendPainter() == nullptr || atomPainter() == nullptr || !validKind(kind) || cell.isEmpty())
        return;
    preparePainter(kind, cell);
    const int x = at.x() - cell.left() - 3;
    const int y = at.y() - cell.top() - 2;
    const std::int32_t sample
        = MeanItem() != qmByQuanta ? trendPainter()->HitTest(x, y).Sample : atomPainter()->HitTest(x, y).Sample;
    if (sample >= 0)
        m_page.Frame->SetPosition(sample);
}

// The step depends on the averaging, the study length and the number of columns, which counts as 0
// while no series is attached.
bool TQuantTrendGrid::TrendGridKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)
        return false;
    const TTrendView* view = trendPainter();
    const int columns = view != nullptr && view->Series != nullptr ? view->Series->Count() : 0;
    const int step = QuantTrendKeyStep(MeanItem(), GetStudyLength(&m_page.Painters->TimeBase), columns);
    if (step > 0)
        m_page.Frame->SetPosition(
            event->key() == Qt::Key_Left ? m_page.Frame->Position() - step : m_page.Frame->Position() + step);
    // Left and Right are taken even when the step is 0, so the grid does not act on them itself.
    return true;
}
