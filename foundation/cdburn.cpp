/*
 * Stages files in a burn area folder, writes that folder to a disc with xorriso, and translates
 * between staged paths and paths on the disc. The drive list, the mounts and the folder are looked
 * up anew on each call, so a drive or disc that changes is noticed; only the burning flag and the
 * last result are kept. Burning and path mapping both start from HasCdRecorder and do nothing
 * without it. The free functions at the end forward to one process-wide writer.
 */
#include "foundation/cdburn.h"

#include <filesystem>
#include <system_error>

#include "foundation/datapaths.h"
#include "foundation/fileutils.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVolumeId = "HOLTER";

bool beginsWith(const std::string& text, const std::string& prefix)
{
    // An empty prefix would match every text, so it counts as no match; callers rely on this when
    // the burn area could not be determined.
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isOpticalFileSystem(const std::string& type)
{
    return type == "iso9660" || type == "udf";
}

} // namespace

TCdWriter::TCdWriter(CdWriterConfig config)
    : m_config(std::move(config))
{
}

// A configured folder takes precedence over the one under the common data folder. The folder is
// created if needed, and an empty result means there is none to use.
std::string TCdWriter::BurnAreaFolder() const
{
    std::string folder = m_config.BurnAreaFolder;
    if (folder.empty()) {
        const std::string common = GetCommonAppDataFolder();
        if (common.empty())
            return {};
        folder = common + std::string(kProgramDataSubfolder) + "Burn/";
    }
    if (!EnsureFolderInPlace(folder, true))
        return {};
    return folder;
}

void TCdWriter::GetBurnAreaFolder(std::string& folder) const
{
    folder = BurnAreaFolder();
}

std::string TCdWriter::FirstDrive() const
{
    const auto drives = core::ListOpticalDrives(m_config.DrivesInfoPath);
    return drives.empty() ? std::string() : drives.front().Device;
}

bool TCdWriter::HasCdRecorder() const
{
    const auto drives = core::ListOpticalDrives(m_config.DrivesInfoPath);
    // Only the first drive counts, as in FirstDrive. It is tested first, so without a CD writer
    // the program is not looked for and no burn area is created.
    if (drives.empty() || !drives.front().CanWriteCd)
        return false;
    return core::XorrisoRunner(m_config.Program).IsAvailable() && !BurnAreaFolder().empty();
}

std::string TCdWriter::recorderRoot() const
{
    const std::string device = FirstDrive();
    if (device.empty())
        return {};
    const std::string mounted = core::MountPointOf(device, core::ReadMounts(m_config.MountsPath));
    return WithTrailingDelimiter(mounted.empty() ? device : mounted);
}

// Tries mounted discs first, then paths that start with a drive's device name, and last the burn
// area; an empty result means the path belongs to none of them.
std::string TCdWriter::CdPathRoot(const std::string& path) const
{
    if (path.empty())
        return {};
    const auto drives = core::ListOpticalDrives(m_config.DrivesInfoPath);
    const auto mounts = core::ReadMounts(m_config.MountsPath);
    std::string best;
    for (const core::MountEntry& m : mounts) {
        bool optical = isOpticalFileSystem(m.Type);
        // Passing a list of just this mount asks whether the drive is mounted here, which catches
        // discs whose file system is not one of the two optical types.
        for (const core::OpticalDrive& d : drives)
            optical = optical || core::MountPointOf(d.Device, { m }) == m.MountPoint;
        const std::string root = WithTrailingDelimiter(m.MountPoint);
        // The longest matching root wins, so a disc mounted inside another optical mount gets its
        // own paths.
        if (optical && beginsWith(path, root) && root.size() > best.size())
            best = root;
    }
    if (!best.empty())
        return best;
    for (const core::OpticalDrive& d : drives) {
        const std::string root = d.Device + "/";
        if (beginsWith(path, root))
            return root;
    }
    if (HasCdRecorder()) {
        const std::string area = BurnAreaFolder();
        if (!area.empty() && path.find(area) != std::string::npos)
            return area;
    }
    return {};
}

void TCdWriter::MapBurnAreaPath(std::string& path) const
{
    if (!HasCdRecorder())
        return;
    const std::string area = BurnAreaFolder();
    if (!beginsWith(path, area))
        return;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    // Removes the file's subfolder only when it is empty, and never the burn area itself.
    if (WithTrailingDelimiter(folder.string()) != area && fs::is_directory(folder, ec) && fs::is_empty(folder, ec))
        fs::remove(folder, ec);
    const std::string root = recorderRoot();
    if (root.empty())
        return;
    // With the area /data/Burn/ and the root /media/disc/, the path /data/Burn/a/b.dat becomes
    // /media/disc/a/b.dat.
    path = root + path.substr(area.size());
}

bool TCdWriter::BurnStagedFiles(IProgress* progress)
{
    // The flag turns away a second call made while a burn is running, for instance from the
    // progress callback. A call refused here leaves m_lastResult as it was.
    if (m_burning || !HasCdRecorder())
        return false;
    const std::string area = BurnAreaFolder();
    m_burning = true;
    core::XorrisoRunner runner(m_config.Program);
    m_lastResult = runner.Burn(FirstDrive(), { core::DiscFile { area, "/" } }, kVolumeId, progress);
    m_burning = false;
    // After a failed burn the staged files stay, so the burn can be tried again.
    if (m_lastResult != core::BurnResult::Written)
        return false;
    // Copies of patients' data do not linger once they are on the disc.
    std::error_code ec;
    for (fs::directory_iterator it(area, ec), end; !ec && it != end; it.increment(ec)) {
        // Has its own error code because the loop stops when ec is set; an entry that cannot be
        // removed does not keep the others from being deleted.
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
    }
    return true;
}

TCdWriter& ProcessCdWriter()
{
    static TCdWriter writer;
    return writer;
}

void GetBurnAreaFolder(std::string& folder)
{
    ProcessCdWriter().GetBurnAreaFolder(folder);
}

bool HasCdRecorder()
{
    return ProcessCdWriter().HasCdRecorder();
}

bool IsCdPath(const std::string& path)
{
    return ProcessCdWriter().IsCdPath(path);
}

void MapBurnAreaPath(std::string& path)
{
    ProcessCdWriter().MapBurnAreaPath(path);
}

bool BurnStagedFiles()
{
    return ProcessCdWriter().BurnStagedFiles();
}

bool IsBurning()
{
    return ProcessCdWriter().IsBurning();
}
