/*
 * Exercises a TPluginsController in three roles: it builds and runs the menu items of plugins
 * listed in the settings, switches the baseline correction, and edits beats on behalf of a plugin.
 * The study is a built one with beats, and the host records what the window is told. The
 * operations report through their return value, so the tests check it together with the study's
 * own data and the host's calls.
 */
#include "shell/controllers/pluginscontroller.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "study/research/research.h"
#include "support/studybuilder.h"
#include "fakehost.h"

namespace {

class PluginsHost final : public controllertest::FakeHost<IPluginsHost>
{
public:
    int32_t CurrentPosition() const override { return 0; }
    void SetPosition(int32_t position) override { calls.push_back("position " + std::to_string(position)); }
    void BringStQtResultsUpToDate() override { calls.push_back("st qt"); }
    const THostInterface* HostTable() const override { return &table; }
    void RebuildAllPages() override { calls.push_back("rebuild"); }
    void SetModified() override { calls.push_back("modified"); }
    void SetFlatBaseChecked(bool checked) override { calls.push_back(checked ? "checked" : "unchecked"); }

    // HostTable gives out the address of this member, so the pointer is good only as long as the
    // host lives.
    THostInterface table {};
};

class PluginsControllerTest : public ::testing::Test
{
protected:
    testsupport::BuiltStudy built;
    PluginsHost host;
    TPluginsController plugins { built.Study.get(), host };
};

TEST_F(PluginsControllerTest, ThePluginItemsComeFromTheSettingsAndAMissingLibraryFailsWithItsBox)
{
    ASSERT_TRUE(WritePlugins(host.Store(), { { "/nonexistent/first.plg", "Первый" }, { "/nonexistent/second.plg", "Второй" } }));
    QMenu menu;
    // The plugin items go in before this separator. Its text is empty, which is the QString() in
    // the expected titles.
    QAction* before = menu.addSeparator();
    menu.addAction(QStringLiteral("Дополнительные модули..."));
    plugins.BuildPluginMenu(menu, before);
    QStringList titles;
    for (QAction* action : menu.actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList { QStringLiteral("Первый"), QStringLiteral("Второй"), QString(),
                          QStringLiteral("Дополнительные модули...") }));

    plugins.EnablePluginItems();
    EXPECT_FALSE(menu.actions()[0]->isEnabled()) << "a library that does not load";

    // Items are counted from 0, so 1 is the second plugin and 2 is already past the end of the
    // two. The first fails with a box, the second is ignored without one.
    plugins.RunPlugin(1);
    EXPECT_EQ(host.boxes, std::vector<QString>({ QStringLiteral("Ошибка: Ошибка запуска дополнительного модуля") }));
    plugins.RunPlugin(2);
    EXPECT_EQ(host.boxes.size(), 1u) << "no such item";
    EXPECT_TRUE(host.calls.empty()) << "no position applied";

    plugins.ClearPluginMenu();
    // Only the plugin items are taken out; the separator and the fixed item stay.
    EXPECT_EQ(menu.actions().size(), 2);
}

TEST_F(PluginsControllerTest, TheBaselineSwitchRebuildsAndMarksOnlyARealChange)
{
    TResearch& study = *built.Study;
    // Bit 0 of SignalFlags is the baseline switch. It must be off at the start, or the first call
    // below would not be a change.
    ASSERT_EQ(study.SignalFlags & 1, 0);
    EXPECT_EQ(plugins.SetBaselineCorrection(true) & 1, 1);
    EXPECT_EQ(host.calls, (std::vector<std::string> { "checked", "rebuild", "modified" }));
    EXPECT_TRUE(study.Results->QtDirty);

    host.calls.clear();
    // Asking for the state already set only puts the menu check right again, without a rebuild or
    // a modified mark.
    EXPECT_EQ(plugins.SetBaselineCorrection(true) & 1, 1);
    EXPECT_EQ(host.calls, std::vector<std::string> { "checked" }) << "wanted as it is";

    host.calls.clear();
    study.Loaded = false;
    // With the study not loaded the flags come back unchanged, and even the menu check is left
    // alone.
    EXPECT_EQ(plugins.SetBaselineCorrection(false), study.SignalFlags);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PluginsControllerTest, BeatOperationsNeedAnOpenStudyAndARealChange)
{
    TRecognize& results = *built.Study->Results;
    const std::int32_t count = results.Complexes.Count();
    ASSERT_GT(count, 2);
    TComplex between = *results.Complexes[0];
    // Halfway between the first two beats, where none stands yet: beats at 1000 and 1200, for
    // example, would give 1100. The other fields are copied from the first beat.
    between.Position = (results.Complexes[0]->Position + results.Complexes[1]->Position) / 2;
    EXPECT_EQ(plugins.AddComplex(nullptr), 0);
    EXPECT_EQ(plugins.AddComplex(results.Complexes[0]), 0) << "a beat stands there already";
    EXPECT_EQ(plugins.AddComplex(&between), 1);
    EXPECT_EQ(results.Complexes.Count(), count + 1);

    const TComplex same = *results.Complexes[0];
    EXPECT_EQ(plugins.ReplaceComplex(0, &same), 0) << "nothing would change";
    // There are count + 1 beats at this point, so the last index is count and count + 5 lies
    // outside the list.
    EXPECT_EQ(plugins.DeleteComplex(count + 5), 0);
    EXPECT_EQ(plugins.DeleteComplex(1), 1);
    EXPECT_EQ(results.Complexes.Count(), count);

    built.Study->Loaded = false;
    // Index 0 is a beat that exists, so only the closed study explains the refusal.
    EXPECT_EQ(plugins.DeleteComplex(0), 0);
    EXPECT_EQ(results.Complexes.Count(), count);
}

} // namespace
