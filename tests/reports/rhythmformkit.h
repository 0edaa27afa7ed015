#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "foundation/appsettings.h"
#include "gui/report/pagestore.h"
#include "mainstudykit.h"
#include "picturetestkit.h"
#include "reports/engine/rootreport.h"
#include "study/recognize/recognize.h"
#include "study/signal/ecgsource.h"
#include "support/synthetic_ecg.h"

// A form of the rhythm pages (table, trends, episodes, base-rhythm statistics) run as the report
// set runs it over a study built in code: a counting pass, then a printing pass with the total it
// counted; the texts of every printed page, and which band printed on which page.
namespace rhythmform {

// Maps a signal of `frames` frames of two leads at 10 bits onto the study: a sparse file, with a
// recorded-looking ECG of 75 beats a minute written around each of `centres` (12 seconds either
// side), its beats on the study's beats (1000 + 200 k). Elsewhere the file reads as zeros.
inline void MapSignal(TResearch& study, const std::string& folder, std::int64_t frames,
    const std::vector<std::int32_t>& centres = {})
{
    const std::string path = folder + "/day.raw";
    {
        std::ofstream out(path, std::ios::binary);
        testsupport::SyntheticOptions o;
        o.Frames = 250 * 24;
        o.Leads = 2;
        o.AdcBits = 10;
        o.HeartRate = 75;
        o.RrJitter = 0;
        const testsupport::SyntheticEcg ecg = testsupport::MakeSyntheticEcg(o);
        const std::int64_t firstBeat = ecg.Beats.empty() ? 0 : ecg.Beats.front().Position;
        for (const std::int32_t centre : centres) {
            std::int64_t start = centre - o.Frames / 2;
            start += ((1000 - (start + firstBeat)) % 200 + 200) % 200; // a beat on a study beat
            if (start < 0 || start + o.Frames > frames)
                continue;
            out.seekp(static_cast<std::streamoff>(start * ecg.Channels * 2));
            out.write(reinterpret_cast<const char*>(ecg.Samples.data()),
                static_cast<std::streamsize>(ecg.Samples.size() * sizeof(std::int16_t)));
        }
    }
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(frames * 2 * 2));
    EXPECT_TRUE(study.Signal->OpenRaw(path, 2, false, 0, 10));
}

// Beats 200 samples apart (75 a minute) from sample 1000 over a signal of `samples` frames.
inline std::unique_ptr<mainstudy::Study> DayStudy(std::int64_t samples, const std::string& folder,
    const std::vector<std::int32_t>& centres = {})
{
    const int beats = static_cast<int>((samples - 1000) / 200);
    auto study = std::make_unique<mainstudy::Study>(beats);
    MapSignal(study->research, folder, samples, centres);
    return study;
}

// A day study of `samples` frames and what a report over it reads: its run, options and
// preferences, at a fixed time.
struct DayStudyRun
{
    core::TempFolder folder { core::DefaultTempBase() };
    std::unique_ptr<mainstudy::Study> study;
    TReportRunState run;
    TReportOptions options;
    TAppSettings settings;
    TReportEnvironment environment;

    explicit DayStudyRun(std::int64_t samples, const std::vector<std::int32_t>& centres = {})
        : study(DayStudy(samples, folder.Path(), centres))
    {
        environment.Run = &run;
        environment.Options = &options;
        environment.Study = &study->research;
        environment.Settings = &settings;
        environment.Now = [] { return TDateTime(46000.5); };
        reporttest::NameProgramParts(environment);
    }
};

template <class Form> struct FormRun : DayStudyRun
{
    std::unique_ptr<Form> form;
    std::vector<QStringList> pages; // the texts of every page of the printing pass
    gui::PageStore printed;
    // The counting pass's pages, which the preview window shows: their rules are drawn with the
    // screen's wider pen.
    gui::PageStore previewed;
    std::function<void()> betweenPasses; // e.g. clears what a watch of the counting pass logged

    explicit FormRun(std::int64_t samples = 21600000, const std::vector<std::int32_t>& centres = {})
        : DayStudyRun(samples, centres)
    {
        form = std::make_unique<Form>(environment);
    }

    TResearch& research() { return study->research; }
    TRecognize& results() { return *study->research.Results; }

    // Both passes at `dpi`; every page of the printing pass shows its number and the total the
    // counting pass found.
    void prepare(double dpi = 300)
    {
        previewed = gui::PageStore {};
        run = TReportRunState {};
        run.CountingPass = true;
        run.Resolution = dpi;
        form->Prepare(dpi, previewed);
        run.TotalPages = previewed.PageCount();
        if (betweenPasses)
            betweenPasses();
        run.CountingPass = false;
        run.CurrentPage = 0;
        printed = gui::PageStore {};
        form->Prepare(dpi, printed);
        EXPECT_EQ(printed.PageCount(), previewed.PageCount());
        pages.clear();
        for (int i = 0; i < printed.PageCount(); ++i) {
            pages.push_back(picturetest::Texts(printed.Page(i).Picture));
            EXPECT_TRUE(pages.back().contains(QStringLiteral("Стр %1 из %2").arg(i + 1).arg(printed.PageCount())))
                << i;
        }
    }

    bool onPage(int page, const QString& text) const
    {
        return page < static_cast<int>(pages.size()) && pages[static_cast<std::size_t>(page)].contains(text);
    }
    int count(int page, const QString& text) const
    {
        return page < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(page)].count(text) : 0;
    }

    // The texts of a page run together: a picture draws a caption in runs of one script each.
    QString pageText(int page) const
    {
        return page < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(page)].join(QString()) : QString();
    }
    bool inText(int page, const QString& text) const { return pageText(page).contains(text); }
    // Each of `texts` on page `page`, as one text (expectOnPage) or among its texts run together.
    void expectOnPage(int page, std::initializer_list<const char*> texts) const
    {
        for (const char* text : texts)
            EXPECT_TRUE(onPage(page, QString::fromUtf8(text))) << "page " << page << ": " << text;
    }
    void expectInText(int page, std::initializer_list<const char*> texts) const
    {
        for (const char* text : texts)
            EXPECT_TRUE(inText(page, QString::fromUtf8(text))) << "page " << page << ": " << text;
    }
    int countInText(int page, const QString& text) const { return static_cast<int>(pageText(page).count(text)); }

    void savePages(const std::string& name) const
    {
        for (int i = 0; i < printed.PageCount(); ++i)
            EXPECT_TRUE(picturetest::SavePage(printed.Page(i), name + "-page-" + std::to_string(i + 1) + ".png"));
    }
};

// Where a band printed: the form's page and the line of the strings band it follows.
struct Printed
{
    int page = 0;
    int line = 0;
    bool operator==(const Printed&) const = default;
};

// Records every print of `band` with the page and the current line of `rows`; the form's own
// after-print handler still runs.
inline void Watch(gui::ReportBand& band, const gui::ReportForm& form, const gui::ReportBand& rows,
    std::vector<Printed>& log)
{
    band.AfterPrint = [own = band.AfterPrint, &form, &rows, &log](gui::ReportBand& b) {
        log.push_back({ form.PageNumber(), rows.CurrentLine() });
        if (own)
            own(b);
    };
}

// The prints of a form run's data band, those of the printing pass alone.
template <class Run> struct RowWatch
{
    std::vector<Printed> rows;

    explicit RowWatch(Run& s)
    {
        Watch(*s.form->DataBand, *s.form, *s.form->DataBand, rows);
        s.betweenPasses = [this] { rows.clear(); };
    }
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;
};

// The prints of a form run's data band and of its closing band (the pages it closed and the line
// it ended at), those of the printing pass alone.
template <class Run> struct ClosingWatch
{
    std::vector<Printed> rows;
    std::vector<int> closing;
    double closedAt = 0;

    explicit ClosingWatch(Run& s)
        : form(*s.form)
    {
        Watch(*s.form->DataBand, *s.form, *s.form->DataBand, rows);
        s.form->DownBand->AfterPrint = [this](gui::ReportBand&) {
            closing.push_back(form.PageNumber());
            closedAt = form.CurrentY();
        };
        s.betweenPasses = [this] {
            rows.clear();
            closing.clear();
        };
    }
    ClosingWatch(const ClosingWatch&) = delete;
    ClosingWatch& operator=(const ClosingWatch&) = delete;

    // Where a closing band pushed down to the footer ends.
    double footerEdge() const
    {
        return form.PageLength - form.BottomMargin - form.PageFooter->Height - form.PageFooterFrameWidth();
    }

private:
    decltype(*std::declval<Run&>().form)& form;
};

} // namespace rhythmform
