#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/tempfolder.h"
#include "dialogs/setup/colorschememodel.h"
#include "dialogs/studybase/openrshwnd.h"
#include "foundation/appsettings.h"
#include "foundation/initglobals.h"
#include "foundation/profile.h"
#include "foundation/profileheader.h"
#include "foundation/settings.h"
#include "study/his/gdtexchange.h"
#include "study/his/hischannels.h"
#include "study/recordingjournal/devicename.h"
#include "study/recordingjournal/journalsettings.h"
#include "study/recordingjournal/prepare.h"
#include "study/recognize/heartrate/episodeparams.h"
#include "widgets/kit/cursors.h"
#include "recorder/deviceconnector.h"
#include "recorder/dvxbinding.h"
#include "reports/engine/reportoptions.h"
#include "shell/appmainwnd.h"
#include "shell/fatalerror.h"
#include "shell/holterapplication.h"
#include "shell/programpages.h"
#include "shell/researchcommands.h"
#include "shell/studycommands.h"
#include "study/research/research.h"

namespace {

// What the recording journal takes from the program's settings, read afresh at every use so that
// a change of set-up or folders is seen at once.
TJournalSettings ProgramJournalSettings()
{
    const TDefaults& defaults = Defaults();
    TJournalSettings settings;
    settings.DayFreq = defaults.DayFreq;
    settings.NightFreq = defaults.NightFreq;
    settings.BegSleep = defaults.BegSleep;
    settings.EndSleep = defaults.EndSleep;
    settings.DataPath = AppSettings().DataPath;
    std::vector<uint8_t> header;
    EncodeProfileHeader(defaults.CurrentHeader, header);
    std::copy_n(header.begin(), std::min(header.size(), settings.Profile.size()), settings.Profile.begin());
    return settings;
}

// Takes the recorder library's entries out of the study model's seam and waits for the connector
// threads before the library goes: none may run code of a library that is unloaded.
class RecorderLibraryUse
{
public:
    RecorderLibraryUse() = default;
    ~RecorderLibraryUse()
    {
        SetDvxDeviceNameProc(nullptr);
        FinishDeviceConnectors();
    }
    RecorderLibraryUse(const RecorderLibraryUse&) = delete;
    RecorderLibraryUse& operator=(const RecorderLibraryUse&) = delete;
};

} // namespace

int main(int argc, char* argv[])
{
    THolterApplication app(argc, argv);
    // What a run that was killed or crashed left of patients' data goes before this run adds its own.
    core::RemoveAbandonedTempFolders(core::DefaultTempBase());
    PrepareApplication(app);

    // The study the fatal-error handler may copy; the stand-in (no study) outside the lifetime
    // of the study object.
    TNoStudy noStudy;
    IStudyCommands* study = &noStudy;
    app.OnFatalError = [&study] { HandleFatalError(study); };

    try {
        // The recorder library is loaded, not linked: the program runs without it (the journals
        // then name every model "Неизвестный" and the recorder windows find no recorder).
        TDvxLibrary dvxLibrary;
        dvxLibrary.Open(DvxLibraryPath());
        const RecorderLibraryUse dvxUse;
        TStartupHooks hooks;
        if (dvxLibrary.Bound()) {
            const TDvxEntries& dvx = dvxLibrary.Binding().Entries();
            SetDvxDeviceNameProc(dvx.DvxDeviceName);
            hooks.FindOrder = [findOrder = dvx.DvxFindOrder](const std::array<uint8_t, 4>& positions) {
                findOrder(positions[0], positions[1], positions[2], positions[3]);
            };
        }
        hooks.LoadCursors = [] { LoadCursors(); };
        hooks.IsPreparationFile = [](const std::string& path) { return IsPreparationFile(path); };
        hooks.AfterSettingsLoaded.push_back([] {
            SetJournalSettingsSource(ProgramJournalSettings);
            // The episode table the physician set up replaces the built-in one.
            ApplyStoredEpisodeParams();
        });
        hooks.AfterSettingsLoaded.push_back([] { static TInitRepGlob reportOptions; });
        // The colour scheme the user saved replaces the built-in one.
        hooks.AfterSettingsLoaded.push_back([] { ApplyStoredColorScheme(AppSettings(), ColorTable()); });
        hooks.AfterSettingsLoaded.push_back([] { GdtLoadStoredSettings(ProcessSettingsStore(), GdtSettings()); });
        ProgramGlobals globals(std::move(hooks));

        // The one study object lives as long as the main window; opening, importing and closing
        // clear and refill it.
        TResearch research;
        SetCurrentResearch(&research);
        TResearchCommands researchCommands(research);
        study = &researchCommands;

        TAppMainWnd::TOptions options;
        options.Arguments = QCoreApplication::arguments().mid(1);
        options.Research = &research;
        options.HisConfigured = [] { return ConfiguredHisChannels().Any(); };
        options.PageFactory = ProgramPageFactory();
        options.Dvx = &dvxLibrary.Binding();
        TAppMainWnd window(*study, std::move(options));
        // The study list lives for the whole run, so that its order, view and last study stay.
        TOpenRshWnd openRshWnd(&window);
        window.OpenRshWnd = &openRshWnd;
        // The study given on the command line opens as the window shows, before the main loop: a
        // termination asked for meanwhile ends the program here.
        window.show();
        if (!TerminationRequested())
            app.exec();
        study = &noStudy;
        SetCurrentResearch(nullptr);
        SetJournalSettingsSource({});
    } catch (...) {
        // An error out of start-up or shutdown, outside the event loop's guard; the study object
        // is gone by now.
        study = &noStudy;
        app.FatalError();
    }
    return 0;
}
