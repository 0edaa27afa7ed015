/*
 * Draws the check marks as small images and uses them as item icons in a tree. The images and
 * icons are built once, on first use, and shared by all trees. An item's image number is stored in
 * its own data beside the icon, and mouse input is tested against the rectangle the style reports
 * for that icon. The tree changes no image on a click or key; it calls OnToggle and leaves it to
 * the owner to call SetItemImage.
 */
#include "widgets/controls/checktree.h"

#include <array>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "widgets/controls/classicpaint.h"

namespace {

// Item data role of the image number in column 0; ItemImage reads back what SetItemImage stored
// here.
constexpr int kImageRole = Qt::UserRole + 100;
constexpr int kBoxSize = 13;

// The classic sunken 13-pixel box: shadow and dark shadow above and left, highlight and light
// below and right, `inside` within.
void drawBox(QPainter& painter, const QPoint& at, const QColor& inside)
{
    QRect box(at, QSize(kBoxSize, kBoxSize));
    // Frame3D shrinks `box` by one pixel per side on each call, so 13 becomes 11 and then 9, and
    // the fill covers just the inner 9 x 9.
    Frame3D(painter, box, QColor(128, 128, 128), QColor(255, 255, 255), 1);
    Frame3D(painter, box, QColor(64, 64, 64), QColor(212, 208, 200), 1);
    painter.fillRect(box, inside);
}

// The classic seven-column tick, three pixels high.
void drawTick(QPainter& painter, const QPoint& box, const QColor& color)
{
    // Top of each column's three-pixel bar, relative to the box. The columns run from x + 3 to x +
    // 9; the third, at 7, is the tick's lowest point.
    static constexpr std::array<int, 7> tops { 5, 6, 7, 6, 5, 4, 3 };
    for (int i = 0; i < 7; ++i)
        painter.fillRect(box.x() + 3 + i, box.y() + tops[static_cast<std::size_t>(i)], 1, 3, color);
}

void drawRadio(QPainter& painter, const QPoint& topLeft, bool on)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel offset lets the one-pixel pen fall on whole pixels at the circle's extremes,
    // and puts the centre at 2.5 + 5.5 = 8, the middle of the 16-pixel square.
    const QRectF circle(topLeft.x() + 2.5, topLeft.y() + 2.5, 11, 11);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(circle.center(), 2.5, 2.5);
    }
    painter.restore();
}

// `image` is not checked here; SetItemImage rejects values outside the array first. Image 3 gives
// a transparent icon, so its item's text still lines up with the others.
const QIcon& imageIcon(int image)
{
    static const std::array<QIcon, CheckImageCount> icons = [] {
        std::array<QIcon, CheckImageCount> made;
        for (int i = 0; i < CheckImageCount; ++i) {
            const QPixmap picture = QPixmap::fromImage(CheckImageList()[i]);
            // The selected item shows the same picture, never one tinted by the style.
            for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Active, QIcon::Selected })
                made[static_cast<std::size_t>(i)].addPixmap(picture, mode);
        }
        return made;
    }();
    return icons[static_cast<std::size_t>(image)];
}

} // namespace

void DrawCheckImage(QPainter& painter, const QPoint& topLeft, int index)
{
    // Boxes are placed relative to this inset corner, whereas drawRadio gets the square's own
    // corner because it adds its offset itself.
    const QPoint box = topLeft + QPoint(1, 1);
    switch (index) {
    case ciUnchecked:
        drawBox(painter, box, Qt::white);
        break;
    case ciChecked:
        drawBox(painter, box, Qt::white);
        drawTick(painter, box, Qt::black);
        break;
    case ciPartlyChecked:
        drawBox(painter, box, QColor(192, 192, 192));
        drawTick(painter, box, QColor(128, 128, 128));
        break;
    case ciRadioOff:
    case ciRadioOn:
        drawRadio(painter, topLeft, index == ciRadioOn);
        break;
    default:
        break;
    }
}

const QVector<QImage>& CheckImageList()
{
    static const QVector<QImage> images = [] {
        QVector<QImage> made;
        for (int i = 0; i < CheckImageCount; ++i) {
            QImage image(CheckImageSize, CheckImageSize, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            DrawCheckImage(painter, QPoint(0, 0), i);
            // Painting has to end before the image is copied into the list.
            painter.end();
            made.append(image);
        }
        return made;
    }();
    return images;
}

// The view's own delegate, asked where the style puts an item's icon: the same place it paints it.
class TCheckTreeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // `option` is taken by value because initStyleOption fills in the item's icon and text, which
    // the style needs to place the decoration. That function is protected, hence the subclass.
    QRect imageRect(QStyleOptionViewItem option, const QModelIndex& index) const
    {
        initStyleOption(&option, index);
        const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, option.widget);
    }
};

TCheckTree::TCheckTree(QWidget* parent)
    : QTreeWidget(parent)
    , m_delegate(new TCheckTreeDelegate(this))
{
    // The view does not take ownership of a delegate; this one is freed as a child of the tree.
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(CheckImageSize, CheckImageSize));
}

void TCheckTree::SetItemImage(QTreeWidgetItem* item, int image)
{
    if (item == nullptr || image < 0 || image >= CheckImageCount)
        return;
    item->setData(0, kImageRole, image);
    item->setIcon(0, imageIcon(image));
}

int TCheckTree::ItemImage(const QTreeWidgetItem* item)
{
    if (item == nullptr)
        return -1;
    const QVariant image = item->data(0, kImageRole);
    // The validity test tells an item without an image (-1) from one with image 0, as toInt()
    // would give 0 for both.
    return image.isValid() ? image.toInt() : -1;
}

QRect TCheckTree::ImageRect(const QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return {};
    const QModelIndex index = indexFromItem(item);
    const QRect rect = visualRect(index);
    // An item under a collapsed parent has an empty visual rectangle, and asking the style about
    // it would give a meaningless place.
    if (!index.isValid() || rect.isEmpty())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = rect;
    return m_delegate->imageRect(option, index);
}

// itemAt alone is not enough, since it also finds the item when its text is clicked.
QTreeWidgetItem* TCheckTree::imageHit(const QMouseEvent* event) const
{
    if (event->button() != Qt::LeftButton)
        return nullptr;
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    return item != nullptr && ImageRect(item).contains(at) ? item : nullptr;
}

void TCheckTree::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so selection and current item are already updated when OnToggle
    // runs. The hit test follows it and sees the tree as it is by then.
    QTreeWidget::mousePressEvent(event);
    if (QTreeWidgetItem* item = imageHit(event); item != nullptr && OnToggle)
        OnToggle(item);
}

void TCheckTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Here the hit test comes first, because the base class would expand or collapse the item. A
    // hit is kept from it even when OnToggle is empty. A double click therefore toggles twice,
    // once through mousePressEvent and once here.
    QTreeWidgetItem* item = imageHit(event);
    if (item == nullptr) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    if (OnToggle)
        OnToggle(item);
}

void TCheckTree::keyPressEvent(QKeyEvent* event)
{
    // Space with a modifier such as Shift goes to the base class. Plain Space is consumed even
    // without a current item.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (currentItem() != nullptr && OnToggle)
            OnToggle(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
