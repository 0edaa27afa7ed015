// The extra recording options window: what it offers, and that only "Ok" changes the values.
#include "recorder/customexwnd.h"

#include <functional>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include "study/research/research.h"
#include "support/pagecontextkit.h"
#include "support/widgetevents.h"
#include "widgets/controls/bevelbox.h"

namespace {

using testsupport::Child;

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

struct CustomExWindow : ::testing::Test
{
    testsupport::PageContextKit kit;
    TResearch study;
    // Declared after kit and study because its initializer uses both. It is also destroyed before
    // them.
    std::unique_ptr<TCustomExWnd> wnd = std::make_unique<TCustomExWnd>(kit.Context(study));

    // Each showing loads the controls from Model, so a test sets the fields it needs first and
    // hides the window before it shows it again.
    void show()
    {
        wnd->show();
        QCoreApplication::processEvents();
    }
    // Opens the window, lets `act` work on it and closes it with "Ok" or "Отмена".
    void session(const std::function<void()>& act, bool ok)
    {
        show();
        act();
        (ok ? wnd->ButtonOk : wnd->ButtonCancel)->click();
        wnd->hide();
    }
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
};

TEST_F(CustomExWindow, TheRatesOfferedFollowTheMask)
{
    show();
    EXPECT_EQ(Items(Child<QComboBox>(*wnd, "ComboADCFreq")),
        (QStringList { "По умолчанию", "125 Гц", "250 Гц", "500 Гц", "1000 Гц" }));
    wnd->hide();
    // Bits 4 and 5, which stand for 2000 and 4000 Hz. The default entry is offered whatever the
    // mask.
    wnd->Model.RateMask = 0x30;
    show();
    EXPECT_EQ(Items(Child<QComboBox>(*wnd, "ComboADCFreq")), (QStringList { "По умолчанию", "2000 Гц", "4000 Гц" }));
    // Six bits give six rates, and the default entry makes seven.
    EXPECT_EQ(TCustomExModel::AdcRateItems(0x3F).size(), 7u);
}

TEST_F(CustomExWindow, PieceRecordingWithoutCombinedModesTakesTheRateAwayAndUntickingBringsItBack)
{
    show();
    choose(Child<QComboBox>(*wnd, "ComboADCFreq"), 3); // 500 Hz
    Child<QCheckBox>(*wnd, "CheckPiece")->click();
    EXPECT_TRUE(Child<QCheckBox>(*wnd, "CheckPiece")->isChecked());
    EXPECT_FALSE(Child<QComboBox>(*wnd, "ComboADCFreq")->isEnabled());
    // The combo falls back to the default entry while piece recording is ticked, but the 500 Hz
    // chosen before is remembered and returns on unticking.
    EXPECT_EQ(Child<QComboBox>(*wnd, "ComboADCFreq")->currentText(), QStringLiteral("По умолчанию"));
    Child<QCheckBox>(*wnd, "CheckPiece")->click();
    EXPECT_TRUE(Child<QComboBox>(*wnd, "ComboADCFreq")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(*wnd, "ComboADCFreq")->currentText(), QStringLiteral("500 Гц"));

    // With combined modes the rate stays open.
    wnd->Model.CombinedModes = true;
    // CombinedModes was changed with the window open, and this click already follows it: the tick
    // consults the model, not a copy from the showing.
    Child<QCheckBox>(*wnd, "CheckPiece")->click();
    EXPECT_TRUE(Child<QComboBox>(*wnd, "ComboADCFreq")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(*wnd, "ComboADCFreq")->currentText(), QStringLiteral("500 Гц"));
    wnd->ButtonOk->click();
    EXPECT_TRUE(wnd->Model.PieceRecording);
    // The model holds the rate itself, not the index 3 of its entry.
    EXPECT_EQ(wnd->Model.AdcRate, 500);
}

TEST_F(CustomExWindow, CancelAfterChangingTheRatesChangesNothing)
{
    wnd->Model.PaceRateChoosable = true;
    session(
        [&] {
            choose(Child<QComboBox>(*wnd, "ComboADCFreq"), 4); // 1000 Hz
            choose(Child<QComboBox>(*wnd, "ComboPaceFreq"), 2); // 16000 Hz
            Child<QCheckBox>(*wnd, "CheckPiece")->click();
        },
        false);
    EXPECT_EQ(wnd->result(), 2);
    // 0 stands for the default entry, so the model is as it was before the window opened.
    EXPECT_EQ(wnd->Model.AdcRate, 0);
    EXPECT_EQ(wnd->Model.PaceRate, 0);
    EXPECT_FALSE(wnd->Model.PieceRecording);

    // The next showing starts from the stored values, not from what was cancelled.
    show();
    EXPECT_EQ(Child<QComboBox>(*wnd, "ComboADCFreq")->currentIndex(), 0);
    EXPECT_EQ(Child<QComboBox>(*wnd, "ComboPaceFreq")->currentIndex(), 0);
    EXPECT_FALSE(Child<QCheckBox>(*wnd, "CheckPiece")->isChecked());
}

TEST_F(CustomExWindow, ChosenPacemakerRatesAreStoredAsTheirNumbers)
{
    wnd->Model.PaceRateChoosable = true;
    // Read before any showing: these entries are filled in when the window is built.
    EXPECT_EQ(Items(Child<QComboBox>(*wnd, "ComboPaceFreq")),
        (QStringList { "По умолчанию", "8000 Гц", "16000 Гц", "32000 Гц" }));
    // The last pair goes back to the default after 32000 was stored, to show that 0 overwrites an
    // earlier rate.
    for (const auto& [index, rate] : { std::pair { 2, 16000 }, std::pair { 3, 32000 }, std::pair { 0, 0 } }) {
        session([&] { choose(Child<QComboBox>(*wnd, "ComboPaceFreq"), index); }, true);
        EXPECT_EQ(wnd->result(), 1);
        EXPECT_EQ(wnd->Model.PaceRate, rate);
    }
    // Kept for the next showing.
    wnd->Model.PaceRate = 32000;
    show();
    EXPECT_EQ(Child<QComboBox>(*wnd, "ComboPaceFreq")->currentText(), QStringLiteral("32000 Гц"));
}

TEST_F(CustomExWindow, AGainThatIsNoItemShowsOneAndIsStoredAsSix)
{
    wnd->Model.GainChoosable = true;
    // Neither this 5 nor the range 3 below matches an entry. Each combo shows a fallback instead,
    // and "Ok" stores that fallback although nobody touched the controls: 5 becomes 6, and 3
    // becomes 2.
    wnd->Model.Gain = 5;
    wnd->Model.AccRangeChoosable = true;
    wnd->Model.AccRange = 3;
    session(
        [&] {
            EXPECT_EQ(Child<QComboBox>(*wnd, "ComboGainOA")->currentText(), QStringLiteral("1.00x"));
            EXPECT_EQ(Child<QComboBox>(*wnd, "ComboAccRange")->currentText(), QStringLiteral("2G"));
        },
        true);
    EXPECT_EQ(wnd->Model.Gain, 6);
    EXPECT_EQ(wnd->Model.AccRange, 2);

    // Not choosable: disabled and nothing chosen.
    wnd->Model.GainChoosable = false;
    wnd->Model.Gain = 0;
    show();
    EXPECT_FALSE(Child<QComboBox>(*wnd, "ComboGainOA")->isEnabled());
}

TEST_F(CustomExWindow, WithoutTheDisplayTheExpressBoxIsHiddenAndTheWindowShorter)
{
    wnd->Model.ScreeningAvailable = true;
    wnd->Model.ShowOnDisplay = true;
    show();
    EXPECT_FALSE(wnd->BevelExpress->isVisible());
    // Without the express box the lower part moves up by 65 pixels, from 190 to 125. The 81 below
    // it and the buttons' offsets of 14 and 44 stay the same.
    EXPECT_EQ(wnd->height(), 125 + 81);
    EXPECT_EQ(wnd->BevelDynamic->y(), 125);
    EXPECT_EQ(wnd->ButtonOk->y(), 125 + 14);
    EXPECT_EQ(wnd->ButtonCancel->y(), 125 + 44);
    EXPECT_TRUE(Child<QCheckBox>(*wnd, "CheckScreening")->isEnabled());
    // ShowOnDisplay is set in the model, but without a display the box stays unticked.
    EXPECT_FALSE(Child<QCheckBox>(*wnd, "CheckOSD")->isChecked());
    wnd->hide();

    wnd->Model.DisplayAvailable = true;
    wnd->Model.LimitAvailable = true;
    // No entry has the index 9. The combo shows 72 hours instead, and "Ok" stores that entry's
    // index, 5.
    wnd->Model.LimitIndex = 9;
    show();
    EXPECT_TRUE(wnd->BevelExpress->isVisible());
    EXPECT_EQ(wnd->height(), 190 + 81);
    EXPECT_TRUE(Child<QCheckBox>(*wnd, "CheckOSD")->isChecked());
    EXPECT_EQ(Child<QComboBox>(*wnd, "ComboLimitRec")->currentText(), QStringLiteral("72 часа"));
    testsupport::Snapshot(*wnd, "customexwnd");
    Child<QCheckBox>(*wnd, "CheckScreening")->click();
    wnd->ButtonOk->click();
    EXPECT_TRUE(wnd->Model.Screening);
    EXPECT_TRUE(wnd->Model.ShowOnDisplay);
    EXPECT_EQ(wnd->Model.LimitIndex, 5);
}

TEST_F(CustomExWindow, ARecorderWithoutPieceRecordingNeverStoresIt)
{
    wnd->Model.PieceAvailable = false;
    wnd->Model.PieceRecording = true;
    session([&] { EXPECT_FALSE(Child<QCheckBox>(*wnd, "CheckPiece")->isEnabled()); }, true);
    // The box was disabled and never clicked, yet "Ok" clears the value left in the model, so a
    // recorder that cannot do it is not asked to.
    EXPECT_FALSE(wnd->Model.PieceRecording);
}

} // namespace
