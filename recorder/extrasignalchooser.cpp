/*
 * Shows a toggle button that opens a popup check list and turns mouse presses on that list into
 * changes of Model. The event filter takes each press before the list handles it, BoxBonusPress
 * hands the row to the model, and Refresh copies the resulting states back to the list and the
 * button. The button and the popup follow each other: toggling the button shows or hides the list,
 * and the list's Hide event releases the button. Code that changes Model directly must call
 * Refresh itself.
 */
#include "recorder/extrasignalchooser.h"

#include <algorithm>

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "gui/paint/drawutils.h"

namespace {

// The delegate's size hints and the popup's fixed height both use these row heights; since the
// scroll bars are off, a mismatch would cut rows off.
constexpr int extraItemHeight = 14;
constexpr int extraHeaderHeight = 4;
constexpr int extraGlyphWidth = 9;

// The header item is a silver line across the middle of its 4 pixels; the others are check items
// of the list's item height.
class TExtraSignalItemPainter final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() == TExtraSignalsModel::ItemHeader) {
            const int y = option.rect.top() + option.rect.height() / 2;
            DrawLineColored(*painter, option.rect.left(), y, option.rect.right(), y, QColor(192, 192, 192));
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return { size.width(), index.row() == TExtraSignalsModel::ItemHeader ? extraHeaderHeight : extraItemHeight };
    }
};

// A toggle button with its drop-down glyph on the right.
class TExtraSignalButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // At a size of 120 by 20 the arrow runs from x 108 to 115 at y 8, with its tip at (111,
        // 12).
        const int x = width() - extraGlyphWidth - 3;
        const int y = height() / 2 - 2;
        const QPoint arrow[] = { { x, y }, { x + 7, y }, { x + 3, y + 4 } };
        painter.drawPolygon(arrow, 3);
    }
};

} // namespace

TExtraSignalChooser::TExtraSignalChooser(QWidget* parent)
    : QWidget(parent)
{
    ButtonBonus = new TExtraSignalButton(this);
    ButtonBonus->setObjectName(QStringLiteral("ButtonBonus"));
    ButtonBonus->setCheckable(true);
    ButtonBonus->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ButtonBonus->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding-left: 1px; }"));

    BoxBonus = new QListWidget(this);
    BoxBonus->setObjectName(QStringLiteral("BoxBonus"));
    BoxBonus->setWindowFlags(Qt::Popup);
    // The press that closes the list must not reach the button again and reopen it.
    BoxBonus->setAttribute(Qt::WA_NoMouseReplay);
    // The view does not own its delegate, so BoxBonus is made its parent to have it deleted with
    // the list.
    BoxBonus->setItemDelegate(new TExtraSignalItemPainter(BoxBonus));
    BoxBonus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BoxBonus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse events arrive at the viewport but Hide arrives at the list itself, so both need the
    // filter.
    BoxBonus->viewport()->installEventFilter(this);
    BoxBonus->installEventFilter(this);
    // Rows are added in model order, because the delegate, Refresh and the event filter use a row
    // number as the model's item index.
    for (const auto& item : Model.Items)
        BoxBonus->addItem(item.ListText);
    BoxBonus->hide();

    connect(ButtonBonus, &QToolButton::toggled, this, [this](bool down) { ButtonBonusClick(down); });
    Refresh();
}

void TExtraSignalChooser::Refresh()
{
    for (int row = 0; row < TExtraSignalsModel::ItemCount; ++row) {
        const auto& state = Model.Items[row];
        QListWidgetItem* item = BoxBonus->item(row);
        if (state.Header) {
            item->setFlags(Qt::NoItemFlags);
            continue;
        }
        item->setFlags(state.Enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemFlags(Qt::ItemIsUserCheckable));
        item->setCheckState(state.State == TExtraSignalsModel::Checked ? Qt::Checked
                : state.State == TExtraSignalsModel::Grayed                 ? Qt::PartiallyChecked
                                                                            : Qt::Unchecked);
    }
    ButtonBonus->setEnabled(Model.ButtonEnabled);
    BoxBonus->setEnabled(Model.ButtonEnabled);
    ExtraSignalsCaption();
}

void TExtraSignalChooser::BoxBonusPress(int row)
{
    // Without a callback ecg is false, which makes the model disable and untick the signals other
    // than SpO2.
    if (Model.ToggleItem(row, EcgChosen ? EcgChosen() : false))
        Refresh();
}

void TExtraSignalChooser::resizeEvent(QResizeEvent* event)
{
    ButtonBonus->setGeometry(rect());
    ExtraSignalsCaption();
    QWidget::resizeEvent(event);
}

bool TExtraSignalChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BoxBonus->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QModelIndex index = BoxBonus->indexAt(press->position().toPoint());
        if (index.isValid()) {
            BoxBonus->setCurrentRow(index.row());
            BoxBonusPress(index.row());
        }
        return true;
    }
    // A double click's second press arrives as a double-click event, so swallowing it makes the
    // pair toggle the row once. Swallowing the release keeps the delegate from flipping the check
    // mark on its own.
    if (watched == BoxBonus->viewport()
        && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick))
        return true;
    if (watched == BoxBonus && event->type() == QEvent::Hide) {
        // The blocker stops toggled from calling ButtonBonusClick for a list that is already
        // hiding.
        const QSignalBlocker blocker(ButtonBonus);
        ButtonBonus->setChecked(false);
    }
    return QWidget::eventFilter(watched, event);
}

void TExtraSignalChooser::ButtonBonusClick(bool down)
{
    if (!down) {
        BoxBonus->hide();
        return;
    }
    // Five rows of 14 and the header's 4 give 74 pixels, to which the frame is added at top and
    // bottom.
    const int height = (TExtraSignalsModel::ItemCount - 1) * extraItemHeight + extraHeaderHeight;
    BoxBonus->setFixedSize(ButtonBonus->width() - 2, height + 2 * BoxBonus->frameWidth());
    BoxBonus->move(ButtonBonus->mapToGlobal(QPoint(1, ButtonBonus->height())));
    BoxBonus->show();
    BoxBonus->setFocus();
}

void TExtraSignalChooser::ExtraSignalsCaption()
{
    // A button 120 pixels wide leaves 102 for text; below 18 pixels the room stays 0 instead of
    // going negative.
    const int room = std::max(0, ButtonBonus->width() - 1 - extraGlyphWidth - 8);
    ButtonBonus->setText(
        EllipsizeText(ButtonBonus->fontMetrics(), QRect(0, 0, room, ButtonBonus->height()), Model.ExtraSignalsCaption()));
}
