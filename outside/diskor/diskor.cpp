/*
 * Keeps one disc job in a function-local static and hands it to the xorriso runner in a single
 * call. SelectDevice must find a drive before PrepareBurning can open the job; AddToBurning then
 * only collects paths, and nothing is written until StartBurning. The outcome is stored as an
 * error code that CloseBurning leaves alone, so it can be read after the job is gone. No lock
 * guards the state.
 */
#include "outside/diskor/diskor.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr const char* kVolumeId = "HOLTER";

struct DiskorState
{
    DiskorConfig Config;
    std::string Device; // the selected drive; empty when none
    bool JobOpen = false;
    IProgress* Progress = nullptr;
    std::vector<core::DiscFile> Files;
    std::int32_t LastError = BurningOk;
};

DiskorState& State()
{
    static DiskorState state;
    return state;
}

// NoProgram and Failed have no code of their own: they leave the switch and share BurningFailed.
std::int32_t ErrorOf(core::BurnResult result)
{
    switch (result) {
    case core::BurnResult::Written:
        return BurningOk;
    case core::BurnResult::NoSpace:
        return BurningNoSpace;
    case core::BurnResult::Cancelled:
        return BurningCancelled;
    case core::BurnResult::NoProgram:
    case core::BurnResult::Failed:
        break;
    }
    return BurningFailed;
}

} // namespace

void SetDiskorConfig(DiskorConfig config)
{
    DiskorState& s = State();
    s = DiskorState {};
    s.Config = std::move(config);
}

bool BurningSupported()
{
    const DiskorState& s = State();
    return !core::ListOpticalDrives(s.Config.DrivesInfoPath).empty()
        && core::XorrisoRunner(s.Config.Program).IsAvailable();
}

bool SelectDevice(char)
{
    DiskorState& s = State();
    const auto drives = core::ListOpticalDrives(s.Config.DrivesInfoPath);
    // Only the first drive counts: when it cannot write CDs, later drives are not tried and an
    // earlier selection is cleared.
    s.Device = !drives.empty() && drives.front().CanWriteCd ? drives.front().Device : std::string();
    return !s.Device.empty();
}

bool PrepareBurning(IProgress* progress)
{
    DiskorState& s = State();
    s.Files.clear();
    s.JobOpen = !s.Device.empty();
    s.Progress = s.JobOpen ? progress : nullptr;
    s.LastError = s.JobOpen ? BurningOk : BurningFailed;
    return s.JobOpen;
}

void AddToBurning(const std::string& discFolder, const std::string& file)
{
    DiskorState& s = State();
    std::error_code ec;
    if (!s.JobOpen || !std::filesystem::is_regular_file(file, ec))
        return;
    // The disc path is absolute and keeps only the file's own name: folder "a" with "/tmp/x.edf"
    // gives "/a/x.edf", an empty folder "/x.edf".
    std::string folder = discFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    s.Files.push_back(core::DiscFile { file, "/" + folder + std::filesystem::path(file).filename().string() });
}

void StartBurning()
{
    DiskorState& s = State();
    if (!s.JobOpen || s.Files.empty()) {
        // Writing nothing is no success: the caller would report files on a disc that lack there.
        s.LastError = BurningFailed;
        return;
    }
    core::XorrisoRunner runner(s.Config.Program);
    s.LastError = ErrorOf(runner.Burn(s.Device, s.Files, kVolumeId, s.Progress));
}

void CloseBurning()
{
    DiskorState& s = State();
    s.JobOpen = false;
    s.Files.clear();
    s.Progress = nullptr;
}

std::int32_t BurningLastError()
{
    return State().LastError;
}
