#pragma once

// The main window over the program's study object holding a study saved on disk (".rsh", ".ecg"
// and ".ad" of one name), with the seams of its report, export and e-mail commands filled: the
// file dialogs answer from the test, the printer writes PDF, message boxes are scripted and
// xdg-email is a recording launcher. The ST and QT libraries of the study count their runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "abpm/bpanalysis.h"
#include "outside/intervo/intervo.h"
#include "outside/segmon/segmon.h"
#include "foundation/settings.h"
#include "study/research/research.h"
#include "widgets/kit/messagewnd.h"
#include "reports/engine/previewwnd.h"
#include "reports/printtestkit.h"
#include "shell/appmainwnd.h"
#include "shell/researchcommands.h"
#include "study/research/studyfiles_fixture.h"
#include "support/recordinglauncher.h"
#include "support/scratchfolder.h"
#include "support/settingsfile.h"
#include "quietwindow.h"
#include "scriptedfiledialog.h"

namespace savedstudy {

// Runs of the ST and QT libraries: the initialisation each analysis begins with.
inline int StRuns = 0;
inline int QtRuns = 0;
inline void CountStInit(const TStParams* params, TStEventFunc onEvent, void* object)
{
    ++StRuns;
    SegmonApi().StInitAnalysis(params, onEvent, object);
}
inline void CountQtInit(const TQtInitialize* init)
{
    ++QtRuns;
    IntervoApi().QTInitialize(init);
}

// A BP signal file of a few samples behind a prefix and an info block with its signature.
inline void WriteBpSignal(const std::string& path)
{
    std::vector<std::uint8_t> bytes(TBpAnalysis::PrefixSize, 0);
    const std::string mark = "QOR BP recording";
    std::copy(mark.begin(), mark.end(), bytes.begin());
    std::vector<std::uint8_t> region(4096, 0);
    region[2] = 0xAA;
    region[3] = 0x55;
    region[512] = 0x00;
    region[513] = 0x10; // 4096, little-endian
    region[36] = 500 & 0xFF;
    region[37] = 500 >> 8;
    bytes.insert(bytes.end(), region.begin(), region.end());
    bytes.insert(bytes.end(), 8 * 100, 0x11);
    bytes.insert(bytes.end(), TBpAnalysis::ClosingTableSize, 0xEE);
    studyfilestest::WriteAll(path, bytes);
}

class SavedStudyWindowTest : public SettingsFileTest
{
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        printers.installed.push_back({ QStringLiteral("Office"), 300, true, -1, true });
        printers.pdf = QString::fromStdString(path("printed.pdf"));
        StRuns = QtRuns = 0;
        stApi = SegmonApi();
        stApi.StInitAnalysis = CountStInit;
        qtApi = IntervoApi();
        qtApi.QTInitialize = CountQtInit;
        // No box may wait for a user who is not there.
        script = std::make_unique<ScopedMessageScript>([this](const TMessageWnd& box) {
            boxes.push_back(box.windowTitle() + QStringLiteral(": ") + box.MessageText());
            return reply;
        });
    }
    void TearDown() override
    {
        script.reset();
        // The store stays open until the fixture's windows are gone: they store their state as they close.
        ScratchFolderTest::TearDown();
    }

    // The study "<folder>/<name>.rsh" with its ".ecg" and ".ad", opened into the study object.
    std::string SaveStudy(const std::string& folder, const std::string& name)
    {
        std::filesystem::create_directories(path(folder));
        const std::string base = path(folder) + "/" + name;
        {
            TResearch s;
            s.Kind = StudyKindChest | StudyKindOscillometric;
            s.StartTime = studyfilestest::kStart;
            s.Patient->SetName("Иванов Иван");
            EXPECT_EQ(s.SaveStudyFile(base, false), 0);
        }
        studyfilestest::WriteRecording(base + ".ecg", 3, 250 * 60);
        WriteBpSignal(base + ".ad");
        study.LoadFromFile(base + ".rsh");
        EXPECT_EQ(study.LastError, 0);
        study.Loaded = true;
        study.Results->StLibrary = &stApi;
        study.Results->QtLibrary = &qtApi;
        return base;
    }

    // The window over `over` (the study object's commands when null); its dialogs answered by
    // `execModal` (2 when empty); its pages made by `pageFactory` (plain pages when empty).
    std::unique_ptr<TAppMainWnd> Make(IStudyCommands* over = nullptr, std::function<int(QDialog&)> execModal = {},
        TAppMainWnd::TPageFactory pageFactory = {})
    {
        TAppMainWnd::TOptions options = QuietWindowOptions(m_store.get(), &study);
        options.Printers = &printers;
        options.ExecModal = execModal ? std::move(execModal) : [](QDialog&) { return 2; };
        options.PageFactory = std::move(pageFactory);
        options.Arguments = arguments;
        auto wnd = std::make_unique<TAppMainWnd>(over != nullptr ? *over : commands, std::move(options));
        wnd->MailLauncher = &launcher;
        wnd->ShowFileDialog = ScriptedFileDialog(requests, chosenFile);
        wnd->Report()->PreviewContext.ShowModal = [this](TPreviewWnd&) { ++previews; };
        return wnd;
    }

    // The value of an argument given after `option` in the last launch, or empty.
    std::vector<std::string> ArgumentsAfter(const std::string& option) const
    {
        std::vector<std::string> values;
        const auto& args = launcher.arguments;
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == option)
                values.push_back(args[i + 1]);
        return values;
    }

    TResearch study;
    TResearchCommands commands { study };
    TSegmonApi stApi;
    TIntervoApi qtApi;
    printtest::Printers printers;
    testsupport::RecordingLauncher launcher;
    QStringList arguments; // the window's command line
    std::string chosenFile; // the file dialogs' answer; empty: cancelled
    std::vector<FileDialogRequest> requests;
    int previews = 0;
    std::vector<QString> boxes; // "<caption>: <text>" of every message box shown
    int reply = kMrOk; // the answer to every box
    std::unique_ptr<ScopedMessageScript> script;
};

} // namespace savedstudy
