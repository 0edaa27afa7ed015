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
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/trend/trendview.h"
#include "study/research/research.h"

namespace {

// Windows' Rectangle with a clear brush: the outline along the rectangle's edges.
void outline(QPainter& painter, const QRect& r, const QColor& color)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

void TVioFrame::buildTrendViews()
{
    TrendGrid->SetDefaultRowHeight(ScaleSlider->value());
    TrendGrid->PaintRows = [this](QPainter& painter) { paintTrendRows(painter); };
    TrendGrid->CanSelect = [this](int row) { return TrendGrid->RowObject(row) >= 0; };
    TrendGrid->OnMouseMove = [this](QMouseEvent* event) { TrendGridMouseMove(event->position().toPoint()); };
    TrendGrid->OnMouseDown
        = [this](QMouseEvent* event) { TrendGridMouseDown(event->position().toPoint(), event->button()); };
    TrendGrid->OnKeyDown = [this](QKeyEvent* event) { return trendGridKeyDown(event); };
    TrendGrid->OnTopLeftChanged = [this] { HintShown = false; };
    TrendGrid->OnContextMenu = [this](const QPoint& at) {
        TrendMenuPopup(at);
        TrendMenu->exec(at);
    };

    connect(MeanCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { MeanControlsChange(); });
    connect(MeanEdit, &TNumericEdit::OnChange, this, [this] { MeanControlsChange(); });
    connect(ScaleSlider, &QSlider::valueChanged, this, [this] { ScaleSliderChange(); });
    connect(FixHrtCheck, &QCheckBox::clicked, this, [this] { FixHrtCheckClick(); });
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });

    const auto item = [](QMenu* menu, const QString& caption, const char* hint) {
        QAction* action = menu->addAction(caption);
        action->setStatusTip(QString::fromUtf8(hint));
        return action;
    };
    TrendMenu = new QMenu(this);
    TrendMenu->setObjectName(QStringLiteral("TrendMenu"));
    TrendMenuGotoVio = item(
        TrendMenu, QStringLiteral("Показать нарушение ритма"), "Перейти на закладку визуализации нарушений ритма");
    connect(TrendMenuGotoVio, &QAction::triggered, this, [this] { TrendMenuGotoVioClick(); });
    TrendMenu->addSeparator();
    TrendMenuMeans = TrendMenu->addMenu(QStringLiteral("Усреднение трендов"));
    TrendMenuMeans->menuAction()->setStatusTip(QStringLiteral("Выбрать величину усреднения при отображении трендов"));
    TrendMenuMeanOne = TrendMenuMeans->addAction(QStringLiteral("1 минута"));
    TrendMenuMeanTwo = TrendMenuMeans->addAction(QStringLiteral("2 минуты"));
    TrendMenuMeanAuto = TrendMenuMeans->addAction(QStringLiteral("Автоматическое"));
    int mean = vio::MeanOneMinute;
    for (QAction* choice : { TrendMenuMeanOne, TrendMenuMeanTwo, TrendMenuMeanAuto }) {
        choice->setCheckable(true);
        connect(choice, &QAction::triggered, this, [this, mean] { TrendMenuMeansClick(mean); });
        ++mean;
    }
    TrendMenu->addSeparator();
    TrendMenuFixHrt = item(TrendMenu, QStringLiteral("Зафиксировать тренд ЧСС"),
        "Запретить прокрутку тренда частоты сердечных сокращений");
    TrendMenuFixHrt->setCheckable(true);
    connect(TrendMenuFixHrt, &QAction::triggered, this, [this] {
        FixHrtCheck->setChecked(!FixHrtCheck->isChecked());
        FixHrtCheckClick();
    });
}

int TVioFrame::TrendPlotWidth() const
{
    return vio::TrendPlotWidth(TrendGrid->ColumnWidth(), m_trendView ? m_trendView->GetHeaderHeight() : 0);
}

void TVioFrame::BuildTrends()
{
    m_trendTimeBase = m_study.TimeBase();
    const int p = TrendPlotWidth();
    const int mean = MeanCombo->currentIndex();
    m_trends.Build(mean, static_cast<int>(MeanEdit->GetValue()), p);
    const int n = m_trends.PointCount();
    HintShown = false;
    if (m_trends.HasComplexes()) {
        if (mean != vio::MeanCustom)
            SetControlValueSilently(MeanEdit,
                mean == vio::MeanOneMinute        ? 60
                    : mean == vio::MeanTwoMinutes ? 120
                                                  : m_trends.Step() / 250);
        MeanEdit->setEnabled(mean == vio::MeanCustom && MeanCombo->isEnabled());
        const bool scrolls = p < n;
        ScrollBar->setEnabled(scrolls);
        if (scrolls) {
            const QSignalBlocker silent(ScrollBar);
            const int q = vio::CarriedScroll(ScrollBar->value(), m_scrollMaximum, n, p);
            ScrollBar->setValue(0);
            ScrollBar->setRange(0, n - p);
            ScrollBar->setPageStep(p);
            ScrollBar->setValue(q);
            m_scrollMaximum = n;
        }
    }
    std::vector<int> rows = m_trends.RowSeries();
    if (rows.empty())
        rows.assign(static_cast<std::size_t>(std::max(ViewPanel->height() / TrendGrid->DefaultRowHeight() + 1, 0)), -1);
    TrendGrid->SetRowObjects(std::move(rows));
    TrendGrid->SetFixedRows(TVioTrends::FixedRows(FixHrtCheck->isChecked(), TrendGrid->RowCount()));
    if (TrendGrid->CurrentRow() < TrendGrid->FixedRows())
        TrendGrid->SetCurrentRow(std::min(TrendGrid->FixedRows(), TrendGrid->RowCount() - 1));
    TrendGrid->viewport()->update();
    ValueLabel->setText(QString::number(static_cast<int>(MeanEdit->GetValue())) + QStringLiteral(" сек"));
    ArrangeHeader();
}

void TVioFrame::prepareTrendView(int series, const QRect& cell)
{
    TTrendView& view = *m_trendView;
    const QSize size(std::max(cell.width() - 6, 0), std::max(cell.height() - 4, 0));
    if (view.Buffer.size() != size)
        view.SetSize(size.width(), size.height());
    view.Series = &m_trends.Series(series);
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
    const QColor window = palette().color(QPalette::Base);
    const QColor highlight = palette().color(QPalette::Highlight);
    struct TLine
    {
        int X;
        int Y1;
        int Y2;
    };
    std::vector<TLine> lines;
    {
        const int last = TrendGrid->RowCount() - 1;
        for (int row = 0; row <= last; ++row) {
            const QRect cell = TrendGrid->RowRect(row);
            if (cell.isEmpty())
                continue;
            const int series = TrendGrid->RowObject(row);
            if (row == 0 || series < 0 || series >= vio::kSeriesCount) {
                painter.fillRect(cell, palette().color(QPalette::Button));
                continue;
            }
            prepareTrendView(series, cell);
            m_trendView->Paint();
            painter.drawImage(cell.left() + 3, cell.top() + 2, m_trendView->Buffer);
            QRect frame = cell.adjusted(0, 0, -1, 0);
            outline(painter, frame, window);
            outline(painter, frame, window);
            frame.adjust(1, 1, -1, -1);
            const int x = m_trendView->PositionToX();
            if (row == TrendGrid->CurrentRow()) {
                if (x >= 0)
                    lines.push_back({ cell.left() + x + 3, cell.top(), cell.bottom() + 1 });
                for (int k = 0; k < 3; ++k, frame.adjust(1, 1, -1, -1))
                    outline(painter, frame, highlight);
            } else {
                outline(painter, frame, window);
                if (x >= 0)
                    lines.push_back({ cell.left() + x + 3, cell.top() - 1, cell.bottom() + 2 });
                if (row == last)
                    DrawLineColored(painter, 0, cell.bottom(), TrendGrid->viewport()->width(), cell.bottom(),
                        ToQColor(m_context.Colors.Color(color::Divider)));
            }
        }
    }
    for (const TLine& line : lines)
        NotXorVerticalLine(painter, line.X, line.Y1, line.Y2, highlight);
    if (HintShown)
        XorFocusRect(painter, HintRect);
}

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
        const TTrendView::THit hit = m_trendView->HitTest(at.x() - cell.left() - 3, at.y() - cell.top() - 2);
        if (hit.Sample >= 0) {
            hint = QString::fromStdString(
                m_model.PointerHint(hit.Sample) + TVioTrends::HintSuffix(series, hit.Value, hit.Hit));
            if (hit.Hit) {
                const int left = cell.left() + 3;
                const int top = cell.top() + 2;
                HintRect = QRect(QPoint(hit.Hint.left + left, hit.Hint.top + top),
                    QPoint(hit.Hint.right + left - 1, hit.Hint.bottom + top - 1));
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

void TVioFrame::TrendGridMouseDown(const QPoint& at, Qt::MouseButton button)
{
    const int row = TrendGrid->RowAt(at.y());
    const int series = TrendGrid->RowObject(row);
    const QRect cell = TrendGrid->RowRect(row);
    if (button != Qt::LeftButton || !m_trendView || series < 0 || series >= vio::kSeriesCount || cell.isEmpty())
        return;
    prepareTrendView(series, cell);
    const std::int32_t clicked = m_trendView->HitTest(at.x() - cell.left() - 3, at.y() - cell.top() - 2).Sample;
    if (clicked < 0)
        return;
    SetPosition(m_trends.ClickTarget(series, clicked));
}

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

void TVioFrame::centerTrends(bool fireScroll)
{
    if (!m_trendView || !ScrollBar->isEnabled())
        return;
    m_trendView->Series = &m_trends.Series(0);
    m_trendView->Position = Position();
    if (m_trendView->PositionToX() >= 0)
        return;
    m_trendView->CenterOnPosition();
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
    const int percent = (ScaleSlider->value() - ScaleSlider->minimum()) * 100
        / std::max(ScaleSlider->maximum() - ScaleSlider->minimum(), 1);
    const QString hint = QStringLiteral("%1%|").arg(percent);
    if (ScaleSlider->toolTip() != ShortHint(hint))
        ShowWidgetHint(ScaleSlider, hint);
    if (TrendGrid->isVisible() && TrendGrid->isEnabled())
        TrendGrid->setFocus();
}

void TVioFrame::FixHrtCheckClick()
{
    const int fixed = TVioTrends::FixedRows(FixHrtCheck->isChecked(), TrendGrid->RowCount());
    TrendGrid->SetFixedRows(fixed);
    const int current = TrendGrid->CurrentRow();
    if (current < fixed && current + 1 < TrendGrid->RowCount())
        TrendGrid->SetCurrentRow(current + 1);
    TrendGrid->viewport()->update();
}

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
    TrendMenuGotoVio->setEnabled(vio::SeriesToKind(series) >= 0 && HintShown);
    TrendMenuMeans->setEnabled(MeanCombo->isEnabled());
    TrendMenuMeanOne->setChecked(MeanCombo->currentIndex() == vio::MeanOneMinute);
    TrendMenuMeanTwo->setChecked(MeanCombo->currentIndex() == vio::MeanTwoMinutes);
    TrendMenuMeanAuto->setChecked(MeanCombo->currentIndex() == vio::MeanAutomatic);
    TrendMenuFixHrt->setEnabled(FixHrtCheck->isEnabled());
    TrendMenuFixHrt->setChecked(FixHrtCheck->isChecked());
}

void TVioFrame::TrendMenuGotoVioClick()
{
    ClickAtPopupPoint(TrendGrid->viewport(), TrendMenu->pos());
    const int kind = vio::SeriesToKind(TrendGrid->RowObject(TrendGrid->CurrentRow()));
    if (kind < 0)
        return;
    ShowKindAt(vio::KindToType(kind));
    Tabset->SetTabIndex(0);
    TabsetChange();
}

void TVioFrame::TrendMenuMeansClick(int meanIndex)
{
    SetControlValueSilently(MeanCombo, meanIndex);
    MeanControlsChange();
}
