/*
 * Checks the state behind the ECG fragment dialog and the page arithmetic of its reports, using
 * plain values and no window. Settings enter the model through Show, the setters change format,
 * channels and scales under the model's rules, and ReadControls hands the settings back and
 * records the format in a store the model only points to. The later tests turn such settings into
 * fragments and printouts, then check strip heights, print order, placement on one page and page
 * centres.
 */
#include "reports/forms/ecg/ecgfrgmmodel.h"

#include <gtest/gtest.h>

#include "reports/forms/ecg/ecgfrgmlayout.h"
#include "reports/forms/ecg/multiecgreport.h"

namespace {

constexpr std::array<bool, 4> kAllRows { true, true, true, true };
const std::vector<int> kAmplitudes { 5, 10, 20 };
// Speeds are tenths of a millimetre per second, so that 12.5 mm/s stays an integer; amplitudes are
// whole mm/mV.
const std::vector<int> kSpeeds { 125, 250, 500 };

struct Dialog
{
    TFrgmLastFormats last;
    TEcgFrgmModel model;

    explicit Dialog(bool printMode, bool oneInterval = true, TEcgFrgmSettings s = {},
        std::array<bool, 4> rows = kAllRows)
    {
        // The model keeps a pointer, so the store has to be set before Show picks the starting
        // format and has to live as long as the model.
        model.LastFormats = &last;
        s.PrintMode = printMode;
        model.Show(s, rows, oneInterval, kAmplitudes, kSpeeds);
    }
};

TEST(EcgFrgmModel, FormatOfTheModeLastChosenInTheRunOrTheModesFirst)
{
    // A fresh store holds -1, nothing chosen yet. A request of -1 then falls to the mode's first
    // format, 0 for print and 2 for adding, while a request such as 1 is taken as it is.
    TFrgmLastFormats last;
    EXPECT_EQ(ResolveFrgmFormat(-1, true, last), 0);
    EXPECT_EQ(ResolveFrgmFormat(-1, false, last), 2);
    EXPECT_EQ(ResolveFrgmFormat(1, false, last), 1);

    // Each mode remembers its own choice when the dialog is read.
    Dialog print(true);
    print.model.ChooseFormat(1);
    print.model.ReadControls();
    EXPECT_EQ(print.last.Print, 1);
    EXPECT_EQ(print.last.Add, -1);
    EXPECT_EQ(ResolveFrgmFormat(-1, true, print.last), 1);
    EXPECT_EQ(ResolveFrgmFormat(-1, false, print.last), 2);
}

TEST(EcgFrgmModel, MultipageBoxOnlyForOneIntervalInPrintMode)
{
    struct Case
    {
        bool print, oneInterval, enabled, visible;
    };
    // Visibility follows print mode alone; enabling also needs a single interval. Ticking a
    // disabled box has no effect, so Multipage() ends equal to the enabled column.
    for (const Case c : { Case { true, true, true, true }, Case { true, false, false, true },
             Case { false, true, false, false }, Case { false, false, false, false } }) {
        Dialog d(c.print, c.oneInterval);
        EXPECT_EQ(d.model.MultipageEnabled(), c.enabled) << c.print << c.oneInterval;
        EXPECT_EQ(d.model.MultipageVisible(), c.visible) << c.print << c.oneInterval;
        d.model.SetMultipage(true);
        EXPECT_EQ(d.model.Multipage(), c.enabled);
    }
}

TEST(EcgFrgmModel, MultipageRefusesFormatZeroAndDisablesTheComment)
{
    // Format 0 at show and no other before it: the expanded view alone.
    Dialog first(true);
    ASSERT_EQ(first.model.Format(), 0);
    first.model.SetMultipage(true);
    EXPECT_EQ(first.model.Format(), 1);
    EXPECT_FALSE(first.model.CommentEnabled());
    EXPECT_TRUE(first.model.ExpandedScalesEnabled());
    EXPECT_FALSE(first.model.StandardScalesEnabled());

    // Standard view, then both, then the box: back to the standard view.
    Dialog back(true);
    back.model.ChooseFormat(2);
    // Format 2 is remembered when 0 replaces it; without that earlier choice the box would lead to
    // 1, as above.
    back.model.ChooseFormat(0);
    back.model.SetMultipage(true);
    EXPECT_EQ(back.model.Format(), 2);
    // Choosing format 0 with the box on leaves the list where it was.
    back.model.ChooseFormat(0);
    EXPECT_EQ(back.model.Format(), 2);
    EXPECT_FALSE(back.model.ExpandedScalesEnabled());
    EXPECT_TRUE(back.model.StandardScalesEnabled());
    back.model.SetMultipage(false);
    EXPECT_TRUE(back.model.CommentEnabled());
    back.model.ChooseFormat(0);
    EXPECT_EQ(back.model.Format(), 0);
}

TEST(EcgFrgmModel, OneChannelAlwaysStaysCheckedAndDisabledRowsAreNotSelected)
{
    TEcgFrgmSettings s;
    s.ShowLead1 = s.ShowLead3 = s.ShowPacer = false;
    s.DiscLead = 1;
    Dialog d(false, false, s, { true, true, true, false });
    // Row 1 is the only one checked, so this is refused. Once row 0 is checked too, the same call
    // goes through.
    d.model.SetChecked(1, false);
    EXPECT_TRUE(d.model.Checked(1));
    d.model.SetChecked(0, true);
    d.model.SetChecked(1, false);
    EXPECT_FALSE(d.model.Checked(1));
    EXPECT_TRUE(d.model.Checked(0));

    d.model.SelectRow(3); // the study has no pacemaker channel
    EXPECT_EQ(d.model.SelectedRow(), 1);
    // Selection and check marks are independent: row 2 is unchecked, yet it can be selected and is
    // read back as DiscLead 2.
    d.model.SelectRow(2);
    EXPECT_EQ(d.model.SelectedRow(), 2);
    const TEcgFrgmSettings read = d.model.ReadControls();
    EXPECT_EQ(read.DiscLead, 2);
    EXPECT_TRUE(read.ShowLead1);
    EXPECT_FALSE(read.ShowLead2);
}

TEST(EcgFrgmModel, ScaleCombosListTheProgramsValuesAndAppendAMissingOne)
{
    // A stored -12 is shown as 12, and the unlisted 15 goes to the end without sorting, hence
    // index 4 after four listed values.
    const TScaleChoice amplitudes = ScaleChoiceOf({ 5, 10, -12, 20 }, 15, true);
    EXPECT_EQ(amplitudes.Texts,
        (std::vector<std::string> { "5 мм/мВ", "10 мм/мВ", "12 мм/мВ", "20 мм/мВ", "15 мм/мВ" }));
    EXPECT_EQ(amplitudes.Selected, 4);
    const TScaleChoice speeds = ScaleChoiceOf(kSpeeds, 125, false);
    EXPECT_EQ(speeds.Texts, (std::vector<std::string> { "12,5 мм/сек", "25 мм/сек", "50 мм/сек" }));
    EXPECT_EQ(speeds.Selected, 0);
    // A user's value, held negated, is found by its magnitude.
    EXPECT_EQ(ScaleChoiceOf({ 5, -12 }, 12, true).Selected, 1);

    TEcgFrgmSettings s;
    s.StdAmplitude = 15;
    s.DiscSpeed = 370;
    Dialog d(true, true, s);
    // The first argument picks the expanded view over the standard one, the second picks amplitude
    // over speed.
    EXPECT_EQ(d.model.Scale(false, true).Texts.back(), "15 мм/мВ");
    EXPECT_EQ(d.model.Scale(true, false).Texts.back(), "37 мм/сек");
    // Index 2 is the listed 20; the appended 15 sits at index 3. The unlisted speed 370 survives
    // reading because it is still the chosen entry.
    d.model.ChooseScale(false, true, 2);
    EXPECT_EQ(d.model.ReadControls().StdAmplitude, 20);
    EXPECT_EQ(d.model.ReadControls().DiscSpeed, 370);
}

TEST(EcgFrgmModel, FragmentsAndPrintoutsFromTheFields)
{
    TEcgFrgmSettings s;
    s.Position = 123456;
    s.Format = 0;
    s.ShowLead2 = false;
    s.DiscLead = 3;
    s.StdAmplitude = 20;
    s.StdSpeed = 500;
    s.DiscAmplitude = 5;
    s.DiscSpeed = 125;
    s.Comment = "Эпизод";
    const TEcgFragment f = EcgFragmentOf(s);
    EXPECT_EQ(f.Position, 123456);
    EXPECT_EQ(FragmentStdAmplitude(f), 20);
    EXPECT_EQ(FragmentDiscAmplitude(f), 5);
    EXPECT_EQ(FragmentStdSpeed(f), 500);
    EXPECT_EQ(FragmentDiscSpeed(f), 125);
    EXPECT_EQ(FragmentDiscLead(f), 3);
    EXPECT_EQ(FragmentChannelCount(f), 3);
    EXPECT_FALSE(FragmentChannel(f, 1));
    // The low bits hold the expanded view's channel, 3, and bits 16 to 19 one flag per channel
    // counted from 0. Channel 1 is hidden, so bit 17 is clear.
    EXPECT_EQ(f.Flags, 3 | 1 << 16 | 1 << 18 | 1 << 19);
    EXPECT_EQ(f.Note, "Эпизод");

    struct Case
    {
        int format;
        int channels;
        int discLead;
        int multiAmplitude;
        int multiDisc;
    };
    // One page takes both views for format 0, no strip channels for 1 and no expanded channel (-1)
    // for 2. Several pages carry a single view, so format 0 acts like 1 with the expanded
    // amplitude 5, and only format 2 uses the standard 20.
    for (const Case c : { Case { 0, 3, 3, 5, 3 }, Case { 1, 0, 3, 5, 3 }, Case { 2, 3, -1, 20, -1 } }) {
        s.Format = c.format;
        const TFrgmPrintout one = FrgmPrintoutOf(s);
        EXPECT_EQ(std::count(one.Channels.begin(), one.Channels.end(), true), c.channels) << c.format;
        EXPECT_EQ(one.DiscLead, c.discLead) << c.format;
        const TMultiPrintout many = MultiPrintoutOf(s);
        EXPECT_EQ(many.Amplitude, c.multiAmplitude) << c.format;
        EXPECT_EQ(many.DiscLead, c.multiDisc) << c.format;
        EXPECT_EQ(std::count(many.Channels.begin(), many.Channels.end(), true), c.format == 2 ? 3 : 0);
    }
}

TEST(EcgFragmentLayout, StripRowsAreThreeMillivoltsInWholeCentimetres)
{
    // Each row is 3 mV times the amplitude, rounded up to 10 mm, and the strip adds 20 mm once: 3
    // x 30 + 20 = 110 for three channels at 10 mm/mV.
    EXPECT_EQ(FragmentStripHeightMm(1, 5), 40); // 15 mm rounded to 20
    EXPECT_EQ(FragmentStripHeightMm(1, 10), 50);
    EXPECT_EQ(FragmentStripHeightMm(1, 20), 80); // 60 mm a row
    EXPECT_EQ(FragmentStripHeightMm(3, 10), 110);
}

TEST(EcgFragmentLayout, PrintOrderPutsExpandedViewsFirstAndKeepsTheList)
{
    TEcgReportItems items;
    for (const auto& [position, format] : { std::pair { 100, 2 }, { 200, 0 }, { 300, 1 }, { 50, 2 } }) {
        TEcgFragment f;
        f.Position = position;
        f.Format = format;
        items.AddItem(f);
    }
    // The order is a list of indexes, so the items are not moved. They stand as 50, 100, 200, 300;
    // formats 0 and 1 print before format 2, each group by position, which gives indexes 2, 3, 0,
    // 1.
    const std::vector<int> order = EcgPrintOrder(items.Items());
    std::vector<int> positions;
    for (const int i : order)
        positions.push_back(items.Items()[static_cast<std::size_t>(i)].Position);
    EXPECT_EQ(positions, (std::vector<int> { 200, 300, 50, 100 }));
    EXPECT_EQ(items.Items().front().Position, 50);
    EXPECT_EQ(items.Items().back().Position, 300);
}

TEST(EcgFragmentLayout, OnePagePicturesShareTheBand)
{
    // 10 mm/mV, three channels: a strip of 110 mm above a note of 20 mm.
    const TFrgmPlacement both = PlaceFrgmPictures(2500, 200, 3, 10, true, true);
    // Placement works in tenths of a millimetre, so 110 mm is 1100. The strip top is 1170.9, which
    // leaves 1112.7 for the expanded view.
    EXPECT_DOUBLE_EQ(both.StripHeight, 1100);
    EXPECT_DOUBLE_EQ(both.StripTop, 2500 - 1100 - 200 - 29.1);
    EXPECT_DOUBLE_EQ(both.DiscHeight, both.StripTop - 58.2);
    EXPECT_TRUE(both.Disclosure);
    // Little room: the strip takes all of it and the expanded view is left out.
    const TFrgmPlacement tight = PlaceFrgmPictures(1300, 0, 4, 10, true, true);
    EXPECT_DOUBLE_EQ(tight.StripHeight, 1300 - 58.2);
    EXPECT_FALSE(tight.Disclosure);
    const TFrgmPlacement alone = PlaceFrgmPictures(2500, 200, 0, 10, false, true);
    EXPECT_DOUBLE_EQ(alone.DiscHeight, 2500 - 200 - 58.2);
    EXPECT_DOUBLE_EQ(alone.DiscTop, 29.1);

    EXPECT_EQ(FragmentRateText(72, false), QStringLiteral("ЧСС: 72 уд/мин"));
    EXPECT_EQ(FragmentRateText(72, true), QStringLiteral("Средняя ЧСС: 72 уд/мин"));
    EXPECT_TRUE(FragmentRateText(0, true).isEmpty());
}

TEST(MultiEcgPages, OnePagePerPieceCentredWithinTheSignal)
{
    struct Case
    {
        // Both ends are inclusive, and -1 for both asks for the whole signal.
        std::int64_t first, last, perPage, lastSample;
        std::vector<std::int32_t> centres;
    };
    // Centres start half a page after the first sample and step by a page, each held to the last
    // sample: for 2900 to 2999 the centre 3400 becomes 2999.
    const Case cases[] = {
        { 1000, 1999, 1000, 100000, { 1500 } }, // exactly one page
        { 1000, 2000, 1000, 100000, { 1500, 2500 } },
        { 1000, 999, 1000, 100000, { 1500 } }, // nothing selected still prints the start
        // The whole signal: the last page would be centred at 2500, past the last sample.
        { -1, -1, 1000, 2399, { 500, 1500, 2399 } },
        { 2900, 2999, 1000, 2999, { 2999 } },
        { 0, 10, 0, 2999, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } }, // no capacity: a sample a page
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiEcgPageCentres(c.first, c.last, c.perPage, c.lastSample), c.centres) << c.first << ".." << c.last;
}

} // namespace
