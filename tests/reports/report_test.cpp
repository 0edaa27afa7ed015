#include "reports/report.h"

#include <cstdlib>

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "cancelprogress.h"

#include "foundation/appsettings.h"
#include "platform/gui/report/printerseam.h"
#include "mainstudykit.h"
#include "reports/comparereport.h"
#include "reports/mainreport.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

namespace {

// Stand-in printers: the current one, and a set-up dialog that answers as told, may choose
// another resolution, and writes PDF.
class Printers : public gui::PrinterSeam
{
public:
    std::vector<gui::PrinterInfo> installed;
    bool accept = true;
    int chosenDpi = 0; // 0: the current printer's
    QString pdf;

    QStringList InstalledPrinters() const override
    {
        QStringList names;
        for (const auto& p : installed)
            names.append(p.Name);
        return names;
    }
    std::optional<gui::PrinterInfo> CurrentPrinter() const override
    {
        return installed.empty() ? std::nullopt : std::optional(installed.front());
    }
    bool Setup(QPrinter& printer, QWidget*) override
    {
        if (!accept)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(chosenDpi > 0 ? chosenDpi : static_cast<int>(gui::PassResolution(*this)));
        return true;
    }
};

struct Messages
{
    QStringList errors;
    QStringList fatal;
    int exitCode = -1;
    TReportMessages make()
    {
        TReportMessages m;
        m.Error = [this](const QString& t) { errors.append(t); };
        m.Fatal = [this](const QString& t, const QString& c) { fatal.append(c + ": " + t); };
        m.Exit = [this](int code) { exitCode = code; };
        return m;
    }
};

// A form of `pages` pages; with `pictureDots` > 0 each page holds as many rows of a picture
// `pictureDots` device pixels high as fit, so its page count depends on the resolution.
class PagesForm : public TRootReport
{
public:
    PagesForm(const TReportEnvironment& e, int rows, double rowHeight, int pictureDots = 0)
        : TRootReport(e)
    {
        gui::ReportBand& band = AddBand(gui::BandKind::Strings, QStringLiteral("rows"));
        band.Height = rowHeight;
        for (int i = 0; i < rows; ++i)
            band.Lines.push_back({ {}, {} });
        if (pictureDots > 0)
            band.BeforePrint
                = [this, pictureDots](gui::ReportBand& b, bool&) { b.Height = gui::FromDevice(pictureDots, Dpi()); };
    }
};

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
        { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool havePdfTools()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return true;
    if (std::getenv("CI") != nullptr)
        ADD_FAILURE() << "poppler-utils (pdftotext) is not installed";
    return false;
}

struct PrintFixture
{
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment;
    Printers printers;
    Messages messages;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<TRootReport>> forms;
    gui::CompositeReport composite;

    PrintFixture()
    {
        environment.Run = &run;
        environment.Options = &options;
        environment.Printers = &printers;
        printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
        printers.pdf = dir.filePath(QStringLiteral("report.pdf"));
        composite.AddReports = [this](gui::CompositeReport& c) {
            for (auto& f : forms)
                c.Add(*f);
            run.Cancelled = false;
            run.FormCount = static_cast<int>(forms.size());
        };
    }
    bool print() { return PrintComposite(composite, environment, printers, messages.make(), QStringLiteral("job")); }
};

TEST(ReportPrint, FiveFormsNumberTheirPagesAcrossTheWholeReport)
{
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    PrintFixture f;
    for (int pages : { 2, 3, 1, 4, 2 })
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, pages, 2000));
    ASSERT_TRUE(f.print());
    EXPECT_TRUE(f.messages.errors.isEmpty());
    const QStringList pages = pdfText(f.printers.pdf).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 12);
    for (int p = 0; p < 12; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Стр %1 из 12").arg(p + 1))) << p << pages[p].toStdString();
}

TEST(ReportPrint, TheMainResultsOfADayAndAComparisonOfFourStudiesPrintToPdfWithTheirTotals)
{
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    PrintFixture f;
    mainstudy::Study day { 100000 };
    std::string conclusion;
    for (int i = 1; i <= 80; ++i)
        conclusion += "Строка заключения номер " + std::to_string(i) + "\n";
    day.research.Conclusion = conclusion;
    f.environment.Study = &day.research;
    f.forms.push_back(std::make_unique<TMainReport>(f.environment));

    TCompareTable table;
    table.Columns = 5;
    table.Rows.push_back(
        { QStringLiteral("Показатель"), QStringLiteral("Иванов|01.03.2026"), QStringLiteral("Иванов|02.03.2026"),
            QStringLiteral("Иванов|03.03.2026"), QStringLiteral("Иванов|04.03.2026") });
    table.Heading.push_back(false);
    for (int r = 0; r < 90; ++r) {
        table.Rows.push_back({ QStringLiteral("Показатель %1").arg(r), QStringLiteral("%1|мс").arg(700 + r),
            QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
        table.Heading.push_back(r % 10 == 0);
    }
    auto compare = std::make_unique<TCompareReport>(f.environment);
    compare->SourceGrid = &table;
    compare->ComparesStudies = true;
    f.forms.push_back(std::move(compare));

    ASSERT_TRUE(f.print());
    EXPECT_TRUE(f.messages.errors.isEmpty());
    const int total = f.run.TotalPages;
    ASSERT_GE(total, 4); // both forms run over more than one page
    const QStringList pages = pdfText(f.printers.pdf).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), total);
    for (int p = 0; p < total; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Стр %1 из %2").arg(p + 1).arg(total))) << p;
    EXPECT_TRUE(pdfText(f.printers.pdf).contains(QStringLiteral("Показатель 89")));
}

TEST(ReportPrint, APageCountThatDependsOnTheResolutionIsRightAfterAnotherPrinterIsChosen)
{
    if (!havePdfTools())
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    for (int chosen : { 300, 600 }) {
        SCOPED_TRACE(chosen);
        PrintFixture f;
        f.printers.chosenDpi = chosen;
        // Rows of 600 device pixels: 5 cm at 300 dpi, 2.5 cm at 600 dpi.
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, 12, 0, 600));
        ASSERT_TRUE(f.print());
        const int expected = chosen == 300 ? 3 : 2;
        EXPECT_EQ(f.run.TotalPages, expected);
        const QStringList pages = pdfText(f.printers.pdf).split(QLatin1Char('\f'));
        for (int p = 0; p < expected; ++p)
            EXPECT_TRUE(pages.value(p).contains(QStringLiteral("Стр %1 из %2").arg(p + 1).arg(expected)))
                << pages.value(p).toStdString();
    }
}

TEST(ReportPrint, CancelNoFormsAndNoPrinterEachEndTheRunWithTheirOwnAnswer)
{
    {
        SCOPED_TRACE("cancelled set-up");
        PrintFixture f;
        f.printers.accept = false;
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, 1, 100));
        EXPECT_FALSE(f.print());
        EXPECT_TRUE(f.composite.Cancelled());
        EXPECT_TRUE(f.messages.errors.isEmpty());
        EXPECT_FALSE(QFile::exists(f.printers.pdf));
    }
    {
        SCOPED_TRACE("cancelled in the progress window");
        PrintFixture f;
        CancelProgress progress(3);
        f.environment.Progress = &progress;
        for (int i = 0; i < 5; ++i)
            f.forms.push_back(std::make_unique<PagesForm>(f.environment, 1, 100));
        EXPECT_FALSE(f.print());
        EXPECT_EQ(f.composite.Pages().PageCount(), 2); // forms 3 to 5 skipped
        EXPECT_TRUE(f.messages.errors.isEmpty());
        EXPECT_FALSE(QFile::exists(f.printers.pdf));
    }
    {
        SCOPED_TRACE("no forms");
        PrintFixture f;
        EXPECT_FALSE(f.print());
        EXPECT_EQ(f.messages.errors,
            QStringList { QStringLiteral("В отчете нет ни одного раздела. Уточните структуру отчета") });
    }
    {
        SCOPED_TRACE("no printer");
        PrintFixture f;
        f.printers.installed.clear();
        f.forms.push_back(std::make_unique<PagesForm>(f.environment, 1, 100));
        EXPECT_FALSE(f.print());
        EXPECT_EQ(f.messages.errors,
            QStringList { QStringLiteral("Нет установленных принтеров. Формирование отчета невозможно") });
    }
}

TEST(ReportPrint, ErrorTextsByCode)
{
    EXPECT_EQ(ReportErrorText(0, false, false), QStringLiteral("Ошибка формирования отчета"));
    EXPECT_EQ(ReportErrorText(0, true, true), QStringLiteral("Ошибка формирования отчета"));
    EXPECT_EQ(
        ReportErrorText(7, true, false), QStringLiteral("Нет установленных принтеров. Формирование отчета невозможно"));
    EXPECT_EQ(ReportErrorText(2, false, true), QStringLiteral("Ошибка создания файла с отчетом"));
    EXPECT_EQ(ReportErrorText(3, false, true), QStringLiteral("Ошибка запуска Microsoft Word"));
}

// A report set over a study of the given kind, with every page switched on.
struct ReportSet
{
    TResearch study;
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment = [this] {
        TReportEnvironment e;
        e.Run = &run;
        e.Options = &options;
        e.Study = &study;
        return e;
    }();
    Printers printers;
    Messages messages;
    TReport report { environment, printers, messages.make() };

    explicit ReportSet(std::uint32_t kind) { study.Kind = kind; }
};

TEST(ReportSet, ABloodPressureStudyGetsTheMainResultsTheTrendsComparisonAndItemPagesWithItems)
{
    ReportSet set(0x0010);
    TResearch& study = set.study;
    TReportRunState& run = set.run;
    TReport& report = set.report;
    study.Report->Rhythm.AddItem(TRhythmSite { 1, 5, "note" });
    report.Composite.Prepare(300);
    const auto& forms = report.Composite.Forms();
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0], &report.Form(0));
    EXPECT_EQ(forms[1], &report.Form(8)); // the rhythmogram sites hold an item
    EXPECT_EQ(forms[2], &report.Form(19));
    EXPECT_EQ(run.FormCount, 3);

    study.Kind = 0x0001;
    report.Composite.Prepare(300);
    EXPECT_EQ(report.Composite.Forms().size(), 13u); // ten ECG pages, main results, comparison, the sites
}

TEST(ReportSet, TheMainResultsPageFollowsThePreferenceAsItIsWhenTheReportIsComposed)
{
    ReportSet set(0x0001);
    TReport& report = set.report;
    auto* main = dynamic_cast<TMainReport*>(&report.Form(0));
    ASSERT_NE(main, nullptr);

    const bool saved = AppSettings().DisableFirstPageInReport;
    for (bool off : { true, false }) {
        AppSettings().DisableFirstPageInReport = off; // changed after the forms were made
        report.Composite.Prepare(300);
        EXPECT_EQ(main->DisableFirstPageInReport, off);
        EXPECT_EQ(main->EcgBand->Enabled, !off);
    }
    AppSettings().DisableFirstPageInReport = saved;
}

TEST(ReportSet, EverySwitchOffPrintsNothingAndSaysTheReportIsEmpty)
{
    TResearch study;
    study.Kind = 0x0001;
    TReportRunState run;
    TReportOptions options;
    for (bool TReportOptions::*page : { &TReportOptions::MainRepPage, &TReportOptions::VioTablePage,
             &TReportOptions::VioTrendPage, &TReportOptions::EpisodesPage, &TReportOptions::EcgSamplePage,
             &TReportOptions::BaseStatPage, &TReportOptions::VrsLegacyPage, &TReportOptions::VrsVkrPage,
             &TReportOptions::RhythmSitePage, &TReportOptions::VrsScatterPage, &TReportOptions::VrsSpectrPage,
             &TReportOptions::StTrendPage, &TReportOptions::StTablePage, &TReportOptions::StSamplePage,
             &TReportOptions::StRegressPage, &TReportOptions::QtTrendPage, &TReportOptions::QtTablePage,
             &TReportOptions::QtSamplePage, &TReportOptions::QtRegressPage, &TReportOptions::SummaryPage })
        options.*page = false;
    TReportEnvironment e;
    e.Run = &run;
    e.Options = &options;
    e.Study = &study;
    Printers printers;
    printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
    Messages messages;
    TReport report(e, printers, messages.make());
    EXPECT_FALSE(report.Print());
    EXPECT_EQ(
        messages.errors, QStringList { QStringLiteral("В отчете нет ни одного раздела. Уточните структуру отчета") });
    EXPECT_EQ(report.Composite.Pages().PageCount(), 0);
}

TEST(ReportSet, APrinterThatCannotBeOpenedEndsTheProgramWithAFailure)
{
    Printers printers;
    printers.installed.push_back({ QStringLiteral("Gone"), 0, false, 2, false });
    Messages messages;
    EXPECT_FALSE(CheckReportPrinter(printers, messages.make()));
    ASSERT_EQ(messages.fatal.size(), 1);
    EXPECT_TRUE(messages.fatal[0].startsWith(QStringLiteral("Ошибка запуска комплекса: Ошибка инициализации ядра")));
    EXPECT_NE(messages.exitCode, 0);
    EXPECT_NE(messages.exitCode, -1);

    Messages none;
    Printers empty;
    EXPECT_TRUE(CheckReportPrinter(empty, none.make())); // no printer: the program runs on
    EXPECT_EQ(none.exitCode, -1);
}

} // namespace
