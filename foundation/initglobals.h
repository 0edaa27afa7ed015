#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "foundation/percentiles.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "foundation/sysutils.h"
#include "foundation/updatecheck.h"

class TEmiasWrapper;

// Start-up and shutdown of the program's process-wide state.
//
// The program's main() runs GlobalsStartup() once before the first window and GlobalsShutdown()
// once after the last one (ProgramGlobals below does both). Start-up, in this order:
//   1. the health-service library wrapper is made empty;
//   2. the versions of the beat recognition and rhythm libraries are stored;
//   3. the profile objects and percentile tables are set to empty, the two sleep times cleared;
//   4. the four folder settings are set to empty texts;
//   5. the link order is set to its default;
//   6. TInitGlobals is constructed (its constructor below).
// Shutdown runs the reverse: TInitGlobals is destroyed, the folder texts, percentile tables and
// norm items are cleared, the health-service library is freed.
//
// Layers above the foundation reach in through TStartupHooks, which main() fills before
// start-up: the cursors of the user interface, the journal's settings source of the study model
// (SetJournalSettingsSource), the recorder library's link order (DvxFindOrder), and the
// recogniser of preparation files (IsPreparationFile). An empty hook is skipped; an empty
// preparation-file predicate deletes nothing.

// The start-up block of the health-service library (532 bytes).
inline constexpr std::size_t kEmiasInitBlockSize = 532;
using EmiasInitBlock = std::array<uint8_t, kEmiasInitBlockSize>;

// Bytes 0-3 the identification value; 4-263 the program data folder, 264-523 the log folder
// (each a zero-terminated UTF-8 path, left empty when it does not fit its 260 bytes with its zero);
// 524-527 the log level; 528-531 zero. All little-endian.
EmiasInitBlock MakeEmiasInitBlock(
    uint32_t identification, const std::string& dataFolder, const std::string& logFolder, int32_t logLevel);

struct TStartupHooks
{
    // Loads the user interface's cursors (step 2 of the constructor).
    std::function<void()> LoadCursors;
    // Run in order after the settings, the profiles and the percentile tables are loaded (and
    // before the link order is passed on): the study model's settings sources go here.
    std::vector<std::function<void()>> AfterSettingsLoaded;
    // Passes the link order to the recorder library: the 1-based search positions of the
    // connection kinds 0, 1, 2 and 3, 0 for a disabled kind (DvxFindOrder).
    std::function<void(const std::array<uint8_t, 4>& positions)> FindOrder;
    // True for a file that the exit clean-up may delete as an outdated preparation file.
    std::function<bool(const std::string& path)> IsPreparationFile;
    // The system's version; GetOsVersion when empty (tests pass an older system).
    std::function<bool(TOsVersionInfo& info)> OsVersion;
    // The versions of the analysis libraries; the linked libraries' when empty.
    std::function<int32_t()> RecogVersion;
    std::function<int32_t()> RhythmVersion;
};

// What the start-up object works on. The program's are the process-wide objects; tests give
// their own.
struct TGlobalsContext
{
    TSettingsStore& Store;
    TAppSettings& Settings;
    TDefaults& Defaults;
    TPercentiles& Percentiles;
    TEmiasWrapper& Emias;
    DataFileLocations Where; // where the program data files are found
    std::string ProgramName; // the program file's name without folder and extension
};

TGlobalsContext ProcessGlobalsContext();

class TInitGlobals
{
public:
    // 1. Empties the temporary-file list and sets the scale lists to their built-in values.
    // 2. LoadCursors.
    // 3. Asks the system's version: below 6 "FastBtInquiry" becomes false (a stored value read in
    //    the next step still wins).
    // 4. InitBuiltInProfile, LoadPreferences, LoadProfileHeader (".pfm"), LoadCurrentProfile
    //    (".pfa", ".pfx"), the data files named by CommonDataFileName.
    // 5. Loads the percentile tables (".pct"); then the AfterSettingsLoaded hooks.
    // 6. PassLinkOrderToDriver.
    // 7. The update library is not loaded (LoadUpdater loads it later).
    // 8. With "LogLevel" above 0 the program log is opened.
    // 9. Loads the health-service library; when it loads, calls its initialisation with the
    //    start-up block (the program data folder created when missing). Its result is not used.
    TInitGlobals(const TGlobalsContext& context, TStartupHooks hooks);

    // 1. With "AutoDelete" on, CleanOldPreparationFiles.
    // 2. Clears the scale lists.
    // 3. Deletes every registered temporary file in the order registered (failures are silent).
    // 4. Closes the program log.
    ~TInitGlobals();

    TInitGlobals(const TInitGlobals&) = delete;
    TInitGlobals& operator=(const TInitGlobals&) = delete;

    // Appends a file to the list of files deleted at exit.
    void AddTempFile(const std::string& fileName);

    // Decodes the link order of the settings and hands the positions to the FindOrder hook.
    void PassLinkOrderToDriver();

    // Deletes, in the data folder, every file whose name ends in ".pre" (hidden names included)
    // that the IsPreparationFile hook accepts and whose last write lies more than "DeleteAge"
    // whole days before `now` (days counted as whole days between the two). Nothing is deleted
    // without the hook or without a data folder. `now` defaults to the clock.
    void CleanOldPreparationFiles();
    void CleanOldPreparationFiles(TDateTime now);

    TUpdater& Updater() { return m_updater; }
    const TGlobalsContext& Context() const { return m_context; }

private:
    TGlobalsContext m_context;
    TStartupHooks m_hooks;
    std::vector<std::string> m_tempFiles;
    TUpdater m_updater;
};

// ---- The program's globals -------------------------------------------------------------------------

// Runs the static start-up (steps 1-6 above) with the process-wide objects; a second call while
// the globals are up does nothing.
void GlobalsStartup(TStartupHooks hooks);
// Runs the static exit; nothing when the globals are not up.
void GlobalsShutdown();

// The start-up object while the globals are up; null otherwise.
TInitGlobals* InitGlobals();

// The versions stored at start-up (0 before it).
int32_t RecogLibraryVersion();
int32_t RhythmLibraryVersion();

// Registers a file to be deleted at exit (the import registers the files it unpacks). Without
// globals the file is not registered.
void RegisterTempFile(const std::string& fileName);

// Start-up and exit bound to a scope: main() keeps one for the run.
class ProgramGlobals
{
public:
    explicit ProgramGlobals(TStartupHooks hooks) { GlobalsStartup(std::move(hooks)); }
    ~ProgramGlobals() { GlobalsShutdown(); }
    ProgramGlobals(const ProgramGlobals&) = delete;
    ProgramGlobals& operator=(const ProgramGlobals&) = delete;
};

// The update check on the start-up object's updater and the program's settings (no-operations
// without the globals).
void LoadUpdater();
void UnloadUpdater();
UpdateCheckResult CheckForUpdates(bool request, const std::function<void()>& closeMainWindow = {});
void ConfirmPendingUpdate();
