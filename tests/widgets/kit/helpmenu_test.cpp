/*
 * Tests how a menu command is filled from the help files in a folder: none disables it, one is
 * opened by the command itself, several become a submenu. The opener handed to FillHelpMenu only
 * records the path, so no viewer starts. ClearHelpMenu takes away the connection or the submenu
 * again.
 */
#include "widgets/kit/helpmenu.h"

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

class HelpMenuTest : public ScratchFolderTest
{
protected:
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // folder is read.
    void touch(const std::string& name) { std::ofstream(m_dir / name) << "x"; }
    QString folder() const { return QString::fromStdString(m_dir.string()); }
};

} // namespace

TEST(HelpMenuCaption, BlanksAndPlus)
{
    EXPECT_EQ(HelpFileCaption("/a/+Quick_start.chm"), "Quick start");
    EXPECT_EQ(HelpFileCaption("/a/User_guide.pdf"), "User guide");
    // Underscores turn into blanks first and the ends are trimmed, so none are left around the
    // word.
    EXPECT_EQ(HelpFileCaption("/a/_Руководство_.pdf"), "Руководство");
}

TEST_F(HelpMenuTest, NoFileDisablesTheCommand)
{
    // The folder is not empty, but a .txt does not count as help.
    touch("readme.txt");
    QAction item("Справка");
    FillHelpMenu(&item, folder(), [](const QString&) {});
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.menu(), nullptr);
}

TEST_F(HelpMenuTest, OneFileOpensDirectly)
{
    // The extension matches in any letter case, while the opened path keeps the file's own
    // spelling.
    touch("Manual.PDF");
    QAction item("Справка");
    QString opened;
    FillHelpMenu(&item, folder(), [&](const QString& p) { opened = p; });
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.menu(), nullptr);
    item.trigger();
    EXPECT_EQ(opened, folder() + "/Manual.PDF");
    ClearHelpMenu(&item);
    opened.clear();
    item.trigger();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HelpMenuTest, SeveralFilesMakeASubmenuChmFirst)
{
    touch("User_guide.pdf");
    touch("+Quick_start.chm");
    QAction item("Справка");
    item.setStatusTip("Справочные материалы");
    QString opened;
    FillHelpMenu(&item, folder(), [&](const QString& p) { opened = p; });
    ASSERT_NE(item.menu(), nullptr);
    const auto actions = item.menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Quick start");
    EXPECT_EQ(actions[1]->text(), "User guide");
    // The entries take over the status tip of the command.
    EXPECT_EQ(actions[1]->statusTip(), "Справочные материалы");
    actions[1]->trigger();
    EXPECT_EQ(opened, folder() + "/User_guide.pdf");
    opened.clear();
    item.trigger(); // the command itself only opens its submenu
    EXPECT_TRUE(opened.isEmpty());
    ClearHelpMenu(&item);
    EXPECT_EQ(item.menu(), nullptr);
}
