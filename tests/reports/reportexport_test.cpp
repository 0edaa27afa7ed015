/*
 * Runs a report with three pages switched on through its export methods and examines what comes
 * out as PDF, EMF, HTML, RTF, ODT and DICOM. The fixture owns the study, options, run state and
 * error list and hands the report their addresses, so a test changes them in place and then
 * exports. Finished files are read back as raw bytes or through external programs such as pdfinfo
 * and dcmdump. The failure tests compare the gathered messages with the expected text and then
 * check what is left in the scratch folder.
 */
#include "reports/report.h"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "cancelprogress.h"
#include "printtestkit.h"

#include "platform/core/dynlib.h"
#include "platform/core/fileio.h"
#include "platform/core/process.h"
#include "platform/core/version.h"
#include "platform/gui/report/printerseam.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "support/scratchfolder.h"
#include "support/unprivileged.h"

namespace {

// A machine with no printer at all: page layout gets no paper or resolution from the host through
// this seam, and setup is refused without a dialog.
class NoPrinters : public gui::PrinterSeam
{
public:
    QStringList InstalledPrinters() const override { return {}; }
    std::optional<gui::PrinterInfo> CurrentPrinter() const override { return std::nullopt; }
    bool Setup(QPrinter&, QWidget*) override { return false; }
};

// The output of a program of Debian's packages; empty when it failed.
std::string ToolOutput(const std::string& program, const std::vector<std::string>& arguments)
{
    core::Process process;
    // A program that can't be started and one that exits with a non-zero code give the caller the
    // same empty text, so a search in it fails instead of matching partial output.
    if (!process.Start(program, arguments, {}, true))
        return {};
    process.Wait(-1);
    return process.ExitCode() == 0 ? process.Output() : std::string();
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs 3
// times in "aaaa". An empty `what` would match at every position, size + 1 times.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Pointers to members of TReportOptions, applied with options.*page.
constexpr auto& kPages = printtest::kReportPages;

// The study's report with three pages switched on (main results, rhythm table, comparative
// trends), each a page of its own headed by the patient's name.
class ReportExportTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        printtest::SwitchOnThreePages(options, study);
        report = makeReport(nullptr);
    }

    std::unique_ptr<TReport> makeReport(IProgress* progress)
    {
        TReportEnvironment environment;
        environment.Progress = progress;
        environment.Run = &run;
        environment.Options = &options;
        environment.Study = &study;
        // A fixed noon, the .5 being half a day, so nothing the report takes from the clock
        // differs between runs.
        environment.Now = [] { return TDateTime(46000.5); };
        TReportMessages messages;
        messages.Error = [this](const QString& text) { errors.append(text); };
        return std::make_unique<TReport>(environment, printers, messages);
    }

    // Also takes effect on a report already made, which holds the address of `options`.
    void switchEverythingOff()
    {
        for (auto page : kPages)
            options.*page = false;
    }

    // Counts the entries of the top level only; a subfolder counts as one, whatever it holds.
    std::size_t filesInFolder() const
    {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()));
    }

    TResearch study;
    TReportRunState run;
    TReportOptions options;
    NoPrinters printers;
    // Messages in order of arrival. Tests that fail several exports clear it in between or expect
    // the whole sequence.
    QStringList errors;
    // Declared last and so destroyed first, before the members it holds the addresses of.
    std::unique_ptr<TReport> report;
};

// The same text is expected from PDF, EMF, HTML, ODT and DICOM exports that can't deliver their
// file, whatever the cause.
const QString kExportCannotWrite = QStringLiteral("Ошибка создания файла с отчетом");

TEST_F(ReportExportTest, PdfHasThreeA4PagesWithTheirFootersTheNameAndTheCreator)
{
    const std::string pdf = path("rep.pdf");
    ASSERT_TRUE(report->ExportPdf(pdf));
    EXPECT_TRUE(errors.isEmpty());
    // The run state outlives the export, so both pass flags must be down again for whatever uses
    // it next.
    EXPECT_FALSE(run.ExportPass);
    EXPECT_FALSE(run.CountingPass);
    // For people to look at: the first page.
    ToolOutput("pdftoppm", { "-r", "60", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, "reportexport_pdf" });
    const std::string info = ToolOutput("pdfinfo", { pdf });
    // The blanks are pdfinfo's column padding and part of the match.
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const core::ProgramVersion version = core::GetProgramVersion();
    const std::string creator = "holter " + std::to_string(version.major) + "." + std::to_string(version.minor) + "."
        + std::to_string(version.build);
    // The line end closes the match: without it a build number of 1 would also be found in 12.
    EXPECT_NE(info.find("Creator:         " + creator + "\n"), std::string::npos) << info;
    // Equal -f and -l limit the text to one page, so a footer printed on the wrong page is not
    // found; "-" sends the text to standard output.
    for (int page = 1; page <= 3; ++page) {
        const std::string text
            = ToolOutput("pdftotext", { "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-" });
        EXPECT_NE(text.find("Стр " + std::to_string(page) + " из 3"), std::string::npos) << text;
        EXPECT_NE(text.find("Иванов Иван Иванович"), std::string::npos) << text;
    }
}

TEST_F(ReportExportTest, EmfGivesOneMetafilePerPageWithItsFooter)
{
    ASSERT_TRUE(report->ExportEmf(path("rep.emf")));
    EXPECT_TRUE(errors.isEmpty());
    for (int page = 1; page <= 3; ++page) {
        // The page number goes between name and extension: rep.emf becomes rep-01.emf, rep-02.emf
        // and rep-03.emf.
        const std::string emf = path("rep-0" + std::to_string(page) + ".emf");
        // The tool's output is not looked at; the SVG it leaves is what the next lines check.
        ToolOutput("emf2svg-conv", { "-i", emf, "-o", emf + ".svg" });
        ASSERT_TRUE(std::filesystem::exists(emf + ".svg")) << emf;
        EXPECT_NE(printtest::ReadTestFile(emf + ".svg").find("Стр " + std::to_string(page) + " из 3"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(path("rep-04.emf")));
}

TEST_F(ReportExportTest, HtmlWritesItsLinesAndPagePicturesEvenForANameWithHashAndBlanks)
{
    struct Case
    {
        std::string name;
        // The name as it must stand in a link: a bare # would start a fragment and cut the path
        // short, so it becomes %23, and a blank becomes %20.
        std::string encoded;
    };
    for (const Case& c : { Case { "rep", "rep" }, Case { "my rep #1", "my%20rep%20%231" } }) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(report->ExportHtml(path(c.name + ".html")));
        std::string expected
            = "<html>\r\n<head><style>img {border: 1px solid black; padding: 0.5cm;}</style></head>\r\n"
              "<body>\r\n";
        for (int page = 1; page <= 3; ++page) {
            // On disk the folder and pictures keep the name as given; only the links in the page
            // are encoded.
            const std::string picture = c.name + "-0" + std::to_string(page) + ".png";
            expected += "<p><img src=\"" + c.encoded + ".files/" + c.encoded + "-0" + std::to_string(page)
                + ".png\"/></p>\r\n";
            const QImage image(QString::fromStdString(path(c.name + ".files/" + picture)));
            // 210 mm / 25.4 * 150 = 1240.2. A missing or unreadable picture loads as a null image
            // of width 0, so this checks that the file exists as well.
            EXPECT_EQ(image.width(), 1240); // A4 at 150 dpi
        }
        expected += "</body>\r\n</html>\r\n";
        EXPECT_EQ(printtest::ReadTestFile(path(c.name + ".html")), expected);
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReportExportTest, RtfAndOdtCarryThreePagePicturesAndTheOdtStartsWithItsStoredMimetype)
{
    // The second argument picks the format: 1 writes RTF, 2 writes ODT.
    ASSERT_TRUE(report->ExportRtf(path("rep.rtf"), 1));
    const std::string rtf = printtest::ReadTestFile(path("rep.rtf"));
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(Count(rtf, "\\pngblip"), 3);
    // A4 in twips, 1440 to the inch: 210 mm is 11905.5 and 297 mm is 16837.8, both rounded up. The
    // zero margins leave the whole sheet to the picture.
    EXPECT_NE(rtf.find("\\paperw11906\\paperh16838\\margl0\\margr0\\margt0\\margb0"), std::string::npos);

    ASSERT_TRUE(report->ExportRtf(path("rep.odt"), 2));
    const std::string odt = printtest::ReadTestFile(path("rep.odt"));
    // A ZIP local header of 30 bytes and the 8 letters of "mimetype" make 38; the type itself has
    // 39. Stops here if the file is too short for the fixed offsets below.
    ASSERT_GT(odt.size(), 38u + 39u);
    EXPECT_EQ(odt.substr(0, 4), std::string("PK\x03\x04", 4));
    // Bytes 8 and 9 hold the compression method, low byte first. An ODT stores its type
    // uncompressed so that it can be read at a fixed place.
    EXPECT_EQ(odt[8], 0); // stored
    EXPECT_EQ(odt[9], 0);
    EXPECT_EQ(odt.substr(30, 8), "mimetype");
    // The type follows the entry's name directly, which also shows that the header has no extra
    // field.
    EXPECT_EQ(odt.substr(38, 39), "application/vnd.oasis.opendocument.text");
    for (int page = 1; page <= 3; ++page)
        EXPECT_GE(Count(odt, "Pictures/page-0" + std::to_string(page) + ".png"), 2); // local and central entries
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReportExportTest, DicomHoldsTheEncapsulatedPdfAndThePatientAsGiven)
{
    // The leading dash could be taken for an option and the quotes could get lost on a command
    // line; the name must arrive unaltered.
    study.Patient->Name = "-\"Иванов\" Иван";
    study.Patient->BirthDate = 25569; // 1 January 1970
    study.Patient->Sex = 2;
    ASSERT_TRUE(report->ExportDicom(path("rep.dcm")));
    EXPECT_TRUE(errors.isEmpty());
    const std::string dump = ToolOutput("dcmdump", { "--convert-to-utf8", path("rep.dcm") });
    // ISO_IR 192 is DICOM's term for UTF-8, which the Cyrillic name needs.
    EXPECT_NE(dump.find("(0008,0005) CS [ISO_IR 192]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0010,0010) PN [-\"Иванов\" Иван]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0010,0030) DA [19700101]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0010,0040) CS [F]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0042,0011) OB"), std::string::npos) << dump; // the document
    EXPECT_NE(dump.find("application/pdf"), std::string::npos) << dump;
    EXPECT_EQ(filesInFolder(), 1u); // no part file, and the temporary PDF is gone
}

TEST_F(ReportExportTest, AConverterGetsOnlyTheCharacterSetAndTheFilesForAPatientWithoutData)
{
    study.Patient->Name.clear();
    const std::string arguments = path("arguments.txt");
    const std::string script = path("converter.sh");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments << "'\ncp \"$3\" \"$4\"\n";
    ::chmod(script.c_str(), 0755);
    report->DicomConverter = script;
    ASSERT_TRUE(report->ExportDicom(path("rep.dcm")));
    const std::string given = printtest::ReadTestFile(arguments);
    EXPECT_EQ(given.rfind("-k\n0008,0005=ISO_IR 192\n", 0), 0u) << given;
    // Four lines are four arguments: -k, the character set and the two files. A key for the empty
    // name or other absent data would add lines.
    EXPECT_EQ(Count(given, "\n"), 4) << given;
    // The stub copied its input unchanged, so the result begins as a PDF does.
    EXPECT_EQ(printtest::ReadTestFile(path("rep.dcm")).substr(0, 5), "%PDF-");
}

TEST_F(ReportExportTest, ASlowOrFailingConverterLeavesTheOlderFileAndSaysSo)
{
    const std::string older = "older";
    ASSERT_TRUE(core::WriteFileAtomically(
        path("rep.dcm"), std::span(reinterpret_cast<const uint8_t*>(older.data()), older.size())));
    struct Case
    {
        const char* name;
        const char* body;
    };
    // Neither script writes an output file: one ends after two seconds, the other exits with 3 at
    // once. Both must give the same message.
    for (const Case& c : { Case { "sleeps", "sleep 2\n" }, Case { "fails", "exit 3\n" } }) {
        SCOPED_TRACE(c.name);
        const std::string script = path(std::string(c.name) + ".sh");
        std::ofstream(script) << "#!/bin/sh\n" << c.body;
        ::chmod(script.c_str(), 0755);
        report->DicomConverter = script;
        errors.clear();
        EXPECT_FALSE(report->ExportDicom(path("rep.dcm")));
        EXPECT_EQ(errors, QStringList { kExportCannotWrite });
        EXPECT_EQ(printtest::ReadTestFile(path("rep.dcm")), older);
        // Removed before the count, so that the older rep.dcm is the one entry left; a part file
        // or temporary PDF would make it two.
        std::filesystem::remove(script);
        EXPECT_EQ(filesInFolder(), 1u);
    }
}

TEST_F(ReportExportTest, WithoutThePdfLibraryOrAWritableFolderThePdfExportSaysSoAndLeavesNothing)
{
    {
        const std::string library = core::ProgramLibraryFolder() + "/libleafora.so";
        // With the library out of reach the export can't load it. If the renaming fails, the rest
        // would prove nothing, so the test stops.
        ASSERT_EQ(std::rename(library.c_str(), (library + ".away").c_str()), 0);
        const bool exported = report->ExportPdf(path("rep.pdf"));
        // Put back before the checks, since later PDF exports need it.
        std::rename((library + ".away").c_str(), library.c_str());
        EXPECT_FALSE(exported);
        EXPECT_EQ(errors, QStringList { kExportCannotWrite });
    }
    ::chmod(m_dir.c_str(), 0555);
    // Root may write into a folder of mode 0555, so the attempt runs without privileges. The
    // outcome comes back as a number, 0 for the expected one, and is checked once the folder is
    // writable again.
    const int result = testsupport::RunWithoutPrivileges([&] {
        errors.clear();
        const bool exported = report->ExportPdf(path("rep.pdf"));
        return !exported && errors == QStringList { kExportCannotWrite } ? 0 : 1;
    });
    ::chmod(m_dir.c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(ReportExportTest, AnHtmlFolderOrAWordFileThatCannotBeMadeIsReported)
{
    // A file stands where the pictures' folder would go.
    const std::string blocker = "not a folder";
    ASSERT_TRUE(core::WriteFileAtomically(
        path("rep.files"), std::span(reinterpret_cast<const uint8_t*>(blocker.data()), blocker.size())));
    EXPECT_FALSE(report->ExportHtml(path("rep.html")));
    EXPECT_EQ(errors, QStringList { kExportCannotWrite });
    // The page itself must not appear either when its pictures have nowhere to go.
    EXPECT_FALSE(std::filesystem::exists(path("rep.html")));

    std::filesystem::remove(path("rep.files"));
    ::chmod(m_dir.c_str(), 0555);
    const int result = testsupport::RunWithoutPrivileges([&] {
        errors.clear();
        const bool exported = report->ExportRtf(path("rep.odt"), 2);
        return !exported && errors == QStringList { kExportCannotWrite } ? 0 : 1;
    });
    ::chmod(m_dir.c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(ReportExportTest, CancellingInTheFirstPassWritesAndShowsNothing)
{
    CancelProgress progress(1);
    // The progress is fixed when a report is made, so this one replaces the report from SetUp.
    report = makeReport(&progress);
    EXPECT_FALSE(report->ExportPdf(path("rep.pdf")));
    EXPECT_FALSE(report->ExportEmf(path("rep.emf")));
    EXPECT_FALSE(report->ExportHtml(path("rep.html")));
    // Cancelling returns false as a failure does, but without a message.
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(path("rep.pdf")));
    EXPECT_FALSE(std::filesystem::exists(path("rep-01.emf")));
    EXPECT_FALSE(std::filesystem::exists(path("rep.html")));
}

TEST_F(ReportExportTest, AReportWithEveryPageSwitchedOffSaysWhy)
{
    switchEverythingOff();
    EXPECT_FALSE(report->ExportPdf(path("rep.pdf")));
    EXPECT_EQ(errors, QStringList { QStringLiteral("Ошибка формирования отчета") });
    errors.clear();
    EXPECT_FALSE(report->ExportEmf(path("rep.emf")));
    EXPECT_FALSE(report->ExportHtml(path("rep.html")));
    // One message from each of the two exports; unlike the PDF export, they give the general text.
    EXPECT_EQ(errors, (QStringList { kExportCannotWrite, kExportCannotWrite }));
    EXPECT_FALSE(report->ExportJson(path("rep.json"), false)); // until the EMIAS export exists
}

} // namespace
