/*
 * Checks the model behind the report structure dialog without any window. Load turns the report
 * options into one image number per tree item, ToggleItem and ClickSign change that state by the
 * rules of the tree and the signature boxes, and Ok writes it back into the options and the
 * settings store. Check items use image 0 for off, 1 for on and 2 for partly on; the radio items
 * that choose the QT trend kind use 4 and 5. The store tests run on a settings file of their own.
 */
#include "dialogs/reports/repcastmodel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using RepCastStore = settingsdialog::ScratchStoreTest;

constexpr int kRhythm = 1; // "Нарушения ритма" with its children 2, 3, 4
constexpr int kQtAnalysis = 18;
constexpr int kQtTrends = TRepCastModel::QtTrendItem;
// The radio items follow one another from here, so the item for a kind is kAllQt + kind, with
// kinds 0 to 2.
constexpr int kAllQt = TRepCastModel::FirstQtKindItem;

// Returns a model already loaded, by default from untouched options, which switch every page on
// and select kind 1.
TRepCastModel loaded(const TReportOptions& options = TReportOptions())
{
    TRepCastModel model;
    model.Load(options);
    return model;
}

} // namespace

TEST(RepCastModel, LoadingSetsEveryItemFromItsOption)
{
    const TRepCastModel all = loaded();
    for (int item = 0; item < TRepCastModel::ItemCount; ++item) {
        if (!TRepCastModel::Items[static_cast<std::size_t>(item)].Radio) {
            EXPECT_EQ(all.Images[static_cast<std::size_t>(item)], 1) << item;
        }
    }
    EXPECT_EQ(all.SelectedQtKind(), 1);
    // Only the middle radio item is on, which is kind 1.
    EXPECT_EQ((std::vector<int>(all.Images.begin() + kAllQt, all.Images.begin() + kAllQt + 3)),
        (std::vector<int> { 4, 5, 4 }));
    EXPECT_EQ(all.Signs, (std::array<bool, 3> { false, true, false }));
    EXPECT_TRUE(all.ColorReport);

    TReportOptions options;
    options.Hospital = "ГКБ № 1";
    options.ColorReport = false;
    options.DoctorSign = true;
    options.VioTrendPage = false;
    // These five options, two lines in all, are the whole group under item 7, so that parent goes
    // to 0 and not to 2.
    options.VrsLegacyPage = options.VrsVkrPage = options.RhythmSitePage = false;
    options.VrsScatterPage = options.VrsSpectrPage = false;
    options.QtTrendPage = false;
    options.QtTrendKind = 2;
    options.SummaryPage = false;
    const TRepCastModel some = loaded(options);
    EXPECT_EQ(some.Hospital, "ГКБ № 1");
    EXPECT_FALSE(some.ColorReport);
    EXPECT_EQ(some.Signs, (std::array<bool, 3> { true, true, false }));
    struct Case
    {
        int item;
        int image;
    };
    // Items 1 and 18 show 2 because only some of their children are off, while item 13, whose
    // options were not touched, stays at 1.
    for (const Case c : { Case { kRhythm, 2 }, Case { 3, 0 }, Case { 4, 1 }, Case { 7, 0 }, Case { 8, 0 },
             Case { 13, 1 }, Case { kQtAnalysis, 2 }, Case { kQtTrends, 0 }, Case { 26, 0 } })
        EXPECT_EQ(some.Images[static_cast<std::size_t>(c.item)], c.image) << c.item;
    // The kind stays selected under a switched-off trend page.
    EXPECT_EQ(some.SelectedQtKind(), 2);
}

TEST(RepCastModel, AParentShowsWhetherNoneSomeOrAllOfItsChildrenAreChecked)
{
    TRepCastModel model = loaded();
    // Items 2, 3 and 4 go off one by one: the parent is partly on after the first and second, and
    // off only after the third.
    model.ToggleItem(2);
    EXPECT_EQ(model.Images[2], 0);
    EXPECT_EQ(model.Images[kRhythm], 2);
    EXPECT_TRUE(model.ItemChecked(kRhythm)) << "partly checked counts as checked";
    model.ToggleItem(3);
    EXPECT_EQ(model.Images[kRhythm], 2);
    model.ToggleItem(4);
    EXPECT_EQ(model.Images[kRhythm], 0);
    model.ToggleItem(3);
    EXPECT_EQ(model.Images[kRhythm], 2);

    // One click on the partly checked parent switches it off, children included...
    model.ToggleItem(kRhythm);
    for (const int item : { kRhythm, 2, 3, 4 })
        EXPECT_EQ(model.Images[static_cast<std::size_t>(item)], 0) << item;
    // ...and the next one switches them all on.
    model.ToggleItem(kRhythm);
    for (const int item : { kRhythm, 2, 3, 4 })
        EXPECT_EQ(model.Images[static_cast<std::size_t>(item)], 1) << item;
}

TEST(RepCastModel, TheQtTrendItemSwitchesAloneAndItsKindsKeepTheirSelection)
{
    TRepCastModel model = loaded();
    const auto before = model.Images;
    model.ToggleItem(kQtTrends);
    for (int item = 0; item < TRepCastModel::ItemCount; ++item) {
        const auto i = static_cast<std::size_t>(item);
        // Two images may change: the item itself goes to 0, and its parent to 2 because its other
        // pages are still on. The radio items below must match the copy taken before.
        const int expected = item == kQtTrends ? 0 : item == kQtAnalysis ? 2 : before[i];
        EXPECT_EQ(model.Images[i], expected) << item;
    }

    // Switching the whole QT analysis off leaves the kinds alone too.
    model.ToggleItem(kQtAnalysis);
    EXPECT_EQ(model.Images[kQtAnalysis], 0);
    EXPECT_EQ(model.SelectedQtKind(), 1);
}

TEST(RepCastModel, ARadioItemIsAlwaysSetOnAndClearsTheOthers)
{
    TRepCastModel model = loaded();
    model.ToggleItem(kAllQt);
    EXPECT_EQ(model.SelectedQtKind(), 0);
    model.ToggleItem(kAllQt); // pressing a selected radio item keeps it selected
    EXPECT_EQ(model.SelectedQtKind(), 0);
    model.ToggleItem(kAllQt + 2);
    EXPECT_EQ((std::vector<int>(model.Images.begin() + kAllQt, model.Images.begin() + kAllQt + 3)),
        (std::vector<int> { 4, 4, 5 }));
    EXPECT_EQ(model.Images[kQtTrends], 1) << "the radio items leave their parent alone";
}

TEST(RepCastModel, AtLeastOneSignatureLineStaysChosen)
{
    // The returned flag tells the caller to put the check mark back; it is not the new state of
    // the box. In the last case box 2 becomes checked and the result is still false, as there is
    // nothing to undo.
    struct Case
    {
        std::array<bool, 3> before;
        int box;
        bool checked;
        bool checkedBack;
        std::array<bool, 3> after;
    };
    const Case cases[] = {
        { { true, false, false }, 0, false, true, { true, false, false } }, // the only one: stays
        { { true, true, false }, 0, false, false, { false, true, false } },
        { { false, false, true }, 2, false, true, { false, false, true } },
        { { false, true, false }, 2, true, false, { false, true, true } },
    };
    for (const Case& c : cases) {
        TRepCastModel model;
        model.Signs = c.before;
        EXPECT_EQ(model.ClickSign(c.box, c.checked), c.checkedBack) << c.box;
        EXPECT_EQ(model.Signs, c.after) << c.box;
    }
}

TEST_F(RepCastStore, OkWritesTheTwentySixValuesInOrderIntoANewSection)
{
    // The section must be missing beforehand, or the order of names checked below could come from
    // earlier contents.
    ASSERT_FALSE(sectionExists("Report"));
    TReportOptions options;
    TRepCastModel model = loaded(options);
    model.Hospital = "Поликлиника № 3";
    model.ColorReport = false;
    model.ClickSign(0, true);
    model.ToggleItem(kQtTrends);
    // Selects kind 0 after the trend page went off, so the stored kind differs from the default 1
    // and can only come from this choice.
    model.ToggleItem(kAllQt);
    model.ToggleItem(26);
    EXPECT_TRUE(model.Ok(options, *m_store));

    EXPECT_EQ(options.Hospital, "Поликлиника № 3");
    EXPECT_FALSE(options.ColorReport);
    EXPECT_TRUE(options.DoctorSign);
    EXPECT_FALSE(options.QtTrendPage);
    EXPECT_EQ(options.QtTrendKind, 0) << "the kind is stored even with its page off";
    EXPECT_FALSE(options.SummaryPage);
    EXPECT_TRUE(options.MainRepPage);

    const std::string section = TSettingsStore::SectionPath("Report");
    // Five general values come first, then twenty pages in tree order with the trend kind right
    // after its own page: 5 + 20 + 1 = 26.
    const std::vector<std::string> order { "Hospital", "ColorReport", "DoctorSign", "DiagnostSign", "AssistantSign",
        "MainRepPage", "VioTablePage", "VioTrendPage", "EpisodesPage", "EcgSamplePage", "BaseStatPage", "VrsLegacyPage",
        "VrsVkrPage", "RhythmSitePage", "VrsScatterPage", "VrsSpectrPage", "StTrendPage", "StTablePage", "StSamplePage",
        "StRegressPage", "QtTrendPage", "QtTrendKind", "QtTablePage", "QtSamplePage", "QtRegressPage", "SummaryPage" };
    // A second hive reads the file while the first is still open, so the values must be on disk by
    // the time Ok returns.
    core::RegistryHive reread(path("settings.reg"));
    EXPECT_EQ(reread.valueNames(section), order);

    TSettingsStore saved(reread);
    ASSERT_TRUE(saved.openSection("Report", false));
    std::string hospital;
    EXPECT_TRUE(saved.readString("Hospital", hospital));
    EXPECT_EQ(hospital, "Поликлиника № 3");
    // Starts outside the permitted range 0 to 2, so a 0 afterwards was really read.
    int kind = -1;
    EXPECT_TRUE(saved.readInt("QtTrendKind", kind, 0, 2));
    EXPECT_EQ(kind, 0);
    for (const char* name :
        { "ColorReport", "QtTrendPage", "SummaryPage", "DoctorSign", "DiagnostSign", "MainRepPage", "StRegressPage" }) {
        bool on = false;
        EXPECT_TRUE(saved.readBool(name, on)) << name;
        // DoctorSign was switched on above and the other three are on by default; the remaining
        // names were switched off and must be stored as false, not left out.
        const bool expected = std::string(name) == "DoctorSign" || std::string(name) == "DiagnostSign"
            || std::string(name) == "MainRepPage" || std::string(name) == "StRegressPage";
        EXPECT_EQ(on, expected) << name;
    }
}

TEST_F(RepCastStore, WithNoKindSelectedOkKeepsTheKind)
{
    TReportOptions options;
    options.QtTrendKind = 2;
    TRepCastModel model = loaded(options);
    // Clears all the radio images by hand, a state that ToggleItem does not lead to, since
    // pressing a radio item always selects one.
    for (int kind = 0; kind < TRepCastModel::QtKindCount; ++kind)
        model.Images[static_cast<std::size_t>(kAllQt + kind)] = 4;
    EXPECT_EQ(model.SelectedQtKind(), -1);
    model.Ok(options, *m_store);
    // The -1 for no selection must not reach the options, where kinds run from 0 to 2.
    EXPECT_EQ(options.QtTrendKind, 2);
}
