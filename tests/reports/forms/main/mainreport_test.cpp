/*
 * Runs the main results form over made-up studies and searches the texts of the printed pages.
 * PageRun owns the study, options and run state and gives the form pointers to them, so a test can
 * change them and prepare the same form again. Each prepare replaces the stored page texts, which
 * onPage and expectOnPage then search. The tests follow a conclusion that moves or flows to later
 * pages, result bands that are switched off, and a blood pressure study printed after an ECG one.
 */
#include "reports/forms/main/mainreport.h"

#include <gtest/gtest.h>

#include "tests/reports/mainstudykit.h"
#include "tests/reports/picturetestkit.h"
#include "gui/report/pagestore.h"
#include "study/recordingjournal/journal.h"

namespace {

using picturetest::Texts;

// The main results page of a study of a day (about 100,000 beats), run as the report set runs
// it: a counting pass, then a printing pass with the total it counted.
struct PageRun
{
    mainstudy::Study study;
    TReportRunState run;
    TReportOptions options;
    // Points into this same object, so a PageRun has to stay where it was built. The form is
    // declared after it and is therefore destroyed before the data it refers to.
    TReportEnvironment environment;
    std::unique_ptr<TMainReport> form;
    std::vector<QStringList> pages; // the texts of every page of the printing pass

    explicit PageRun(int beats = 100000, std::uint32_t kind = 0x1)
        : study(beats, kind)
    {
        environment.Run = &run;
        environment.Options = &options;
        environment.Study = &study.research;
        environment.Now = [] { return TDateTime(46000.5); };
        reporttest::NameProgramParts(environment);
        study.research.Journal->Doctor = "Иванов И. И.";
        study.research.Journal->Diagnost = "Петров П. П.";
        study.research.Journal->Assistant = "Сидоров С. С.";
        form = std::make_unique<TMainReport>(environment);
    }

    // Returns the store of the printing pass for tests that save pictures; the page texts are kept
    // in pages.
    gui::PageStore prepare(double dpi = 300)
    {
        gui::PageStore counted;
        // Starts from a fresh state, so that a second run does not inherit the page number or
        // total of the first.
        run = TReportRunState {};
        run.CountingPass = true;
        form->Prepare(dpi, counted);
        run.TotalPages = counted.PageCount();
        run.CountingPass = false;
        // The printing pass numbers its pages from the start again; otherwise its footers would go
        // on from the counted ones.
        run.CurrentPage = 0;
        gui::PageStore printed;
        form->Prepare(dpi, printed);
        // If the two passes broke pages differently, the total printed in the footers would be
        // wrong.
        EXPECT_EQ(printed.PageCount(), counted.PageCount());
        pages.clear();
        for (int i = 0; i < printed.PageCount(); ++i) {
            pages.push_back(Texts(printed.Page(i).Picture));
            // Every footer shows the right total.
            EXPECT_TRUE(pages.back().contains(QStringLiteral("Стр %1 из %2").arg(i + 1).arg(printed.PageCount()))) << i;
        }
        return printed;
    }

    // Joins the texts of a page without separators, so a phrase drawn in several pieces is still
    // found. A page that does not exist gives false, just like missing text, so check the page
    // count before expecting an absence.
    bool onPage(int page, const QString& text) const
    {
        return page < static_cast<int>(pages.size())
            && pages[static_cast<std::size_t>(page)].join(QString()).contains(text);
    }
    void expectOnPage(int page, std::initializer_list<const char*> texts) const
    {
        for (const char* text : texts)
            EXPECT_TRUE(onPage(page, QString::fromUtf8(text))) << "page " << page << ": " << text;
    }
};

TEST(MainReport, AOneLineConclusionWithoutRoomForTheSignaturesMovesToPageTwo)
{
    PageRun r;
    r.study.research.Conclusion = "Синусовый ритм";
    r.options.DoctorSign = true;
    r.options.DiagnostSign = true;
    r.form->TopMargin = 1530; // about a centimetre left under the results of the first page
    r.prepare();
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_TRUE(r.onPage(0, QStringLiteral("См. на странице 2")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Синусовый ритм")));
    // Both signatures fit on one line here, joined by eight blanks.
    r.expectOnPage(1,
        { "Заключение (продолжение)", "Синусовый ритм",
            "Лечащий врач _____________ Иванов И. И.        Врач-диагност" });

    // With room, everything stays on the one page, the signatures under the conclusion.
    PageRun roomy;
    roomy.study.research.Conclusion = "Синусовый ритм";
    roomy.prepare();
    ASSERT_EQ(roomy.pages.size(), 1u);
    EXPECT_TRUE(roomy.onPage(0, QStringLiteral("Синусовый ритм")));
    EXPECT_TRUE(roomy.onPage(0, QStringLiteral("Врач-диагност _____________ Петров П. П.")));
    EXPECT_FALSE(roomy.onPage(0, QStringLiteral("Лечащий врач"))); // only the diagnostician signs by default
    EXPECT_FALSE(roomy.onPage(0, QStringLiteral("Заключение (продолжение)")));
}

// Numbered lines make the flow checkable: strictly rising numbers rule out repeats and wrong
// order, and the tally afterwards finds gaps.
TEST(MainReport, ALongConclusionGoesOnWithNoLineLostOrRepeated)
{
    PageRun r;
    std::string conclusion;
    for (int i = 1; i <= 150; ++i)
        conclusion += "Строка заключения номер " + std::to_string(i) + "\n";
    r.study.research.Conclusion = conclusion;
    const gui::PageStore pages = r.prepare();
    // Three pages or more mean that a continuation page is itself continued.
    ASSERT_GE(r.pages.size(), 3u);
    // One entry more than there are lines, so that a line's number is its index; entry 0 stays
    // unused.
    std::vector<int> seen(151, 0);
    int last = 0;
    for (const QStringList& page : r.pages)
        for (const QString& text : page) {
            static const QString prefix = QStringLiteral("Строка заключения номер ");
            if (!text.startsWith(prefix))
                continue;
            const int n = text.mid(prefix.size()).toInt();
            // A tail that is not a number reads as 0 and fails here too, since last starts at 0.
            ASSERT_GT(n, last) << "out of order";
            last = n;
            ++seen[static_cast<std::size_t>(n)];
        }
    for (int i = 1; i <= 150; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1) << i;
    for (std::size_t p = 1; p < r.pages.size(); ++p)
        EXPECT_TRUE(r.onPage(static_cast<int>(p), QStringLiteral("Заключение (продолжение)"))) << p;
    EXPECT_TRUE(r.onPage(static_cast<int>(r.pages.size()) - 1, QStringLiteral("Врач-диагност")));
    for (int i = 0; i < pages.PageCount(); ++i)
        EXPECT_TRUE(picturetest::SavePage(pages.Page(i), "main-report-page-" + std::to_string(i + 1) + ".png"));
}

TEST(MainReport, BandsFollowThePreferenceAndThePacemaker)
{
    PageRun r;
    r.study.research.PacingType = 22; // DDD
    for (int i = 0; i < 1000; ++i) {
        // Every fiftieth beat up to 49950 is marked as paced: 1000 of 100000 beats, the 1%
        // expected below.
        r.study.beat(i * 50).Class = 'P';
        r.study.beat(i * 50).VentricularSpike = -8;
    }
    r.options.DiagnostSign = false;
    r.prepare();
    r.expectOnPage(0,
        { "Основные результаты регистрации ЭКГ", "1000 (1%), из них:", "Регистрация ЭКГ в трех грудных отведениях" });
    EXPECT_FALSE(r.onPage(0, QStringLiteral("_____________"))); // no signature at all

    // The same form is prepared again with its result bands turned off; only the conclusion has to
    // remain.
    r.form->DisableFirstPageInReport = true;
    r.prepare();
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Основные результаты регистрации ЭКГ")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Кардиостимуляция")));
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Заключение")));
}

TEST(MainReport, ABloodPressureStudyPrintsItsOwnResultsUnderItsOwnHeading)
{
    // The same form object prints an ECG study and then a blood-pressure study, as a preview run
    // after another does.
    PageRun r;
    // The ECG run comes first so that bands or headings left over from it would show up in the
    // second run.
    r.prepare();
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Результаты холтеровского мониторирования ЭКГ")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Основные результаты мониторирования АД")));

    TResearch& study = r.study.research;
    study.Kind = 0x10;
    // Beats and signal are removed along with the change of kind, so nothing of the ECG is left to
    // report.
    study.Results->Complexes.Clear();
    study.Signal->Channels = 0;
    study.Signal->SampleCount = 0;
    r.study.addPressureDay();
    r.prepare();
    EXPECT_TRUE(r.onPage(0, QStringLiteral("Результаты суточного мониторирования АД")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Результаты холтеровского мониторирования ЭКГ")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Основные результаты регистрации ЭКГ")));
    EXPECT_FALSE(r.onPage(0, QStringLiteral("Всего комплексов")));
    r.expectOnPage(0,
        { "Суточное мониторирование артериального давления", "Основные результаты мониторирования АД", "80 (из 80)",
            "Днем (07:00:00 - 23:00:00)", "Заключение" });
    // The store returned by prepare lives until the end of this statement, long enough for its
    // page to be saved.
    picturetest::SavePage(r.prepare().Page(0), "main_report_pressure.png");
}

} // namespace
