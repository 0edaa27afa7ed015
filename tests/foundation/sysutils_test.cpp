#include "foundation/sysutils.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "outside/recog/recog.h"
#include "core/version.h"
#include "support/recordinglauncher.h"
#include "support/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

using testsupport::RecordingLauncher;

// Points the XDG folders of this process at a scratch folder for one test.
class DesktopTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        remember("XDG_CONFIG_HOME");
        remember("XDG_DATA_HOME");
        remember("XDG_DATA_DIRS");
        remember("XDG_CONFIG_DIRS");
        setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
        setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        setenv("XDG_DATA_DIRS", path("system").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", path("etc").c_str(), 1);
        fs::create_directories(path("config"));
        fs::create_directories(path("data/applications"));
        fs::create_directories(path("system/applications"));
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        ScratchFolderTest::TearDown();
    }
    void remember(const char* name)
    {
        const char* v = std::getenv(name);
        m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    void text(const std::string& name, const std::string& content)
    {
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream(path(name)) << content;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

TEST(SysUtils, OsVersionFromTheKernel)
{
    struct Case
    {
        const char* release;
        uint32_t major, minor, build;
    };
    const Case cases[] = {
        { "6.1.0-18-amd64", 6, 1, 0 },
        { "6.8.12", 6, 8, 12 },
        { "5.10.0-28-amd64", 6, 0, 0 }, // held at 6 so that the features of 6 stay on
        { "10.2", 10, 2, 0 },
    };
    for (const Case& c : cases) {
        TOsVersionInfo info;
        info.Size = 0; // cleared and set to the extended form
        ASSERT_TRUE(GetOsVersionFrom(info, c.release, "#1 SMP Debian")) << c.release;
        EXPECT_EQ(info.Size, kOsVersionInfoExSize);
        EXPECT_EQ(info.MajorVersion, c.major) << c.release;
        EXPECT_EQ(info.MinorVersion, c.minor) << c.release;
        EXPECT_EQ(info.BuildNumber, c.build) << c.release;
        EXPECT_STREQ(info.ServicePack.data(), "#1 SMP Debian");
        EXPECT_EQ(info.ProductType, 1);
    }
    TOsVersionInfo basic;
    basic.Size = kOsVersionInfoSize;
    const std::string longText(300, 'v');
    ASSERT_TRUE(GetOsVersionFrom(basic, "6.1", longText));
    EXPECT_EQ(basic.Size, kOsVersionInfoSize);
    EXPECT_EQ(basic.ProductType, 0); // the basic form has no extended fields
    EXPECT_EQ(std::strlen(basic.ServicePack.data()), 127u);
    TOsVersionInfo bad;
    EXPECT_FALSE(GetOsVersionFrom(bad, "garbage", ""));
    TOsVersionInfo real;
    ASSERT_TRUE(GetOsVersion(real));
    EXPECT_GE(real.MajorVersion, 6u);
}

TEST(SysUtils, VersionsOfTheProgramAndOurLibraries)
{
    int major = -1, minor = -1, build = -1;
    bool beta = true;
    GetProgramVersion(&major, &minor, &build, &beta);
    const core::ProgramVersion v = core::GetProgramVersion();
    EXPECT_EQ(major, v.major);
    EXPECT_EQ(minor, v.minor);
    EXPECT_EQ(build, v.build);
    EXPECT_FALSE(beta); // the third field is never 0
    GetProgramVersion(nullptr, nullptr, nullptr, nullptr);

    for (const char* name :
        { "C:\\Program Files\\Holter\\Recog.dll", "librecog.so", "RECOG.DLL", "/opt/x/librecog.so.3" }) {
        int m = 0;
        GetFileVersion(name, &m, nullptr, nullptr);
        EXPECT_EQ(m, RecogModuleVersion()) << name;
        EXPECT_GE(m, 3) << name;
    }
    int untouched = 77;
    GetFileVersion("/usr/bin/someone-elses-program", &untouched, nullptr, nullptr);
    EXPECT_EQ(untouched, 77);
}

TEST_F(DesktopTest, ExecLinesAndTheirFieldCodes)
{
    EXPECT_EQ(
        SplitDesktopExec(R"(libreoffice --writer %U)"), (std::vector<std::string> { "libreoffice", "--writer", "%U" }));
    EXPECT_EQ(SplitDesktopExec(R"("/opt/my app/run" "a \"q\"" %f)"),
        (std::vector<std::string> { "/opt/my app/run", "a \"q\"", "%f" }));
    EXPECT_EQ(ExpandDesktopExec({ "app", "--x", "%U", "%i", "100%%" }, "/tmp/a b.rtf"),
        (std::vector<std::string> { "app", "--x", "/tmp/a b.rtf", "100%" }));
    EXPECT_EQ(ExpandDesktopExec({ "app" }, "/f.odt"), (std::vector<std::string> { "app", "/f.odt" }));
    EXPECT_EQ(ExpandDesktopExec({ "app", "%f" }, ""), (std::vector<std::string> { "app" }));
}

TEST_F(DesktopTest, EditorsAreTheDesktopDefaults)
{
    text("system/applications/libreoffice-writer.desktop",
        "[Desktop Entry]\nName=LibreOffice Writer\nName[ru]=LibreOffice Writer (рус)\nExec=libreoffice --writer %U\n");
    text("system/applications/abiword.desktop", "[Desktop Entry]\nName=AbiWord\nExec=abiword %f\n");
    text("system/applications/gone.desktop", "[Desktop Entry]\nName=Gone\nExec=gone %f\nHidden=true\n");
    text("system/applications/mimeinfo.cache",
        "[MIME Cache]\napplication/rtf=abiword.desktop;\napplication/vnd.oasis.opendocument.text=abiword.desktop;\n");
    // Nothing chosen by the user yet: the cache decides; AbiWord is no Writer.
    EXPECT_EQ(FindEditorCommand(1), "abiword");
    EXPECT_EQ(FindEditorCommand(2), "");
    EXPECT_FALSE(IsEditorInstalled(2));
    EXPECT_EQ(FindEditorCommand(3), "");

    text("config/mimeapps.list",
        "[Default Applications]\napplication/vnd.oasis.opendocument.text=gone.desktop;libreoffice-writer.desktop;\n");
    EXPECT_EQ(FindEditorCommand(2), "libreoffice --writer"); // the hidden entry is skipped
    EXPECT_EQ(GetOpenCommand(".ODT"), "libreoffice --writer");
    EXPECT_TRUE(IsEditorInstalled(2));

    RecordingLauncher launcher;
    ASSERT_TRUE(OpenInEditor(2, "/data/Отчёт пациента.odt", launcher));
    EXPECT_EQ(launcher.program, "libreoffice");
    // The name with blanks is one argument, never quoted into a command line.
    EXPECT_EQ(launcher.arguments, (std::vector<std::string> { "--writer", "/data/Отчёт пациента.odt" }));
    launcher.result = kProgramNotStarted;
    EXPECT_FALSE(OpenInEditor(1, "/data/x.rtf", launcher));
    EXPECT_FALSE(OpenInEditor(2, "", launcher));

    EXPECT_EQ(GetFileDescription(path("system/applications/libreoffice-writer.desktop")), "LibreOffice Writer (рус)");
    EXPECT_EQ(GetFileDescription(path("system/applications/abiword.desktop")), "AbiWord");
    EXPECT_EQ(GetFileDescription(path("nothing-here")), "");
}

// Every format the report-open dialog offers has a type the desktop can have an application for.
TEST(SysUtils, ReportFormatsHaveMimeTypes)
{
    for (const char* ext : { ".pdf", ".rtf", ".odt", ".dcm", ".emf", ".html", ".PDF", ".Dcm" })
        EXPECT_NE(MimeTypeOfExtension(ext), "") << ext;
    EXPECT_EQ(MimeTypeOfExtension(".dcm"), "application/dicom");
    EXPECT_EQ(MimeTypeOfExtension(".emf"), "image/emf");
    EXPECT_EQ(MimeTypeOfExtension(".xyz"), "");
}

TEST_F(DesktopTest, FilesOpenInTheirTypesDefaultApplication)
{
    text("system/applications/viewer.desktop", "[Desktop Entry]\nName=Viewer\nExec=/opt/viewer --open %u\n");
    text("system/applications/browser.desktop", "[Desktop Entry]\nName=Browser\nExec=browser %U\n");
    text("config/mimeapps.list",
        "[Default Applications]\napplication/pdf=viewer.desktop;\ntext/html=browser.desktop;\n");
    RecordingLauncher launcher;
    ASSERT_TRUE(OpenWithDefaultApplication("/data/отчёт 1.PDF", launcher));
    EXPECT_EQ(launcher.program, "/opt/viewer");
    EXPECT_EQ(launcher.arguments, (std::vector<std::string> { "--open", "/data/отчёт 1.PDF" }));
    ASSERT_TRUE(OpenWithDefaultApplication("/data/report.html", launcher));
    EXPECT_EQ(launcher.program, "browser");
    EXPECT_EQ(launcher.arguments, (std::vector<std::string> { "/data/report.html" }));

    // A viewer still running after the wait was started.
    launcher.result = kProgramStillRunning;
    EXPECT_TRUE(OpenWithDefaultApplication("/data/report.pdf", launcher));

    // No application for the type, an unknown type, or a program that cannot start: false.
    launcher.result = 0;
    const int runs = launcher.runs;
    EXPECT_FALSE(OpenWithDefaultApplication("/data/report.dcm", launcher));
    EXPECT_FALSE(OpenWithDefaultApplication("/data/report.xyz", launcher));
    EXPECT_FALSE(OpenWithDefaultApplication("/data/report", launcher));
    EXPECT_EQ(launcher.runs, runs);
    launcher.result = kProgramNotStarted;
    EXPECT_FALSE(OpenWithDefaultApplication("/data/report.pdf", launcher));
}

TEST_F(DesktopTest, MailArguments)
{
    const std::string attached = writeFile("study.rsh", std::vector<uint8_t> { 1, 2, 3 });
    RecordingLauncher launcher;
    const std::vector<std::string> body { "Строка 1", "Строка 2" };
    EXPECT_EQ(
        SendMailWithFiles("doctor@example.org", "", "Исследование", &body, { attached, path("missing.ecg") }, launcher),
        kMailSuccess);
    EXPECT_EQ(launcher.program, "xdg-email");
    EXPECT_EQ(launcher.arguments,
        (std::vector<std::string> { "--utf8", "--subject", "Исследование", "--body", "Строка 1\nСтрока 2\n", "--attach",
            attached, "doctor@example.org" }));

    SendMailWithFiles("", "copy@example.org", "S", nullptr, {}, launcher);
    EXPECT_EQ(
        launcher.arguments, (std::vector<std::string> { "--utf8", "--subject", "S", "--cc", "copy@example.org" }));

    launcher.result = kProgramNotStarted;
    EXPECT_EQ(SendMailWithFiles("a@b", "", "S", nullptr, {}, launcher), kMailUserAbort);
    launcher.result = 3;
    EXPECT_EQ(SendMailWithFiles("a@b", "", "S", nullptr, {}, launcher), kMailUserAbort);
    launcher.result = 4;
    EXPECT_EQ(SendMailWithFiles("a@b", "", "S", nullptr, {}, launcher), kMailFailure);
    launcher.result = kProgramStillRunning;
    EXPECT_EQ(SendMailWithFiles("a@b", "", "S", nullptr, {}, launcher), kMailSuccess);
    const int runs = launcher.runs;
    EXPECT_EQ(SendMailWithFiles("--attach=/etc/passwd", "", "S", nullptr, {}, launcher), kMailInvalidRecipients);
    EXPECT_EQ(launcher.runs, runs);
}

TEST(SysUtils, SystemLauncherRunsWithAnArgumentList)
{
    ProgramLauncher& launcher = SystemProgramLauncher();
    EXPECT_EQ(launcher.Run("sh", { "-c", "exit 7" }, 5000), 7);
    EXPECT_EQ(launcher.Run("/nonexistent/program", {}, 100), kProgramNotStarted);
    EXPECT_EQ(launcher.Run("sleep", { "0.3" }, 0), kProgramStillRunning); // left running, not waited for
}
