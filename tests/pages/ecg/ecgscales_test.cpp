/*
 * Checks how a list of amplitude or speed scales becomes selectable items, how the next lower
 * scale is found, and what choosing an item leads to. The fake dialog, the settings and the scale
 * logic share one settings object, so a value the dialog stores is visible to the logic once the
 * dialog returns. The outcome of a choice comes back as a change record: whether to apply a value,
 * whether to refill the items, and which item to select.
 */
#include "pages/ecg/ecgscales.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"

namespace {

// The scale dialog's answers, scripted; a kept value joins the list as the dialog's own Ok does.
class FakeScaleDialog : public IUserScaleDialog
{
public:
    explicit FakeScaleDialog(TAppSettings& settings)
        : m_settings(settings)
    {
    }

    bool Accept = false;
    int Answer = 0;
    std::vector<int> ListAfter; // the mode's list after Ok; empty: unchanged
    int Calls = 0;
    bool LastMode = false;
    int Shown = 0;

    // `value` carries the current scale in and the answer out. It is recorded before being
    // overwritten, and a cancel leaves both it and the lists untouched.
    bool Execute(bool amplitudeMode, int& value) override
    {
        ++Calls;
        LastMode = amplitudeMode;
        Shown = value;
        if (!Accept)
            return false;
        value = Answer;
        if (!ListAfter.empty())
            (amplitudeMode ? m_settings.Amplitudes : m_settings.Speeds) = ListAfter;
        return true;
    }

private:
    TAppSettings& m_settings;
};

class EcgScalesTest : public ::testing::Test
{
protected:
    EcgScalesTest() { scales.Dialog = &dialog; }

    // Must stay first: the dialog and the scales below are both constructed from a reference to
    // it.
    TAppSettings settings;
    FakeScaleDialog dialog { settings };
    TEcgScales scales { settings };
};

TEST(EcgScaleItems, TextsOfMagnitudesWithTheDecimalCommaAndTheOtherItem)
{
    // A negative entry is a user value and is shown by its magnitude, so -15 yields "15 мм/мВ"
    // with data 15. The closing item for another value carries data 0.
    const std::vector<TScaleItem> amplitudes = ScaleItems({ 5, 10, -15, 20 }, true);
    const std::vector<std::string> amplitudeTexts { "5 мм/мВ", "10 мм/мВ", "15 мм/мВ", "20 мм/мВ", "Другая..." };
    const std::vector<int> amplitudeData { 5, 10, 15, 20, 0 };
    ASSERT_EQ(amplitudes.size(), amplitudeTexts.size());
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
        EXPECT_EQ(amplitudes[i].Text, amplitudeTexts[i]);
        EXPECT_EQ(amplitudes[i].Data, amplitudeData[i]);
    }
    // Speeds are held in tenths: 125 reads 12,5 and 250 reads 25 without a decimal part, while the
    // item's data stays in tenths.
    const std::vector<TScaleItem> speeds = ScaleItems({ 125, 250, -370, 500 }, false);
    const std::vector<std::string> speedTexts { "12,5 мм/сек", "25 мм/сек", "37 мм/сек", "50 мм/сек", "Другая..." };
    ASSERT_EQ(speeds.size(), speedTexts.size());
    for (std::size_t i = 0; i < speeds.size(); ++i)
        EXPECT_EQ(speeds[i].Text, speedTexts[i]);
    EXPECT_EQ(speeds[2].Data, 370);
}

TEST(EcgScaleItems, LowerScaleIsThePreviousMagnitudeOrHalf)
{
    struct Case
    {
        std::vector<int> list;
        int value;
        int lower;
    };
    // Halving is integer division, so 5 gives 2 and 125 gives 62. An unlisted value is halved even
    // when a smaller entry exists: 7 gives 3, not 5.
    const Case cases[] = {
        { { 5, 10, 20 }, 5, 2 }, // the first entry: half, truncated
        { { 5, 10, 20 }, 20, 10 },
        { { 5, 10, 20 }, 10, 5 },
        { { 5, 10, 20 }, 7, 3 }, // not listed
        { { 5, 10, -15, 20 }, 20, 15 }, // a user value before it, as a magnitude
        { { 5, 10, -15, 20 }, 15, 10 }, // found by its negation
        { { 125, 250, 500 }, 125, 62 },
        { { 125, 250, 500 }, 500, 250 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LowerScale(c.list, c.value), c.lower) << c.value;
}

TEST_F(EcgScalesTest, AStandardItemAppliesItsValueWithoutTheDialog)
{
    // The arguments are the mode, the chosen index, the current value and whether there is a
    // sender. Index 2 of the default amplitudes is 20; a Select of -1 asks for no reselection.
    const TScaleChange change = scales.Chosen(true, 2, 10, true);
    EXPECT_TRUE(change.Apply);
    EXPECT_EQ(change.Value, 20);
    EXPECT_FALSE(change.Refill);
    EXPECT_EQ(change.Select, -1);
    EXPECT_EQ(dialog.Calls, 0);
}

TEST_F(EcgScalesTest, OtherCancelledKeepsTheScaleAndShowsItsItemAgain)
{
    // Index 3 follows the three default amplitudes, so it is the item that opens the dialog.
    const TScaleChange change = scales.Chosen(true, 3, 10, true);
    EXPECT_EQ(dialog.Calls, 1);
    EXPECT_TRUE(dialog.LastMode);
    EXPECT_EQ(dialog.Shown, 10) << "the dialog starts from the current amplitude";
    EXPECT_FALSE(change.Apply);
    EXPECT_FALSE(change.Refill);
    EXPECT_EQ(change.Select, 1) << "the item of 10 mm/mV";
}

TEST_F(EcgScalesTest, OtherAcceptedShowsTheUserValuesItemWhenKeptElseOther)
{
    dialog.Accept = true;
    dialog.Answer = 15;
    // Ok stores a fourth entry, so the items must be refilled, and 15 is then found at index 2
    // through its negative entry.
    dialog.ListAfter = { 5, 10, -15, 20 };
    TScaleChange change = scales.Chosen(true, 3, 10, true);
    EXPECT_TRUE(change.Refill);
    EXPECT_TRUE(change.Apply);
    EXPECT_EQ(change.Value, 15);
    EXPECT_EQ(change.Select, 2) << "the user value's item";
    EXPECT_EQ(scales.Items(true)[2].Text, "15 мм/мВ");

    dialog.Answer = 370;
    // With an empty script the speed list keeps its three entries; 370 is applied without being
    // listed, so the selection stays on index 3.
    dialog.ListAfter.clear();
    change = scales.Chosen(false, 3, 250, true);
    EXPECT_FALSE(dialog.LastMode);
    EXPECT_TRUE(change.Apply);
    EXPECT_EQ(change.Value, 370);
    EXPECT_EQ(change.Select, 3) << "Другая...";
}

TEST_F(EcgScalesTest, WithoutASenderTheOtherItemReselectsTheCurrentScale)
{
    dialog.Accept = true;
    // The scripted 40 would show up as an applied value if the dialog were opened. With four
    // entries the closing item is index 4, which is also where the unlisted 7 ends up.
    dialog.Answer = 40;
    settings.Amplitudes = { 5, 10, -15, 20 };
    const TScaleChange user = scales.Chosen(true, 4, 15, false);
    EXPECT_EQ(dialog.Calls, 0);
    EXPECT_FALSE(user.Apply);
    EXPECT_EQ(user.Select, 2);
    const TScaleChange unlisted = scales.Chosen(true, 4, 7, false);
    EXPECT_EQ(unlisted.Select, 4);
}

} // namespace
