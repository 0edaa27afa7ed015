#include "foundation/updatecheck.h"

#include <cmath>
#include <cstring>

#include "foundation/appsettings.h"
#include "foundation/loaders/dllwrapper.h"
#include "core/bytes.h"

UpdateCheckBlock MakeUpdateCheckBlock(uint32_t identification, bool automatic)
{
    std::vector<uint8_t> bytes;
    core::ByteWriter out(bytes);
    out.u32(0); // application window
    out.u32(0); // main window
    out.u32(identification);
    out.u32(0);
    out.text(std::string(TSettingsStore::SectionPath(kUpdaterSection)), 520); // ASCII: no code page matters
    out.u8(automatic ? 1 : 0);
    out.zeros(kUpdateCheckBlockSize - bytes.size());
    UpdateCheckBlock block {};
    std::memcpy(block.data(), bytes.data(), block.size());
    return block;
}

bool IsUpdateCheckDue(int autoUpdate, TDateTime lastCheck, TDateTime now)
{
    if (autoUpdate < 1)
        return false;
    if (autoUpdate == 1)
        return std::trunc(now) != std::trunc(lastCheck);
    // Whole days between the two moments, a hair of rounding forgiven as the calendar does.
    const double span = std::fabs(now - lastCheck) + 0.5 / 86400000.0;
    return std::trunc(span) >= autoUpdate;
}

bool TUpdater::Load(const std::string& libraryName)
{
    Unload();
    const std::string path = TDllWrapper::LibraryPath(libraryName);
    if (path.empty() || !m_module.Open(path))
        return false;
    CheckUpdates = m_module.Function<TCheckUpdates>("_CheckUpdates");
    if (CheckUpdates == nullptr)
        CheckUpdates = m_module.Function<TCheckUpdates>("CheckUpdates");
    UserConfirmForUpdates = m_module.Function<TUserConfirmForUpdates>("_UserConfirmForUpdates");
    if (UserConfirmForUpdates == nullptr)
        UserConfirmForUpdates = m_module.Function<TUserConfirmForUpdates>("UserConfirmForUpdates");
    return true;
}

void TUpdater::Unload()
{
    CheckUpdates = nullptr;
    UserConfirmForUpdates = nullptr;
    m_module.Close();
}

UpdateCheckResult TUpdater::Check(
    bool request, int autoUpdate, TSettingsStore& store, TDateTime now, const std::function<void()>& closeMainWindow)
{
    if (!request) {
        if (autoUpdate < 1)
            return UpdateCheckResult::NotDue;
        TDateTime lastCheck = 0;
        if (store.openSection(kUpdaterSection, false)) {
            store.readTime(kLastCheckValue, lastCheck);
            store.closeSection();
        }
        if (!IsUpdateCheckDue(autoUpdate, lastCheck, now))
            return UpdateCheckResult::NotDue;
    }
    if (CheckUpdates == nullptr)
        return UpdateCheckResult::NoService;
    const UpdateCheckBlock block = MakeUpdateCheckBlock(kHostIdentification, !request);
    if (CheckUpdates(block.data()) == 1) {
        if (closeMainWindow)
            closeMainWindow();
        return UpdateCheckResult::CloseRequested;
    }
    return UpdateCheckResult::Checked;
}

void TUpdater::ConfirmPending()
{
    if (UserConfirmForUpdates != nullptr)
        UserConfirmForUpdates();
}

bool StoreUpdateCheckTime(TSettingsStore& store, TDateTime now)
{
    return store.storeInSection(kUpdaterSection, [&] { return store.writeTime(kLastCheckValue, now); });
}
