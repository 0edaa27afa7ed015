#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include "foundation/progress.h"
#include "foundation/sysutils.h"
#include "core/fileio.h"
#include "gui/report/printerseam.h"
#include "reports/engine/report.h"
#include "reports/engine/rootreport.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "support/recordinglauncher.h"
#include "tests/reports/environmentkit.h"
#include "support/reportrecorder.h"

// Printers, message boxes and forms standing in for the program's in the print and preview tests.
namespace printtest {

// Stand-in printers: the current one, and a set-up dialog that answers as told, may choose
// another resolution, and writes PDF.
class Printers : public gui::PrinterSeam
{
public:
    std::vector<gui::PrinterInfo> installed;
    bool accept = true;
    int chosenDpi = 0; // 0: the current printer's
    QString pdf; // empty: the set-up chooses a print queue, handed to `queues`
    std::shared_ptr<const gui::PrintQueues> queues;
    std::chrono::milliseconds silence { 10000 };
    std::function<void()> onSetup; // called as the set-up dialog would show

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
        if (onSetup)
            onSetup();
        if (!accept)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(chosenDpi > 0 ? chosenDpi : static_cast<int>(gui::PassResolution(*this)));
        return true;
    }
    gui::PrintHandOff HandOff() const override { return { queues, silence }; }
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

inline QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
        { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A file the test wrote, whole; empty when it cannot be read.
inline std::string ReadTestFile(const std::string& path)
{
    std::string text;
    core::ReadWholeFile(path, 1 << 26, text);
    return text;
}

inline bool havePdfTools()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return true;
    if (std::getenv("CI") != nullptr)
        ADD_FAILURE() << "poppler-utils (pdftotext) is not installed";
    return false;
}

} // namespace printtest

namespace printtest {

// Points the XDG folders of this process at `root` while it lives, so that the desktop's default
// applications are the desktop entries a test writes there ("applications/<id>.desktop" and the
// "mimeapps.list" of the configuration folder).
class DesktopFolders
{
public:
    explicit DesktopFolders(const std::string& root)
        : m_root(root)
    {
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS" }) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root + "/system").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root + "/etc").c_str(), 1);
        std::filesystem::create_directories(root + "/config");
        std::filesystem::create_directories(root + "/data/applications");
    }
    ~DesktopFolders()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    DesktopFolders(const DesktopFolders&) = delete;
    DesktopFolders& operator=(const DesktopFolders&) = delete;

    // An application `id` run as `exec`, the default for each of `mimeTypes`.
    void AddApplication(const std::string& id, const std::string& exec, const std::vector<std::string>& mimeTypes)
    {
        std::ofstream(m_root + "/data/applications/" + id + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << exec << "\n";
        for (const std::string& mime : mimeTypes)
            m_defaults += mime + "=" + id + ".desktop;\n";
        std::ofstream(m_root + "/config/mimeapps.list") << "[Default Applications]\n" << m_defaults;
    }

private:
    std::string m_root;
    std::string m_defaults;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Every page switch of the report options.
inline constexpr bool TReportOptions::*kReportPages[] = { &TReportOptions::MainRepPage, &TReportOptions::VioTablePage,
    &TReportOptions::VioTrendPage, &TReportOptions::EpisodesPage, &TReportOptions::EcgSamplePage,
    &TReportOptions::BaseStatPage, &TReportOptions::VrsLegacyPage, &TReportOptions::VrsVkrPage,
    &TReportOptions::RhythmSitePage, &TReportOptions::VrsScatterPage, &TReportOptions::VrsSpectrPage,
    &TReportOptions::StTrendPage, &TReportOptions::StTablePage, &TReportOptions::StSamplePage,
    &TReportOptions::StRegressPage, &TReportOptions::QtTrendPage, &TReportOptions::QtTablePage,
    &TReportOptions::QtSamplePage, &TReportOptions::QtRegressPage, &TReportOptions::SummaryPage };

// The report set's three pages of the tests (main results, rhythm table, comparative trends), the
// others off, over an ECG study of a named patient.
// A form of its own class printing one page headed by its row's title: the pages the print tests
// have besides the main results (a row's form is printed only once it is built).
class TitledTestForm : public TRootReport
{
public:
    TitledTestForm(const TReportEnvironment& environment, int row)
        : TRootReport(environment)
    {
        gui::ReportBand& band = AddBand(gui::BandKind::Detail, QStringLiteral("TitleBand"));
        band.Height = 100;
        auto& title = band.Add<gui::ReportLabel>();
        title.Text = ReportPageTitle(row);
        title.Font.Bold = true;
        title.Font.Points = 14;
        title.Alignment = Qt::AlignHCenter;
        title.AlignToBand = true;
        title.Top = 30;
    }
};

// The rows SwitchOnThreePages switches on besides the main results, given forms of their own.
inline void BuildThreePages(TReport& report)
{
    for (int row : { 1, TReport::FormCount - 1 })
        report.SetForm(row, std::make_unique<TitledTestForm>(report.Environment(), row));
}

inline void SwitchOnThreePages(TReportOptions& options, TResearch& study)
{
    for (auto page : kReportPages)
        options.*page = false;
    options.MainRepPage = options.VioTablePage = options.SummaryPage = true;
    study.Kind = 0x0001;
    study.Patient->SetName("Иванов Иван Иванович");
}

// The run state, options and message boxes of a print or preview test, a fixed clock, and one
// printer of 300 dpi whose set-up writes `pdf`.
struct PrintSetup
{
    TReportRunState run;
    TReportOptions options;
    TReportEnvironment environment;
    Printers printers;
    Messages messages;

    void SetUpPrinting(const std::string& pdf)
    {
        environment.Run = &run;
        environment.Options = &options;
        environment.Now = [] { return TDateTime(46000.5); };
        reporttest::NameProgramParts(environment);
        printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
        printers.pdf = QString::fromStdString(pdf);
    }
};

// A progress window that is never up and tells when it was set up and finished.
struct ProgressLog : testsupport::QuietProgress
{
    int opened = 0;
    int finished = 0;
    void Open(const std::string&, std::uint8_t, std::int8_t) override { ++opened; }
    void Finish() override { ++finished; }
};

using testsupport::RecordingLauncher;

} // namespace printtest
