#include "reports/engine/report.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "tests/reports/cancelprogress.h"
#include "tests/reports/printtestkit.h"

#include "core/datetime.h"
#include "core/dynlib.h"
#include "core/fileio.h"
#include "core/process.h"
#include "core/version.h"
#include "gui/report/printerseam.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "study/research/studyuid.h"
#include "support/scratchfolder.h"
#include "support/unprivileged.h"

namespace {

// Answers that there is no printer at all, so an export that still asked for one would have
// nothing to lay its pages out with.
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
    // A program that cannot start and one that exits with an error both give an empty string.
    // Callers should look for text that must be there; a check that something is absent would pass
    // on a tool that never ran.
    core::Process process;
    if (!process.Start(program, arguments, {}, true))
        return {};
    process.Wait(-1);
    return process.ExitCode() == 0 ? process.Output() : std::string();
}

// What a checker said of `file` on its standard output and error, and how it exited; nothing when
// the program is not installed (the test notes `missing` as skipped) or did not start (a failure).
struct CheckerRun
{
    int ExitCode = -1;
    std::string Output;
};
std::optional<CheckerRun> RunChecker(
    const std::string& program, const std::string& options, const std::string& file, const char* missing)
{
    // Prints a line in the style of a skipped test instead of using GTEST_SKIP, which works only
    // in functions returning void; the checks already made by the test keep their result.
    if (core::Process::FindProgram(program).empty()) {
        std::cout << "[  SKIPPED ] " << missing << "\n";
        return std::nullopt;
    }
    core::Process checker;
    // The shell is there to join standard error to the output, where the checkers put their
    // remarks. "sh" fills $0 and the file becomes $1, quoted, so blanks in its path do no harm.
    // `options` is pasted in as it is and needs its own leading blank: "tidy" and " -q -e" give
    // `tidy -q -e "$1" 2>&1`.
    if (!checker.Start("/bin/sh", { "-c", program + options + " \"$1\" 2>&1", "sh", file }, {}, true)) {
        ADD_FAILURE() << program << " did not start";
        return std::nullopt;
    }
    checker.Wait(-1);
    return CheckerRun { checker.ExitCode(), checker.Output() };
}

// The search resumes one character after each hit, so overlapping occurrences count: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

constexpr auto& kPages = printtest::kReportPages;

// The study's report with three pages switched on (main results, rhythm table, comparative
// trends), each a page of its own headed by the patient's name.
class ReportExportTest : public ScratchFolderTest
{
protected:
    // The pages are switched on before the report is made from the same options and study.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        printtest::SwitchOnThreePages(options, study);
        report = makeReport(nullptr);
    }

    // Each report made here shares the fixture's run state, options, study and error list; just
    // the progress window differs. The window is not owned and must outlive the exports run with
    // it.
    std::unique_ptr<TReport> makeReport(IProgress* progress)
    {
        TReportEnvironment environment;
        environment.Progress = progress;
        environment.Run = &run;
        environment.Options = &options;
        environment.Study = &study;
        // A fixed clock, so that nothing written depends on when the test runs.
        environment.Now = [] { return TDateTime(46000.5); };
        reporttest::NameProgramParts(environment);
        TReportMessages messages;
        messages.Error = [this](const QString& text) { errors.append(text); };
        auto made = std::make_unique<TReport>(environment, printers, messages);
        printtest::BuildThreePages(*made);
        return made;
    }

    void switchEverythingOff()
    {
        for (auto page : kPages)
            options.*page = false;
    }

    // Counts the entries directly in the folder, a subfolder as one, and does not descend. The
    // default-constructed iterator is the end of the range.
    std::size_t filesInFolder() const
    {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()));
    }

    TResearch study;
    TReportRunState run;
    TReportOptions options;
    NoPrinters printers;
    QStringList errors;
    // Declared last and so destroyed first, while the study, options, run state and printers it
    // was built from still exist.
    std::unique_ptr<TReport> report;
};

// The general text, used where the export fails before it comes to writing the named file; a
// failed write gives the text below with the file's name.
const QString kExportCannotWrite = QStringLiteral("Ошибка создания файла с отчетом");

// What an export says when it could not write the file it was asked for.
QString cannotWrite(const std::string& fileName)
{
    return QStringLiteral("Ошибка при записи файла ") + QString::fromStdString(fileName);
}

TEST_F(ReportExportTest, PdfHasThreeA4PagesWithTheirFootersTheNameAndTheCreator)
{
    const std::string pdf = path("rep.pdf");
    ASSERT_TRUE(report->ExportPdf(pdf));
    EXPECT_TRUE(errors.isEmpty());
    // Both pass flags must be down again after an export, because the run state is shared with
    // whatever uses the report next.
    EXPECT_FALSE(run.ExportPass);
    EXPECT_FALSE(run.CountingPass);
    // For people to look at: the first page.
    ToolOutput("pdftoppm", { "-r", "60", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, "reportexport_pdf" });
    const std::string info = ToolOutput("pdfinfo", { pdf });
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const core::ProgramVersion version = core::GetProgramVersion();
    // The newline searched for after the creator matters: without it a build number 1 would also
    // match a build 12.
    const std::string creator = "holter " + std::to_string(version.major) + "." + std::to_string(version.minor) + "."
        + std::to_string(version.build);
    EXPECT_NE(info.find("Creator:         " + creator + "\n"), std::string::npos) << info;
    // The title takes the surname alone from the patient's full name. The study's start was never
    // set, and day zero of TDateTime is 30 December 1899.
    EXPECT_NE(info.find("Title:           Отчет по исследованию: Иванов (ЭКГ от 30 дек 1899)\n"), std::string::npos)
        << info;
    // Each page is extracted on its own, so a footer or name that landed on the wrong page is not
    // hidden by the rest of the text.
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
        const std::string emf = path("rep-0" + std::to_string(page) + ".emf");
        ToolOutput("emf2svg-conv", { "-i", emf, "-o", emf + ".svg" });
        // The converter's result is ignored above, so the existence of the SVG is what shows that
        // it could read the metafile.
        ASSERT_TRUE(std::filesystem::exists(emf + ".svg")) << emf;
        EXPECT_NE(
            printtest::ReadTestFile(emf + ".svg").find("Стр " + std::to_string(page) + " из 3"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(path("rep-04.emf")));
}

TEST_F(ReportExportTest, HtmlWritesItsLinesAndPagePicturesEvenForANameWithHashAndBlanks)
{
    struct Case
    {
        std::string name;
        std::string encoded;
    };
    // The second name has characters that mean something in a link. On disk the name stays "my rep
    // #1", while in the page it is "my%20rep%20%231"; an unescaped # would cut the address short
    // in a browser.
    for (const Case& c : { Case { "rep", "rep" }, Case { "my rep #1", "my%20rep%20%231" } }) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(report->ExportHtml(path(c.name + ".html")));
        // The whole page is built here and compared byte for byte, CRLF line ends included, so a
        // change to the markup has to be made here too.
        std::string expected = "<!DOCTYPE html>\r\n<html lang=\"ru\">\r\n<head><meta charset=\"utf-8\">"
                               "<title>Отчет по исследованию: Иванов (ЭКГ от 30 дек 1899)</title>"
                               "<style>img {border: 1px solid black; padding: 0.5cm;}</style></head>\r\n"
                               "<body>\r\n";
        for (int page = 1; page <= 3; ++page) {
            const std::string picture = c.name + "-0" + std::to_string(page) + ".png";
            expected += "<p><img src=\"" + c.encoded + ".files/" + c.encoded + "-0" + std::to_string(page)
                + ".png\" alt=\"Страница " + std::to_string(page) + " из 3\"></p>\r\n";
            const QImage image(QString::fromStdString(path(c.name + ".files/" + picture)));
            // 210 mm at 150 dots an inch is 1240.2 dots, hence 1240. A picture that is missing
            // loads as an empty image of width 0 and fails here as well.
            EXPECT_EQ(image.width(), 1240); // A4 at 150 dpi
        }
        expected += "</body>\r\n</html>\r\n";
        EXPECT_EQ(printtest::ReadTestFile(path(c.name + ".html")), expected);
    }
    EXPECT_TRUE(errors.isEmpty());

    // A title that is markup is shown as text, and the page passes HTML Tidy without a remark.
    study.Patient->Name = "Смит&<Вессон> Иван";
    ASSERT_TRUE(report->ExportHtml(path("marked.html")));
    const std::string page = printtest::ReadTestFile(path("marked.html"));
    // The ampersand has to be escaped before the angle brackets: done the other way round, "&lt;"
    // would itself turn into "&amp;lt;".
    EXPECT_NE(page.find("<title>Отчет по исследованию: Смит&amp;&lt;Вессон&gt; (ЭКГ от 30 дек 1899)</title>"),
        std::string::npos)
        << page;
    // Its remarks go to its standard error; exit code 1 for warnings, 2 for errors.
    const std::optional<CheckerRun> tidy = RunChecker(
        "tidy", " -q -e", path("marked.html"), "HTML Tidy not run: it is not installed (Debian package tidy)");
    if (!tidy)
        return;
    EXPECT_EQ(tidy->ExitCode, 0) << tidy->Output;
    EXPECT_EQ(tidy->Output, "");
}

// The second argument chooses the format: 1 writes RTF and 2 writes ODT.
TEST_F(ReportExportTest, RtfAndOdtCarryThreePagePicturesAndTheOdtStartsWithItsStoredMimetype)
{
    ASSERT_TRUE(report->ExportRtf(path("rep.rtf"), 1));
    const std::string rtf = printtest::ReadTestFile(path("rep.rtf"));
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(Count(rtf, "\\pngblip"), 3);
    // The paper size is in twips, 1440 to the inch: 210 mm gives 11906 and 297 mm gives 16838. The
    // zero margins let a picture of a whole page fit on it.
    EXPECT_NE(rtf.find("\\paperw11906\\paperh16838\\margl0\\margr0\\margt0\\margb0"), std::string::npos);

    ASSERT_TRUE(report->ExportRtf(path("rep.odt"), 2));
    const std::string odt = printtest::ReadTestFile(path("rep.odt"));
    // A ZIP local header has 30 fixed bytes; the name "mimetype" takes 8 more, so the content
    // starts at 38 and is 39 characters long. The size is asserted first because the reads below
    // go up to that point.
    ASSERT_GT(odt.size(), 38u + 39u);
    EXPECT_EQ(odt.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(odt[8], 0); // stored
    EXPECT_EQ(odt[9], 0);
    EXPECT_EQ(odt.substr(30, 8), "mimetype");
    // Found at offset 38 only if the entry has no extra field and is not compressed, which is how
    // programs recognise an ODT from its first bytes.
    EXPECT_EQ(odt.substr(38, 39), "application/vnd.oasis.opendocument.text");
    for (int page = 1; page <= 3; ++page)
        EXPECT_GE(Count(odt, "Pictures/page-0" + std::to_string(page) + ".png"), 2); // local and central entries
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReportExportTest, DicomHoldsTheEncapsulatedPdfAndWhatTheStudyKnowsWhereReadersLook)
{
    study.Patient->Name = "Иванов Иван Иванович";
    study.Patient->BirthDate = 25569; // 1 January 1970
    study.Patient->Sex = 2;
    study.Journal->MedCard = "МК-1234";
    study.Journal->Identifier = "ID-77";
    // 9:15:07 is 33307 seconds, written as a fraction of a day. Such a fraction is seldom exact in
    // binary, so cutting it instead of rounding can lose a second; the dump must show 091507.
    study.StartTime = core::EncodeDate(2024, 3, 5) + (9 * 3600 + 15 * 60 + 7) / 86400.0;
    ASSERT_TRUE(report->ExportDicom(path("rep.dcm")));
    EXPECT_TRUE(errors.isEmpty());
    const std::string dump = ToolOutput("dcmdump", { "--convert-to-utf8", path("rep.dcm") });
    // The values are given in the form that DICOM wants: the date without separators, the parts of
    // the name joined by ^ and the sex code 2 as F.
    for (const char* element : {
             "(0008,0005) CS [ISO_IR 192]", "(0008,0020) DA [20240305]", "(0008,0030) TM [091507]",
             "(0010,0010) PN [Иванов^Иван^Иванович]", "(0010,0020) LO [МК-1234]", "(0010,0030) DA [19700101]",
             "(0010,0040) CS [F]", "(0020,0010) SH [ID-77]",
             "(0042,0011) OB", // the document
         })
        EXPECT_NE(dump.find(element), std::string::npos) << element << "\n" << dump;
    EXPECT_NE(dump.find("application/pdf"), std::string::npos) << dump;
    // +P picks the one element and +L prints it in full, since dcmdump otherwise shortens long
    // values. Comparing `rfind(..., 0)` with 0 means "starts with".
    const std::string title = ToolOutput("dcmdump", { "--convert-to-utf8", "+L", "+P", "0042,0010", path("rep.dcm") });
    EXPECT_EQ(title.rfind("(0042,0010) ST [Отчет по исследованию: Иванов (ЭКГ от 5 мар 2024)]", 0), 0u) << title;
    EXPECT_EQ(filesInFolder(), 1u); // no part file, and the temporary PDF is gone

    // The file as DICOM's own verifier reads it: an encapsulated PDF without errors or warnings.
    // It says what it finds on its standard error.
    const std::optional<CheckerRun> verifier = RunChecker(
        "dciodvfy", "", path("rep.dcm"), "dciodvfy not checked: it is not installed (Debian package dicom3tools)");
    if (!verifier)
        return;
    const std::string verdict = verifier->Output;
    // The verifier must first be seen to recognise the kind of document; otherwise empty output
    // would pass the two checks for absent words.
    EXPECT_NE(verdict.find("EncapsulatedPDF"), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find("Error"), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find("Warning"), std::string::npos) << verdict;
}

// The study's own Study Instance UID and its reports' Series Instance UID in every export, so
// that an archive files a corrected report beside the first; a new SOP Instance UID each time;
// every UID a valid one.
TEST_F(ReportExportTest, EveryDicomExportOfAStudyJoinsOneStudyAndSeriesAsANewDocument)
{
    // Without a card number the Patient ID falls back on the study identifier, which the dumps are
    // checked for below.
    study.Journal->MedCard.clear();
    study.Journal->Identifier = "ID-77";
    // Gives the value between the square brackets of a UID element in a dump, or an empty string
    // when the element is not there.
    auto tag = [](const std::string& dump, const std::string& element) {
        const std::size_t at = dump.find("(" + element + ") UI [");
        if (at == std::string::npos)
            return std::string();
        // The text skipped is "(", the element's nine characters and ") UI [": 1 + 9 + 6 = 16,
        // which is the element's size plus 7.
        const std::size_t from = at + element.size() + 7;
        return dump.substr(from, dump.find(']', from) - from);
    };
    std::vector<std::string> dumps;
    for (const char* name : { "first.dcm", "second.dcm" }) {
        ASSERT_TRUE(report->ExportDicom(path(name)));
        dumps.push_back(ToolOutput("dcmdump", { "--convert-to-utf8", path(name) }));
    }
    EXPECT_TRUE(errors.isEmpty());
    const std::string studyUid = DicomStudyInstanceUid(study.StudyUuid);
    const std::string seriesUid = DicomReportSeriesUid(study.StudyUuid);
    for (const std::string& dump : dumps) {
        EXPECT_EQ(tag(dump, "0020,000d"), studyUid) << dump;
        EXPECT_EQ(tag(dump, "0020,000e"), seriesUid) << dump;
        // The file's meta header repeats the document's UID, and the two must agree. Two absent
        // elements would agree as well; the check for an empty UID below rules that out.
        EXPECT_EQ(tag(dump, "0002,0003"), tag(dump, "0008,0018")) << dump;
        EXPECT_NE(dump.find("(0010,0020) LO [ID-77]"), std::string::npos) << dump;
        for (const char* element : { "0020,000d", "0020,000e", "0008,0018" }) {
            const std::string uid = tag(dump, element);
            EXPECT_FALSE(uid.empty()) << element;
            // DICOM allows a UID 64 characters at most, made of digits and dots.
            EXPECT_LE(uid.size(), 64u) << uid;
            EXPECT_EQ(uid.find_first_not_of("0123456789."), std::string::npos) << uid;
        }
    }
    EXPECT_NE(studyUid, seriesUid);
    EXPECT_NE(tag(dumps[0], "0008,0018"), tag(dumps[1], "0008,0018"));
}

// What the converter is given, one argument a line, by a converter that only copies the PDF.
class DicomArgumentsTest : public ReportExportTest
{
protected:
    // Runs a real export with a script as the converter and returns what the script was called
    // with. It may be called repeatedly in a test: the script and both output files are written
    // over each time.
    std::string convertedArguments()
    {
        const std::string arguments = path("arguments.txt");
        const std::string script = path("converter.sh");
        // The script first writes its arguments one to a line, then shifts through them so that
        // the last two are left as source and target, and copies one to the other. An argument
        // holding a line break would look like two.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments
                              << "'\nfor a; do pdf=$dcm; dcm=$a; done\ncp \"$pdf\" \"$dcm\"\n";
        ::chmod(script.c_str(), 0755);
        report->DicomConverter = script;
        EXPECT_TRUE(report->ExportDicom(path("rep.dcm")));
        EXPECT_EQ(printtest::ReadTestFile(path("rep.dcm")).substr(0, 5), "%PDF-");
        return printtest::ReadTestFile(arguments);
    }
};

// A study without data still names its patient (archives refuse an empty Patient ID), its study
// and its series.
TEST_F(DicomArgumentsTest, APatientAndStudyWithoutDataGiveTheTitleTheStudysIdentityTheCharacterSetAndTheFiles)
{
    study.Patient->Name.clear();
    study.Journal->MedCard.clear();
    study.Journal->Identifier.clear();
    const std::string uid = DicomStudyInstanceUid(study.StudyUuid);
    const std::string given = convertedArguments();
    // Only the start is compared, as the two file names that follow are chosen by the export.
    EXPECT_EQ(
        given.rfind("+t\nОтчет по исследованию: (Без имени) (ЭКГ от 30 дек 1899)\n+pi\n" + uid + "\n-k\n0020,000D="
                + uid + "\n-k\n0020,000E=" + DicomReportSeriesUid(study.StudyUuid) + "\n-k\n0008,0005=ISO_IR 192\n",
            0),
        0u)
        << given;
    // Ten lines are spelled out above (title, patient ID, and three keys, each with its switch)
    // and the two files make twelve. So there is neither a person's name nor a study ID argument
    // when the study has none.
    EXPECT_EQ(Count(given, "\n"), 12) << given;
}

// The three cases remove one source after another, so each fallback is seen to be used only when
// those before it are empty.
TEST_F(DicomArgumentsTest, ThePatientIdIsTheMedicalCardElseTheStudyIdentifierElseTheStudysUid)
{
    struct Case
    {
        const char* card;
        const char* identifier;
        std::string patientId;
    };
    for (const Case& c : {
             Case { "МК-1234", "ID-77", "МК-1234" },
             Case { "", "ID-77", "ID-77" },
             Case { "", "", DicomStudyInstanceUid(study.StudyUuid) },
         }) {
        SCOPED_TRACE(c.patientId);
        study.Journal->MedCard = c.card;
        study.Journal->Identifier = c.identifier;
        const std::string given = convertedArguments();
        EXPECT_NE(given.find("\n+pi\n" + c.patientId + "\n"), std::string::npos) << given;
        // Counted as well as found, so that a fallback is not passed in addition to the value
        // preferred.
        EXPECT_EQ(Count(given, "\n+pi\n"), 1) << given;
    }
}

// Blanks, ^ and = all separate the parts of a name; a run of blanks counts once, and from the
// third word on the rest stays together, as in "Гусейн Оглы". A backslash would split an
// identifier into two values, so it becomes a slash.
TEST_F(DicomArgumentsTest, NamesTakeTheDicomFormAndIdentifiersKeepToOneValueOfTheirLength)
{
    struct Case
    {
        const char* name;
        const char* identifier;
        const char* personName; // after "+pn"
        const char* studyId; // after "0020,0010="
    };
    for (const Case& c : {
             // The second case starts both texts with a dash: they must reach the converter as
             // values, with the identifier joined to its key in one argument, and not as switches.
             // In the fourth, 21 characters are cut to 16; in the last, eight Cyrillic letters of
             // two bytes each fill the same 16.
             Case { "Иванов", "1", "Иванов", "1" },
             Case { "-\"Иванов\" Иван", "-k", "-\"Иванов\"^Иван", "-k" },
             Case { "Гусейнов  Мамед Гусейн Оглы", "ИД\\2024\\0305", "Гусейнов^Мамед^Гусейн Оглы", "ИД/2024/0305" },
             Case { "Ли^Мин=Хо", "2024-0305-091500-0001", "Ли^Мин^Хо", "2024-0305-091500" },
             // Sixteen bytes, not characters, are what verifiers allow a study identifier.
             Case { "Петров Пётр", "ИДЕНТИФИКАТОР-1", "Петров^Пётр", "ИДЕНТИФИ" },
         }) {
        SCOPED_TRACE(c.name);
        study.Patient->Name = c.name;
        study.Journal->Identifier = c.identifier;
        const std::string given = convertedArguments();
        EXPECT_NE(given.find(std::string("\n+pn\n") + c.personName + "\n"), std::string::npos) << given;
        EXPECT_NE(given.find(std::string("\n-k\n0020,0010=") + c.studyId + "\n"), std::string::npos) << given;
    }
}

TEST_F(ReportExportTest, ASlowOrFailingConverterLeavesTheOlderFileAndSaysSo)
{
    // An earlier export stands at the target, and a failed one must leave it untouched; the new
    // file may take its place only when it is complete.
    const std::string older = "older";
    ASSERT_TRUE(core::WriteFileAtomically(
        path("rep.dcm"), std::span(reinterpret_cast<const uint8_t*>(older.data()), older.size())));
    struct Case
    {
        const char* name;
        const char* body;
    };
    // The first script exits with 0 but writes nothing, and the second exits with 3. Neither may
    // be taken for a finished document.
    for (const Case& c : { Case { "sleeps", "sleep 2\n" }, Case { "fails", "exit 3\n" } }) {
        SCOPED_TRACE(c.name);
        const std::string script = path(std::string(c.name) + ".sh");
        std::ofstream(script) << "#!/bin/sh\n" << c.body;
        ::chmod(script.c_str(), 0755);
        report->DicomConverter = script;
        errors.clear();
        EXPECT_FALSE(report->ExportDicom(path("rep.dcm")));
        EXPECT_EQ(errors, QStringList { cannotWrite(path("rep.dcm")) });
        EXPECT_EQ(printtest::ReadTestFile(path("rep.dcm")), older);
        // The script lies in the same folder, so it is removed before counting; the one entry left
        // is the older file, which shows that no temporary file stayed behind.
        std::filesystem::remove(script);
        EXPECT_EQ(filesInFolder(), 1u);
    }
}

TEST_F(ReportExportTest, WithoutThePdfLibraryOrAWritableFolderThePdfExportSaysSoAndLeavesNothing)
{
    {
        const std::string library = core::ProgramLibraryFolder() + "/libleafora.so";
        // Moves the library away for the length of one export, which needs the right to write in
        // the program's library folder. The name is restored before anything is checked, so a
        // failing check cannot leave later tests without the library.
        ASSERT_EQ(std::rename(library.c_str(), (library + ".away").c_str()), 0);
        const bool exported = report->ExportPdf(path("rep.pdf"));
        std::rename((library + ".away").c_str(), library.c_str());
        EXPECT_FALSE(exported);
        EXPECT_EQ(errors, QStringList { kExportCannotWrite });
    }
    ::chmod(m_dir.c_str(), 0555);
    // Root ignores a folder's permissions, so the export has to run without privileges for the
    // write to fail. The outcome is reduced to 0 or 1, and that number is what is checked outside.
    const int result = testsupport::RunWithoutPrivileges([&] {
        errors.clear();
        const bool exported = report->ExportPdf(path("rep.pdf"));
        return !exported && errors == QStringList { cannotWrite(path("rep.pdf")) } ? 0 : 1;
    });
    ::chmod(m_dir.c_str(), 0755);
    EXPECT_EQ(result, 0);
    // Counted after the permissions are back, and it covers both halves: neither the missing
    // library nor the closed folder left a file.
    EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(ReportExportTest, AnHtmlFolderOrAWordFileThatCannotBeMadeIsReported)
{
    // A file stands where the pictures' folder would go.
    const std::string blocker = "not a folder";
    ASSERT_TRUE(core::WriteFileAtomically(
        path("rep.files"), std::span(reinterpret_cast<const uint8_t*>(blocker.data()), blocker.size())));
    // The pictures go in "rep.files", a name already taken by a plain file. The page itself must
    // not be written either, as its links would lead nowhere.
    EXPECT_FALSE(report->ExportHtml(path("rep.html")));
    EXPECT_EQ(errors, QStringList { cannotWrite(path("rep.html")) });
    EXPECT_FALSE(std::filesystem::exists(path("rep.html")));

    std::filesystem::remove(path("rep.files"));
    ::chmod(m_dir.c_str(), 0555);
    const int result = testsupport::RunWithoutPrivileges([&] {
        errors.clear();
        // The ODT error names the file asked for and the EMF error names the first page's file,
        // "rep-01.emf". One message for the metafiles means that the export stops at the first
        // page it cannot write.
        const bool exported = report->ExportRtf(path("rep.odt"), 2);
        const bool emf = report->ExportEmf(path("rep.emf"));
        return !exported && !emf
                && errors == QStringList { cannotWrite(path("rep.odt")), cannotWrite(path("rep-01.emf")) }
            ? 0
            : 1;
    });
    ::chmod(m_dir.c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(filesInFolder(), 0u);
}

// The cancel is the user's own choice, so unlike a failure it returns false with no message, in
// three formats one after another with the same window.
TEST_F(ReportExportTest, CancellingInTheFirstPassWritesAndShowsNothing)
{
    CancelProgress progress(1);
    report = makeReport(&progress);
    EXPECT_FALSE(report->ExportPdf(path("rep.pdf")));
    EXPECT_FALSE(report->ExportEmf(path("rep.emf")));
    EXPECT_FALSE(report->ExportHtml(path("rep.html")));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(path("rep.pdf")));
    EXPECT_FALSE(std::filesystem::exists(path("rep-01.emf")));
    EXPECT_FALSE(std::filesystem::exists(path("rep.html")));
}

// A progress window that shows the bar's percentage as a user sees it and answers "cancelled"
// from its `cancelAt`-th move of the bar on (0: never).
struct BarWindow : testsupport::QuietProgress
{
    bool shown = false;
    // 1 and not 0, so that a move of the bar before the first step does not divide by zero.
    int divisor = 1;
    int cancelAt = 0;
    std::vector<int> percents;
    bool Visible() override { return shown; }
    void BeginStep(const std::string&, std::int32_t, std::int32_t d) override
    {
        shown = true;
        divisor = d;
    }
    // The step's divisor is the amount that makes one percent: with a divisor of 2 a value of 150
    // is kept as 75. The fraction is dropped, as on the bar.
    void SetStepProgress(std::int32_t value) override { percents.push_back(value / divisor); }
    // Counts the moves recorded so far, so with `cancelAt` 4 the answer is no up to the third move
    // and yes from the fourth on.
    bool Cancelled() override { return cancelAt > 0 && static_cast<int>(percents.size()) >= cancelAt; }
    void Finish() override { shown = false; }
};

// The word-processor exports keep the progress window up while the library renders the report
// once more and makes its pictures of the pages (three forms, three pages: a move of the bar for
// each form of the three passes, then for each page), so the window answers to the end, which is
// the full bar; and a cancel anywhere (the first pass, the second, the library's own pass, its
// pictures) writes no file and shows no message. The window is closed however it ends.
TEST_F(ReportExportTest, WordExportsKeepTheProgressUpToTheEndAndStopAtACancelAnywhere)
{
    for (const int code : { 1, 2 }) {
        SCOPED_TRACE(code);
        const std::string file = path(code == 1 ? "rep.rtf" : "rep.odt");
        BarWindow window;
        report = makeReport(&window);
        ASSERT_TRUE(report->ExportRtf(file, code));
        // Three passes over three forms give nine moves and the three pictures three more, twelve
        // in all.
        EXPECT_EQ(window.percents.size(), 3u * 3u + 3u);
        EXPECT_TRUE(std::is_sorted(window.percents.begin(), window.percents.end()));
        EXPECT_EQ(window.percents.back(), 100);
        EXPECT_FALSE(window.shown);
        // Removed so that the cancelled exports below start from an empty folder and can be
        // checked to leave it so.
        std::filesystem::remove(file);

        // Moves 1 to 3 belong to the first pass, 4 to 6 to the second, 7 to 9 to the library's own
        // and 10 to 12 to the pictures. The values take the first move of each stage and the last
        // move of the two that the library runs.
        for (const int cancelAt : { 1, 4, 7, 9, 10, 12 }) {
            SCOPED_TRACE(cancelAt);
            BarWindow cancelling;
            cancelling.cancelAt = cancelAt;
            report = makeReport(&cancelling);
            EXPECT_FALSE(report->ExportRtf(file, code));
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(cancelling.shown);
            EXPECT_EQ(filesInFolder(), 0u);
            // Cleared so that a message from one round is not reported again in the rounds after
            // it.
            errors.clear();
        }
    }
}

// The PDF export and the page-file exports put the same empty report into different words, so the
// two texts are checked apart.
TEST_F(ReportExportTest, AReportWithEveryPageSwitchedOffSaysWhy)
{
    switchEverythingOff();
    EXPECT_FALSE(report->ExportPdf(path("rep.pdf")));
    EXPECT_EQ(errors, QStringList { QStringLiteral("Ошибка формирования отчета") });
    errors.clear();
    EXPECT_FALSE(report->ExportEmf(path("rep.emf")));
    EXPECT_FALSE(report->ExportHtml(path("rep.html")));
    EXPECT_EQ(errors, (QStringList { kExportCannotWrite, kExportCannotWrite }));
}

TEST_F(ReportExportTest, AJsonExportWithoutAWriterOrWithAFailingOneNamesTheFile)
{
    // An empty function must be noticed before the call, as calling an empty std::function throws.
    report->JsonExport = nullptr;
    EXPECT_FALSE(report->ExportJson(path("rep.json"), false));
    EXPECT_EQ(errors, QStringList { cannotWrite(path("rep.json")) });

    errors.clear();
    report->JsonExport = [](const std::string&, bool) { return false; };
    EXPECT_FALSE(report->ExportJson(path("other.json"), false));
    EXPECT_EQ(errors, QStringList { cannotWrite(path("other.json")) });

    errors.clear();
    // The writer's answer is taken as it is: true counts as success although this one writes no
    // file.
    report->JsonExport = [](const std::string&, bool) { return true; };
    EXPECT_TRUE(report->ExportJson(path("other.json"), false));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReportExportTest, TheDefaultJsonWriterWritesTheStudysEmiasDocument)
{
    // Sets both kind bits, 0x0001 and 0x0010, before the fresh report is made.
    study.Kind = 0x0011;
    // The line break is there on purpose: inside a JSON string it has to be escaped, and the check
    // below finds no raw newline in the file.
    study.Conclusion = "Ритм синусовый.\r\nЧСС 72.";
    const std::unique_ptr<TReport> fresh = makeReport(nullptr);
    // Nothing in the fixture sets this writer, so its presence shows that a new report brings its
    // own.
    ASSERT_TRUE(fresh->JsonExport);
    EXPECT_TRUE(fresh->ExportJson(path("emias.json"), false));
    const QByteArray text = QByteArray::fromStdString(printtest::ReadTestFile(path("emias.json")));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    EXPECT_TRUE(document.object().contains(QStringLiteral("ResearchData")));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_TRUE(errors.isEmpty());
    // The folder does not exist and is not created for the export, so the write fails and the
    // message names the full path.
    EXPECT_FALSE(fresh->ExportJson(path("missing/emias.json"), false));
    EXPECT_EQ(errors, QStringList { cannotWrite(path("missing/emias.json")) });
}

} // namespace
