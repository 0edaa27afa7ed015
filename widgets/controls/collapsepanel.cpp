/*
 * Shows a foldable section whose height follows a CollapseModel. Folding, height changes, button
 * clicks and timer ticks alter the model and then call apply, which brings the tooltip, icon,
 * timer and widget height into line with it. Size changes from outside travel the other way:
 * resizeEvent hands them to the model unless apply caused them or a layout sets the geometry.
 */
#include "widgets/controls/collapsepanel.h"

#include <algorithm>

#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include "widgets/controls/controltimer.h"
#include "widgets/controls/glyphs.h"
#include "widgets/controls/changevalue.h"

namespace {

constexpr int kButtonSize = 16;
constexpr int kButtonInset = 18; // the button's left is the panel's width less this

// Searches nested layouts too, because the widget may sit in a row or column inside the parent's
// top layout.
bool layoutHolds(const QLayout& layout, const QWidget* widget)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (item->widget() == widget)
            return true;
        if (const QLayout* inner = item->layout(); inner != nullptr && layoutHolds(*inner, widget))
            return true;
    }
    return false;
}

} // namespace

TCollapsePanel::TCollapsePanel(QWidget* parent, std::unique_ptr<ControlTimer> timer)
    : QWidget(parent)
    , m_model(height())
    , m_timer(timer ? std::move(timer) : MakeControlTimer())
{
    // A tick may end the animation; apply then sees TimerRunning() false and stops the timer.
    m_timer->SetHandler([this] {
        m_model.Tick();
        apply();
    });
    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setIconSize(QSize(8, 8));
    connect(m_button, &QToolButton::clicked, this, &TCollapsePanel::OnCollapserClick);
    // No minimum height of its own: a layout then never squeezes the panel below its height while
    // a scrolling column could scroll instead.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setContentsMargins(0, CollapseModel::kHeaderHeight, 0, 0);
    setAutoFillBackground(false);
    placeButton();
    apply();
}

TCollapsePanel::~TCollapsePanel()
{
    // The handler captures this, so it is cleared before the members it uses are destroyed.
    m_timer->Stop();
    m_timer->SetHandler({});
}

void TCollapsePanel::SetCaption(const QString& caption)
{
    if (ChangeValue(m_caption, caption))
        update();
}

void TCollapsePanel::SetCollapsed(bool collapsed)
{
    m_model.SetCollapsed(collapsed, !m_shown || m_quickCollapse);
    apply();
}

void TCollapsePanel::OnCollapserClick()
{
    SetCollapsed(!Collapsed());
}

void TCollapsePanel::SetExpandedHeight(int height)
{
    m_model.SetExpandedHeight(height);
    apply();
}

void TCollapsePanel::AnimateHeight(int height)
{
    m_model.AnimateHeight(height);
    apply();
}

void TCollapsePanel::SetGlyph(const QPixmap& glyph)
{
    m_glyph = WithAutoTransparency(glyph);
    update();
}

void TCollapsePanel::SetButtonHint(const QString& hint)
{
    if (ChangeValue(m_buttonHint, hint))
        apply();
}

QSize TCollapsePanel::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), m_model.Height());
}

QSize TCollapsePanel::minimumSizeHint() const
{
    return QSize(QWidget::minimumSizeHint().width(), CollapseModel::kHeaderHeight);
}

void TCollapsePanel::apply()
{
    // The tooltip is the hint's part alone: its status-line text stays empty.
    m_button->setToolTip(m_model.ToolTipShown() ? CollapseModel::HintPart(m_buttonHint, Collapsed()) : QString());
    m_button->setStatusTip(QString());
    m_button->setIcon(QIcon(QPixmap::fromImage(Collapsed() ? CollapseOpenIcon() : CollapseCloseIcon())));
    // The timer is started only when idle: a call to apply during an animation would otherwise
    // restart the interval and delay the next tick.
    if (m_model.TimerRunning() && !m_timer->IsActive())
        m_timer->Start(CollapseModel::kTickMs);
    else if (!m_model.TimerRunning() && m_timer->IsActive())
        m_timer->Stop();
    // resize can deliver resizeEvent at once; m_applying keeps that handler from reporting the
    // model's own height back as an outside change. updateGeometry tells a surrounding layout that
    // sizeHint has changed, while resize serves a panel without a layout.
    if (height() != m_model.Height()) {
        m_applying = true;
        updateGeometry();
        resize(width(), m_model.Height());
        m_applying = false;
    }
}

void TCollapsePanel::placeButton()
{
    // With a width of 200 the button covers x 182 to 197 and y 1 to 16, inside the one-pixel frame
    // of the 18-pixel band.
    if (m_button->x() != width() - kButtonInset || m_button->width() != kButtonSize)
        m_button->setGeometry(width() - kButtonInset, 1, kButtonSize, kButtonSize);
}

void TCollapsePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButton();
    // A layout that lacks room squeezes the panel for the moment only: its height stays its own,
    // and the layout gives it back when the room returns. An owner that sizes a free panel sets
    // its height.
    if (!m_applying && event->size().height() != m_model.Height() && !laidOut()) {
        // A free, unfolded panel at rest that is resized from 100 to 150 will unfold to 150 later;
        // a folded one keeps its remembered height.
        m_model.Resized(event->size().height());
        updateGeometry();
    }
}

bool TCollapsePanel::laidOut() const
{
    const QWidget* parent = parentWidget();
    return parent != nullptr && parent->layout() != nullptr && layoutHolds(*parent->layout(), this);
}

void TCollapsePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shown = true;
}

void TCollapsePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const SystemColors colors = SystemColors::From(palette());
    const QColor face = palette().color(backgroundRole());
    QRect rect = this->rect();
    painter.fillRect(rect, face);

    QRect band = rect;
    band.setHeight(CollapseModel::kHeaderHeight);
    // Frame3D shrinks band by one pixel on every side, so the glyph and text are placed from x 1,
    // y 1.
    Frame3D(painter, band, colors.highlight, colors.shadow, 1);
    QRect textArea = band;
    if (!m_glyph.isNull()) {
        painter.drawPixmap(band.left() + 3, band.top(), m_glyph);
        // A 16-pixel glyph covers x 4 to 19 and the text starts at 22.
        textArea.setLeft(textArea.left() + m_glyph.width() + 5);
    }
    textArea.translate(0, 1);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, m_caption);
}
