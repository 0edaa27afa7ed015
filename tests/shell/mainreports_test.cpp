// The report commands of the main window over a saved study: the report file types by name, the
// ST and QT results brought up to date once, and the report opened from a file with no study.
#include "shell/reportfiles.h"

#include <filesystem>
#include <cstring>
#include <fstream>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "savedstudykit.h"
#include "pages/tabsheet.h"

namespace {

using savedstudy::QtRuns;
using savedstudy::StRuns;

// Adds nothing to its base: the window, the study and the recorded dialogs come from there, and
// the subclass only gives these tests a suite name of their own.
class MainReportsTest : public savedstudy::SavedStudyWindowTest
{
};

// The first bytes of a file.
std::string Head(const std::string& file, std::size_t count)
{
    // A file shorter than count comes back whole, so a truncated export fails the comparison
    // instead of throwing.
    return printtest::ReadTestFile(file).substr(0, count);
}

} // namespace

TEST(ReportFileType, TheExtensionPicksTheTypeInAnyLetterCaseAndEverythingElseIsPdf)
{
    struct Case
    {
        const char* name;
        TReportFileType type;
    };
    // Only an extension of the last path component counts: "/data.rtf/отчёт" has its dot in the
    // folder name and is still Pdf. The match is on the whole extension, so "htm" is not taken for
    // "html".
    for (const Case& c : {
             Case { "/data/отчёт.PDF", TReportFileType::Pdf },
             Case { "/data/отчёт.Json", TReportFileType::Json },
             Case { "/data/отчёт.htm", TReportFileType::Pdf },
             Case { "/data/отчёт.txt", TReportFileType::Pdf },
             Case { "/data/отчёт", TReportFileType::Pdf },
             Case { "/data.rtf/отчёт", TReportFileType::Pdf },
             Case { "/data/отчёт.RTF", TReportFileType::Rtf },
             Case { "/data/отчёт.odt", TReportFileType::Odt },
             Case { "/data/отчёт.Dcm", TReportFileType::Dicom },
             Case { "/data/отчёт.emf", TReportFileType::Emf },
             Case { "/data/отчёт.HTML", TReportFileType::Html },
         }) {
        EXPECT_EQ(ReportFileTypeOf(c.name), c.type) << c.name;
    }
}

// Drives a TReport directly, with no main window, so that the exporters are tested apart from the
// menu commands and the file dialog.
class ReportFileTest : public ScratchFolderTest, protected printtest::PrintSetup
{
protected:
    void SetUp() override
    {
        // This override replaces the base's SetUp, so the base has to be called by hand, and
        // before path() is first used.
        ScratchFolderTest::SetUp();
        SetUpPrinting(path("printed.pdf"));
        printtest::SwitchOnThreePages(options, study);
        environment.Study = &study;
        report = std::make_unique<TReport>(environment, printers, messages.make());
        // Records the name and reports success without writing anything, so a JSON export shows in
        // the json list and not on the disk.
        report->JsonExport = [this](const std::string& fileName, bool flag) {
            json.push_back(fileName);
            EXPECT_FALSE(flag);
            return true;
        };
    }

    // Declared before report and so destroyed after it: the environment that the report is built
    // from points at this study.
    TResearch study;
    std::unique_ptr<TReport> report;
    std::vector<std::string> json;
};

TEST_F(ReportFileTest, EachTypeIsWrittenByItsOwnExporter)
{
    struct Case
    {
        const char* name;
        const char* written; // the file that must exist afterwards
        const char* head; // its first bytes
    };
    // The file written is not always the one named: "g.emf" gives "g-01.emf", and for "h.html" the
    // test looks for "h.files" beside it. A PDF keeps the name it was given, even "c.txt" or "d".
    for (const Case& c : {
             Case { "a.PDF", "a.PDF", "%PDF" },
             Case { "b.htm", "b.htm", "%PDF" },
             Case { "c.txt", "c.txt", "%PDF" },
             Case { "d", "d", "%PDF" },
             Case { "e.rtf", "e.rtf", "{\\rtf" },
             Case { "f.ODT", "f.ODT", "PK" },
             Case { "g.emf", "g-01.emf", "\x01" },
             Case { "h.html", "h.files", "" },
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ExportReportFile(*report, path(c.name)));
        EXPECT_TRUE(std::filesystem::exists(path(c.written)));
        // An empty head means that existence is all that is checked, as for "h.files", which is
        // never read.
        if (*c.head != '\0') {
            EXPECT_EQ(Head(path(c.written), std::strlen(c.head)), c.head);
        }
    }
    // None of the rows above may reach the JSON callback; the one call made next must then be the
    // only entry.
    EXPECT_TRUE(json.empty());
    EXPECT_TRUE(ExportReportFile(*report, path("i.Json")));
    EXPECT_EQ(json, std::vector<std::string> { path("i.Json") });
    EXPECT_FALSE(std::filesystem::exists(path("i.Json.pdf")));
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainReportsTest, PreviewingTwiceRunsTheStAndQtAnalysesOnceAndTellsThePages)
{
    SaveStudy("data", "Иванов");
    auto wnd = Make();
    study.Results->StQuantsDirty = 1;
    study.Results->QtDirty = 1;
    TTabSheet* trends = wnd->Sheet(TAppMainWnd::TrendPage);
    // Cleared by hand, so that the 1 expected below can only come from the preview.
    trends->Tag = 0;

    // A disabled QAction ignores trigger(), so without this line the preview would not run.
    wnd->Menus.MenuPreviewReport->setEnabled(true);
    wnd->Menus.MenuPreviewReport->trigger();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(StRuns, 1);
    EXPECT_EQ(QtRuns, 1);
    EXPECT_FALSE(commands.StPending());
    EXPECT_FALSE(commands.QtPending());
    EXPECT_EQ(trends->Tag, 1) << "the trends page rebuilds when next shown";

    // Cleared again: with nothing pending, the second preview must leave the page alone, and the
    // tag stays 0.
    trends->Tag = 0;
    wnd->MenuPreviewReportClick();
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(StRuns, 1);
    EXPECT_EQ(QtRuns, 1);
    EXPECT_EQ(trends->Tag, 0);

    // Printing, saving and sending the report bring a pending ST up to date the same way.
    study.Results->StEpisodesDirty = 1;
    printers.accept = false; // the print set-up is cancelled
    wnd->MenuPrintReportClick();
    // Only an ST flag was set, so StRuns goes from 1 to 2 while QtRuns stays at 1. The cancelled
    // set-up does not prevent the update.
    EXPECT_EQ(StRuns, 2);
    EXPECT_EQ(QtRuns, 1);
    // The message is evaluated only when the check fails, which is when boxes has a front element
    // to read.
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

TEST_F(MainReportsTest, SavingAsAFileAsksForTheNameAndExportsByItsType)
{
    SaveStudy("data", "Иванов");
    auto wnd = Make();
    std::vector<std::string> json;
    wnd->Report()->JsonExport = [&](const std::string& fileName, bool) {
        json.push_back(fileName);
        return true;
    };
    study.Results->QtDirty = 1;

    wnd->MenuSaveReportClick(); // cancelled
    ASSERT_EQ(requests.size(), 1u);
    const FileDialogRequest& request = requests.front();
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.Title, QStringLiteral("Сохранение отчета в файле"));
    EXPECT_EQ(request.DefaultSuffix, QStringLiteral("pdf"));
    EXPECT_EQ(request.FileName, QStringLiteral("Иванов (ЭКГ+АД от 5 мар 2024)"));
    // Seven filters while JsonExport is set; the test that clears it expects six.
    EXPECT_EQ(request.NameFilters.size(), 7);
    EXPECT_EQ(QtRuns, 1) << "brought up to date before the dialog";
    EXPECT_TRUE(json.empty());

    chosenFile = path("отчёт.Json");
    wnd->Menus.MenuSaveReport->setEnabled(true);
    wnd->Menus.MenuSaveReport->trigger();
    EXPECT_EQ(json, std::vector<std::string> { chosenFile });
    // The cancelled save already ran QT, so the second save finds nothing pending.
    EXPECT_EQ(QtRuns, 1);
}

TEST_F(MainReportsTest, WithoutAnEmiasWriterJsonIsNotOfferedAndAJsonNameSaysItIsNotWritten)
{
    SaveStudy("data", "Иванов");
    auto wnd = Make();
    // The window comes with a JSON writer, so it is removed here; both the filter list and the
    // write itself depend on it.
    wnd->Report()->JsonExport = nullptr;
    chosenFile = path("отчёт.json");
    wnd->MenuSaveReportClick();
    ASSERT_EQ(requests.size(), 1u);
    const QStringList& filters = requests.front().NameFilters;
    EXPECT_EQ(filters.size(), 6);
    for (const QString& filter : filters)
        EXPECT_FALSE(filter.contains(QStringLiteral("json"), Qt::CaseInsensitive)) << filter.toStdString();
    EXPECT_EQ(boxes,
        std::vector<QString> {
            QStringLiteral("Ошибка: Ошибка при записи файла ") + QString::fromStdString(chosenFile) });
    // The refused name must not be written as another type either, such as the PDF that unknown
    // extensions get.
    EXPECT_FALSE(std::filesystem::exists(chosenFile));
}

TEST_F(MainReportsTest, AReportSavedAsJsonIsTheStudysEmiasDocument)
{
    SaveStudy("data", "Иванов");
    auto wnd = Make();
    chosenFile = path("отчёт.json");
    wnd->MenuSaveReportClick();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().NameFilters.size(), 7);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    const std::string text = printtest::ReadTestFile(chosenFile);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    // A missing key or a value of another type gives an empty array, so it fails here as size 0.
    EXPECT_EQ(document.object().value(QStringLiteral("ResearchData")).toArray().size(), 3) << "ECG and BP";
    EXPECT_NE(text.find("Иванов"), std::string::npos);
}

TEST_F(MainReportsTest, AReportFileLoadsWithNoStudyOpenAndTheStructureDialogOpens)
{
    // Has to stay alive until the report is loaded, since the viewer is looked up among the
    // applications registered in it.
    printtest::DesktopFolders desktop(path("xdg"));
    desktop.AddApplication("viewer", "/opt/viewer %f", { "application/pdf" });
    auto wnd = Make();
    ASSERT_FALSE(study.Loaded);
    wnd->Report()->PreviewContext.Launcher = &launcher;
    // The space is deliberate: the path replaces %f as one argument and must not be split in two.
    chosenFile = path("отчёт 1.pdf");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command opens it.
    std::ofstream(chosenFile) << "%PDF-1.4\n";

    // Triggered without setEnabled, unlike preview and save: this command must be available with
    // no study loaded.
    wnd->Menus.MenuLoadReport->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests.front().Save);
    EXPECT_EQ(requests.front().Title, QStringLiteral("Загрузка отчета из файла"));
    EXPECT_EQ(launcher.program, "/opt/viewer");
    EXPECT_EQ(launcher.arguments, std::vector<std::string> { chosenFile });

    int structures = 0;
    // The comma expression counts the call and returns true.
    wnd->Report()->ShowReportStructure = [&] { return ++structures, true; };
    wnd->Menus.MenuReportCast->trigger();
    EXPECT_EQ(structures, 1);
}
