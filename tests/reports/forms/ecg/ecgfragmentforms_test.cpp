/*
 * Runs three ECG forms over a synthetic recording: the report's fragment list, the printout of one
 * fragment and the printout of a long selection. Positions are sample numbers and form heights are
 * tenths of a millimetre. A run goes through a counting pass and a printing pass, and handlers
 * hooked on the data band record what each pass did. The checks cover the order of printing, the
 * packing of bands on pages, the cutting of a selection into pages and the stop on a cancel.
 */
#include <any>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/reports/cancelprogress.h"
#include "reports/forms/ecg/ecgfrgmlayout.h"
#include "reports/forms/ecg/ecgreport.h"
#include "reports/forms/ecg/frgmreport.h"
#include "reports/forms/ecg/multiecgreport.h"
#include "tests/reports/rhythmformkit.h"
#include "study/reportitems/reportitems.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

// 250 samples a second for 600 seconds.
constexpr std::int64_t kTenMinutes = 250 * 600;

// Amplitudes and speeds each pack two values, one in the low and one in the high 16 bits, and
// channel k is bit 16 + k of the flags: three channels set bits 16, 17 and 18. The tests show
// `format` 0 printing both views, 1 the expanded view alone and 2 the strip alone.
TEcgFragment fragment(std::int32_t position, int format, int channels = 3, int amplitude = 10, std::string note = {})
{
    TEcgFragment f;
    f.Position = position;
    f.Format = format;
    f.Amplitudes = amplitude | 5 << 16;
    f.Speeds = 250 | 125 << 16;
    f.Flags = 0;
    for (int k = 0; k < channels; ++k)
        f.Flags |= 1 << (16 + k);
    f.Note = std::move(note);
    return f;
}

// A form that prints no page number (the one-page printout) run through both passes at 300 dpi.
template <class Form> struct LoosePages
{
    // Held by reference: the pages and texts end up in the caller's `FormRun`, where `onPage` and
    // `savePages` find them.
    FormRun<Form>& r;
    gui::PageStore counted;

    void prepare()
    {
        r.run = TReportRunState {};
        r.run.CountingPass = true;
        r.form->Prepare(300, counted);
        r.run.TotalPages = counted.PageCount();
        r.run.CountingPass = false;
        r.run.CurrentPage = 0;
        // Only the printed store is emptied here. The tests make a new `LoosePages` for each call,
        // so `counted` starts empty as well.
        r.printed = gui::PageStore {};
        r.form->Prepare(300, r.printed);
        r.pages.clear();
        for (int i = 0; i < r.printed.PageCount(); ++i)
            r.pages.push_back(picturetest::Texts(r.printed.Page(i).Picture));
    }
};

TEST(EcgReport, ExpandedViewsPrintFirstAPageEachAndTheListStaysSorted)
{
    FormRun<TEcgReport> r(kTenMinutes, { 25000, 50000, 75000 });
    TEcgReportItems& items = r.research().Report->Ecg;
    for (const auto& [position, format] : { std::pair { 25000, 2 }, { 50000, 0 }, { 75000, 1 } })
        items.AddItem(fragment(position, format));
    rhythmform::RowWatch watch(r);
    r.prepare();

    std::vector<std::int32_t> printed;
    // `PrintOrder` gives indexes into the list, so the form can print in another order while the
    // list stays sorted by position, as the two checks after the order show.
    for (const int i : r.form->PrintOrder())
        printed.push_back(items.Items()[static_cast<std::size_t>(i)].Position);
    EXPECT_EQ(printed, (std::vector<std::int32_t> { 50000, 75000, 25000 }));
    EXPECT_EQ(items.Items().front().Position, 25000);
    EXPECT_EQ(items.Items().back().Position, 75000);
    ASSERT_EQ(r.pages.size(), 3u);
    EXPECT_EQ(watch.rows, (std::vector<Printed> { { 1, 0 }, { 2, 1 }, { 3, 2 } }));
    for (int page = 0; page < 3; ++page)
        EXPECT_TRUE(r.onPage(page, QStringLiteral("Фрагменты ЭКГ"))) << page;
    // Both views and the expanded view alone show the lead of the expanded view; the strip alone
    // carries the heart rate, which reads as an average under an expanded view shown alone.
    EXPECT_TRUE(r.onPage(0, QStringLiteral("ЧСС: 75 уд/мин")));
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Отведение № 1")));
    EXPECT_TRUE(r.onPage(1, QStringLiteral("Средняя ЧСС: 75 уд/мин")));
    EXPECT_TRUE(r.onPage(2, QStringLiteral("ЧСС: 75 уд/мин")));
    EXPECT_FALSE(r.onPage(2, QStringLiteral("Отведение № 1")));
    r.savePages("ecg-fragments-report");
}

TEST(EcgReport, StandardOnlyFragmentsArePackedAndTheLastBandReachesThePageEnd)
{
    FormRun<TEcgReport> r(kTenMinutes, { 25000, 50000, 75000, 100000 });
    TEcgReportItems& items = r.research().Report->Ecg;
    // Four channels count three strip rows: 3 x 30 + 20 = 110 mm, two to a page with their notes.
    items.AddItem(fragment(25000, 2, 4, 10, "Первый\nвторая строка"));
    items.AddItem(fragment(50000, 2, 4));
    // One channel takes one row: 30 + 20 = 50 mm, the 500 expected below.
    items.AddItem(fragment(75000, 2, 1));
    std::vector<double> heights;
    std::vector<double> rests;
    std::vector<Printed> rows;
    rhythmform::Watch(*r.form->DataBand, *r.form, *r.form->DataBand, rows);
    // The capture copies the band's present handler before the new one replaces it; the
    // measurements are taken first and the old handler is then called, so its work is not lost.
    r.form->DataBand->AfterPrint = [own = r.form->DataBand->AfterPrint, &r, &heights, &rests](gui::ReportBand& b) {
        heights.push_back(r.form->Parts.Strip->Height);
        rests.push_back(r.form->RestOfPage());
        own(b);
    };
    // Both passes print the bands. Dropping the records of the counting pass leaves three entries,
    // one a fragment, instead of six.
    r.betweenPasses = [&] { rows.clear(), heights.clear(), rests.clear(); };
    r.prepare();

    ASSERT_EQ(heights.size(), 3u);
    EXPECT_DOUBLE_EQ(heights[0], 1100);
    EXPECT_DOUBLE_EQ(heights[1], 1100);
    EXPECT_DOUBLE_EQ(heights[2], 500);
    // The first two share page 1; the third does not fit and opens page 2, whose end it reaches.
    EXPECT_EQ(rows, (std::vector<Printed> { { 1, 0 }, { 1, 1 }, { 2, 2 } }));
    EXPECT_GT(rests[0], 1100);
    // The frames of the bands count in the fitting: what is left is thinner than a frame or two.
    EXPECT_NEAR(rests[1], 0, 5);
    EXPECT_NEAR(rests[2], 0, 5);
    EXPECT_TRUE(r.pages[0].join(QLatin1Char(' ')).contains(QStringLiteral("вторая строка")));
    // The height used on a page is back at zero after the run, so nothing of the last page is
    // carried over.
    EXPECT_DOUBLE_EQ(r.form->UsedHeight, 0);
}

TEST(EcgReport, AnExpandedViewLowerThanTwentyMillimetresIsLeftOut)
{
    FormRun<TEcgReport> r(kTenMinutes, { 25000 });
    // 80 mm/mV: 240 mm a row, the strip takes the whole page.
    r.research().Report->Ecg.AddItem(fragment(25000, 0, 3, 80));
    r.prepare();
    // Format 0 asks for both views, but strip rows of 240 mm leave no height for the expanded one.
    // It is switched off and the fragment still prints, with its strip alone.
    EXPECT_FALSE(r.form->Parts.Disc->Enabled);
    EXPECT_TRUE(r.form->Parts.Strip->Enabled);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Отведение № 1")));
    EXPECT_TRUE(r.onPage(0, QStringLiteral("ЧСС: 75 уд/мин")));
}

TEST(FrgmReport, OnePageWithTheStripAboveTheComment)
{
    FormRun<TFrgmReport> r(kTenMinutes, { 25000 });
    r.form->Position = 25000;
    r.form->Comment = QStringLiteral("Комментарий врача");
    LoosePages<TFrgmReport> { r, {} }.prepare();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Фрагмент ЭКГ")));
    EXPECT_FALSE(r.pages[0].join(QLatin1Char(' ')).contains(QStringLiteral("Стр ")));
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Комментарий врача")));
    EXPECT_TRUE(r.onPage(0, QStringLiteral("ЧСС: 75 уд/мин")));
    const gui::ReportImage& strip = *r.form->Parts.Strip;
    const gui::ReportMemo& memo = *r.form->Parts.Note;
    // Four rows of 30 mm and 20 mm more, in tenths of a millimetre: 1400.
    EXPECT_DOUBLE_EQ(strip.Height, (4 * 30 + 20) * 10);
    EXPECT_LT(strip.Top + strip.Height, memo.Top);
    // The parts are stacked with the expanded view on top, then the strip, then the note. The note
    // ends 29.1 above the bottom of the work space, and the same gap parts the expanded view from
    // the strip.
    EXPECT_NEAR(memo.Top + memo.Height, r.form->WorkSpace->Height - 29.1, 0.01);
    EXPECT_NEAR(r.form->Parts.Disc->Top + r.form->Parts.Disc->Height, strip.Top - 29.1, 0.01);
    r.savePages("ecg-fragment-printout");

    // The strip's rows follow the amplitude: 15 mm rounded to 20, and 60 mm.
    for (const auto& [amplitude, row] : { std::pair { 5, 20 }, { 20, 60 } }) {
        r.form->StdAmplitude = amplitude;
        // A single lead leaves one row, so the expected heights are (20 + 20) * 10 = 400 and (60 +
        // 20) * 10 = 800.
        r.form->Shown = { true, false, false, false };
        LoosePages<TFrgmReport> { r, {} }.prepare();
        EXPECT_DOUBLE_EQ(r.form->Parts.Strip->Height, (row + 20) * 10) << amplitude;
    }
}

TEST(MultiEcgReport, PagesOfTheSelectionCountedAndPrintedAlike)
{
    FormRun<TMultiEcgReport> r(kTenMinutes, { 25000 });
    r.form->DiscLead = -1;
    r.form->Speed = 500;
    // Start and end on the same sample are still a selection of one sample and give one page.
    r.form->SelStart = 20000;
    r.form->SelEnd = 20000;
    r.prepare();
    // The page's sample count is asked of the form, so the limits below follow its layout instead
    // of a fixed number.
    const std::int64_t n = r.form->SamplesPerPage();
    ASSERT_GT(n, 0);
    ASSERT_EQ(r.pages.size(), 1u);

    // A selection of exactly one page, then of one sample more.
    r.form->SelEnd = static_cast<std::int32_t>(20000 + n - 1);
    r.prepare();
    EXPECT_EQ(r.pages.size(), 1u);
    r.form->SelEnd = static_cast<std::int32_t>(20000 + n);
    std::vector<std::vector<std::int32_t>> cuts;
    r.form->DataBand->AfterPrint = [&](gui::ReportBand& band) {
        if (band.CurrentLine() == 0)
            cuts.emplace_back();
        cuts.back().push_back(std::any_cast<std::int32_t>(band.CurrentItem()->Object));
    };
    r.prepare();
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0], cuts[1]);
    // A page is named by its middle sample: n / 2 past the start for the first, and n further on
    // for the second.
    EXPECT_EQ(cuts[0],
        (std::vector<std::int32_t> {
            static_cast<std::int32_t>(20000 + n / 2), static_cast<std::int32_t>(20000 + n + n / 2) }));
    EXPECT_EQ(r.pages.size(), 2u);
}

TEST(MultiEcgReport, TheLastPageOfAPrintoutToTheEndIsCentredOnTheLastSample)
{
    const std::int64_t samples = 250 * 40;
    FormRun<TMultiEcgReport> r(samples, { 5000 });
    r.form->DiscLead = -1;
    r.form->Speed = 500;
    r.prepare();
    const std::int64_t n = r.form->SamplesPerPage();
    // The bounds make the case real: above 20, n / 2 - 10 is positive and the second middle falls
    // past the recording; below half the samples, the start stays positive.
    ASSERT_GT(n, 20);
    ASSERT_LT(n, samples / 2);
    // Two pages up to the last sample, the second one's middle n / 2 - 10 samples past it.
    r.form->SelStart = static_cast<std::int32_t>(samples - 1 - n - 10);
    r.form->SelEnd = static_cast<std::int32_t>(samples - 1);
    r.prepare();
    const std::vector<gui::StringsLine>& lines = r.form->DataBand->Lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::any_cast<std::int32_t>(lines[0].Object), r.form->SelStart + n / 2);
    EXPECT_EQ(std::any_cast<std::int32_t>(lines[1].Object), samples - 1);
    EXPECT_EQ(r.pages.size(), 2u);
}

TEST(MultiEcgReport, CancellingInTheProgressWindowStopsAtTheNextPage)
{
    FormRun<TMultiEcgReport> r(kTenMinutes, { 25000 });
    CancelProgress progress(3);
    r.environment.Progress = &progress;
    // The form is built again after the progress is put in the environment, so that it is
    // constructed with it.
    r.form = std::make_unique<TMultiEcgReport>(r.environment);
    r.form->DiscLead = -1;
    r.form->Speed = 500;
    r.form->SelStart = 0;
    // The test above, with the same lead and speed, requires fewer than 5000 samples a page. At
    // that size this selection needs at least five pages, so stopping at two is the cancel's
    // doing.
    r.form->SelEnd = 20000;
    gui::PageStore pages;
    r.run = TReportRunState {};
    r.run.CountingPass = true;
    r.form->Prepare(300, pages);
    EXPECT_TRUE(r.run.Cancelled);
    // Two pages were drawn before the third step saw the cancel.
    EXPECT_EQ(pages.PageCount(), 2);
}

} // namespace
