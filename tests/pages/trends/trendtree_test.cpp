/*
 * Checks how a tree of trend kinds is built from the data on offer and tied to a selection mask.
 * Each case describes the available kinds and groups, rebuilds the tree from them, then reads the
 * widget's texts and check images or the mask. View, mask and tree share one fixture: what is
 * selected in the mask before Rebuild shows as check images, and ToggleNode writes back to the
 * same mask. Folders are found by their visible caption.
 */
#include "pages/trends/trendtree.h"

#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include "widgets/controls/checktree.h"
#include "render/trend/trendkinds.h"
#include "study/reportitems/sumitems.h"

namespace {

// Sets each kind together with its group from KindGroup, because the two arrays are separate.
// Tests that fill Kinds by hand must set Groups as well, as with kinds 27 and 30 and groups 4 and
// 5.
TTrendAvailability Offer(std::initializer_list<int> kinds)
{
    TTrendAvailability a;
    for (int kind : kinds) {
        a.Kinds[static_cast<std::size_t>(kind)] = true;
        a.Groups[static_cast<std::size_t>(KindGroup(kind))] = true;
    }
    return a;
}

class TrendTree : public ::testing::Test
{
protected:
    QTreeWidgetItem* top(const QString& text) const
    {
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            if (view.topLevelItem(i)->text(0) == text)
                return view.topLevelItem(i);
        return nullptr;
    }
    static QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }
    QStringList topTexts() const
    {
        QStringList out;
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            out << view.topLevelItem(i)->text(0);
        return out;
    }

    // The tree is declared last because it is constructed from the other two; members are
    // initialised in order of declaration and destroyed in reverse.
    TCheckTree view;
    TSumReportItems mask;
    TTrendTree tree { view, mask };
};

TEST_F(TrendTree, FoldersAndLeavesInTheOrderOfTheirData)
{
    // The kinds are listed in descending order to show that the folders follow the tree's own
    // order and not that of the input.
    TTrendAvailability a = Offer({ 54, 46, 33, 20, 5, 1, 0 });
    a.Kinds[27] = a.Kinds[30] = true;
    a.Groups[4] = a.Groups[5] = true;
    tree.Rebuild(a);
    EXPECT_EQ(topTexts(),
        (QStringList { "Частота серд. сокр.", "Интервал RR", "Нарушения ритма", "Вариабельность", "Сегмент ST",
            "Характеристики QT", "Графики АД" }));
    QTreeWidgetItem* qt = top(QStringLiteral("Характеристики QT"));
    ASSERT_NE(qt, nullptr);
    ASSERT_EQ(qt->childCount(), 2);
    EXPECT_EQ(qt->child(0)->text(0), QStringLiteral("Амплитуда T"));
    EXPECT_EQ(qt->child(1)->text(0), QStringLiteral("Длительность QRS"));
    QTreeWidgetItem* st = top(QStringLiteral("Сегмент ST"));
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->childCount(), 2);
    EXPECT_EQ(st->child(0)->text(0), QStringLiteral("Смещение ST"));
    EXPECT_EQ(st->child(1)->text(0), QStringLiteral("Наклон ST"));
    EXPECT_EQ(st->child(0)->child(0)->text(0), QStringLiteral("Отведение № 1"));
    EXPECT_EQ(child(top(QStringLiteral("Нарушения ритма")), QStringLiteral("Жел. бигеминия"))->childCount(), 0);
}

TEST_F(TrendTree, PartlyCheckedFoldersTwoLevelsUp)
{
    TTrendAvailability a;
    for (int kind = 33; kind <= 48; ++kind) {
        a.Kinds[static_cast<std::size_t>(kind)] = true;
        // Kind 47, the T amplitude of lead 2, is the one left out. Its state has to climb through
        // the amplitude folder to the QT folder, while the QT interval beside it stays checked.
        if (kind != 47)
            mask.SelectTrend(kind, true);
    }
    a.Groups[6] = a.Groups[7] = true;
    tree.Rebuild(a);
    QTreeWidgetItem* qt = top(QStringLiteral("Характеристики QT"));
    QTreeWidgetItem* amplitude = child(qt, QStringLiteral("Амплитуда T"));
    EXPECT_EQ(TCheckTree::ItemImage(amplitude), ciPartlyChecked);
    EXPECT_EQ(TCheckTree::ItemImage(qt), ciPartlyChecked);
    EXPECT_EQ(TCheckTree::ItemImage(child(amplitude, QStringLiteral("Отведение № 2"))), ciUnchecked);
    EXPECT_EQ(TCheckTree::ItemImage(child(qt, QStringLiteral("Интервал QT"))), ciChecked);
}

TEST_F(TrendTree, TogglingAPartlyCheckedFolderChecksThenUnchecksEveryLeaf)
{
    const TTrendAvailability a = Offer({ 2, 3, 8, 14 });
    mask.SelectTrend(3, true);
    tree.Rebuild(a);
    QTreeWidgetItem* folder = top(QStringLiteral("Нарушения ритма"));
    ASSERT_EQ(TCheckTree::ItemImage(folder), ciPartlyChecked);
    // The first toggle adds the missing kinds 2, 8 and 14 to the selected 3; the second clears all
    // four, which leaves the whole mask at 0.
    tree.ToggleNode(folder);
    for (int kind : { 2, 3, 8, 14 })
        EXPECT_TRUE(mask.IsTrendSelected(kind)) << kind;
    EXPECT_EQ(TCheckTree::ItemImage(folder), ciChecked);
    EXPECT_EQ(TCheckTree::ItemImage(folder->child(0)), ciChecked);
    tree.ToggleNode(folder);
    EXPECT_EQ(mask.Mask(), 0u);
    EXPECT_EQ(TCheckTree::ItemImage(folder), ciUnchecked);
}

TEST_F(TrendTree, StFolderSelectsOnlyTheLeadsPresent)
{
    TTrendAvailability a = Offer({ 27, 28, 30, 31 });
    tree.Rebuild(a);
    tree.ToggleNode(top(QStringLiteral("Сегмент ST")));
    // Kinds 29 and 32 were not offered, so selecting the folder must leave them unselected.
    for (int kind = 27; kind <= 32; ++kind)
        EXPECT_EQ(mask.IsTrendSelected(kind), kind != 29 && kind != 32) << kind;
}

TEST_F(TrendTree, RhythmFolderAppearsWithTheKindsThatNowHaveEvents)
{
    tree.Rebuild(Offer({ 0, 1 }));
    EXPECT_EQ(top(QStringLiteral("Нарушения ритма")), nullptr);
    tree.Rebuild(Offer({ 0, 1, 5 }));
    QTreeWidgetItem* folder = top(QStringLiteral("Нарушения ритма"));
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->childCount(), 1);
    EXPECT_EQ(folder->child(0)->text(0), QStringLiteral("Жел. бигеминия"));
    tree.Rebuild(Offer({ 0, 1 }));
    EXPECT_EQ(top(QStringLiteral("Нарушения ритма")), nullptr);
}

TEST_F(TrendTree, ToggledQuadrigeminyLeafSetsBit53)
{
    tree.Rebuild(Offer({ 7 }));
    tree.ToggleNode(tree.FindLeaf(7));
    // A kind's number is not its bit: kind 7 is stored at bit 53, so the mask and this constant
    // need 64 bits.
    EXPECT_EQ(mask.Mask(), 1ull << 53);
}

TEST_F(TrendTree, KindToShowAndTheFirstCheckedFolder)
{
    int changes = 0;
    tree.OnChange = [&changes](QTreeWidgetItem*) { ++changes; };
    mask.SelectTrend(51, true);
    mask.SelectTrend(22, true);
    tree.Rebuild(Offer({ 0, 22, 23, 49, 51, 33, 46 }));
    // Of the selected kinds, 22 lies in a folder above that of 51, so its folder becomes current.
    // Rebuild makes that choice without calling OnChange, whereas setCurrentItem at the end does
    // call it.
    ASSERT_NE(view.currentItem(), nullptr);
    EXPECT_EQ(view.currentItem()->text(0), QStringLiteral("Вариабельность"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tree.KindToShow(top(QStringLiteral("Графики АД"))), 51);
    EXPECT_EQ(tree.KindToShow(top(QStringLiteral("Вариабельность"))), 22);
    // The sub-folder "Амплитуда T" holds group 7, which is not kind 7.
    mask.SelectTrend(7, true);
    // Neither 33 nor 46 is selected, so the folder has no kind to show. A leaf differs: kind 0 is
    // not selected either, yet its leaf gives 0.
    EXPECT_EQ(tree.KindToShow(top(QStringLiteral("Характеристики QT"))), -1);
    EXPECT_EQ(tree.KindToShow(tree.FindLeaf(0)), 0);
    view.setCurrentItem(top(QStringLiteral("Графики АД")));
    EXPECT_EQ(changes, 1);
}

} // namespace
