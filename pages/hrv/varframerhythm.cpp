// The rhythmogram, the base-rhythm strip under it, their popups and the two statistics tables of
// the rhythmogram's console.

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>

#include "dialogs/common/drawngrid.h"
#include "dialogs/studybase/comparewnd.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "pages/hrv/rhythmscroll.h"
#include "pages/hrv/varframe.h"
#include "render/graph/graphview.h"
#include "render/trend/trendpaint.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "widgets/controls/controltimer.h"
#include "widgets/controls/paintbox.h"
#include "widgets/kit/controlutils.h"

namespace {

constexpr int kStripHeight = 20;
constexpr int kMouseTimerMs = 20;
// Index into the page's colour table. It is the index paintStrip uses for the bare strip, so the
// table's box for an undefined rhythm has the colour of an uncovered stretch.
constexpr int kUndefinedRhythmColor = 3;

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void TVarFrame::buildPaintBoxes()
{
    RhythmPaint = new TPaintBox(QStringLiteral("RhythmPaint"), RhythmPanel);
    RhythmPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    RhythmPaint->Paint = [this](QPainter& painter) { paintRhythm(painter); };
    RhythmPaint->Down = [this](Qt::MouseButton button, int x, int y) { RhythmPaintMouseDown(button, x, y); };
    RhythmPaint->Moved = [this](Qt::MouseButtons buttons, int x, int y) { RhythmPaintMouseMove(buttons, x, y); };
    RhythmPaint->Up = [this](Qt::MouseButton button, int x, int y) { RhythmPaintMouseUp(button, x, y); };
    RhythmPaint->Resized = [this] {
        // The picture keeps a border of 3 pixels on each side, hence the 6. paintRhythm draws it
        // at (3, 3), and the mouse handlers subtract 3 before a hit test.
        if (m_rhythmView)
            m_rhythmView->SetSize(std::max(RhythmPaint->width() - 6, 0), std::max(RhythmPaint->height() - 6, 0));
        UpdateRhythmScroll();
    };
    connect(RhythmPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The items are prepared before exec(), which blocks until the menu closes. This call also
        // stores the point that the item handlers use later.
        RhythmPopupPopup(at);
        RhythmPopup->exec(RhythmPaint->mapToGlobal(at));
    });

    BaseNvPaint = new TPaintBox(QStringLiteral("BaseNvPaint"), RhythmPanel);
    BaseNvPaint->setFixedHeight(kStripHeight);
    BaseNvPaint->setContextMenuPolicy(Qt::CustomContextMenu);
    BaseNvPaint->Paint = [this](QPainter& painter) { paintStrip(painter); };
    BaseNvPaint->Down = [this](Qt::MouseButton button, int x, int y) { BaseNvPaintMouseDown(button, x, y); };
    BaseNvPaint->Moved = [this](Qt::MouseButtons, int x, int y) { BaseNvPaintMouseMove(x, y); };
    connect(BaseNvPaint, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        BaseNvPopupPopup();
        BaseNvPopup->exec(BaseNvPaint->mapToGlobal(at));
        m_popupShowing = false;
    });

    RhythmScroll = new QScrollBar(Qt::Horizontal, RhythmPanel);
    RhythmScroll->setObjectName(QStringLiteral("RhythmScroll"));
    RhythmScroll->setSingleStep(16);
    RhythmScroll->setPageStep(64);
    RhythmScroll->setFocusPolicy(Qt::NoFocus);
    // A disabled bar stands for an unscrolled rhythmogram: Columns and prepareRhythmView then take
    // the offset as 0 whatever value the bar still holds.
    RhythmScroll->setEnabled(false);
    RhythmScroll->installEventFilter(this);
    connect(RhythmScroll, &QScrollBar::valueChanged, this, [this] { RhythmScrollChange(); });
}

void TVarFrame::buildMenus()
{
    const auto item = [](QMenu* menu, const QString& caption, const QString& hint) {
        QAction* action = menu->addAction(caption);
        action->setStatusTip(hint);
        return action;
    };
    RhythmPopup = new QMenu(this);
    RhythmPopup->setObjectName(QStringLiteral("RhythmPopup"));
    const QString baseHint = QStringLiteral("Изменить базовый ритм на выделенном участке ритмограммы");
    RhythmPopupBase = RhythmPopup->addMenu(QStringLiteral("Базовый ритм"));
    RhythmPopupBase->menuAction()->setStatusTip(baseHint);
    // The real kinds run from 0 to NoBaseRhythmKind - 1. Each handler captures its own kind by
    // value, because the loop variable is gone when the item is chosen.
    for (int kind = 0; kind < NoBaseRhythmKind; ++kind) {
        QAction* choice = item(RhythmPopupBase, qtext(RhythmName(kind)), baseHint);
        choice->setData(kind);
        connect(choice, &QAction::triggered, this, [this, kind] { RhythmPopupBaseClick(kind); });
    }
    // An action without data would read as 0, which is a valid kind, so the separator carries -1.
    RhythmPopupBase->addSeparator()->setData(-1);
    QAction* undefined = item(RhythmPopupBase, qtext(RhythmName(NoBaseRhythmKind)), baseHint);
    undefined->setData(NoBaseRhythmKind);
    connect(undefined, &QAction::triggered, this, [this] { RhythmPopupBaseClick(NoBaseRhythmKind); });
    RhythmPopup->addSeparator();
    RhythmPopupBegin = item(RhythmPopup, QStringLiteral("Начать выделение"), QString());
    RhythmPopupEnd = item(RhythmPopup, QStringLiteral("Завершить выделение"), QString());
    RhythmPopupClear = item(RhythmPopup, QStringLiteral("Снять выделение"), QString());
    RhythmPopupEcg = item(RhythmPopup, QStringLiteral("Выделить в окне ЭКГ"), QString());
    RhythmPopupCompare = item(RhythmPopup, QStringLiteral("Сравнить выделение..."), QString());
    RhythmPopup->addSeparator();
    RhythmPopupShow = item(RhythmPopup, QStringLiteral("Показать позицию"), QString());
    RhythmPopup->addSeparator();
    RhythmPopupReport = item(RhythmPopup, QStringLiteral("Добавить в отчет..."), QString());
    connect(RhythmPopupBegin, &QAction::triggered, this, [this] { RhythmPopupBeginClick(); });
    connect(RhythmPopupEnd, &QAction::triggered, this, [this] { RhythmPopupEndClick(); });
    connect(RhythmPopupClear, &QAction::triggered, this, [this] { RhythmPopupClearClick(); });
    connect(RhythmPopupEcg, &QAction::triggered, this, [this] { RhythmPopupEcgClick(); });
    connect(RhythmPopupCompare, &QAction::triggered, this, [this] { RhythmPopupCompareClick(); });
    connect(RhythmPopupShow, &QAction::triggered, this, [this] { RhythmPopupShowClick(); });
    // The popup item and the console's button share one handler.
    connect(RhythmPopupReport, &QAction::triggered, this, [this] { AddRepButtonClick(); });

    BaseNvPopup = new QMenu(this);
    BaseNvPopup->setObjectName(QStringLiteral("BaseNvPopup"));
    const QString stripHint = QStringLiteral("Изменить базовый ритм на текущем участке");
    for (int kind = 0; kind < NoBaseRhythmKind; ++kind) {
        QAction* choice = item(BaseNvPopup, qtext(RhythmName(kind)), stripHint);
        choice->setData(kind);
        choice->setCheckable(true);
        connect(choice, &QAction::triggered, this, [this, kind] { BaseNvPopupClick(kind); });
    }
    BaseNvPopup->addSeparator();
    QAction* remove = item(BaseNvPopup, qtext(RhythmName(NoBaseRhythmKind)), stripHint);
    // Here the last item carries DeleteSegmentTag and not NoBaseRhythmKind as in the other popup:
    // it acts on a whole segment, and SetSegmentBaseRhythm receives the tag as it is.
    remove->setData(DeleteSegmentTag);
    remove->setCheckable(true);
    connect(remove, &QAction::triggered, this, [this] { BaseNvPopupClick(DeleteSegmentTag); });

    LegacyPopup = new QMenu(this);
    LegacyPopup->setObjectName(QStringLiteral("LegacyPopup"));
    LegacyPopupRhythm = LegacyPopup->addAction(QStringLiteral("Показать ритмограмму"));
    LegacyPopupRhythm->setCheckable(true);
    connect(LegacyPopupRhythm, &QAction::triggered, this, [this] {
        // setChecked() does not emit clicked(), so the box is flipped and its click handler is
        // then called directly. The marks item below works the same way.
        RhythmCheck->setChecked(!RhythmCheck->isChecked());
        RhythmCheckClick();
    });
    LegacyPopupPeriod = LegacyPopup->addMenu(QStringLiteral("Период времени"));
    const std::vector<std::string> rows = TVarPeriods::PeriodRows();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        QAction* period = LegacyPopupPeriod->addAction(qtext(rows[static_cast<std::size_t>(row)]));
        period->setCheckable(true);
        period->setData(row);
        // The row number doubles as the argument of TimesGridClick, so the menu must keep the
        // order of PeriodRows().
        connect(period, &QAction::triggered, this, [this, row] { TimesGridClick(row); });
    }

    LegacyPopupGoto = LegacyPopup->addAction(QStringLiteral("Показать начало периода"));
    connect(LegacyPopupGoto, &QAction::triggered, this, [this] { LegacyPopupGotoClick(); });
    LegacyPopupMarks = LegacyPopup->addAction(QStringLiteral("Показать числовые значения"));
    LegacyPopupMarks->setCheckable(true);
    connect(LegacyPopupMarks, &QAction::triggered, this, [this] {
        MarkCheck->setChecked(!MarkCheck->isChecked());
        MarkCheckClick();
    });

    ReportPopup = new QMenu(this);
    ReportPopup->setObjectName(QStringLiteral("ReportPopup"));
    // Each constant holds both the caption and the longer status text in one UTF-8 string, which
    // ShortHint and LongHint take apart.
    const auto hinted = [&](const char* text) {
        const QString both = QString::fromUtf8(text);
        return item(ReportPopup, ShortHint(both), LongHint(both));
    };
    ReportPopupEdit = hinted(ReportEditItem);
    ReportPopup->addSeparator();
    ReportPopupDelete = hinted(ReportDeleteItem);
    ReportPopupDeleteAll = hinted(ReportDeleteAllItem);
    connect(ReportPopupEdit, &QAction::triggered, this, [this] { ReportPopupEditClick(); });
    connect(ReportPopupDelete, &QAction::triggered, this, [this] { DelRepButtonClick(); });
    connect(ReportPopupDeleteAll, &QAction::triggered, this, [this] { ReportPopupDeleteAllClick(); });
}

// ---- the rhythmogram -----------------------------------------------------------------------------

namespace {

// The painter's header height, which is its plot's left margin; known exactly only after a paint.
int rhythmMargin(const TAtomView* view)
{
    // A text height of 0 means that the view has not painted yet. The margin is then estimated
    // from the font: a font height of 14 gives 19.
    if (view != nullptr && view->TextHeight > 0)
        return view->GetHeaderHeight();
    return QFontMetrics(render::TrendFont()).height() + 5;
}

} // namespace

// Gathers the geometry that painting, hit tests, selection and the strip share, so that a beat
// falls on the same x in all of them. It reads the view's last painted plot, so a caller that
// needs exact edges must bring the picture up to date first.
TRhythmColumns TVarFrame::Columns() const
{
    TRhythmColumns columns;
    columns.Margin = rhythmMargin(m_rhythmView.get());
    columns.Offset = RhythmScroll->isEnabled() ? RhythmScroll->value() : 0;
    columns.Count = complexCount();
    // One beat takes one pixel column. With a width of 506 and a margin of 20, visible is 480; at
    // offset 100 of 1000 beats the last visible index is min(579, 999) = 579. Without beats it is
    // -1, which paintStrip guards against with its own tests.
    const int visible = std::max(RhythmPaint->width() - columns.Margin - 6, 0);
    columns.LastVisible = std::min(columns.Offset + visible - 1, columns.Count - 1);
    if (m_rhythmView) {
        columns.PlotLeft = m_rhythmView->PlotRect.left;
        columns.PlotRight = m_rhythmView->PlotRect.right;
    }
    // Before the first paint the plot rectangle may be empty, so the edges are derived from the
    // margin and the visible width.
    if (columns.PlotRight <= columns.PlotLeft) {
        columns.PlotLeft = columns.Margin;
        columns.PlotRight = columns.Margin + visible;
    }
    return columns;
}

std::int32_t TVarFrame::indexAt(int x) const
{
    // The result can lie outside the beats, so RhythmPopupPopup checks it against the count before
    // it enables the item that shows a position.
    return RhythmIndexAt(x, Columns());
}

void TVarFrame::UpdateRhythmScroll()
{
    TRhythmScroll old;
    old.Enabled = RhythmScroll->isEnabled();
    old.Max = RhythmScroll->maximum();
    old.Position = RhythmScroll->value();
    // The free function works out the new bar from the old state, the beat count, the width and
    // the margin. The leading colons are needed because this method has the same name.
    const TRhythmScroll bar = ::UpdateRhythmScroll(old, complexCount(), RhythmPaint->width(), rhythmMargin(m_rhythmView.get()));
    {
        // With signals on, setRange and setValue could call RhythmScrollChange, which also moves
        // the focus. A resize must not do that.
        const QSignalBlocker quiet(RhythmScroll);
        RhythmScroll->setEnabled(bar.Enabled);
        // A disabled bar keeps its old range and value, so readers must test isEnabled() before
        // they use them.
        if (bar.Enabled) {
            RhythmScroll->setRange(0, bar.Max);
            RhythmScroll->setValue(bar.Position);
        }
    }
    if (m_rhythmView) {
        m_rhythmView->Count = complexCount();
        m_rhythmView->Dirty = true;
    }
    RhythmPaint->update();
}

void TVarFrame::prepareRhythmView()
{
    // The view must exist; paintRhythm checks this before the call.
    TAtomView& view = *m_rhythmView;
    const int scroll = RhythmScroll->isEnabled() ? RhythmScroll->value() : 0;
    // The view is marked dirty only on a real difference, so a repaint for a moved frame or
    // selection reuses the finished picture.
    if (view.Scroll != scroll || view.Count != complexCount()) {
        view.Scroll = scroll;
        view.Count = complexCount();
        view.Dirty = true;
    }
    const QSize size(std::max(RhythmPaint->width() - 6, 0), std::max(RhythmPaint->height() - 6, 0));
    if (view.Buffer.size() != size)
        view.SetSize(size.width(), size.height());
    // The view keeps a pointer to the time base, so the value is stored in a member that outlives
    // this call and not in a local.
    m_timeBase = m_study.TimeBase();
    view.Study = &m_timeBase;
    // The probes answer from the last picture's plot, so the picture is brought up to date first.
    if (view.Dirty)
        view.Paint();
}

void TVarFrame::paintRhythm(QPainter& painter)
{
    // The picture and its overlays are composed in an image and shown in one step. The selection
    // band, cursor line and frame combine with the pixels under them, so they must be drawn after
    // the picture.
    QImage buffer(RhythmPaint->size(), QImage::Format_RGB32);
    const QPalette& colors = palette();
    buffer.fill(colors.color(QPalette::Base));
    if (m_rhythmView && hasComplexes()) {
        QPainter into(&buffer);
        TAtomView& view = *m_rhythmView;
        // This must come before Columns(), which takes the margin and the plot edges from the
        // painted view.
        prepareRhythmView();
        into.drawImage(3, 3, view.Buffer);
        const TRhythmColumns columns = Columns();
        const QColor highlight = colors.color(QPalette::Highlight);
        if (m_periods.HasSelection()) {
            const TBandExtent band = SelectionBand(m_periods.SelBegin, m_periods.SelEnd, columns);
            // The band starts at row 3, under the border. With a height of 300 and a margin of 20
            // it is 278 rows high and ends at row 280, where the plot meets the header's height.
            if (band.Shown())
                NotXorFillRect(into, QRect(band.Left, 3, band.Right - band.Left,
                                         std::max(RhythmPaint->height() - columns.Margin + 1 - 3, 0)),
                    highlight);
        }
        // The x is counted inside the picture, so the border is added when drawing. A negative
        // value draws no cursor line.
        const int x = view.PositionToX();
        if (x >= 0) {
            // The cursor line takes the highlight colour outside the selection and the text colour
            // within it.
            const bool outside = m_periods.IsOutsideSelection(view.CurrentIndex);
            NotXorVerticalLine(into, x + 3, 3, RhythmPaint->height() - columns.Margin + 1,
                outside ? highlight : colors.color(QPalette::WindowText));
        }
        if (m_rhythmFocusShown)
            XorFocusRect(into, m_rhythmFocus);
    }
    painter.drawImage(0, 0, buffer);
    // The strip shares the scroll offset, the plot edges and the cursor with the rhythmogram, so
    // it has to follow each of its repaints.
    if (BaseNvPaint->isVisible())
        BaseNvPaint->update();
}

void TVarFrame::refreshRhythm()
{
    if (m_rhythmView)
        m_rhythmView->Dirty = true;
    // The frame was placed by a hit test on the old picture and may not fit the new one.
    m_rhythmFocusShown = false;
    RhythmPaint->update();
}

void TVarFrame::setSelection(std::int32_t begin, std::int32_t end)
{
    // Both ends are stored before the statistics are updated, since those read them from
    // m_periods. The ends may come in either order, and -1 for both clears the selection.
    m_periods.SelBegin = begin;
    m_periods.SelEnd = end;
    UpdateSelectionStats();
    RhythmPaint->update();
}

void TVarFrame::RhythmPaintMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !hasComplexes() || !m_rhythmView)
        return;
    const bool had = m_periods.HasSelection();
    // A press starts a new selection at this beat and leaves its end open at -1 until the pointer
    // is dragged. A plain click therefore drops the old selection.
    m_periods.SelBegin = indexAt(x);
    m_periods.SelEnd = -1;
    // Without an earlier selection the tables have nothing to lose, so the recomputation is
    // skipped.
    if (had)
        UpdateSelectionStats();
    const std::int32_t sample = m_rhythmView->HitTest(x - 3, y - 3).Sample;
    // When there is no new position to set, the repaint is asked for directly, so that the old
    // selection band still disappears.
    if (sample < 0 || sample == Position())
        RhythmPaint->update();
    else
        SetPosition(sample);
    m_selecting = true;
}

void TVarFrame::RhythmPaintMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    // Each move cancels the pending scroll tick; the timer is started again below only while the
    // drag still calls for scrolling.
    MouseTimer->Stop();
    if (!m_rhythmView || !hasComplexes())
        return;
    const bool wasShown = m_rhythmFocusShown;
    m_rhythmFocusShown = false;
    const TAtomView::THit hit = m_rhythmView->HitTest(x - 3, y - 3);
    if (hit.Sample >= 0) {
        const QString hint = qtext(RhythmPointerHint(m_study, hit.Sample, hit.Value));
        // The hint is shown again only when its text changes, not on each pixel of movement.
        if (hint != m_rhythmHint) {
            m_rhythmHint = hint;
            ShowWidgetHint(RhythmPaint, hint);
        }
        // The frame marks a point the pointer is really on, and it is left out during a drag. The
        // offsets move it from picture to widget coordinates.
        if (hit.Hit && !m_selecting) {
            m_rhythmFocus = QRect(QPoint(hit.Hint.left + 3, hit.Hint.top + 3), QPoint(hit.Hint.right + 3, hit.Hint.bottom + 3));
            m_rhythmFocusShown = true;
        }
    }
    // A held button is not enough: the press must have started a selection here, or the selection
    // would be stretched from an unrelated start.
    if ((buttons & Qt::LeftButton) != 0 && m_selecting) {
        const TRhythmColumns columns = Columns();
        m_periods.SelEnd = RhythmSelectIndexAt(x, columns);
        UpdateSelectionStats();
        // The direction is stored before the timer starts, because MouseTimerTimer multiplies the
        // scroll step by it.
        m_scrollDirection = DragDirection(x, columns);
        if (DragScrolls(x, RhythmPaint->width(), columns))
            MouseTimer->Start(kMouseTimerMs);
    }
    // wasShown is part of the test so that a frame which has just gone is also wiped off.
    if (wasShown || m_rhythmFocusShown || (buttons & Qt::LeftButton) != 0)
        RhythmPaint->update();
}

void TVarFrame::RhythmPaintMouseUp(Qt::MouseButton, int, int)
{
    MouseTimer->Stop();
    // A release that ends no selection just stops the timer.
    if (m_selecting)
        UpdateSelectionStats();
    m_selecting = false;
}

void TVarFrame::MouseTimerTimer()
{
    if (!RhythmScroll->isEnabled() || !m_rhythmView)
        return;
    {
        // RhythmScrollChange is kept out of a drag because it also moves the focus. Its update of
        // the view is repeated below.
        const QSignalBlocker quiet(RhythmScroll);
        RhythmScroll->setValue(RhythmScroll->value() + m_scrollDirection * RhythmScroll->singleStep());
    }
    // The value is read back because the bar clamps it: from 10, a direction of -1 and a step of
    // 16 give 0, not -6.
    m_rhythmView->Scroll = RhythmScroll->value();
    m_rhythmView->Dirty = true;
    // The selection follows the pointer where it now stands over the scrolled rhythmogram.
    const QPoint at = RhythmPaint->mapFromGlobal(QCursor::pos());
    // The made-up move carries the left button so that it extends the selection. It also starts
    // the timer again while the pointer stays where scrolling is wanted, which keeps the scrolling
    // going with the mouse at rest.
    RhythmPaintMouseMove(Qt::LeftButton, at.x(), at.y());
}

void TVarFrame::RhythmScrollChange()
{
    if (m_rhythmView) {
        m_rhythmView->Scroll = RhythmScroll->value();
        m_rhythmView->Dirty = true;
    }
    // The view is only marked here; the picture itself is redrawn by prepareRhythmView during the
    // paint.
    RhythmPaint->update();
    focusControl();
}

// ---- the base-rhythm strip -----------------------------------------------------------------------

void TVarFrame::paintStrip(QPainter& painter)
{
    const QPalette& colors = palette();
    const QRect box = BaseNvPaint->rect();
    QImage buffer(box.size(), QImage::Format_RGB32);
    buffer.fill(colors.color(QPalette::Base));
    {
        // The inner block ends this painter before the finished buffer is drawn to the widget.
        QPainter into(&buffer);
        // The same columns as in the rhythmogram keep each segment under its beats.
        const TRhythmColumns columns = Columns();
        into.setPen(ToQColor(m_context.Colors.Color(1)));
        into.drawLine(0, 0, box.width() - 1, 0);
        into.setPen(ToQColor(m_context.Colors.Color(2)));
        into.setFont(render::TrendFont());
        into.drawText(QRect(0, 0, std::max(columns.Margin - 3, 0), box.height()), Qt::AlignCenter, QStringLiteral("R"));
        const QRect area(QPoint(columns.Margin - 3, 4), QPoint(box.width() - 4, box.height() - 5));
        into.fillRect(area, ToQColor(m_context.Colors.Color(3)));
        into.setPen(ToQColor(m_context.Colors.Color(1)));
        into.drawRect(area);
        if (hasComplexes()) {
            const TViolateLists& violates = m_study.Results->Violates;
            const TComplexList& beats = m_study.Results->Complexes;
            const auto segments = static_cast<std::int32_t>(violates.BaseRhythms.size());
            // Only the segments from the first to the last visible beat are walked. The max()
            // calls keep a negative column from being used as an index.
            std::int32_t first = violates.FindBaseRhythmIndex(beats[std::max(columns.Offset, 0)]->Position);
            std::int32_t last = violates.FindBaseRhythmIndex(beats[std::max(columns.LastVisible, 0)]->Position);
            // A beat that lies in no segment gives a negative index. The walk then widens to the
            // start or end of the list, and SegmentBand drops what is out of view. With no
            // segments at all last becomes -1 and the loop does not run.
            if (first < 0)
                first = 0;
            if (last < 0)
                last = segments - 1;
            for (std::int32_t i = first; i <= last && i < segments; ++i) {
                const TViolate& segment = violates.BaseRhythms[static_cast<std::size_t>(i)];
                const TBandExtent band = SegmentBand(segment, beats, columns);
                if (!band.Shown())
                    continue;
                // The fill stays inside the outline. In the strip of 20 pixels the area spans rows
                // 4 to 15, its outline is drawn on rows 4 and 16, and the fill covers rows 5 to
                // 15.
                into.fillRect(QRect(band.Left, area.top() + 1, band.Right - band.Left, area.height() - 1),
                    ToQColor(RhythmColor(segment.Type, m_context.Colors)));
            }
            if (m_rhythmView) {
                const int x = m_rhythmView->PositionToX();
                if (x >= 0)
                    NotXorVerticalLine(into, x + 3, 1, box.height() - 1, colors.color(QPalette::Highlight));
            }
            if (m_baseFocusShown)
                XorFocusRect(into, m_baseFocus);
        }
    }
    painter.drawImage(0, 0, buffer);
}

void TVarFrame::BaseNvPaintMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton || !m_rhythmView || !hasComplexes())
        return;
    // Only the sample is used and not whether a point was hit, so a click on the strip can move
    // the position without aiming at the curve.
    const std::int32_t sample = m_rhythmView->HitTest(x - 3, y - 3).Sample;
    if (sample >= 0)
        SetPosition(sample);
}

void TVarFrame::BaseNvPaintMouseMove(int x, int)
{
    const bool wasShown = m_baseFocusShown;
    m_baseFocusShown = false;
    m_popupShowing = false;
    // Without beats there is nothing to look up, but a frame left from before still has to be
    // wiped off.
    if (!hasComplexes()) {
        if (wasShown)
            BaseNvPaint->update();
        return;
    }
    const TRhythmColumns columns = Columns();
    // The index goes straight into the beat list, so the test for beats above must stay ahead of
    // it.
    const std::int32_t index = RhythmSelectIndexAt(x, columns);
    const TComplexList& beats = m_study.Results->Complexes;
    const TViolateLists& violates = m_study.Results->Violates;
    const std::int32_t sample = beats[index]->Position;
    QString hint = qtext(StripPointerHint(m_study, sample));
    // The segment is kept in a member because the popup and its click handler act on it after the
    // move has ended.
    m_hoverSegment = violates.FindBaseRhythmIndex(sample);
    if (m_hoverSegment >= 0) {
        const TViolate& segment = violates.BaseRhythms[static_cast<std::size_t>(m_hoverSegment)];
        const QString described = AlignTextColumns(
            qtext(SegmentDescription(m_study, segment, THeartRateSettings::FromProfile(m_profile))), false);
        hint = qtext(SegmentHint(described.toStdString(), hint.toStdString(), segment.Type));
        const TBandExtent band = SegmentBand(segment, beats, columns);
        // The frame stands 3 pixels outside the segment on each side. In the strip of 20 pixels,
        // rows 5 to 15 become 2 to 18.
        m_baseFocus = QRect(QPoint(band.Left, 5), QPoint(band.Right, BaseNvPaint->height() - 5)).adjusted(-3, -3, 3, 3);
        m_baseFocusShown = true;
    }
    if (hint != m_stripHint) {
        // Leaving the segments forgets the last one announced, so that coming back to it shows its
        // tooltip again.
        if (m_hoverSegment < 0)
            m_hintSegment = -1;
        m_stripHint = hint;
        ShowWidgetHint(BaseNvPaint, hint);
        // The hint text can change from beat to beat, but the tooltip is raised once on entering a
        // segment. Without this test it would pop up again with each new text.
        if (m_hoverSegment >= 0 && m_hoverSegment != m_hintSegment) {
            m_hintSegment = m_hoverSegment;
            QToolTip::showText(QCursor::pos(), ShortHint(hint), BaseNvPaint);
        }
    }
    if (wasShown || m_baseFocusShown)
        BaseNvPaint->update();
}

// ---- the popups ----------------------------------------------------------------------------------

void TVarFrame::RhythmPopupPopup(const QPoint& at)
{
    // The point is saved because the pointer has moved into the menu by the time an item is
    // chosen. Begin, end and show all refer to the place of the right click.
    m_popupPoint = at;
    const bool selection = m_periods.HasSelection();
    const std::int32_t index = indexAt(at.x());
    // Editing the base rhythm makes sense only while the strip that shows it is visible.
    RhythmPopupBase->menuAction()->setVisible(BaseNvPaint->isVisible());
    RhythmPopupBase->setEnabled(selection);
    RhythmPopupShow->setEnabled(index >= 0 && index < complexCount());
    RhythmPopupBegin->setEnabled(hasComplexes());
    for (QAction* action : { RhythmPopupEnd, RhythmPopupClear, RhythmPopupEcg, RhythmPopupCompare, RhythmPopupReport })
        action->setEnabled(selection);
}

void TVarFrame::RhythmPopupBeginClick()
{
    BeginSelectionAt(m_periods, indexAt(m_popupPoint.x()), complexCount());
    // The statistics come after the change, as they read the selection from m_periods.
    UpdateSelectionStats();
    RhythmPaint->update();
}

void TVarFrame::RhythmPopupEndClick()
{
    EndSelectionAt(m_periods, indexAt(m_popupPoint.x()));
    UpdateSelectionStats();
    RhythmPaint->update();
}

void TVarFrame::RhythmPopupClearClick()
{
    setSelection(-1, -1);
}

void TVarFrame::RhythmPopupShowClick()
{
    if (!m_rhythmView)
        return;
    const std::int32_t sample = m_rhythmView->HitTest(m_popupPoint.x() - 3, m_popupPoint.y() - 3).Sample;
    if (sample >= 0)
        SetPosition(sample);
}

void TVarFrame::RhythmPopupEcgClick()
{
    // The notice of a changed selection goes in as a callback, so SelectFragmentInEcg decides
    // whether and when it is given.
    SelectFragmentInEcg(m_study, m_periods, [this] {
        if (Closures.OnSelectionChanged)
            Closures.OnSelectionChanged(this);
    });
}

void TVarFrame::RhythmPopupCompareClick()
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    // The range is filled in through the last two arguments. When there is none, no dialog is
    // created.
    if (!SelectionSampleRange(m_periods, m_study.Results->Complexes, start, end))
        return;
    TCompareWnd dialog(m_context, window());
    dialog.FragmentStart = start;
    dialog.FragmentEnd = end;
    // The size is known only once the table is built, so it is built before the window is centred.
    dialog.FormShow();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    m_context.Dialogs.ExecModal(dialog);
}

void TVarFrame::rhythmEdited()
{
    // The page's own analysis re-run redraws every page; without one the strip shows the edit.
    if (BeatEditAnalysis != nullptr)
        RerunAfterBeatEdit(false);
    else
        BaseNvPaint->update();
    // The tables are derived from the segments, so they are refreshed whichever way the strip was
    // redrawn.
    UpdateBaseRhythmStats();
}

void TVarFrame::RhythmPopupBaseClick(int kind)
{
    // Analysis and tables are redone only when the edit reports a change.
    if (SetFragmentBaseRhythm(*m_study.Results, m_periods, kind))
        rhythmEdited();
}

void TVarFrame::BaseNvPopupPopup()
{
    const TViolateLists& violates = m_study.Results->Violates;
    // The index was stored by an earlier mouse move, and the list may have become shorter since,
    // so it is checked again before use.
    const bool hovered = m_baseFocusShown && m_hoverSegment >= 0
        && m_hoverSegment < static_cast<int>(violates.BaseRhythms.size());
    // With no segment under the pointer the kind is -2, which none of the base kinds equals, and
    // the items are disabled as well.
    const int kind = hovered ? violates.BaseRhythms[static_cast<std::size_t>(m_hoverSegment)].Type : -2;
    for (QAction* action : BaseNvPopup->actions()) {
        if (action->isSeparator())
            continue;
        action->setEnabled(hovered);
        action->setChecked(hovered && action->data().toInt() == kind);
    }
    m_popupShowing = true;
}

void TVarFrame::BaseNvPopupClick(int tag)
{
    if (!m_baseFocusShown)
        return;
    if (SetSegmentBaseRhythm(m_study.Results->Violates, m_hoverSegment, tag)) {
        // The hovered segment may be gone or changed after the edit. Dropping the frame first
        // keeps the popup disabled until a mouse move finds a segment again.
        m_baseFocusShown = false;
        rhythmEdited();
    }
}

// ---- the statistics tables -----------------------------------------------------------------------

void TVarFrame::UpdateBaseRhythmStats()
{
    UpdateSelectionStats();
    fillRhythmGrid();
}

void TVarFrame::fillRhythmGrid()
{
    // The number of rows that fit goes into the table so that it can tell whether a scroll bar is
    // needed. A viewport of 100 with rows of 24 gives 4; a viewport lower than one row still
    // counts as 1.
    const int visible = std::max(RhythmGrid->viewport()->height() / (RhythmGrid->verticalHeader()->defaultSectionSize()), 1);
    const TTimeBase base = m_study.TimeBase();
    m_baseTable = ::UpdateBaseRhythmStats(
        m_study.Results->Violates.BaseRhythms, complexCount(), GetStudyLength(&base), visible);
    // The grid gets only its row count here. drawStatCell reads the texts from m_baseTable, so
    // that table must be replaced before the grid is repainted.
    RhythmGrid->setRowCount(static_cast<int>(m_baseTable.Rows.size()));
    RhythmGrid->setVerticalScrollBarPolicy(m_baseTable.ScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    RhythmGrid->viewport()->update();
}

void TVarFrame::UpdateSelectionStats()
{
    // The table is kept where it shows; the fragment's analyses follow the selection everywhere.
    if (SelectionStatsShown(SubPageIndex)) {
        // FragmentGrid is drawn from these rows too, so they are not private to SelectGrid.
        m_selectionRows = ::UpdateSelectionStats(
            m_study.Results->Complexes, m_periods.SelBegin, m_periods.SelEnd, m_profile.MaxPause);
        SelectGrid->viewport()->update();
    }
    if (SubPageIndex == 0) {
        // On the first sub-page a change of selection decides whether something can be added to
        // the report, and it takes the choice off the report entry.
        AddRepButton->setEnabled(m_periods.HasSelection());
        ReportList->setCurrentRow(-1);
        m_report.Selected = -1;
    }
    // The helper names the sub-page whose results depend on the selection, given whether the
    // period is the fragment. A negative answer means that nothing is recomputed.
    const int page = SelectionRecomputeSubPage(SubPageIndex, m_periods.Period == vpFragment);
    if (page >= 0)
        RecomputeSubPage(page, false);
}

void TVarFrame::drawStatCell(QTableWidget* grid, QPainter& painter, const QRect& cell, int row, int column)
{
    const QPalette& colors = grid->palette();
    // A row without data keeps the null pointer: its background is still painted, so no old text
    // stays behind, but nothing is written.
    const THrvStatRow* line = nullptr;
    if (grid == RhythmGrid && row >= 0 && row < static_cast<int>(m_baseTable.Rows.size()))
        line = &m_baseTable.Rows[static_cast<std::size_t>(row)];
    else if ((grid == SelectGrid || grid == FragmentGrid) && row >= 0 && row < static_cast<int>(m_selectionRows.size()))
        line = &m_selectionRows[static_cast<std::size_t>(row)];
    painter.fillRect(cell, colors.color(QPalette::Base));
    if (line == nullptr)
        return;
    // A caption is greyed together with its value when that value is empty or stands for a missing
    // one.
    const bool grey = line->Value.empty() || line->Value == LegacyMissing;
    painter.setPen(colors.color(grey ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    painter.setFont(grid->font());
    QRect text = cell;
    if (column == 0) {
        text.adjust(1, 0, 0, 0);
        // A negative Object marks a row without a rhythm, and its caption starts at the left edge
        // without a colour box.
        if (grid == RhythmGrid && line->Object >= 0) {
            const TColor fill = line->Object == UndefinedRhythmKind ? m_context.Colors.Color(kUndefinedRhythmColor)
                                                                    : RhythmColor(line->Object, m_context.Colors);
            // In a cell starting at 0 the box covers columns 2 to 12 and the text begins at 14.
            // The outline is made 1 pixel smaller because drawRect with a thin pen reaches one
            // pixel further than the rectangle.
            const QRect box(cell.left() + 2, cell.top() + 1, 11, cell.height() - 2);
            painter.fillRect(box, ToQColor(fill));
            painter.save();
            painter.setPen(Qt::black);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.restore();
            text.setLeft(cell.left() + 14);
        }
        DrawTextInRect(painter, text, qtext(line->Caption), kAlignLeft);
    } else {
        DrawTextInRect(painter, text, qtext(line->Value), kAlignCenter);
    }
}

void TVarFrame::RhythmGridClick(int row)
{
    if (row < 0 || row >= static_cast<int>(m_baseTable.Rows.size()))
        return;
    // The current position is handed over, so the target may depend on where the cursor stands. A
    // negative target leaves it there.
    const std::int32_t target = BaseRhythmRowTarget(m_baseTable.Rows[static_cast<std::size_t>(row)].Object, Position(),
        m_study.Results->Violates, m_study.Results->Complexes);
    if (target >= 0)
        SetPosition(target);
    focusControl();
}

QString TVarFrame::RhythmGridHint(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_baseTable.Rows.size()))
        return QString();
    return qtext(BaseRhythmRowHint(m_baseTable.Rows[static_cast<std::size_t>(row)].Object));
}

void TVarFrame::SelectGridClick(int row)
{
    if (row < 0)
        return;
    const std::int32_t target = SelectionRowTarget(static_cast<std::size_t>(row), m_selectionRows);
    // A target of 0 counts as none here, and the click then falls through to bringing the
    // selection into view.
    if (target >= 1) {
        SetPosition(target);
        return;
    }
    // With the bar disabled there is nowhere to scroll to.
    if (!m_periods.HasSelection() || !RhythmScroll->isEnabled())
        return;
    const TRhythmColumns columns = Columns();
    // A selection dragged to the left has its begin after its end, so the ends are sorted before
    // they are compared with the visible range.
    const std::int32_t lo = std::min(m_periods.SelBegin, m_periods.SelEnd);
    const std::int32_t hi = std::max(m_periods.SelBegin, m_periods.SelEnd);
    if (lo > columns.LastVisible || hi < columns.Offset) {
        const int visible = columns.LastVisible - columns.Offset + 1;
        // The middle of the selection goes to the middle of the view. For beats 1000 to 1200 and
        // 480 visible columns the offset is 1100 - 240 = 860. Signals are on, so
        // RhythmScrollChange redraws the picture, and the bar clamps a value beyond its range.
        RhythmScroll->setValue((m_periods.SelBegin + m_periods.SelEnd) / 2 - visible / 2);
    }
}

QString TVarFrame::SelectGridHint(int row) const
{
    if (row < 0)
        return QString();
    // The time base is passed along with the rows, and only negative rows are turned away here, so
    // the helper receives the row number unchecked against the table's size.
    return qtext(SelectionRowHint(static_cast<std::size_t>(row), m_selectionRows, m_study.TimeBase()));
}
