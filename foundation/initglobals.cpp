/*
 * Brings the process-wide state up and down around one TInitGlobals object held in g_initGlobals.
 * GlobalsStartup empties the shared objects and then constructs it; the constructor loads
 * settings, profiles and tables through references, opens the log and starts the health-service
 * library. GlobalsShutdown destroys the object first, because its clean-up still reads the
 * settings, and empties the shared objects afterwards. The free functions at the end forward to
 * the object, and do nothing or give a fixed answer while it is absent.
 */
#include "foundation/initglobals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/loaders/emiaswrapper.h"
#include "foundation/fileutils.h"
#include "foundation/programlog.h"
#include "outside/recog/recog.h"
#include "outside/rhythm/rhythm.h"
#include "core/bytes.h"
#include "core/codepage.h"

namespace fs = std::filesystem;

namespace {

// Null means the globals are down; start-up, shutdown and the forwarding functions all test this
// pointer.
std::unique_ptr<TInitGlobals> g_initGlobals;
// Both versions keep their values after GlobalsShutdown; the next start-up overwrites them.
int32_t g_recogVersion = 0;
int32_t g_rhythmVersion = 0;

constexpr std::size_t kBlockPathSize = 260;

// A path that does not fit its field with its zero would name another folder once cut: left empty.
std::string fittingPath(const std::string& path)
{
    // The strict comparison leaves room for the zero: 259 bytes fit, 260 give an empty field.
    return path.size() < kBlockPathSize ? path : std::string();
}

// The last write of a file as a local date-time; false when it cannot be had.
bool lastWriteLocal(const fs::path& path, TDateTime& out)
{
    FILETIME written;
    if (!GetFileWriteTime(path.string(), written))
        return false;
    // A zero date-time counts as no time, so such a file is skipped by the clean-up instead of
    // looking very old.
    const TDateTime utc = FileTimeToDateTime(written);
    return utc != 0 && core::UtcToLocal(utc, out);
}

bool hasPreExtension(const std::string& name)
{
    // Compares the tail of the name because fs::path::extension() is empty for a file called just
    // ".pre", which has to match too.
    return name.size() >= 4 && core::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".pre");
}

} // namespace

EmiasInitBlock MakeEmiasInitBlock(
    uint32_t identification, const std::string& dataFolder, const std::string& logFolder, int32_t logLevel)
{
    std::vector<uint8_t> bytes;
    core::ByteWriter out(bytes);
    out.u32(identification);
    out.text(fittingPath(dataFolder), kBlockPathSize);
    out.text(fittingPath(logFolder), kBlockPathSize);
    out.i32(logLevel);
    out.u32(0);
    EmiasInitBlock block {};
    // The copy takes 532 bytes, so the fields written above must add up to that: 4 + 260 + 260 + 4
    // + 4. A changed field needs kEmiasInitBlockSize changed with it.
    std::memcpy(block.data(), bytes.data(), block.size());
    return block;
}

TGlobalsContext ProcessGlobalsContext()
{
    DataFileLocations where = ProcessDataFileLocations();
    // Taken before `where` is moved into the result.
    std::string name = fs::path(where.programFile).stem().string();
    return TGlobalsContext { ProcessSettingsStore(), AppSettings(), Defaults(), Percentiles(), GlobalEmiasWrapper(),
        std::move(where), std::move(name) };
}

// Copying the context copies its references, so what is loaded here lands in the caller's
// settings, defaults and percentile objects. Only Where and ProgramName are the object's own.
TInitGlobals::TInitGlobals(const TGlobalsContext& context, TStartupHooks hooks)
    : m_context(context)
    , m_hooks(std::move(hooks))
{
    TAppSettings& settings = m_context.Settings;
    // The destructor empties both lists, so a second start in the same process depends on this
    // refill from a fresh TAppSettings.
    settings.Amplitudes = TAppSettings {}.Amplitudes;
    settings.Speeds = TAppSettings {}.Speeds;

    if (m_hooks.LoadCursors)
        m_hooks.LoadCursors();

    TOsVersionInfo os;
    const bool osKnown = m_hooks.OsVersion ? m_hooks.OsVersion(os) : GetOsVersion(os);
    // When the version cannot be had the setting is left as it was.
    if (osKnown && os.MajorVersion < 6)
        settings.FastBtInquiry = false;

    InitBuiltInProfile(m_context.Defaults);
    LoadPreferences(m_context.Store, settings, m_context.Defaults);
    LoadProfileHeader(m_context.Defaults, CommonDataFileName(".pfm", false, m_context.Where));
    LoadCurrentProfile(m_context.Defaults, CommonDataFileName(".pfa", false, m_context.Where),
        CommonDataFileName(".pfx", false, m_context.Where));

    m_context.Percentiles.LoadFromFile(CommonDataFileName(".pct", false, m_context.Where));
    for (const auto& hook : m_hooks.AfterSettingsLoaded) {
        if (hook)
            hook();
    }

    // Has to follow LoadPreferences, since it decodes the link order as the settings hold it at
    // that moment.
    PassLinkOrderToDriver();

    m_updater.Unload();

    if (settings.LogLevel > 0)
        OpenProgramLog(m_context.ProgramName, settings.LogLevel, settings.LogPath);

    TEmiasWrapper& emias = m_context.Emias;
    // Reload answers true only after its entries are bound, and a missing entry closes the module,
    // so a library lacking one is not initialised.
    if (emias.Reload(TEmiasWrapper::DefaultLibraryName) && emias.EmiasInitLibrary != nullptr) {
        const EmiasInitBlock block = MakeEmiasInitBlock(
            kHostIdentification, ProgramDataFolder(m_context.Where, true), settings.LogPath, settings.LogLevel);
        // The block is a local, so the pointer handed over is valid just for the length of this
        // call.
        emias.EmiasInitLibrary(block.data());
    }
}

TInitGlobals::~TInitGlobals()
{
    // Needs DataPath and the IsPreparationFile hook, so the object must be destroyed before the
    // folder settings are cleared.
    if (m_context.Settings.AutoDelete)
        CleanOldPreparationFiles();
    m_context.Settings.Amplitudes.clear();
    m_context.Settings.Speeds.clear();
    // A name registered twice is harmless: the second removal fails and is ignored.
    for (const std::string& file : m_tempFiles)
        std::remove(file.c_str());
    m_tempFiles.clear();
    m_updater.Unload();
    CloseProgramLog();
}

void TInitGlobals::AddTempFile(const std::string& fileName)
{
    m_tempFiles.push_back(fileName);
}

void TInitGlobals::PassLinkOrderToDriver()
{
    std::array<uint8_t, 4> positions {};
    DecodeLinkOrder(m_context.Settings.LinkOrder, positions[0], positions[1], positions[2], positions[3]);
    if (m_hooks.FindOrder)
        m_hooks.FindOrder(positions);
}

void TInitGlobals::CleanOldPreparationFiles()
{
    // The clock is read once, so one moment is used to judge the whole folder.
    CleanOldPreparationFiles(core::Now());
}

void TInitGlobals::CleanOldPreparationFiles(TDateTime now)
{
    const std::string& folder = m_context.Settings.DataPath;
    if (!m_hooks.IsPreparationFile || folder.empty())
        return;
    // A DeleteAge of 0 or less acts as 1. As the test below is "more than", a file 1.9 days old
    // counts 1 day and stays, while one 2 days old goes.
    const int age = std::max(m_context.Settings.DeleteAge, 1);
    std::vector<fs::path> outdated;
    std::error_code ec;
    // A folder that cannot be opened or read further ends the loop through `ec`; files already
    // collected are still deleted.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        // is_regular_file follows links, so a link to a regular file needs the second test to be
        // left alone.
        if (!it->is_regular_file(statError) || it->is_symlink(statError))
            continue;
        const fs::path path = fs::path(folder) / it->path().filename();
        if (!hasPreExtension(path.filename().string()))
            continue;
        TDateTime written = 0;
        if (!lastWriteLocal(path, written))
            continue;
        // Whole days between the two moments, a hair of rounding forgiven as the calendar does.
        const double days = std::trunc(std::fabs(now - written) + 0.5 / 86400000.0);
        // The hook is asked last, just for files that already passed the name and age tests.
        if (days > age && m_hooks.IsPreparationFile(path.string()))
            outdated.push_back(path);
    }
    // Deleting waits until the walk is over, because it is unspecified whether a directory
    // iterator notices entries removed under it. A failed removal does not stop the rest.
    for (const fs::path& path : outdated) {
        std::error_code removeError;
        fs::remove(path, removeError);
    }
}

void GlobalsStartup(TStartupHooks hooks)
{
    if (g_initGlobals)
        return;
    GlobalEmiasWrapper().Reload(std::string()); // empty: no module, no entries

    // The version hooks are called before `hooks` is moved into the object below.
    g_recogVersion = hooks.RecogVersion ? hooks.RecogVersion() : RecogModuleVersion();
    g_rhythmVersion = hooks.RhythmVersion ? hooks.RhythmVersion() : RhythmModuleVersion();

    TDefaults& defaults = Defaults();
    defaults.CurrentNorms.Clear();
    defaults.BegSleep = 0;
    defaults.EndSleep = 0;
    Percentiles().Clear();

    TAppSettings& settings = AppSettings();
    settings.DataPath.clear();
    settings.ImagePath.clear();
    settings.LogPath.clear();
    settings.SharePath.clear();
    SetDefaultLinkOrder(settings.LinkOrder);

    // The pointer is set only once the constructor has returned, so a hook run during construction
    // sees InitGlobals() as null and a RegisterTempFile call from it is dropped.
    g_initGlobals = std::make_unique<TInitGlobals>(ProcessGlobalsContext(), std::move(hooks));
}

void GlobalsShutdown()
{
    if (!g_initGlobals)
        return;
    // reset() nulls the pointer before it runs the destructor, so hooks called by the exit
    // clean-up also find no globals.
    g_initGlobals.reset();
    TAppSettings& settings = AppSettings();
    settings.DataPath.clear();
    settings.ImagePath.clear();
    settings.LogPath.clear();
    settings.SharePath.clear();
    Percentiles().Clear();
    Defaults().CurrentNorms.Clear();
    GlobalEmiasWrapper().Reload(std::string()); // frees the library when one was loaded
}

TInitGlobals* InitGlobals()
{
    return g_initGlobals.get();
}

int32_t RecogLibraryVersion()
{
    return g_recogVersion;
}

int32_t RhythmLibraryVersion()
{
    return g_rhythmVersion;
}

void RegisterTempFile(const std::string& fileName)
{
    if (g_initGlobals)
        g_initGlobals->AddTempFile(fileName);
}

void LoadUpdater()
{
    if (TInitGlobals* globals = InitGlobals())
        globals->Updater().Load();
}

void UnloadUpdater()
{
    if (TInitGlobals* globals = InitGlobals())
        globals->Updater().Unload();
}

UpdateCheckResult CheckForUpdates(bool request, const std::function<void()>& closeMainWindow)
{
    TInitGlobals* globals = InitGlobals();
    // Without globals an explicit request still gets an answer of its own, NoService, while an
    // unrequested check reports NotDue.
    if (globals == nullptr)
        return request ? UpdateCheckResult::NoService : UpdateCheckResult::NotDue;
    const TGlobalsContext& context = globals->Context();
    return globals->Updater().Check(request, context.Settings.AutoUpdate, context.Store, core::Now(), closeMainWindow);
}

void ConfirmPendingUpdate()
{
    if (TInitGlobals* globals = InitGlobals())
        globals->Updater().ConfirmPending();
}
