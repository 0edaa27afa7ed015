/*
 * Checks a tree whose items carry a check or radio picture. The pictures are tested first on their
 * own, then a fixture shows a small tree and compares grabbed pixels with the same pictures drawn
 * on a known background. Mouse and key events go to the tree, which reports a toggle through a
 * callback and leaves the item's picture alone; the fixture records those reports in order.
 */
#include "widgets/controls/checktree.h"

#include <gtest/gtest.h>

#include <vector>

#include <QMouseEvent>
#include <QPainter>

#include "componenttestkit.h"

using namespace componenttest;

namespace {

// The tree owns its items, so the item pointers kept here are for lookup only and are valid as
// long as the tree keeps the items.
class CheckTreeTest : public ::testing::Test
{
protected:
    CheckTreeTest()
    {
        tree.resize(260, 160);
        parent = new QTreeWidgetItem(&tree, { QStringLiteral("Нарушения ритма") });
        for (const char* text : { "Таблица нарушений ритма", "Тренды ЧСС и нарушений ритма" })
            children.push_back(new QTreeWidgetItem(parent, { QString::fromUtf8(text) }));
        single = new QTreeWidgetItem(&tree, { QStringLiteral("Сравнительный анализ трендов") });
        // A child under a folded parent has no image rectangle, so everything is unfolded before
        // the tests ask for one.
        tree.expandAll();
        TCheckTree::SetItemImage(parent, ciPartlyChecked);
        TCheckTree::SetItemImage(children[0], ciChecked);
        TCheckTree::SetItemImage(children[1], ciUnchecked);
        TCheckTree::SetItemImage(single, ciRadioOn);
        // The handler only records the item. It changes no picture, so any change a test saw after
        // a press would be the tree's own doing.
        tree.OnToggle = [this](QTreeWidgetItem* item) { toggled.push_back(item); };
        tree.show();
        QApplication::processEvents();
    }

    // The pixels of an item's image as the tree shows it.
    QImage shownImage(QTreeWidgetItem* item)
    {
        const QRect rect = tree.ImageRect(item);
        // The picture is centred in its rectangle: one 4 pixels wider than the picture moves the
        // cut by 2. The format is converted to match the expected image, since QImage's comparison
        // takes the format into account.
        const QRect inner(rect.x() + (rect.width() - CheckImageSize) / 2,
            rect.y() + (rect.height() - CheckImageSize) / 2, CheckImageSize, CheckImageSize);
        return tree.viewport()->grab().toImage().copy(inner).convertToFormat(QImage::Format_RGB32);
    }

    static QImage imageOn(int index, const QColor& background)
    {
        QImage image(CheckImageSize, CheckImageSize, QImage::Format_RGB32);
        // Filled first, so that the transparent parts of the picture take the background's colour
        // as they do in the tree.
        image.fill(background);
        QPainter painter(&image);
        painter.drawImage(0, 0, CheckImageList()[index]);
        return image;
    }

    TCheckTree tree;
    QTreeWidgetItem* parent = nullptr;
    std::vector<QTreeWidgetItem*> children;
    QTreeWidgetItem* single = nullptr;
    std::vector<QTreeWidgetItem*> toggled;
};

} // namespace

TEST(CheckImages, TheFiveStatesArePicturesOfTheirOwnAndThreeIsEmpty)
{
    const QVector<QImage>& images = CheckImageList();
    // The indexing below relies on this size, so a mismatch ends the test here.
    ASSERT_EQ(images.size(), CheckImageCount);
    const std::vector<int> used { ciUnchecked, ciChecked, ciPartlyChecked, ciRadioOff, ciRadioOn };
    for (std::size_t a = 0; a < used.size(); ++a) {
        EXPECT_EQ(images[used[a]].size(), QSize(CheckImageSize, CheckImageSize));
        // The corners stay transparent, so the picture sits on whatever background it is drawn on.
        EXPECT_EQ(qAlpha(images[used[a]].pixel(0, 0)), 0) << used[a];
        // Starting at a + 1 compares each pair once and no picture with itself: five pictures make
        // ten pairs.
        for (std::size_t b = a + 1; b < used.size(); ++b)
            EXPECT_NE(images[used[a]], images[used[b]]) << used[a] << " " << used[b];
    }
    for (int y = 0; y < CheckImageSize; ++y)
        for (int x = 0; x < CheckImageSize; ++x)
            ASSERT_EQ(qAlpha(images[3].pixel(x, y)), 0);
}

TEST_F(CheckTreeTest, EachItemShowsItsImageTheSameWhenSelected)
{
    EXPECT_EQ(TCheckTree::ItemImage(parent), ciPartlyChecked);
    EXPECT_EQ(TCheckTree::ItemImage(children[0]), ciChecked);
    EXPECT_EQ(TCheckTree::ItemImage(single), ciRadioOn);
    // An item that was never given an image reports -1, which is distinct from index 0 and up. The
    // new item belongs to the tree.
    EXPECT_EQ(TCheckTree::ItemImage(new QTreeWidgetItem(&tree)), -1);

    const QColor base = PaletteRgb(*tree.viewport(), QPalette::Base);
    EXPECT_EQ(shownImage(children[0]), imageOn(ciChecked, base));
    EXPECT_EQ(shownImage(children[1]), imageOn(ciUnchecked, base));

    // Selected, the item's background changes but its picture does not.
    tree.setCurrentItem(children[0]);
    QApplication::processEvents();
    const QImage selected = shownImage(children[0]);
    const QImage plain = imageOn(ciChecked, base);
    // Whole images cannot be compared here, because the transparent corners now show the
    // selection's colour. Only points the picture itself covers must match.
    for (const QPoint box : { QPoint(7, 7), QPoint(5, 9), QPoint(4, 4) }) // inside the box: tick and white
        EXPECT_EQ(selected.pixel(box), plain.pixel(box)) << box.x() << "," << box.y();

    TCheckTree::SetItemImage(children[0], ciUnchecked);
    EXPECT_EQ(TCheckTree::ItemImage(children[0]), ciUnchecked);
    TCheckTree::SetItemImage(children[0], 9); // no such image: the item keeps its own
    EXPECT_EQ(TCheckTree::ItemImage(children[0]), ciUnchecked);
}

TEST_F(CheckTreeTest, APressOnTheImageOrSpaceAsksTheOwnerToToggle)
{
    const QRect image = tree.ImageRect(children[1]);
    // An empty rectangle would give a meaningless centre to click on.
    ASSERT_FALSE(image.isEmpty());
    ClickAt(tree.viewport(), image.center(), Qt::LeftButton);
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_EQ(toggled[0], children[1]);
    EXPECT_EQ(TCheckTree::ItemImage(children[1]), ciUnchecked) << "the rule is the owner's";

    // On the text, or with the right button, the press only selects.
    ClickAt(tree.viewport(), QPoint(image.right() + 40, image.center().y()), Qt::LeftButton);
    ClickAt(tree.viewport(), image.center(), Qt::RightButton);
    EXPECT_EQ(toggled.size(), 1u);
    // The presses that toggle nothing still reach the tree's normal handling, so the row pressed
    // is the current one.
    EXPECT_EQ(tree.currentItem(), children[1]);

    tree.setCurrentItem(single);
    SendKey(&tree, Qt::Key_Space, QStringLiteral(" "));
    ASSERT_EQ(toggled.size(), 2u);
    EXPECT_EQ(toggled[1], single);

    // Space acts on the current item, so with none it must report nothing, not even a null item.
    tree.setCurrentItem(nullptr);
    SendKey(&tree, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(toggled.size(), 2u);
}

// A quick second press on the image is a second toggle, and leaves the item as it is unfolded.
TEST_F(CheckTreeTest, ADoubleClickOnTheImageTogglesTwice)
{
    const QPoint at = tree.ImageRect(parent).center();
    ClickAt(tree.viewport(), at);
    // Qt delivers the second press of a quick pair as a double click event and not as another
    // press, so the tree has to count both kinds to get two toggles.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), tree.viewport()->mapToGlobal(QPointF(at)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &twice);
    EXPECT_EQ(toggled, (std::vector<QTreeWidgetItem*> { parent, parent }));
    // The fixture unfolded the parent, and a tree view by default folds such an item on a double
    // click. Still being unfolded shows that the image kept the event from that handling.
    EXPECT_TRUE(parent->isExpanded());

    // On the text a double click still unfolds and folds.
    const QPoint text(at.x() + 40, at.y());
    QMouseEvent onText(QEvent::MouseButtonDblClick, QPointF(text), tree.viewport()->mapToGlobal(QPointF(text)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &onText);
    EXPECT_EQ(toggled.size(), 2u);
    EXPECT_FALSE(parent->isExpanded());
}

TEST_F(CheckTreeTest, ACollapsedChildHasNoImageToPress)
{
    // Checked before folding, so that the empty rectangle afterwards can only come from the fold.
    // A null item gives an empty rectangle too, so callers can test for emptiness alone.
    EXPECT_FALSE(tree.ImageRect(children[0]).isEmpty());
    tree.collapseItem(parent);
    EXPECT_TRUE(tree.ImageRect(children[0]).isEmpty());
    EXPECT_TRUE(tree.ImageRect(nullptr).isEmpty());
}
