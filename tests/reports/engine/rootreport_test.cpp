#include "reports/engine/rootreport.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QPainter>

#include <gtest/gtest.h>

#include "tests/reports/cancelprogress.h"
#include "tests/reports/environmentkit.h"

#include "core/format.h"
#include "gui/report/pagestore.h"
#include "gui/report/printerseam.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "support/textrecorder.h"

namespace {

class OnePrinter : public gui::PrinterSeam
{
public:
    std::optional<gui::PrinterInfo> printer;
    QStringList InstalledPrinters() const override { return printer ? QStringList { printer->Name } : QStringList {}; }
    std::optional<gui::PrinterInfo> CurrentPrinter() const override { return printer; }
    bool Setup(QPrinter&, QWidget*) override { return true; }
};

TEST(RootReport, PenWidthByPassAndResolution)
{
    struct Case
    {
        bool counting;
        bool exporting;
        double dpi;
        int width;
    };
    for (const Case& c : { Case { false, false, 600, 9 }, Case { false, false, 300, 4 }, Case { false, false, 96, 1 },
             Case { false, false, 60, 2 }, Case { true, false, 600, 12 }, Case { true, false, 96, 2 },
             Case { false, true, 600, 2 } }) {
        TReportRunState run;
        run.CountingPass = c.counting;
        run.ExportPass = c.exporting;
        EXPECT_EQ(ReportPenWidth(run, c.dpi), c.width) << c.dpi << " counting " << c.counting;
    }
}

TEST(RootReport, ColourOnlyWhereThePrinterPrintsIt)
{
    TReportOptions on, off;
    off.ColorReport = false;
    OnePrinter none;
    EXPECT_TRUE(ReportColorPrint(on, &none)); // no printer: an export or preview is in colour
    EXPECT_FALSE(ReportColorPrint(off, &none));
    OnePrinter two;
    two.printer = gui::PrinterInfo { QStringLiteral("p"), 600, true, 2, true };
    EXPECT_FALSE(ReportColorPrint(on, &two));
    OnePrinter many;
    many.printer = gui::PrinterInfo { QStringLiteral("p"), 600, true, -1, true };
    EXPECT_TRUE(ReportColorPrint(on, &many));
    EXPECT_FALSE(ReportColorPrint(off, &many));
    OnePrinter grey;
    grey.printer = gui::PrinterInfo { QStringLiteral("p"), 600, false, -1, true };
    EXPECT_FALSE(ReportColorPrint(on, &grey));
}

// A form of the base with one detail band; its pages' texts read back.
struct Fixture
{
    TResearch study;
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment;

    Fixture()
    {
        environment.Run = &run;
        environment.Options = &options;
        environment.Study = &study;
        environment.Now = [] { return TDateTime(46000.5); };
        reporttest::NameProgramParts(environment);
        study.Patient->SetName("Иванов Иван Иванович");
        study.StartTime = 46000.0 + 10.0 / 24.0;
    }

    QStringList firstPageTexts(TRootReport& form, double dpi = 300)
    {
        gui::PageStore store;
        form.Prepare(dpi, store);
        return store.PageCount() > 0 ? gui::testing::TextRecorder::Strings(store.Page(0).Picture) : QStringList {};
    }
};

TEST(RootReport, HeaderAndFooterSayWhatTheStudyAndTheRunHold)
{
    Fixture f;
    f.options.Hospital = "Кардиоцентр";
    f.study.Kind = 0x0011; // ECG and blood pressure
    f.study.Journal->SerialNumber = "1234";
    f.run.TotalPages = 7;
    f.run.CurrentPage = 2; // the page counter runs on from the forms before
    TRootReport form(f.environment);
    const QStringList texts = f.firstPageTexts(form);
    EXPECT_TRUE(texts.contains(QStringLiteral("Кардиоцентр")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Результаты холтеровского мониторирования ЭКГ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Пациент:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Иванов Иван Иванович")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Стр 3 из 7")));
    const auto footer
        = std::find_if(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("Монитор:"); });
    ASSERT_NE(footer, texts.end());
    EXPECT_TRUE(footer->contains(QStringLiteral("Номер: 1234      Идентификатор: —      Дата печати: ")))
        << footer->toStdString();
    EXPECT_EQ(f.run.CurrentPage, 3);

    // A blood-pressure-only study has a heading of its own, also on a form that printed an ECG
    // study before.
    f.study.Kind = 0x0010;
    const QStringList bp = f.firstPageTexts(form);
    EXPECT_FALSE(bp.contains(QStringLiteral("Результаты холтеровского мониторирования ЭКГ")));
    EXPECT_TRUE(bp.contains(QStringLiteral("Результаты суточного мониторирования АД")));
}

// The lines of a page's footer as a reader sees them: the texts drawn on one baseline, left to
// right (the painter may draw a line in several pieces).
QStringList FooterLines(const QPicture& page, double footerTop)
{
    std::map<int, std::vector<gui::testing::TextRecorder::Text>> lines;
    for (const auto& text : gui::testing::TextRecorder::Read(page))
        if (text.at.y() > footerTop)
            lines[static_cast<int>(std::lround(text.at.y()))].push_back(text);
    QStringList out;
    for (auto& [y, pieces] : lines) {
        std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.at.x() < b.at.x(); });
        QString line;
        for (const auto& piece : pieces)
            line += piece.text;
        out.append(line);
    }
    return out;
}

// The print date is read as one piece on every paper: on the footer's one line when the whole
// fits (an ordinary study's footer does on A4), else on a line of its own, never cut between its
// words.
TEST(RootReport, ThePrintDateIsNeverCutOnAnyPaper)
{
    const QString printed
        = QStringLiteral("Дата печати: ") + QString::fromStdString(core::DateTimeToStr(TDateTime(46000.5)));
    const char* longIdentifier = "2024-0305-091500-ОТДЕЛЕНИЕ-КАРДИОЛОГИИ-0001";
    struct Case
    {
        const char* paper;
        double width;
        const char* identifier;
        bool oneLine;
    };
    for (const Case& c : {
             Case { "A4", gui::kA4Width, "ID-77", true },
             Case { "A4", gui::kA4Width, longIdentifier, false },
             Case { "A4 landscape", gui::kA4Height, "ID-77", true },
             Case { "A5", 1480, "ID-77", false },
             Case { "A5", 1480, longIdentifier, false },
             Case { "a narrow strip", 700, "", false },
         }) {
        SCOPED_TRACE(std::string(c.paper) + " " + c.identifier);
        Fixture f;
        f.study.Journal->SerialNumber = "0012345";
        f.study.Journal->Identifier = c.identifier;
        f.run.CurrentPage = 11;
        f.run.TotalPages = 12;
        TRootReport form(f.environment);
        form.PageWidth = c.width;
        gui::PageStore store;
        form.Prepare(300, store);
        ASSERT_GT(store.PageCount(), 0);
        const double footerTop = gui::ToDevice(form.PageLength - form.BottomMargin - form.PageFooter->Height, 300);
        const QStringList lines = FooterLines(store.Page(0).Picture, footerTop);
        const QString all = lines.join(QLatin1Char('|'));
        const QStringList dated = lines.filter(QStringLiteral("Дата"));
        ASSERT_EQ(dated.size(), 1) << all.toStdString();
        EXPECT_TRUE(dated.front().contains(printed)) << all.toStdString();
        EXPECT_EQ(dated.front().startsWith(QStringLiteral("Монитор:")), c.oneLine) << all.toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("Монитор:")).size(), 1) << all.toStdString();
    }
}

TEST(RootReport, TheDateEndsJustInsideTheHeaderAndTheMarginIsTenMillimetres)
{
    Fixture f;
    f.study.Kind = 0x0001;
    TRootReport form(f.environment);
    EXPECT_EQ(form.LeftMargin, 100);
    gui::PageStore store;
    form.Prepare(300, store);
    const double bandRight = form.BandWidth();
    EXPECT_NEAR(form.DateLabel->Left + form.DateLabel->PrintedWidth(form.Measure()), bandRight - 29.1, 1e-6);
    // The header's frame starts 10 mm from the paper's edge whatever the screen.
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    QPainter painter(&page);
    gui::DrawStoredPage(painter, store.Page(0), 300);
    painter.end();
    int left = -1;
    for (int x = 0; x < 400 && left < 0; ++x)
        if (qGray(page.pixel(x, 300)) < 100)
            left = x;
    EXPECT_NEAR(left, 118, 1); // 10 mm at 300 dpi
    // For people to look at: the top of the page.
    page.copy(0, 0, 2480, 500)
        .scaled(1240, 250, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save("rootreport_header.png");
}

TEST(RootReport, CancellingInTheProgressSkipsTheRestAndSpaceBelowIsNeverNegative)
{
    CancelProgress progress(3);
    Fixture f;
    f.environment.Progress = &progress;
    f.run.FormCount = 5;
    std::vector<std::unique_ptr<TRootReport>> forms;
    int prepared = 0;
    for (int i = 0; i < 5; ++i) {
        forms.push_back(std::make_unique<TRootReport>(f.environment));
        gui::PageStore store;
        prepared += forms.back()->Prepare(300, store) ? 1 : 0;
    }
    EXPECT_EQ(prepared, 2);
    EXPECT_TRUE(f.run.Cancelled);

    gui::ReportBand tall(gui::BandKind::Detail, QString());
    tall.Height = 5000;
    EXPECT_EQ(forms[0]->SpaceBelowBand(tall), 0.0);
}

// A form of many pages reports to the progress window at each of its pages, not only where it
// starts, so that the window answers and a cancel is heard within the form; a cancel read at a
// page ends the pass there, with no further page.
TEST(RootReport, AFormOfManyPagesReportsAtEachPageAndACancelEndsItsPassThere)
{
    for (const int cancelAt : { 0, 1, 4 }) {
        SCOPED_TRACE(cancelAt);
        CancelProgress progress(cancelAt == 0 ? 1000 : cancelAt);
        Fixture f;
        f.environment.Progress = &progress;
        f.run.FormCount = 1;
        TRootReport form(f.environment);
        gui::ReportBand& rows = form.AddBand(gui::BandKind::Strings, QStringLiteral("rows"));
        rows.Height = 1500; // one a page
        for (int i = 0; i < 10; ++i)
            rows.Lines.push_back({ QString::number(i), {} });
        gui::PageStore store;
        const bool printed = form.Prepare(300, store);
        if (cancelAt == 0) {
            EXPECT_TRUE(printed);
            EXPECT_EQ(store.PageCount(), 10);
            EXPECT_EQ(progress.steps, 10);
            EXPECT_FALSE(f.run.Cancelled);
        } else {
            EXPECT_EQ(printed, cancelAt > 1);
            EXPECT_EQ(store.PageCount(), cancelAt > 1 ? cancelAt : 0);
            EXPECT_EQ(progress.steps, cancelAt);
            EXPECT_TRUE(f.run.Cancelled);
        }
    }
}

} // namespace
