/*
 * Draws the heart rate and violation trends as rows of a grid and lets the user scroll them, read
 * values from them and move the position by them. BuildTrends recomputes the series from the
 * averaging controls and the plot width, then sets the scroll range and the rows. A single
 * TTrendView serves painting and hit testing, so prepareTrendView has to load it with the row in
 * question before either. That view exists only from Initialize to SaveState, and code that may
 * run outside this span checks for it. HintShown and HintRect carry the point under the mouse from
 * the move handler to the paint.
 */
#include "pages/violations/viotrendpage.h"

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
#include <QSignalBlocker>

#include "foundation/colortable.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "pages/violations/vioframe.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/headercounts.h"
#include "widgets/pagepieces/menuitem.h"
#include "widgets/pagepieces/resizehook.h"
#include "widgets/pagepieces/trendparams.h"
#include "widgets/pagepieces/viotrendgrid.h"

TVioTrendPage::TVioTrendPage(TVioFrame& frame, TCollapsePanel* paramsPanel)
    : m_frame(frame)
    , m_trends(frame.Study())
{
    Params = MakeTrendParamControls(paramsPanel, true);
    TrendLabel = MakeHeaderLabel(frame.HeaderPanel, QStringLiteral("Тренды ЧСС и нарушений ритма"), "TrendLabel");
    ValueTitle = MakeHeaderLabel(frame.HeaderPanel, QStringLiteral("Усреднение трендов: "), "ValueTitle");
    ValueLabel = MakeHeaderLabel(frame.HeaderPanel, QStringLiteral("0"), "ValueLabel");
    ValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* trend : { TrendLabel, ValueTitle, ValueLabel })
        trend->hide();
    // The parameter controls must exist by now: buildView reads the slider for the row height and
    // connects the controls, and buildMenu hands over the check box.
    buildView();
    buildMenu();
}

TVioTrendPage::~TVioTrendPage() = default;

void TVioTrendPage::buildView()
{
    TrendGrid = new TVioTrendGrid(m_frame.ViewPanel);
    TrendGrid->setObjectName(QStringLiteral("TrendGrid"));
    TrendGrid->hide();
    // The grid takes its width when its view is first shown.
    ArrangeOnResize(TrendGrid, [this] { trendGridResize(); });
    ScrollPanel = new QWidget(m_frame.ViewPanel);
    ScrollPanel->setObjectName(QStringLiteral("ScrollPanel"));
    ScrollBar = MakeTrendScrollBar(ScrollPanel);
    ScrollPanel->setFixedHeight(17);
    ArrangeOnResize(ScrollPanel, [this] { FitTrendScrollBar(ScrollBar); });
    ScrollPanel->hide();

    TrendGrid->SetDefaultRowHeight(Params.ScaleSlider->value());
    TrendGrid->PaintRows = [this](QPainter& painter) { paintTrendRows(painter); };
    // Filler rows carry the object -1 and can't be selected, so the keys and the menu work on rows
    // with a series.
    TrendGrid->CanSelect = [this](int row) { return TrendGrid->RowObject(row) >= 0; };
    TrendGrid->OnMouseMove = [this](QMouseEvent* event) { TrendGridMouseMove(event->position().toPoint()); };
    TrendGrid->OnMouseDown
        = [this](QMouseEvent* event) { TrendGridMouseDown(event->position().toPoint(), event->button()); };
    TrendGrid->OnKeyDown = [this](QKeyEvent* event) { return trendGridKeyDown(event); };
    // HintRect is in grid coordinates, so after a scroll it would frame a place that no longer
    // holds the point.
    TrendGrid->OnTopLeftChanged = [this] { HintShown = false; };
    TrendGrid->OnContextMenu = [this](const QPoint& at) {
        TrendMenuPopup(at);
        TrendMenu->exec(at);
    };

    connect(Params.MeanCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { MeanControlsChange(); });
    connect(Params.MeanEdit, &TNumericEdit::OnChange, this, [this] { MeanControlsChange(); });
    connect(Params.ScaleSlider, &QSlider::valueChanged, this, [this] { ScaleSliderChange(); });
    // clicked is emitted for the user's action but not by setChecked, so setting the box from code
    // doesn't run this handler.
    connect(Params.FixHrtCheck, &QCheckBox::clicked, this, [this] { FixHrtCheckClick(); });
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });
}

void TVioTrendPage::buildMenu()
{
    TrendMenu = new QMenu(&m_frame);
    TrendMenu->setObjectName(QStringLiteral("TrendMenu"));
    TrendMenuGotoVio = AddMenuItem(
        TrendMenu, QStringLiteral("Показать нарушение ритма"), "Перейти на закладку визуализации нарушений ритма");
    connect(TrendMenuGotoVio, &QAction::triggered, this, [this] { TrendMenuGotoVioClick(); });
    TrendMenu->addSeparator();
    TrendMenuItems = AddTrendMenuItems(
        TrendMenu, [this](int mean) { TrendMenuMeansClick(mean); }, Params.FixHrtCheck, [this] { FixHrtCheckClick(); });
}

// ---- the page protocol ------------------------------------------------------------------------

void TVioTrendPage::Initialize()
{
    const TVioControls controls = ReadVioControls(m_frame.Context().Store);
    // The stored values are set without signals, since a change signal would build the trends and
    // move the focus while the page is still being set up.
    SetControlValueSilently(Params.FixHrtCheck, controls.FixHrt);
    SetControlValueSilently(Params.MeanCombo, controls.MeanIndex);
    SetControlValueSilently(Params.MeanEdit, controls.MeanSeconds);
    SetControlValueSilently(Params.ScaleSlider, controls.Scale);
    m_trendView = std::make_unique<TTrendView>(m_frame.Context().Colors);
    // The view keeps a pointer to this member. BuildTrends assigns a new time base into the same
    // object, so the pointer needs no renewal when the study changes.
    m_trendView->Study = &m_trendTimeBase;
    ScrollPanel->setFixedHeight(ScrollBar->sizeHint().height());
}

void TVioTrendPage::RestoreLayout()
{
    ParamsPanelResized();
    FitTrendScrollBar(ScrollBar);
}

void TVioTrendPage::SaveState()
{
    WriteVioControls(m_frame.Context().Store,
        TVioControls { Params.FixHrtCheck->isChecked() ? 1 : 0, Params.MeanCombo->currentIndex(),
            static_cast<std::int32_t>(Params.MeanEdit->GetValue()), Params.ScaleSlider->value() });
    // From here on painting, hit testing and centering return early, until Initialize makes a new
    // view.
    m_trendView.reset();
}

void TVioTrendPage::ApplyColors()
{
    const TColorTable& colors = m_frame.Context().Colors;
    for (int series = 0; series < vio::kSeriesCount; ++series) {
        // Series 1 to 6 take the ventricular colour, 7 to 12 the supraventricular one and 13 the
        // pause colour; the others, series 0 among them, fall through to normal. The ranges depend
        // on the order of the series, so a series inserted in between has to shift them.
        const color::Entry entry = series >= 1 && series <= 6 ? color::ClassVentricular
            : series >= 7 && series <= 12                     ? color::ClassSupraventricular
            : series == 13                                    ? color::Pause
                                                              : color::ClassNormal;
        m_trends.Series(series).Color = colors.Color(entry);
    }
}

void TVioTrendPage::PositionChanged()
{
    if (!m_trendView)
        return;
    m_trendView->Position = m_frame.Position();
    m_trendView->Dirty = true;
    // A negative x means the position is outside the visible part. Only then are the trends
    // scrolled, so a move within view leaves them still. The signal is blocked because
    // ScrollBarChange would also take the focus, and the repaint follows below anyway.
    if (m_trendView->PositionToX() < 0 && ScrollBar->isEnabled()) {
        m_trendView->CenterOnPosition();
        const QSignalBlocker silent(ScrollBar);
        ScrollBar->setValue(m_trendView->Scroll);
    }
    if (m_frame.Active())
        TrendGrid->viewport()->update();
}

void TVioTrendPage::StudyChanged(bool complexes)
{
    {
        const QSignalBlocker silent(ScrollBar);
        ScrollBar->setValue(0);
    }
    for (QWidget* control :
        std::initializer_list<QWidget*> { Params.MeanCombo, Params.ScaleSlider, Params.FixHrtCheck })
        control->setEnabled(complexes);
    // The seconds can be typed only with item 3 of the averaging list; for the other items the
    // field merely displays a value.
    Params.MeanEdit->setEnabled(complexes && Params.MeanCombo->currentIndex() == 3);
    // The bar is only switched off here. Whether it can be enabled depends on the number of points
    // and the plot width, which BuildTrends compares.
    if (!complexes)
        ScrollBar->setEnabled(false);
}

void TVioTrendPage::Show(bool shown)
{
    for (QWidget* widget :
        std::initializer_list<QWidget*> { TrendGrid, ScrollPanel, TrendLabel, ValueTitle, ValueLabel })
        widget->setVisible(shown);
}

void TVioTrendPage::ViewResized()
{
    trendGridResize();
}

void TVioTrendPage::ParamsPanelResized()
{
    Params.Arrange(Params.MeanCombo->parentWidget()->width());
}

void TVioTrendPage::ArrangeHeader()
{
    // The trends line has the averaging alone in the place of the selected count.
    LineUpHeaderCounts(*m_frame.HeaderPanel, { nullptr, nullptr, ValueTitle, ValueLabel }, TrendLabel);
}

const TTrendDesc* TVioTrendPage::TrendSeries(int series) const
{
    return series >= 0 && series < vio::kSeriesCount ? &m_trends.Series(series) : nullptr;
}

void TVioTrendPage::trendGridResize()
{
    // Room for the vertical scroll bar is set aside whether or not it is visible, so its coming
    // and going doesn't alter the column. With a grid of 800 and a bar of 17 the column gets 782.
    const int width = std::max(TrendGrid->width() - TrendGrid->verticalScrollBar()->sizeHint().width() - 1, 0);
    // An unchanged width ends here, which spares a rebuild when only the height changed.
    if (width == TrendGrid->ColumnWidth())
        return;
    TrendGrid->SetColumnWidth(width);
    // Automatic averaging follows the trends' width.
    if (Params.MeanCombo->currentIndex() == vio::MeanAutomatic && m_trendView) {
        // A new width changes the automatic step and with it the points themselves; with the other
        // items a repaint of the existing points is enough.
        m_frame.RebuildWhenShown();
    } else {
        TrendGrid->viewport()->update();
    }
}

// ---- the trend rows ---------------------------------------------------------------------------

int TVioTrendPage::TrendPlotWidth() const
{
    return vio::TrendPlotWidth(TrendGrid->ColumnWidth(), m_trendView ? m_trendView->GetHeaderHeight() : 0);
}

void TVioTrendPage::BuildTrends()
{
    m_trendTimeBase = m_frame.Study().TimeBase();
    const int p = TrendPlotWidth();
    const int mean = Params.MeanCombo->currentIndex();
    m_trends.Build(mean, static_cast<int>(Params.MeanEdit->GetValue()), p);
    const int n = m_trends.PointCount();
    HintShown = false;
    if (m_trends.HasComplexes()) {
        // The field shows the seconds in effect: 60, 120, or the step over 250, so a step of 7500
        // reads as 30. Setting it with signals would call MeanControlsChange and so enter this
        // function again.
        if (mean != vio::MeanCustom)
            SetControlValueSilently(Params.MeanEdit,
                mean == vio::MeanOneMinute        ? 60
                    : mean == vio::MeanTwoMinutes ? 120
                                                  : m_trends.Step() / 250);
        Params.MeanEdit->setEnabled(mean == vio::MeanCustom && Params.MeanCombo->isEnabled());
        // Scrolling makes sense only when there are more points than fit in the plot. At p = n
        // everything fits and the bar is disabled, which prepareTrendView then treats as scroll 0.
        const bool scrolls = p < n;
        ScrollBar->setEnabled(scrolls);
        if (scrolls) {
            const QSignalBlocker silent(ScrollBar);
            // The old value and the old point count in m_scrollMaximum are both needed to carry
            // the scroll over to the new count, so this must come before the bar is reset and the
            // new n is stored.
            const int q = vio::CarriedScroll(ScrollBar->value(), m_scrollMaximum, n, p);
            ScrollBar->setValue(0);
            // The value is the first visible point, so the range stops at n - p: with 3000 points
            // and a plot of 800 it ends at 2200, where the last page runs up to the final point.
            ScrollBar->setRange(0, n - p);
            ScrollBar->setPageStep(p);
            ScrollBar->setValue(q);
            m_scrollMaximum = n;
        }
    }
    std::vector<int> rows = m_trends.RowSeries();
    // With no series to show, the view is filled with blank rows: a height of 600 and rows of 109
    // give 600 / 109 + 1 = 6, the extra one covering the part left at the bottom.
    if (rows.empty())
        rows.assign(
            static_cast<std::size_t>(std::max(m_frame.ViewPanel->height() / TrendGrid->DefaultRowHeight() + 1, 0)), -1);
    TrendGrid->ShowRows(std::move(rows), Params.FixHrtCheck->isChecked());
    TrendGrid->viewport()->update();
    ValueLabel->setText(QString::number(static_cast<int>(Params.MeanEdit->GetValue())) + QStringLiteral(" сек"));
    // The averaging text may have changed its width, so the header is laid out again after it is
    // set.
    m_frame.ArrangeHeader();
}

// Loads the shared view with one row's series, size, scroll and captions. The picture is smaller
// than the cell by 6 and 4, so a cell of 782 by 109 gives 776 by 105. Painting and the mouse
// handlers both come through here, which keeps hit tests in step with what is drawn.
void TVioTrendPage::prepareTrendView(int series, const QRect& cell)
{
    TTrendView& view = *m_trendView;
    const QSize size(std::max(cell.width() - 6, 0), std::max(cell.height() - 4, 0));
    // The buffer is resized only when the size differs; rows of equal height reuse it.
    if (view.Buffer.size() != size)
        view.SetSize(size.width(), size.height());
    view.Series = &m_trends.Series(series);
    view.Scroll = ScrollBar->isEnabled() ? ScrollBar->value() : 0;
    view.Position = m_frame.Position();
    view.SetLeftCaption(QString::fromStdString(m_trends.LeftCaption(series)));
    view.SetRightCaption(QString::fromStdString(m_trends.RightCaption(series)));
    view.Dirty = true; // one painter draws every row in turn
}

void TVioTrendPage::paintTrendRows(QPainter& painter)
{
    if (!m_trendView)
        return;
    TTrendRowLook look;
    look.Window = m_frame.palette().color(QPalette::Base);
    look.Highlight = m_frame.palette().color(QPalette::Highlight);
    look.Blank = m_frame.palette().color(QPalette::Button);
    look.Divider = ToQColor(m_frame.Context().Colors.Color(color::Divider));
    look.DividerRow = TrendGrid->RowCount() - 1;
    TrendGrid->PaintTrendRows(
        painter, look,
        [this](int series, const QRect& cell) {
            if (series < 0 || series >= vio::kSeriesCount)
                return TTrendRowPicture {};
            prepareTrendView(series, cell);
            m_trendView->Paint();
            // This points into the shared buffer, which the next row overwrites, so the grid has
            // to draw the picture before it asks for another.
            return TTrendRowPicture { &m_trendView->Buffer, m_trendView->PositionToX() };
        },
        HintShown ? &HintRect : nullptr);
}

void TVioTrendPage::TrendGridMouseMove(const QPoint& at)
{
    const bool wasShown = HintShown;
    const QRect wasRect = HintRect;
    // Cleared first and set again only on a direct hit, so leaving a point, a row or the picture
    // removes the rectangle without a separate branch.
    HintShown = false;
    QString hint;
    const int row = TrendGrid->RowAt(at.y());
    const int series = TrendGrid->RowObject(row);
    const QRect cell = TrendGrid->RowRect(row);
    if (m_trendView && series >= 0 && series < vio::kSeriesCount && !cell.isEmpty() && at.x() < cell.right()) {
        prepareTrendView(series, cell);
        const QPoint in = TVioTrendGrid::PointInPicture(at, cell);
        const TTrendView::THit hit = m_trendView->HitTest(in.x(), in.y());
        // A sample is enough for the text hint; the rectangle additionally needs hit.Hit, a point
        // actually met by the mouse.
        if (hit.Sample >= 0) {
            hint = QString::fromStdString(
                m_frame.Model().PointerHint(hit.Sample) + TVioTrends::HintSuffix(series, hit.Value, hit.Hit));
            if (hit.Hit) {
                HintRect = TVioTrendGrid::HitRect(hit, cell);
                HintShown = true;
            }
        }
    }
    ShowWidgetHint(TrendGrid->viewport(), hint);
    // A repaint draws the visible trends again, so it is requested only if the rectangle appeared,
    // disappeared or moved.
    if (HintShown != wasShown || (HintShown && HintRect != wasRect))
        TrendGrid->viewport()->update(); // the paint draws the hit rectangle
}

QString TVioTrendPage::TrendHint() const
{
    return TrendGrid->viewport()->statusTip();
}

void TVioTrendPage::TrendGridMouseDown(const QPoint& at, Qt::MouseButton button)
{
    const int row = TrendGrid->RowAt(at.y());
    const int series = TrendGrid->RowObject(row);
    const QRect cell = TrendGrid->RowRect(row);
    if (button != Qt::LeftButton || !m_trendView || series < 0 || series >= vio::kSeriesCount || cell.isEmpty())
        return;
    prepareTrendView(series, cell);
    const QPoint in = TVioTrendGrid::PointInPicture(at, cell);
    // The mouse may have gone to another row or the view may have last painted one, so the hit
    // test relies on the preparation just above. A negative sample leaves the position alone.
    const std::int32_t clicked = m_trendView->HitTest(in.x(), in.y()).Sample;
    if (clicked < 0)
        return;
    // The sample under the mouse is not used directly: the series decides through ClickTarget
    // where the position goes.
    m_frame.SetPosition(m_trends.ClickTarget(series, clicked));
}

bool TVioTrendPage::trendGridKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)
        return false;
    const int series = TrendGrid->RowObject(TrendGrid->CurrentRow());
    if (series >= 0 && series < vio::kSeriesCount) {
        const std::int32_t d = vio::SeriesStep(m_trends.StudyLength(), m_trends.Series(series).Count());
        m_frame.SetPosition(event->key() == Qt::Key_Left ? m_frame.Position() - d : m_frame.Position() + d);
    }
    // Left and Right return true even on a row without a series, where the position stays put.
    return true;
}

void TVioTrendPage::centerTrends(bool fireScroll)
{
    if (!m_trendView || !ScrollBar->isEnabled())
        return;
    // Series 0 stands in for the others when judging visibility, as one scroll value applies to
    // all rows.
    m_trendView->Series = &m_trends.Series(0);
    m_trendView->Position = m_frame.Position();
    if (m_trendView->PositionToX() >= 0)
        return;
    m_trendView->CenterOnPosition();
    // With signals the change also reaches ScrollBarChange, which drops the hint rectangle,
    // repaints and takes the focus; without them the caller has to repaint.
    if (fireScroll) {
        ScrollBar->setValue(m_trendView->Scroll);
    } else {
        const QSignalBlocker silent(ScrollBar);
        ScrollBar->setValue(m_trendView->Scroll);
    }
}

void TVioTrendPage::MeanControlsChange()
{
    // The build comes first because a new averaging changes the number of points and the scroll
    // range, and the centering works on those.
    BuildTrends();
    centerTrends(true);
    TrendGrid->viewport()->update();
}

void TVioTrendPage::ScaleSliderChange()
{
    if (TrendGrid->DefaultRowHeight() != Params.ScaleSlider->value())
        TrendGrid->SetDefaultRowHeight(Params.ScaleSlider->value());
    // The slider's place in its range as a whole percentage: with a range of 50 to 150, the value
    // 109 gives 59. The max avoids a division by zero when both ends are equal.
    const int percent = (Params.ScaleSlider->value() - Params.ScaleSlider->minimum()) * 100
        / std::max(Params.ScaleSlider->maximum() - Params.ScaleSlider->minimum(), 1);
    const QString hint = QStringLiteral("%1%|").arg(percent);
    // The hint is set only when its short part differs, so a drag within the same percent doesn't
    // set it over and over.
    if (Params.ScaleSlider->toolTip() != ShortHint(hint))
        ShowWidgetHint(Params.ScaleSlider, hint);
    // Focus returns to the grid so that the arrow keys move the position again instead of the
    // slider.
    if (TrendGrid->isVisible() && TrendGrid->isEnabled())
        TrendGrid->setFocus();
}

void TVioTrendPage::FixHrtCheckClick()
{
    TrendGrid->FixHeartRate(Params.FixHrtCheck->isChecked());
    TrendGrid->viewport()->update();
}

void TVioTrendPage::ScrollBarChange()
{
    HintShown = false;
    TrendGrid->viewport()->update();
    if (TrendGrid->isVisible())
        TrendGrid->setFocus();
}

void TVioTrendPage::TrendMenuPopup(const QPoint& globalPos)
{
    const int row = TrendGrid->RowAt(TrendGrid->viewport()->mapFromGlobal(globalPos).y());
    const int series = TrendGrid->RowObject(row);
    // The jump needs a series that has a violation kind and a point met at the last mouse move;
    // over an empty stretch of the same row the item stays disabled.
    TrendMenuGotoVio->setEnabled(vio::SeriesToKind(series) >= 0 && HintShown);
    TrendMenuItems.Follow(Params.MeanCombo, Params.FixHrtCheck);
}

void TVioTrendPage::TrendMenuGotoVioClick()
{
    // The click is replayed where the menu opened before CurrentRow is read, so that the kind
    // comes from the row under the menu and not from one selected earlier.
    ClickAtPopupPoint(TrendGrid->viewport(), TrendMenu->pos());
    const int kind = vio::SeriesToKind(TrendGrid->RowObject(TrendGrid->CurrentRow()));
    if (kind < 0)
        return;
    // The kind is chosen before the tab is switched, so the page that comes up already has it as
    // the current one.
    m_frame.ShowKindAt(vio::KindToType(kind));
    m_frame.Tabset->SetTabIndex(0);
    m_frame.TabsetChange();
}

void TVioTrendPage::TrendMenuMeansClick(int meanIndex)
{
    // Set without a signal and followed by one direct call, so the trends are built exactly once,
    // even when the chosen item was already current.
    SetControlValueSilently(Params.MeanCombo, meanIndex);
    MeanControlsChange();
}
