/*
 * Checks the rhythm strip report from its strip arithmetic up to the printed pages. The first
 * tests call the model and the bar function directly on small inputs, with no form. The later ones
 * fill the study's report items and run the form, which goes through its bands twice, a counting
 * pass and then a printing pass. Whatever a band handler gathers therefore has to be emptied
 * between the passes, or the expectations would see both.
 */
#include "reports/forms/hrv/rhythmreport.h"

#include <gtest/gtest.h>

#include "core/format.h"
#include "reports/pictures/atomprint.h"
#include "tests/reports/rhythmformkit.h"
#include "study/reportitems/reportitems.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

// One fragment with the strips expected from it. Neighbouring strips share their border complex,
// so each starts where the previous one ended: 5..255 at capacity 100 gives 5..105, 105..205 and
// 205..305. The last strip runs on past the fragment's end to its full width unless the study ends
// first.
struct StripCase
{
    // Both ends are inclusive, so 0..9 counts as 10 complexes and 0..10 as 11.
    std::int32_t first, last, complexes;
    int capacity;
    // First, Last, Number, LastStrip, SpanLast of each strip
    std::vector<std::array<std::int32_t, 5>> strips;
};

TEST(RhythmReportModel, CutsFragmentsIntoOverlappingWholeStrips)
{
    const StripCase cases[] = {
        { 0, 9, 1000, 100, {} }, // 10 complexes print nothing
        { 0, 10, 1000, 100, { { 0, 100, 0, 1, 100 } } }, // 11 one whole strip
        { 5, 255, 1000, 100, { { 5, 105, 0, 0, 305 }, { 105, 205, 1, 0, 305 }, { 205, 305, 2, 1, 305 } } },
        { 0, 215, 1000, 100, { { 0, 100, 0, 0, 300 }, { 100, 200, 1, 0, 300 }, { 200, 300, 2, 1, 300 } } },
        { 0, 205, 1000, 100, { { 0, 100, 0, 0, 200 }, { 100, 200, 1, 1, 200 } } }, // 6 left over
        // Beyond the beats (re-analysed since): clamped to the last complex.
        { 900, 5000, 1000, 50, { { 900, 950, 0, 0, 999 }, { 950, 999, 1, 1, 999 } } },
        { -20, 30, 1000, 100, { { 0, 100, 0, 1, 100 } } },
        { 995, 5000, 1000, 100, {} },
        { 0, 500, 1000, 0, {} }, // no bar fits: nothing instead of strips without end
        { 0, 500, 0, 100, {} },
        { 300, 100, 1000, 100, {} },
    };
    for (const StripCase& c : cases) {
        TRhythmReportModel model;
        // A single site is passed, so every strip must name item 0.
        const TRhythmSite site { c.first, c.last, "" };
        model.Build(std::span(&site, 1), c.complexes, c.capacity);
        std::vector<std::array<std::int32_t, 5>> strips;
        for (const RhythmStrip& s : model.Strips()) {
            strips.push_back({ s.First, s.Last, s.Number, s.LastStrip ? 1 : 0, s.SpanLast });
            EXPECT_EQ(s.Item, 0);
        }
        EXPECT_EQ(strips, c.strips) << c.first << ".." << c.last << " of " << c.complexes;
    }
}

TEST(RhythmReportModel, BarsTakeRrInMsAndTheColourOfTheirPair)
{
    mainstudy::Study study(5);
    const char classes[] = { 'N', 'N', 'V', 'A', 'N' };
    for (int i = 0; i < 5; ++i) {
        study.beat(i).Class = classes[i];
        // Rr is in samples of 4 ms, so beat 1 with 151 must come out as 604 ms. Beat 0 keeps 0
        // because no beat precedes it.
        study.beat(i).Rr = static_cast<std::int16_t>(i == 0 ? 0 : 150 + i);
    }
    TColorTable colors;
    // Each colour repeats its table index in its hex digits, so a failed comparison shows which
    // entry was picked.
    colors.SetColor(29, 0x000029);
    colors.SetColor(30, 0x000030);
    colors.SetColor(31, 0x000031);
    const TComplexList& beats = study.research.Results->Complexes;
    // No previous complex, N after N, V after N, A after V, N after A.
    const TColor colored[] = { 0x31, 0x29, 0x30, 0x31, 0x31 };
    // Without colour only a normal beat after a normal beat is black; every other pair shares one
    // grey.
    const TColor black[] = { 0x6E6E6E, 0, 0x6E6E6E, 0x6E6E6E, 0x6E6E6E };
    for (int i = 0; i < 5; ++i) {
        TAtomBar bar;
        RhythmBarInfo(beats, i, true, colors, bar);
        EXPECT_EQ(bar.Color, colored[i]) << i;
        EXPECT_EQ(bar.Value, i == 0 ? 0 : (150 + i) * 4) << i;
        EXPECT_EQ(bar.Position, 1000 + 200 * i);
        // The same bar is filled again, so this call must overwrite the colour left by the first.
        RhythmBarInfo(beats, i, false, colors, bar);
        EXPECT_EQ(bar.Color, black[i]) << i;
    }
}

// Beat 100 lies at sample 21000, which is 84 whole seconds and gives 10:01:24. The hour is fixed,
// so the result holds only for indexes below 4495, where the minutes would reach 60.
QString beatTime(int index)
{
    // The study starts at 10:00:00; beat i lies 1000 + 200 i samples in.
    const int seconds = (1000 + 200 * index) / 250;
    return QString::fromStdString(core::Format("10:%02d:%02d", seconds / 60, seconds % 60));
}

TEST(RhythmReport, LongFragmentsGoOnOverStripsAndPagesWithTheirNoteUnderTheLast)
{
    FormRun<TRhythmReport> r;
    TRhythmReportItems& items = r.research().Report->Rhythm;
    items.AddItem(TRhythmSite { 100, 3000, "Эпизод фибрилляции\nна фоне нагрузки" });
    items.AddItem(TRhythmSite { 5000, 5009, "Не печатается" }); // 10 complexes
    items.AddItem(TRhythmSite { 6000, 6010, "Короткий" });
    std::vector<Printed> printed;
    std::vector<Printed> counted;
    rhythmform::Watch(*r.form->DataBand, *r.form, *r.form->DataBand, printed);
    // What the counting pass recorded is kept aside, leaving the list to the printing pass for the
    // comparison below.
    r.betweenPasses = [&] {
        counted = printed;
        printed.clear();
    };
    for (const double dpi : { 300.0, 600.0 }) {
        // The list still holds the printing pass of the previous resolution.
        printed.clear();
        r.prepare(dpi);
        // Both passes make the same strips on the same pages.
        EXPECT_EQ(printed, counted) << dpi;
        EXPECT_TRUE(r.form->Model().Strips().empty()); // freed after the print
    }
    ASSERT_GE(printed.size(), 4u);
    // From here on the counts describe the 600 dpi run, the last one prepared.
    const int strips = static_cast<int>(printed.size());
    int continued = 0, notes = 0;
    for (std::size_t page = 0; page < r.pages.size(); ++page) {
        continued += r.count(static_cast<int>(page), QStringLiteral("Продолжение"));
        notes += r.count(static_cast<int>(page), QStringLiteral("Эпизод фибрилляции"));
        EXPECT_TRUE(r.onPage(static_cast<int>(page), QStringLiteral("Фрагменты ритмограммы"))) << page;
        EXPECT_EQ(r.count(static_cast<int>(page), QStringLiteral("Не печатается")), 0);
    }
    // Every strip of the long fragment but its first says it continues; the short one is one strip.
    EXPECT_EQ(continued, strips - 2);
    // The note's first line turns up once in the whole report although its fragment fills several
    // strips.
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(r.onPage(static_cast<int>(r.pages.size()) - 1, QStringLiteral("Короткий")));
    r.savePages("rhythm-report");
}

TEST(RhythmReport, EveryStripSpansToTheLastComplexOfItsFragmentsLastStrip)
{
    FormRun<TRhythmReport> r;
    TRhythmReportItems& items = r.research().Report->Rhythm;
    items.AddItem(TRhythmSite { 100, 1200, "" });
    std::vector<QString> captions;
    // The image is reused by the strips, so its texts are read right after each band prints.
    r.form->DataBand->AfterPrint = [&](gui::ReportBand&) {
        for (const QString& text : picturetest::Texts(r.form->AtomImage->Picture))
            if (text.contains(QStringLiteral(" - ")))
                captions.push_back(text);
    };
    r.betweenPasses = [&] { captions.clear(); };
    r.prepare();
    ASSERT_GE(captions.size(), 2u);
    TAtomPrint probe;
    probe.Resolution = 300;
    const int capacity = probe.Capacity(r.form->AtomImage->Width * 0.1);
    const int stripCount = static_cast<int>(captions.size());
    // Each strip moves on by the full capacity because the border complex is shared, just as 5 + 3
    // * 100 gives 305 in the model's table. This holds only while the last strip ends before the
    // study does.
    const int spanLast = 100 + stripCount * capacity;
    for (const QString& caption : captions)
        EXPECT_EQ(caption, beatTime(100) + QStringLiteral(" - ") + beatTime(spanLast));
}

TEST(RhythmReport, ABandThatDoesNotFitStartsANewPageAndTheLastReachesTheFooter)
{
    FormRun<TRhythmReport> r;
    TRhythmReportItems& items = r.research().Report->Rhythm;
    // Fragments of 21 complexes take one strip each, so seven bands are expected. Every second one
    // has a note.
    for (int i = 0; i < 7; ++i)
        items.AddItem(TRhythmSite { 1000 * i, 1000 * i + 20, i % 2 == 0 ? "" : "Примечание" });
    std::vector<double> bottoms;
    std::vector<int> pages;
    r.form->DataBand->AfterPrint = [&](gui::ReportBand&) {
        bottoms.push_back(r.form->CurrentY());
        pages.push_back(r.form->PageNumber());
    };
    r.betweenPasses = [&] {
        bottoms.clear();
        pages.clear();
    };
    r.prepare();
    ASSERT_EQ(bottoms.size(), 7u);
    // The height at which the page footer begins, measured from the top of the page.
    const double footer = r.form->PageLength - r.form->BottomMargin - r.form->PageFooter->Height;
    // Without a page break the check of full pages would say nothing about any page but the last.
    ASSERT_GT(pages.back(), 1);
    for (std::size_t i = 0; i < bottoms.size(); ++i) {
        // The first condition guards the second: for the last band there is no next page number to
        // read.
        const bool lastOfPage = i + 1 == bottoms.size() || pages[i + 1] != pages[i];
        if (lastOfPage)
            EXPECT_NEAR(bottoms[i], footer, 0.01) << i;
        else
            EXPECT_LT(bottoms[i], footer - 1) << i;
    }
}

} // namespace
