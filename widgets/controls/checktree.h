#pragma once

#include <functional>

#include <QImage>
#include <QTreeWidget>
#include <QVector>

class QPainter;
class TCheckTreeDelegate;

// The check images of the trees and grids that show a check mark per item, drawn in code:
// 0 unchecked box, 1 checked box, 2 partly checked box (some of a parent's children checked),
// 3 nothing, 4 unselected radio button, 5 selected radio button. Each is CheckImageSize square,
// its box or button centred, on a transparent background.
enum TCheckImage
{
    ciUnchecked = 0,
    ciChecked = 1,
    ciPartlyChecked = 2,
    ciRadioOff = 4,
    ciRadioOn = 5,
};

inline constexpr int CheckImageSize = 16;
inline constexpr int CheckImageCount = 6;

// Paints check image `index` into the CheckImageSize square whose top-left corner is `topLeft`;
// nothing for an index outside 0..5 or for 3.
void DrawCheckImage(QPainter& painter, const QPoint& topLeft, int index);
// The six images as an image list (index = image).
const QVector<QImage>& CheckImageList();

// A read-only tree whose items show a check image (above) as their icon, the same when selected.
// The tree keeps each item's image; what a toggle means (which items change, and how) is the
// owner's rule: a left-button press on an item's image (the second press of a double click too,
// which then neither expands nor collapses the item), or the Space key while an item is current,
// calls OnToggle with that item. Nothing happens for Space without a current item.
class TCheckTree : public QTreeWidget
{
public:
    explicit TCheckTree(QWidget* parent = nullptr);

    // Shows `image` (0..5) as the item's icon; the item remembers it.
    static void SetItemImage(QTreeWidgetItem* item, int image);
    // The image the item shows; -1 when it was never given one.
    static int ItemImage(const QTreeWidgetItem* item);

    // Where the item's image is painted, in viewport coordinates; empty when the item is not
    // shown (collapsed away or null).
    QRect ImageRect(const QTreeWidgetItem* item) const;

    std::function<void(QTreeWidgetItem* item)> OnToggle;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The item whose image is under a left-button press; null elsewhere.
    QTreeWidgetItem* imageHit(const QMouseEvent* event) const;

    TCheckTreeDelegate* m_delegate = nullptr;
};
