/*
 * Checks the report that prints rhythm episodes as captioned ECG strips: the naming of episodes,
 * their layout over rows and pages, the scale in the title and the choice of leads. Most tests
 * fill the results held by a FormRun, call prepare and then read the texts of the finished pages;
 * episodes and settings therefore have to be in place before prepare. The strips stand two to a
 * row and four rows to a page, in the order of the included episodes. The last test builds its own
 * environment around a synthetic signal and saves the page as a picture.
 */
#include "reports/forms/rhythm/episreport.h"

#include <gtest/gtest.h>

#include "reports/pictures/ecgprint.h"
#include "tests/reports/environmentkit.h"
#include "tests/reports/picturetestkit.h"
#include "tests/reports/rhythmformkit.h"
#include "study/signal/ecgsource.h"
#include "support/studybuilder.h"

namespace {

using rhythmform::FormRun;
using rhythmform::Printed;

// Episodes stand 300000 samples apart, which is 20 minutes at 250 samples a second, and start as
// type 256 without a comment. Positions restart at 200000 on every call, so a second call repeats
// the positions of the first, and only include tells the two sets apart.
void addEpisodes(TRecognize& results, int count, std::uint8_t include = 1)
{
    for (int i = 0; i < count; ++i)
        results.Episodes.Items.push_back(TEpisode { 200000 + 300000 * i, 256, {}, include });
}

TEST(EpisReport, NamesByTypeUnlessTheEpisodeHasItsOwn)
{
    struct Case
    {
        int type;
        const char* comment;
        const char* name;
    };
    // Types 269 and 273 have no name of their own and give an empty text, but a comment replaces
    // the name of any type tested, even of such a one.
    for (const Case c : { Case { 256, "", "Желудочковая экстрасистола" }, Case { 266, "", "Пауза" },
             Case { 272, "", "Наджелудочковая квадригеминия" }, Case { 513, "", "Брадикардия" },
             Case { 514, "", "Макс пробежка жел тахикардии" }, Case { 517, "", "Минимальная ЧСС" },
             Case { 518, "", "Максимальная ЧСС" }, Case { 269, "", "" }, Case { 273, "", "" },
             Case { 256, "Эпизод на приеме", "Эпизод на приеме" }, Case { 269, "Свое", "Свое" } })
        EXPECT_EQ(EpisodeName(c.type, c.comment), c.name) << c.type;
}

TEST(EpisReport, NineEpisodesFillPageOneAndOneStripOfPageTwo)
{
    std::vector<std::int32_t> centres;
    // The same positions that addEpisodes gives its episodes, so the two formulas have to change
    // together.
    for (int i = 0; i < 9; ++i)
        centres.push_back(200000 + 300000 * i);
    FormRun<TEpisReport> r(21600000, centres);
    addEpisodes(r.results(), 9);
    // These take indexes 9 to 11 in the list, and the index check below shows that none of them
    // reaches the model.
    addEpisodes(r.results(), 3, 0); // left out of the report
    r.results().Episodes.Items[1].Comment = "Эпизод на приеме";
    r.results().Episodes.Items[2].Type = 517;
    r.results().Episodes.Items[3].Type = 518;
    // The watch collects rows while the form is being prepared, so it has to be attached before
    // that call.
    rhythmform::RowWatch watch(r);
    r.prepare();

    EXPECT_EQ(r.form->Model().EpisodeIndexes(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    ASSERT_EQ(r.pages.size(), 2u);
    // Nine episodes need only five rows, yet the second page is filled up to its four, so rows 5
    // to 7 are printed without a strip.
    EXPECT_EQ(watch.rows,
        (std::vector<Printed> { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 1, 3 }, { 2, 4 }, { 2, 5 }, { 2, 6 }, { 2, 7 } }));
    EXPECT_EQ(r.count(0, QStringLiteral("ЧСС: 75")), 8);
    EXPECT_EQ(r.count(1, QStringLiteral("ЧСС: 75")), 1);
    r.expectOnPage(0, { "Эпизод на приеме", "Минимальная ЧСС", "Максимальная ЧСС" });
    // Eight strips on the page, less the one with its own comment and the two whose types were
    // changed.
    EXPECT_EQ(r.count(0, QStringLiteral("Желудочковая экстрасистола")), 5);
    EXPECT_TRUE(r.onPage(1, QStringLiteral("Эпизоды нарушений ритма")));
    // The second page's strip on the left, the rest of it empty.
    const TEpisodeStrip left = r.form->Model().Strip(r.research(), 4, 0);
    // Row 4 starts at strip 4 * 2 = 8, the ninth and last included episode. Its right-hand cell
    // would be strip 9, which does not exist although the episode list goes on with excluded
    // entries.
    const TEpisodeStrip right = r.form->Model().Strip(r.research(), 4, 1);
    EXPECT_TRUE(left.Shown);
    EXPECT_EQ(left.Position, 200000 + 300000 * 8);
    EXPECT_FALSE(right.Shown);
    EXPECT_FALSE(r.form->Model().Strip(r.research(), 5, 0).Shown);
    r.savePages("episodes-report");
}

// Each strip is drawn clipped to its cell: its trace and grid, which run on past the cell, leave
// the captions under the strips and the heading over them clear on paper, so every text of the
// form passes the printed-text check, on the printed pages as on the preview's.
TEST(EpisReport, EveryTextStandsClearOfTheStrips)
{
    std::vector<std::int32_t> centres;
    for (int i = 0; i < 4; ++i)
        centres.push_back(200000 + 300000 * i);
    FormRun<TEpisReport> r(21600000, centres);
    addEpisodes(r.results(), 4);
    for (double dpi : { 110.0, 300.0, 600.0 }) {
        // Each pass prepares the same form again at another resolution, and the single page
        // expected below shows that the new pages replace the earlier ones.
        r.prepare(dpi);
        ASSERT_EQ(r.pages.size(), 1u) << dpi;
        EXPECT_EQ(r.count(0, QStringLiteral("ЧСС: 75")), 4) << dpi;
        EXPECT_EQ(picturetest::Misfits(r.printed), "") << dpi;
        EXPECT_EQ(picturetest::Misfits(r.previewed), "") << "preview " << dpi;
    }
}

TEST(EpisReport, TheTitleGivesTheStripsScale)
{
    FormRun<TEpisReport> r;
    struct Case
    {
        int amplitude, speed;
        const char* text;
    };
    for (const Case c : { Case { 1, 0, "10 мм/мВ, 12,5 мм/сек" }, Case { 1, 1, "10 мм/мВ, 25 мм/сек" },
             Case { 3, 2, "20 мм/мВ, 50 мм/сек" } }) {
        // Both settings are indexes into scales, not the scales themselves: amplitude 1 is 10
        // mm/mV and 3 is 20, speeds 0, 1 and 2 are 12.5, 25 and 50 mm/s.
        r.settings.VioAmpl = c.amplitude;
        r.settings.VioSpeed = c.speed;
        r.prepare();
        EXPECT_TRUE(r.onPage(0, QString::fromUtf8(c.text))) << c.text;
    }
    // No included episode: the title band alone.
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.form->DataBand->Lines.empty());
}

TEST(EpisReport, AllLeadsShowsEveryRecordedLeadAndThePacemakerChannel)
{
    FormRun<TEpisReport> r;
    TEcgSource& signal = *r.research().Signal;
    signal.Channels = 3;
    // Channels includes the auxiliary one, so 3 - 1 leaves two ECG leads; that is why Lead3 stays
    // off even when all leads are asked for.
    signal.AuxChannels = 1; // two leads and the pacemaker channel
    r.research().Lead1Used = false;
    r.research().Lead2Used = true;
    r.research().Lead3Used = false;
    const TEpisodeLeads all = EpisodeLeads(r.research(), true);
    EXPECT_TRUE(all.Lead1);
    EXPECT_TRUE(all.Lead2);
    EXPECT_FALSE(all.Lead3);
    EXPECT_TRUE(all.Pacer);
    // Without the all-leads choice the LeadUsed flags decide, and the pacemaker channel is left
    // out although it was recorded.
    const TEpisodeLeads analysed = EpisodeLeads(r.research(), false);
    EXPECT_FALSE(analysed.Lead1);
    EXPECT_TRUE(analysed.Lead2);
    EXPECT_FALSE(analysed.Lead3);
    EXPECT_FALSE(analysed.Pacer);
}

} // namespace

namespace {

// The strips of a recorded signal, for people to look at: two leads and a pacemaker channel,
// every fifth beat premature and ventricular.
TEST(EpisReport, StripsOfARecordedSignalAsTheyPrint)
{
    testsupport::SyntheticOptions o;
    // Ten minutes at 250 frames a second, long enough to hold more than the six premature beats
    // the report needs.
    o.Frames = 250 * 600;
    o.Leads = 2;
    o.PacemakerChannel = true;
    o.PvcEvery = 5;
    testsupport::BuiltStudy built(o);
    TReportRunState run;
    TReportOptions options;
    options.ColorReport = true;
    TAppSettings settings;
    TReportEnvironment environment = reporttest::EnvironmentOver(run, options, built.Study.get());
    // The environment keeps a pointer to settings, which is declared before the form and so
    // outlives it.
    environment.Settings = &settings;
    // A fixed clock, at noon by its .5 of a day, keeps the saved page from depending on when the
    // test runs.
    environment.Now = [] { return TDateTime(46000.5); };
    TRecognize& results = *built.Study->Results;
    // Takes the first six single events and centres each episode on the middle of its event. Six
    // strips fill three of the four rows, so they stay on one page.
    for (const TViolate& event : results.Violates.Single)
        if (results.Episodes.Items.size() < 6)
            results.Episodes.Items.push_back(TEpisode { formats::ViolateMidpoint(event), event.Type, {}, 1 });
    TEpisReport form(environment);
    gui::PageStore pages;
    // Set by hand because this test does not go through FormRun: the resolution repeats the one
    // given to Prepare, and the total matches the single page expected below.
    run.Resolution = 150;
    run.TotalPages = 1;
    ASSERT_TRUE(form.Prepare(150, pages));
    ASSERT_EQ(pages.PageCount(), 1);
    const QStringList texts = picturetest::Texts(pages.Page(0).Picture);
    EXPECT_EQ(texts.count(QStringLiteral("Желудочковая экстрасистола")), 6);
    EXPECT_TRUE(picturetest::SavePage(pages.Page(0), "episodes-report-signal.png"));
}

} // namespace
