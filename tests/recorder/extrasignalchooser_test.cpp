// The extra-signal chooser: which signals a recorder offers, which combine, and the button's text.
#include "recorder/extrasignalchooser.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include "recorder/customexmodel.h"
#include "support/widgetevents.h"

namespace {

using M = TExtraSignalsModel;

// The defaults, one extra channel and no card, describe the recorder on which motion and the
// rheogram exclude each other.
TdvxDeviceInfo Recorder(bool rheo, bool resp, bool motion, bool spo2, std::uint8_t channels = 1, bool card = false)
{
    TdvxDeviceInfo device {};
    device.RheogramChannel = rheo;
    device.RespirationChannel = resp;
    device.MotionChannel = motion;
    device.Spo2Channel = spo2;
    device.ExtraChannels = channels;
    device.CardRecorder = card;
    return device;
}

std::vector<bool> ChosenItems(const M& model)
{
    // Indices 0 to 3 are rheogram, respiration, motion and SpO2, the same order as the first four
    // parameters of Recorder except that SetRecorder may untick some of them.
    return { model.Chosen(0), model.Chosen(1), model.Chosen(2), model.Chosen(3) };
}

TEST(ExtraSignals, MotionAndRheogramApartTheOneJustTickedWinsAndAfterReadingTheRheogramStays)
{
    M model;
    // Both signals are offered, and the rule that keeps them apart decides for the rheogram when
    // the recorder is read.
    model.SetRecorder(Recorder(true, false, true, false), true);
    EXPECT_EQ(ChosenItems(model), (std::vector<bool> { true, false, false, false }));
    EXPECT_EQ(model.ExtraSignalsCaption(), QStringLiteral("Реопневмограмма"));

    // Here the later press wins instead: ticking motion unticks the rheogram, and ticking the
    // rheogram then unticks motion.
    EXPECT_TRUE(model.ToggleItem(M::ItemMotion, true));
    EXPECT_EQ(ChosenItems(model), (std::vector<bool> { false, false, true, false }));
    EXPECT_TRUE(model.ToggleItem(M::ItemRheogram, true));
    EXPECT_EQ(ChosenItems(model), (std::vector<bool> { true, false, false, false }));
}

TEST(ExtraSignals, ACardRecorderOrTwoChannelsKeepBoth)
{
    for (const TdvxDeviceInfo& device :
        { Recorder(true, false, true, false, 2), Recorder(true, false, true, false, 1, true) }) {
        M model;
        model.SetRecorder(device, true);
        EXPECT_EQ(ChosenItems(model), (std::vector<bool> { true, false, true, false }));
        EXPECT_EQ(model.ExtraSignalsCaption(), QStringLiteral("Реопневмограмма, Движение"));
        // Checked although respiration and SpO2 are not ticked: only items that the recorder
        // offers count towards it.
        EXPECT_EQ(model.Items[M::ItemAll].State, M::Checked);
    }
}

TEST(ExtraSignals, AllTicksOnlyEnabledItemsAndShowsGreyedWhenTheRuleUnticksMotion)
{
    M model;
    model.SetRecorder(Recorder(true, true, true, false), true);
    // ToggleItem flips the item, and its second argument is not the wanted state. SetRecorder had
    // ticked the rheogram and respiration, so these two calls untick them; motion had already
    // given way.
    model.ToggleItem(M::ItemRheogram, true);
    model.ToggleItem(M::ItemRespiration, true);
    ASSERT_EQ(ChosenItems(model), (std::vector<bool> { false, false, false, false }));
    EXPECT_EQ(model.Items[M::ItemAll].State, M::Unchecked);
    EXPECT_EQ(model.ExtraSignalsCaption(), QStringLiteral("Нет"));

    EXPECT_TRUE(model.ToggleItem(M::ItemAll, true));
    // SpO2 is not offered and stays unticked; motion gives way to the rheogram.
    EXPECT_EQ(model.Items[M::ItemSpo2].State, M::Unchecked);
    EXPECT_EQ(ChosenItems(model), (std::vector<bool> { true, true, false, false }));
    // Two of the three enabled items remain ticked, which is neither all nor none.
    EXPECT_EQ(model.Items[M::ItemAll].State, M::Grayed);

    // Without ECG only SpO2 could be recorded, and none is offered.
    M noEcg;
    noEcg.SetRecorder(Recorder(true, true, true, false), false);
    EXPECT_EQ(ChosenItems(noEcg), (std::vector<bool> { false, false, false, false }));
    EXPECT_EQ(noEcg.ExtraSignalsCaption(), QStringLiteral("Нет"));
}

TEST(ExtraSignals, PressesOnTheHeaderOrADisabledItemChangeNothing)
{
    M model;
    model.SetRecorder(Recorder(true, false, false, true), true);
    const std::vector<bool> before = ChosenItems(model);
    // The header, two signals this recorder lacks, and two indices outside the list: each must be
    // refused with false and leave the ticks as they were.
    const int presses[] = { M::ItemHeader, M::ItemRespiration, M::ItemMotion, -1, 6 };
    for (int index : presses)
        EXPECT_FALSE(model.ToggleItem(index, true)) << index;
    EXPECT_EQ(ChosenItems(model), before);
    // Reading past the last item answers false as well, so callers need no range check of their
    // own.
    EXPECT_FALSE(model.Chosen(M::ItemAll + 1));
}

TEST(ExtraSignals, TickingTheBoxRulesPieceRecordingOutUnlessTheyCombine)
{
    TCustomExModel options;
    M model;
    TdvxDeviceInfo device = Recorder(true, false, false, false);
    model.SetRecorder(device, true);
    // Offering signals is not enough to enable the button; the box has to be ticked too.
    EXPECT_FALSE(model.ButtonEnabled);
    options.PieceRecording = true;
    // The options are passed by reference because ticking the box clears PieceRecording in them.
    model.CheckBonusClick(true, options);
    EXPECT_FALSE(options.PieceRecording);
    EXPECT_TRUE(model.ButtonEnabled);

    device.ExtraWithPieces = 1;
    // The changed device record has to be read again before the model knows that the two can be
    // combined.
    model.SetRecorder(device, true);
    options.PieceRecording = true;
    model.CheckBonusClick(true, options);
    EXPECT_TRUE(options.PieceRecording);
    model.CheckBonusClick(false, options);
    EXPECT_FALSE(model.ButtonEnabled);
}

TEST(ExtraSignalChooser, TheListDropsDownUnderTheButtonAndTakesClicks)
{
    QWidget window;
    window.resize(300, 200);
    TExtraSignalChooser chooser(&window);
    chooser.setGeometry(20, 20, 160, 22);
    chooser.EcgChosen = [] { return true; };
    TCustomExModel options;
    // SpO2 is offered but starts unticked, and motion gives way to the rheogram, so the caption
    // names two signals and the click further down can tick SpO2.
    chooser.Model.SetRecorder(Recorder(true, true, true, true), true);
    chooser.Model.CheckBonusClick(true, options);
    // The model was changed directly and not through the widgets, so they have to be brought up to
    // date before they are checked.
    chooser.Refresh();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(chooser.ButtonBonus->isEnabled());
    // Shortened to the room the glyph leaves.
    const QString caption = chooser.ButtonBonus->text();
    // The width of the text depends on the font, so either the full caption or a shortened one is
    // accepted; chopped(1) drops the ellipsis, and what is left must be the beginning of the full
    // text.
    EXPECT_TRUE(caption == QStringLiteral("Реопневмограмма, Дыхание")
        || (caption.endsWith(QChar(0x2026)) && QStringLiteral("Реопневмограмма, Дыхание").startsWith(caption.chopped(1))))
        << caption.toStdString();
    // At 60 pixels the caption cannot fit with any usual font, so this shows that a resize
    // shortens the text anew. The width goes back to 160 for the checks on the list.
    chooser.resize(60, 22);
    EXPECT_TRUE(chooser.ButtonBonus->text().endsWith(QChar(0x2026)));
    chooser.resize(160, 22);

    chooser.ButtonBonus->click();
    ASSERT_TRUE(chooser.BoxBonus->isVisible());
    // The button's 160 pixels less one on each side.
    EXPECT_EQ(chooser.BoxBonus->width(), 158);
    // Under the button, one pixel in (give or take the popup's frame).
    const QPoint under = chooser.ButtonBonus->mapToGlobal(QPoint(1, 22));
    EXPECT_NEAR(chooser.BoxBonus->pos().x(), under.x(), 3);
    EXPECT_NEAR(chooser.BoxBonus->pos().y(), under.y(), 3);
    testsupport::Snapshot(*chooser.BoxBonus, "extrasignalchooser_list");

    // A click on SpO2 ticks it.
    const QRect spo2 = chooser.BoxBonus->visualItemRect(chooser.BoxBonus->item(M::ItemSpo2));
    // Sent to the viewport because visualItemRect gives its rectangle in viewport coordinates.
    testsupport::ClickAt(chooser.BoxBonus->viewport(), spo2.center());
    EXPECT_TRUE(chooser.Model.Chosen(M::ItemSpo2));
    EXPECT_EQ(chooser.BoxBonus->item(M::ItemSpo2)->checkState(), Qt::Checked);
    // The header takes no clicks.
    const QRect header = chooser.BoxBonus->visualItemRect(chooser.BoxBonus->item(M::ItemHeader));
    // The header is a strip only 4 pixels high, so its centre is used to be sure of hitting it and
    // not the item beside it.
    EXPECT_EQ(header.height(), 4);
    testsupport::ClickAt(chooser.BoxBonus->viewport(), header.center());
    EXPECT_TRUE(chooser.Model.Chosen(M::ItemSpo2));

    // Closing the list releases the button.
    chooser.BoxBonus->hide();
    EXPECT_FALSE(chooser.ButtonBonus->isChecked());
    testsupport::Snapshot(window, "extrasignalchooser");
}

} // namespace
