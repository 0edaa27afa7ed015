#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QDialog>
#include <QString>

#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "widgets/pagepieces/pagecontext.h"
#include "study/analysis/analysisrun.h"
#include "study/hrv/vrslibrary.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "support/reportrecorder.h"

namespace testsupport {

// The dialog host of page and dialog tests: a modal dialog goes to Answer (none: it runs), a
// message to Message (none: the program's message window, which a message script answers).
class ScriptedDialogHost : public IDialogHost
{
public:
    std::function<int(QDialog& dialog)> Answer;
    std::function<int(const QString& text, const QString& caption, int kind)> Message;

    int ExecModal(QDialog& dialog) override { return Answer ? Answer(dialog) : dialog.exec(); }
    int ShowMessage(const QString& text, const QString& caption, int kind) override
    {
        return Message ? Message(text, caption, kind) : ShowMessageWnd(text, caption, kind);
    }
};

// What a page or a dialog under test works with, owned by the test: its own settings (the
// built-in values), a settings store over a hive in a private folder, the built-in colour scheme,
// a progress window that records, a scripted dialog host, its own analysis profile (the built-in
// one) and the linked analysis libraries, which a test may replace by fakes; or the test's own
// settings and store with the rest.
class PageContextKit
{
public:
    PageContextKit()
        : m_folder(core::DefaultTempBase())
        , m_hive(m_folder.Path() + "/pages.reg")
        , m_store(m_hive)
    {
        InitBuiltInProfile(Defaults);
    }

    TAppSettings Settings;
    TColorTable Colors;
    ReportRecorder Progress;
    ScriptedDialogHost Dialogs;
    TSettingsStore& Store = m_store;
    TDefaults Defaults;
    IVrsLibrary* Vrs = &LinkedVrsLibrary();
    TAnalysisLibraries Libraries = OurAnalysisLibraries();

    TPageContext Context(TResearch& study) { return Context(study, Settings, Store); }
    TPageContext Context(TResearch& study, TAppSettings& settings, TSettingsStore& store)
    {
        return Context(study, settings, store, Progress);
    }
    // The context over another progress (a test's own progress window).
    TPageContext Context(TResearch& study, TAppSettings& settings, TSettingsStore& store, IProgress& progress)
    {
        return { study, settings, store, Colors, progress, Dialogs, Defaults, *Vrs, Libraries };
    }

private:
    core::TempFolder m_folder;
    core::RegistryHive m_hive;
    TSettingsStore m_store;
};

} // namespace testsupport
