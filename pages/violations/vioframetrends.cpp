// The trends view of the violations page: the rows of the heart-rate and event trends drawn by the
// one trend painter, their hints, clicks and keys, the averaging controls and the popup menu.
#include "pages/violations/vioframe.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "foundation/colortable.h"
#include "gui/paint/colormath.h"
#include "widgets/kit/controlutils.h"
#include "gui/paint/drawutils.h"
#include "gui/hinttext.h"
#include "widgets/pagepieces/trendparams.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "widgets/pagepieces/menuitem.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"

// Takes the row height from the slider and the check state for the menu from FixHrtCheck, so these
// controls must exist before the call.
void TVioFrame::buildTrendViews()
{
    TrendGrid->SetDefaultRowHeight(ScaleSlider->value());
    TrendGrid->PaintRows = [this](QPainter& painter) { paintTrendRows(painter); };
    // Filler rows carry the object -1 and can't become current.
    TrendGrid->CanSelect = [this](int row) { return TrendGrid->RowObject(row) >= 0; };
    TrendGrid->OnMouseMove = [this](QMouseEvent* event) { TrendGridMouseMove(event->position().toPoint()); };
    TrendGrid->OnMouseDown
        = [this](QMouseEvent* event) { TrendGridMouseDown(event->position().toPoint(), event->button()); };
    TrendGrid->OnKeyDown = [this](QKeyEvent* event) { return trendGridKeyDown(event); };
    // HintRect is in viewport coordinates, so it no longer fits its mark once the rows have moved.
    TrendGrid->OnTopLeftChanged = [this] { HintShown = false; };
    // The items are enabled and checked first, because exec doesn't return until the menu closes.
    TrendGrid->OnContextMenu = [this](const QPoint& at) {
        TrendMenuPopup(at);
        TrendMenu->exec(at);
    };

    connect(MeanCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { MeanControlsChange(); });
    connect(MeanEdit, &TNumericEdit::OnChange, this, [this] { MeanControlsChange(); });
    connect(ScaleSlider, &QSlider::valueChanged, this, [this] { ScaleSliderChange(); });
    connect(FixHrtCheck, &QCheckBox::clicked, this, [this] { FixHrtCheckClick(); });
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });

    TrendMenu = new QMenu(this);
    TrendMenu->setObjectName(QStringLiteral("TrendMenu"));
    TrendMenuGotoVio = AddMenuItem(
        TrendMenu, QStringLiteral("Показать нарушение ритма"), "Перейти на закладку визуализации нарушений ритма");
    connect(TrendMenuGotoVio, &QAction::triggered, this, [this] { TrendMenuGotoVioClick(); });
    TrendMenu->addSeparator();
    m_trendMenuItems = AddTrendMenuItems(
        TrendMenu, [this](int mean) { TrendMenuMeansClick(mean); }, FixHrtCheck, [this] { FixHrtCheckClick(); });
    TrendMenuMeans = m_trendMenuItems.Means;
    // tuple_cat turns the three mean items into a plain tuple, which tie can then unpack into the
    // separate fields.
    std::tie(TrendMenuMeanOne, TrendMenuMeanTwo, TrendMenuMeanAuto) = std::tuple_cat(m_trendMenuItems.Mean);
    TrendMenuFixHrt = m_trendMenuItems.FixHrt;
}

int TVioFrame::TrendPlotWidth() const
{
    return vio::TrendPlotWidth(TrendGrid->ColumnWidth(), m_trendView ? m_trendView->GetHeaderHeight() : 0);
}

// Recomputes the trend points for the chosen averaging and plot width, then brings the seconds
// box, scroll bar, rows and label into line with them. The index of MeanCombo and the value of
// MeanEdit are inputs; for the fixed and automatic choices the value is afterwards replaced by the
// one really used.
void TVioFrame::BuildTrends()
{
    m_trendTimeBase = m_study.TimeBase();
    const int p = TrendPlotWidth();
    const int mean = MeanCombo->currentIndex();
    m_trends.Build(mean, static_cast<int>(MeanEdit->GetValue()), p);
    const int n = m_trends.PointCount();
    HintShown = false;
    if (m_trends.HasComplexes()) {
        // Shows the averaging time in seconds: 60 or 120 for the fixed choices, else the step in
        // samples divided by 250, so a step of 7500 shows 30. It is set silently, as a change
        // signal would start another build from inside this one.
        if (mean != vio::MeanCustom)
            SetControlValueSilently(MeanEdit,
                mean == vio::MeanOneMinute        ? 60
                    : mean == vio::MeanTwoMinutes ? 120
                                                  : m_trends.Step() / 250);
        MeanEdit->setEnabled(mean == vio::MeanCustom && MeanCombo->isEnabled());
        // Scrolling is needed only if there are more points than the plot has pixels. With 1000
        // points and a width of 600 the bar runs from 0 to 400.
        const bool scrolls = p < n;
        ScrollBar->setEnabled(scrolls);
        if (scrolls) {
            const QSignalBlocker silent(ScrollBar);
            // The carried value is worked out before the range changes, because setRange clamps
            // the old value. Despite its name, m_scrollMaximum holds the point count of the last
            // scrolling build, not the end of the bar's range.
            const int q = vio::CarriedScroll(ScrollBar->value(), m_scrollMaximum, n, p);
            ScrollBar->setValue(0);
            ScrollBar->setRange(0, n - p);
            ScrollBar->setPageStep(p);
            ScrollBar->setValue(q);
            m_scrollMaximum = n;
        }
    }
    std::vector<int> rows = m_trends.RowSeries();
    // With no series to show, the panel is filled with blank rows: a height of 500 and rows of 60
    // give 500 / 60 + 1 = 9, the last one covering the remainder.
    if (rows.empty())
        rows.assign(static_cast<std::size_t>(std::max(ViewPanel->height() / TrendGrid->DefaultRowHeight() + 1, 0)), -1);
    TrendGrid->ShowRows(std::move(rows), FixHrtCheck->isChecked());
    TrendGrid->viewport()->update();
    ValueLabel->setText(QString::number(static_cast<int>(MeanEdit->GetValue())) + QStringLiteral(" сек"));
    ArrangeHeader();
}

// Loads one series into the single view that all rows share. Painting, hit testing and clicks must
// call it first, or they would work on whichever row was prepared last.
void TVioFrame::prepareTrendView(int series, const QRect& cell)
{
    TTrendView& view = *m_trendView;
    const QSize size(std::max(cell.width() - 6, 0), std::max(cell.height() - 4, 0));
    // The buffer is resized only when the cell size differs, so rows of equal height reuse it.
    if (view.Buffer.size() != size)
        view.SetSize(size.width(), size.height());
    view.Series = &m_trends.Series(series);
    // A disabled bar may still hold a value from an earlier, longer trend, so it counts as 0.
    view.Scroll = ScrollBar->isEnabled() ? ScrollBar->value() : 0;
    view.Position = Position();
    view.SetLeftCaption(QString::fromStdString(m_trends.LeftCaption(series)));
    view.SetRightCaption(QString::fromStdString(m_trends.RightCaption(series)));
    view.Dirty = true; // one painter draws every row in turn
}

void TVioFrame::paintTrendRows(QPainter& painter)
{
    if (!m_trendView)
        return;
    TTrendRowLook look;
    look.Window = palette().color(QPalette::Base);
    look.Highlight = palette().color(QPalette::Highlight);
    look.Blank = palette().color(QPalette::Button);
    look.Divider = ToQColor(m_context.Colors.Color(color::Divider));
    look.DividerRow = TrendGrid->RowCount() - 1;
    // The returned picture points at the shared buffer and is valid only until the next row is
    // asked for, so it has to be drawn before that. Blank rows return an empty picture.
    TrendGrid->PaintTrendRows(
        painter, look,
        [this](int series, const QRect& cell) {
            if (series < 0 || series >= vio::kSeriesCount)
                return TTrendRowPicture {};
            prepareTrendView(series, cell);
            m_trendView->Paint();
            return TTrendRowPicture { &m_trendView->Buffer, m_trendView->PositionToX() };
        },
        HintShown ? &HintRect : nullptr);
}

// Finds the point under the pointer, shows its hint and notes the rectangle of a hit mark for the
// next paint. HintShown is cleared first, so leaving the plot or reaching a blank row removes the
// old rectangle.
void TVioFrame::TrendGridMouseMove(const QPoint& at)
{
    const bool wasShown = HintShown;
    const QRect wasRect = HintRect;
    HintShown = false;
    QString hint;
    const int row = TrendGrid->RowAt(at.y());
    const int series = TrendGrid->RowObject(row);
    const QRect cell = TrendGrid->RowRect(row);
    if (m_trendView && series >= 0 && series < vio::kSeriesCount && !cell.isEmpty() && at.x() < cell.right()) {
        prepareTrendView(series, cell);
        const QPoint in = TVioTrendGrid::PointInPicture(at, cell);
        const TTrendView::THit hit = m_trendView->HitTest(in.x(), in.y());
        // A sample of -1 means that no moment lies under the pointer. A valid sample is enough for
        // the hint text, while the rectangle also needs a real hit.
        if (hit.Sample >= 0) {
            hint = QString::fromStdString(
                m_model.PointerHint(hit.Sample) + TVioTrends::HintSuffix(series, hit.Value, hit.Hit));
            if (hit.Hit) {
                HintRect = TVioTrendGrid::HitRect(hit, cell);
                HintShown = true;
            }
        }
    }
    ShowWidgetHint(TrendGrid->viewport(), hint);
    if (HintShown != wasShown || (HintShown && HintRect != wasRect))
        TrendGrid->viewport()->update(); // the paint draws the hit rectangle
}

QString TVioFrame::TrendHint() const
{
    return TrendGrid->viewport()->statusTip();
}

// A left click moves the page position. The sample under the pointer passes through ClickTarget
// with its series, so the position set can differ from the exact moment clicked.
void TVioFrame::TrendGridMouseDown(const QPoint& at, Qt::MouseButton button)
{
    const int row = TrendGrid->RowAt(at.y());
    const int series = TrendGrid->RowObject(row);
    const QRect cell = TrendGrid->RowRect(row);
    if (button != Qt::LeftButton || !m_trendView || series < 0 || series >= vio::kSeriesCount || cell.isEmpty())
        return;
    prepareTrendView(series, cell);
    const QPoint in = TVioTrendGrid::PointInPicture(at, cell);
    const std::int32_t clicked = m_trendView->HitTest(in.x(), in.y()).Sample;
    if (clicked < 0)
        return;
    SetPosition(m_trends.ClickTarget(series, clicked));
}

// Left and Right move the position by one step of the current row's series. Both keys are reported
// as handled even on a blank row, which keeps them from the grid's own handling; other keys return
// false.
bool TVioFrame::trendGridKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)
        return false;
    const int series = TrendGrid->RowObject(TrendGrid->CurrentRow());
    if (series >= 0 && series < vio::kSeriesCount) {
        const std::int32_t d = vio::SeriesStep(m_trends.StudyLength(), m_trends.Series(series).Count());
        SetPosition(event->key() == Qt::Key_Left ? Position() - d : Position() + d);
    }
    return true;
}

// Scrolls only if the position is out of view, which PositionToX reports as a negative value.
// Series 0 stands for all the rows here, since they share one scroll bar.
void TVioFrame::centerTrends(bool fireScroll)
{
    if (!m_trendView || !ScrollBar->isEnabled())
        return;
    m_trendView->Series = &m_trends.Series(0);
    m_trendView->Position = Position();
    if (m_trendView->PositionToX() >= 0)
        return;
    m_trendView->CenterOnPosition();
    // With fireScroll the change reaches ScrollBarChange, which drops the hint, repaints and takes
    // the focus. Without it the bar moves silently and the caller sees to the painting.
    if (fireScroll) {
        ScrollBar->setValue(m_trendView->Scroll);
    } else {
        const QSignalBlocker silent(ScrollBar);
        ScrollBar->setValue(m_trendView->Scroll);
    }
}

void TVioFrame::MeanControlsChange()
{
    BuildTrends();
    centerTrends(true);
    TrendGrid->viewport()->update();
}

void TVioFrame::ScaleSliderChange()
{
    if (TrendGrid->DefaultRowHeight() != ScaleSlider->value())
        TrendGrid->SetDefaultRowHeight(ScaleSlider->value());
    // The place of the slider within its range: at 90 between 40 and 240 it is 50 * 100 / 200 = 25
    // percent. The lower limit of 1 avoids a division by zero when the range is empty.
    const int percent = (ScaleSlider->value() - ScaleSlider->minimum()) * 100
        / std::max(ScaleSlider->maximum() - ScaleSlider->minimum(), 1);
    const QString hint = QStringLiteral("%1%|").arg(percent);
    // Compared with the tooltip already set, so an unchanged percentage doesn't bring the hint up
    // again.
    if (ScaleSlider->toolTip() != ShortHint(hint))
        ShowWidgetHint(ScaleSlider, hint);
    if (TrendGrid->isVisible() && TrendGrid->isEnabled())
        TrendGrid->setFocus();
}

void TVioFrame::FixHrtCheckClick()
{
    TrendGrid->FixHeartRate(FixHrtCheck->isChecked());
    TrendGrid->viewport()->update();
}

// The curves move under the pointer, so the marked rectangle is dropped before the repaint.
void TVioFrame::ScrollBarChange()
{
    HintShown = false;
    TrendGrid->viewport()->update();
    if (TrendGrid->isVisible())
        TrendGrid->setFocus();
}

void TVioFrame::TrendMenuPopup(const QPoint& globalPos)
{
    const int row = TrendGrid->RowAt(TrendGrid->viewport()->mapFromGlobal(globalPos).y());
    const int series = TrendGrid->RowObject(row);
    // The jump is offered only on a row of a violation kind with a mark under the pointer. The
    // heart-rate row is series 0 and has no kind, so there the item is grey.
    TrendMenuGotoVio->setEnabled(vio::SeriesToKind(series) >= 0 && HintShown);
    m_trendMenuItems.Follow(MeanCombo, FixHrtCheck);
}

void TVioFrame::TrendMenuGotoVioClick()
{
    // The click at the menu's corner has to come first: the kind is read from the current row
    // below, and that should be the row the menu was opened on.
    ClickAtPopupPoint(TrendGrid->viewport(), TrendMenu->pos());
    const int kind = vio::SeriesToKind(TrendGrid->RowObject(TrendGrid->CurrentRow()));
    if (kind < 0)
        return;
    // ShowKindAt expects an event type, not a kind number. The kind is set before the tab changes.
    ShowKindAt(vio::KindToType(kind));
    Tabset->SetTabIndex(0);
    TabsetChange();
}

void TVioFrame::TrendMenuMeansClick(int meanIndex)
{
    // Set silently, because the box's own signal would run MeanControlsChange a second time.
    SetControlValueSilently(MeanCombo, meanIndex);
    MeanControlsChange();
}
