#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/settings.h"
#include "core/datetime.h"
#include "core/dynlib.h"

// The update check. On Linux the package manager updates the program and no update library
// ships; the schedule and the settings are kept so that an update library placed in the program's
// library folder ("Renovo.dll" = <libdir>/librenovo.so) would be used as before. Without it a check
// answers NoService and does nothing: the automatic check at start-up stays silent, and only for
// the user's "check now" does the caller say that no update service is configured
// (kNoUpdateServiceText).

// The fixed value by which the program identifies itself to the health-service and update
// libraries.
inline constexpr uint32_t kHostIdentification = 0x51484C54;

inline constexpr std::string_view kUpdaterSection = "Updater";
inline constexpr std::string_view kLastCheckValue = "LastCheck";
inline constexpr std::string_view kNoUpdateServiceText
    = "Служба обновлений не настроена: программа обновляется средствами операционной системы.";

// The parameter block of the update library's check (604 bytes, zero where not said): bytes 0-3
// and 4-7 the application's and the main window's handles (0: there are none on Linux), 8-11 the
// identification value, 16-535 the settings key "Software\Qorvantis\HolterQor\2.0\Updater"
// zero-terminated, 536 1 for an automatic check and 0 for one the user asked for.
inline constexpr std::size_t kUpdateCheckBlockSize = 604;
using UpdateCheckBlock = std::array<uint8_t, kUpdateCheckBlockSize>;
UpdateCheckBlock MakeUpdateCheckBlock(uint32_t identification, bool automatic);

// Whether an automatic check is due: never for autoUpdate below 1; for 1 unless the last check
// was on the same calendar day as now; otherwise when at least autoUpdate whole days lie between
// the last check and now. A missing "LastCheck" is 0 (30 December 1899).
bool IsUpdateCheckDue(int autoUpdate, TDateTime lastCheck, TDateTime now);

enum class UpdateCheckResult
{
    NotDue, // an automatic check that is not due
    NoService, // no update library: nothing was checked
    Checked, // the library checked
    CloseRequested, // the library asked the program to close (closeMainWindow was called)
};

// The update library and its two entries; all empty while it is not loaded.
class TUpdater
{
public:
    static constexpr const char* DefaultLibraryName = "Renovo.dll";

    using TCheckUpdates = uint8_t (*)(const void* block); // 1 asks the program to close
    using TUserConfirmForUpdates = void (*)();

    TUpdater() = default;
    TUpdater(const TUpdater&) = delete;
    TUpdater& operator=(const TUpdater&) = delete;

    // Loads the library from the program's library folder and takes both entries (each null when
    // missing); true when the library is loaded.
    bool Load(const std::string& libraryName = DefaultLibraryName);
    void Unload(); // frees the library and clears both entries
    bool IsLoaded() const { return m_module.IsOpen(); }

    TCheckUpdates CheckUpdates = nullptr;
    TUserConfirmForUpdates UserConfirmForUpdates = nullptr;

    // The check: an automatic one (request false) first asks IsUpdateCheckDue with "LastCheck" of
    // section "Updater" (opened without create); then, when the check entry exists, calls it with
    // the block and calls closeMainWindow when it answers 1.
    UpdateCheckResult Check(bool request, int autoUpdate, TSettingsStore& store, TDateTime now,
        const std::function<void()>& closeMainWindow);

    // Calls the confirmation entry when there is one.
    void ConfirmPending();

private:
    core::DynLib m_module;
};

// Writes now as "LastCheck" of section "Updater" (created when missing); true when it is saved in
// the settings file.
bool StoreUpdateCheckTime(TSettingsStore& store, TDateTime now);
