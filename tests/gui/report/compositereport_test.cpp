/*
 * Prints and prepares composite reports made of small hand-built forms, and checks how a printer
 * and its resolution are chosen. Tests fill a fake printer or queue list, hand it to the code
 * under test by reference or shared pointer, and read back pages, text or the chosen resolution.
 * The printing test goes the whole way: forms are laid out at the current printer's resolution,
 * sent to a PDF file, and read again with the poppler tools. The last tests cover a scheduler that
 * stops answering and whatever printers the machine really has.
 */
#include "gui/report/compositereport.h"

#include <cstdlib>
#include <thread>

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gui/report/printerseam.h"
#include "tests/gui/report/silentscheduler.h"
#include "gui/report/reportform.h"
#include "support/textrecorder.h"

namespace gui {
namespace {

// Stand-in printers: a list, a current one, and a set-up dialog that answers as told and sends
// the output to a PDF file.
class StandInPrinters : public PrinterSeam
{
public:
    // The first entry is the current printer, so the order of the entries decides whose resolution
    // a pass gets.
    std::vector<PrinterInfo> printers;
    bool accept = true;
    QString pdf;
    int setups = 0;

    QStringList InstalledPrinters() const override
    {
        QStringList names;
        for (const PrinterInfo& p : printers)
            names.append(p.Name);
        return names;
    }
    std::optional<PrinterInfo> CurrentPrinter() const override
    {
        // Without entries there is no current printer, and PassResolution then answers 300.
        if (printers.empty())
            return std::nullopt;
        return printers.front();
    }
    bool Setup(QPrinter& printer, QWidget*) override
    {
        // Counted before the answer is looked at, so a refused dialog counts too; the cancelling
        // test expects 1.
        ++setups;
        if (!accept)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The printer object must run at the resolution the pages are laid out for, here 600 with
        // the 600-dpi Office entry. Left at another value, the drawing would come out at the wrong
        // scale on the paper.
        printer.setResolution(static_cast<int>(PassResolution(*this)));
        return true;
    }
};

// A form of `pages` pages, each page saying its form and page.
std::unique_ptr<ReportForm> smallForm(const QString& name, int pages)
{
    auto form = std::make_unique<ReportForm>();
    ReportBand& header = form->AddBand(BandKind::PageHeader);
    header.Height = FromDesign(80);
    header.Color = 0xE3E3E3;
    header.Frame = { SidesAll, 2, 0 };
    auto& title = header.Add<ReportLabel>();
    title.Text = name;
    title.Font.Bold = true;
    title.SetBounds(FromDesign(129), FromDesign(29), 0, 0);
    ReportBand& footer = form->AddBand(BandKind::PageFooter);
    footer.Height = FromDesign(21);
    footer.Frame = { SideTop, 2, 0 };
    auto& number = footer.Add<ReportLabel>();
    number.Alignment = Qt::AlignRight;
    number.AlignToBand = true;
    number.Font.Italic = true;
    number.Font.Points = 10;
    // A plain pointer to the form stays good after the unique_ptr is moved out to the caller. A
    // reference to the local `form` would dangle as soon as this function returns.
    ReportForm* self = form.get();
    // The text is made while printing, when the page number is known: form "Первая" on its second
    // page gives "Первая стр. 2". The name is copied into the lambda, which outlives the
    // parameter.
    number.OnPrint = [self, name](ReportLabel&, QString& text) {
        text = QStringLiteral("%1 стр. %2").arg(name).arg(self->PageNumber());
    };
    ReportBand& titleBand = form->AddBand(BandKind::Title);
    titleBand.Height = 100;
    titleBand.Add<ReportLabel>().Text = QStringLiteral("Титул: ") + name;
    ReportBand& rows = form->AddBand(BandKind::Strings);
    // Two rows this tall do not fit on one page, so each row makes a page and `pages` rows give
    // `pages` pages. A smaller height would break the page counts the tests expect.
    rows.Height = 1900;
    for (int i = 0; i < pages; ++i)
        rows.Lines.push_back({ {}, {} });
    return form;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 60 seconds. A program that cannot start yields an empty string, which the
    // callers notice as text that does not match.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(CompositeReport, ThreeFormsPrintThroughQPrintersPdfOutputAsA4Pages)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdfinfo.isEmpty() || pdftotext.isEmpty()) {
        // A build machine must have the tools, so their lack fails there instead of quietly
        // skipping the test. The variable need only exist; its value does not matter.
        if (std::getenv("CI") != nullptr)
            FAIL() << "poppler-utils (pdfinfo, pdftotext) is not installed";
        GTEST_SKIP() << "install poppler-utils to read the printed PDF";
    }
    QTemporaryDir dir;
    StandInPrinters printers;
    printers.printers.push_back({ QStringLiteral("Office"), 600, true, -1, true });
    printers.pdf = dir.filePath(QStringLiteral("report.pdf"));
    // Declared before the composite, so the forms are destroyed after it.
    std::vector<std::unique_ptr<ReportForm>> forms;
    forms.push_back(smallForm(QStringLiteral("Первая"), 2));
    forms.push_back(smallForm(QStringLiteral("Вторая"), 1));
    forms.push_back(smallForm(QStringLiteral("Третья"), 3));
    CompositeReport composite;
    int raised = 0;
    composite.AddReports = [&](CompositeReport& c) {
        ++raised;
        // The composite starts from an empty list when it asks for its forms; leftovers would
        // print a form twice.
        EXPECT_TRUE(c.Forms().empty());
        for (auto& f : forms)
            c.Add(*f);
    };
    ASSERT_TRUE(composite.Print(printers, nullptr));
    EXPECT_FALSE(composite.Cancelled());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(composite.Pages().PageCount(), 6);
    EXPECT_EQ(composite.Pages().Page(0).Dpi, 600);

    const QString info = run(pdfinfo, { printers.pdf });
    // The word boundary keeps a count such as 60 from passing as 6.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+6\\b")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    const QString text = run(pdftotext, { QStringLiteral("-layout"), printers.pdf, QStringLiteral("-") });
    // pdftotext ends each page with a form feed, so six pages split into seven parts, the last one
    // empty. That is why the check below asks for at least six.
    const QStringList pages = text.split(QLatin1Char('\f'));
    const char* expected[6][2]
        = { { "Первая", "Первая стр. 1" }, { "Первая", "Первая стр. 2" }, { "Вторая", "Вторая стр. 1" },
              { "Третья", "Третья стр. 1" }, { "Третья", "Третья стр. 2" }, { "Третья", "Третья стр. 3" } };
    ASSERT_GE(pages.size(), 6);
    for (int p = 0; p < 6; ++p)
        for (const char* s : expected[p])
            EXPECT_TRUE(pages[p].contains(QString::fromUtf8(s))) << p << ": " << pages[p].toStdString();
}

// Every form starts a new page with its own title; the page store keeps the pages in order.
TEST(CompositeReport, EveryFormStartsANewPageWithItsTitle)
{
    std::vector<std::unique_ptr<ReportForm>> forms;
    forms.push_back(smallForm(QStringLiteral("А"), 2));
    forms.push_back(smallForm(QStringLiteral("Б"), 1));
    CompositeReport composite;
    composite.AddReports = [&](CompositeReport& c) {
        for (auto& f : forms)
            c.Add(*f);
    };
    // The same composite is prepared twice. The second pass must replace the first one's pages,
    // giving 3 again and not 6, and the finer resolution must not move text to another page.
    for (double dpi : { 96.0, 300.0 }) {
        ASSERT_EQ(composite.Prepare(dpi), 3);
        const QStringList expected[3]
            = { { "А", "Титул: А", "А стр. 1" }, { "А", "А стр. 2" }, { "Б", "Титул: Б", "Б стр. 1" } };
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(testing::TextRecorder::Strings(composite.Pages().Page(p).Picture), expected[p]) << p;
    }
}

TEST(CompositeReport, ACancelledSetUpPrintsNothingAndSaysSo)
{
    QTemporaryDir dir;
    StandInPrinters printers;
    printers.printers.push_back({ QStringLiteral("Office"), 300, false, 2, true });
    printers.pdf = dir.filePath(QStringLiteral("report.pdf"));
    printers.accept = false;
    auto form = smallForm(QStringLiteral("Форма"), 1);
    CompositeReport composite;
    composite.AddReports = [&](CompositeReport& c) { c.Add(*form); };
    EXPECT_FALSE(composite.Print(printers, nullptr));
    EXPECT_TRUE(composite.Cancelled());
    EXPECT_EQ(printers.setups, 1);
    EXPECT_FALSE(QFile::exists(printers.pdf));

    // A later print that goes through clears the mark.
    printers.accept = true;
    // The same composite and printers are used again, so this also shows that a refusal leaves
    // nothing behind that blocks printing.
    EXPECT_TRUE(composite.Print(printers, nullptr));
    EXPECT_FALSE(composite.Cancelled());
    EXPECT_TRUE(QFile::exists(printers.pdf));
}

TEST(PrinterSeam, StandInsGiveTheResolutionColourAndOpenability)
{
    StandInPrinters none;
    EXPECT_EQ(PassResolution(none), 300);

    StandInPrinters colour;
    colour.printers.push_back({ QStringLiteral("Colour laser"), 600, true, -1, true });
    EXPECT_EQ(PassResolution(colour), 600);
    EXPECT_TRUE(colour.CurrentPrinter()->SupportsColor());

    struct Case
    {
        int colors;
        bool supports;
    };
    // The edge lies between 3 and 4 colours, and -1 counts as colour.
    for (const Case& c :
        { Case { -1, true }, Case { 0, false }, Case { 2, false }, Case { 3, false }, Case { 4, true } }) {
        PrinterInfo p;
        p.Colors = c.colors;
        EXPECT_EQ(p.SupportsColor(), c.supports) << c.colors;
    }

    StandInPrinters broken;
    broken.printers.push_back({ QStringLiteral("Gone"), 0, false, 2, false });
    EXPECT_FALSE(broken.CurrentPrinter()->CanOpen);
    EXPECT_EQ(PassResolution(broken), 300); // no resolution known: the pass still lays out
}

// Queues described as the system describes them: the resolution chosen for each and its driver's.
class DescribedQueues : public PrintQueues
{
public:
    std::vector<std::pair<QString, std::optional<QueueDescription>>> queues;
    // Left empty, it means that the system names no default, and the first queue is taken.
    QString defaultName;

    QStringList Names() const override
    {
        QStringList names;
        for (const auto& [name, queue] : queues)
            names.append(name);
        return names;
    }
    QString DefaultName() const override { return defaultName; }
    std::optional<QueueDescription> Describe(const QString& name) const override
    {
        for (const auto& [queueName, queue] : queues)
            if (queueName == name)
                return queue;
        // A name not in the list gets the same answer as a listed queue without a description.
        return std::nullopt;
    }
};

// The pass's resolution is what the queue's driver gives for its current settings, never the
// toolkit's high-resolution mode (1200 dpi on any queue), which laid out a 300-dpi printer's
// pages four times finer and its PDF six times larger.
TEST(PrinterSeam, TheSystemPrintersTakeTheResolutionTheQueuesDriverGives)
{
    ASSERT_EQ(QPrinter(QPrinter::HighResolution).resolution(), 1200);
    struct Case
    {
        const char* chosen;
        const char* driver;
        double dpi;
    };
    // The chosen value comes first, then the driver's, then 300 when neither gives a number, as
    // with "draft" and "high". For "118dpcm", 118 × 2.54 = 299.72, which rounds to 300.
    const Case cases[] = {
        { "", "300dpi", 300 },
        { "", "600dpi", 600 },
        { "", "1200dpi", 1200 },
        { "", "600x1200dpi", 600 }, // across the page
        { "", "118dpcm", 300 }, // whole dots per inch, as the printer object takes them
        { "600dpi", "300dpi", 600 }, // the user's or the administrator's choice for the queue
        { "", "", 300 }, // a driver that names none
        { "draft", "high", 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " / " + c.driver);
        auto described = std::make_shared<DescribedQueues>();
        QueueDescription queue;
        queue.ChosenResolution = QString::fromLatin1(c.chosen);
        queue.DriverResolution = QString::fromLatin1(c.driver);
        described->queues = { { QStringLiteral("Office"), queue } };
        const SystemPrinters printers(described);
        ASSERT_TRUE(printers.CurrentPrinter().has_value());
        EXPECT_DOUBLE_EQ(printers.CurrentPrinter()->Dpi, c.dpi);
        EXPECT_DOUBLE_EQ(PassResolution(printers), c.dpi);
    }
}

TEST(PrinterSeam, TheSystemPrintersTakeTheDefaultQueueAndKnowThoseTheSystemDoesNotDescribe)
{
    auto described = std::make_shared<DescribedQueues>();
    QueueDescription lab;
    lab.DriverResolution = QStringLiteral("600dpi");
    lab.ColorMode = true;
    // Lab stands second on purpose: getting it back shows that the default's name wins over the
    // order of the list.
    described->queues = { { QStringLiteral("Office"), std::nullopt }, { QStringLiteral("Lab"), lab } };
    described->defaultName = QStringLiteral("Lab");
    const SystemPrinters printers(described);
    ASSERT_TRUE(printers.CurrentPrinter().has_value());
    EXPECT_EQ(printers.CurrentPrinter()->Name, QStringLiteral("Lab"));
    EXPECT_EQ(printers.CurrentPrinter()->Dpi, 600);
    EXPECT_TRUE(printers.CurrentPrinter()->SupportsColor());

    // The test still shares the queues with `printers`, so the change shows at the next call; an
    // answer kept from before would still say Lab.
    described->defaultName.clear(); // the first one then, which the system does not describe
    EXPECT_FALSE(printers.CurrentPrinter()->CanOpen);
    EXPECT_EQ(PassResolution(printers), 300);

    described->queues.clear();
    EXPECT_FALSE(printers.CurrentPrinter().has_value());
    EXPECT_EQ(PassResolution(printers), 300);
}

// A description given up while the scheduler is silent asks it nothing more once it answers
// again (perhaps as the program ends), and tells nobody.
TEST(PrinterSeam, ADescriptionGivenUpAsksTheSchedulerNoMoreOnceItAnswers)
{
    const auto scheduler = std::make_shared<testing::SilentScheduler>();
    scheduler->StopAnswering();
    {
        SystemPrinters printers(scheduler, std::chrono::milliseconds(0));
        testing::StepLog log;
        // Gives up only after the scheduler reports that it is blocked, so a question is surely
        // under way. Giving up earlier could leave nothing asked, and the count of 1 below would
        // depend on timing.
        log.cancel = [&] { return scheduler->Blocked(); };
        printers.WaitIn(&log);
        EXPECT_FALSE(printers.CurrentPrinter().has_value());
        EXPECT_TRUE(printers.GaveUp());
        EXPECT_TRUE(log.Said("Принтер не отвечает"));
        EXPECT_FALSE(log.Visible());
    }
    // Released after the printers and the log are gone, so the late answer meets nobody to tell.
    scheduler->Release();
    // The question has ended once it no longer holds the queues.
    while (scheduler.use_count() > 1)
        std::this_thread::yield();
    EXPECT_EQ(scheduler->Asked(), 1); // the list, held when given up
    EXPECT_FALSE(scheduler->OnWindowThread());
}

TEST(PrinterSeam, TheSystemSeamAnswersWithOrWithoutPrinters)
{
    SystemPrinters system;
    const QStringList names = system.InstalledPrinters();
    const std::optional<PrinterInfo> current = system.CurrentPrinter();
    // Holds on a machine with printers and on one without, so the test needs no set-up.
    EXPECT_EQ(current.has_value(), !names.isEmpty());
    if (!current)
        EXPECT_EQ(PassResolution(system), 300);
    else
        EXPECT_TRUE(names.contains(current->Name));
}

} // namespace
} // namespace gui
