#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"

// Writing files to an optical disc with xorriso, the one CD writer of the program (the shell's CD
// writing of the foundation and the CD-writing library use it alike), and the optical drives of
// the machine as the kernel lists them.
//
// xorriso runs as a child process with an argument list: never through a shell. A disc is written
// as a new session (an appendable disc keeps what it holds; nothing is ever blanked). Nothing here
// throws; not for use from several threads at once.
namespace core {

// The optical drives the kernel lists in /proc/sys/dev/cdrom/info ("drive name:" line), as device
// paths "/dev/sr0", in the kernel's order, each with whether it can write CD-R media ("Can write
// CD-R:" line). `infoPath` replaces the kernel's file (tests).
struct OpticalDrive
{
    std::string Device; // "/dev/sr0"
    bool CanWriteCd = false;
};
std::vector<OpticalDrive> ListOpticalDrives(const std::string& infoPath = "/proc/sys/dev/cdrom/info");

// One mounted file system of /proc/self/mounts (octal escapes such as \040 decoded).
struct MountEntry
{
    std::string Device;
    std::string MountPoint;
    std::string Type;
};
std::vector<MountEntry> ReadMounts(const std::string& mountsPath = "/proc/self/mounts");

// The mount point of a device (compared after resolving symbolic links), or empty.
std::string MountPointOf(const std::string& device, const std::vector<MountEntry>& mounts);

// A file to put on the disc: the source (a file or a folder, taken with its content) and its path
// on the disc, absolute ("/Study/x.rsh"; "/" for the root of a folder's content).
struct DiscFile
{
    std::string Source;
    std::string DiscPath;
};

// The stages of a write, the step codes of its progress reports (Report(stage, percent, 100)).
inline constexpr int kBurnStageWaiting = 1000; // waiting for the drive and the medium
inline constexpr int kBurnStageFinalising = 1001; // closing the session
inline constexpr int kBurnStageWriting = 1002; // writing the files

enum class BurnResult
{
    Written,
    NoProgram, // xorriso is not installed
    NoSpace, // the medium has not enough free space
    Cancelled,
    Failed, // any other failure (no medium, write error, ...)
};

class XorrisoRunner
{
public:
    // `program`: the xorriso to run, an absolute path or a name looked up in $PATH.
    explicit XorrisoRunner(std::string program = "xorriso");

    // True when the program can be found.
    bool IsAvailable() const;

    // The arguments of a write of `files` to `device` as a new session (Joliet names, optional
    // volume identifier), with every message on standard output so that progress can be read.
    static std::vector<std::string> BurnArguments(
        const std::string& device, const std::vector<DiscFile>& files, const std::string& volumeId);

    // Parses one line of xorriso's output: updates `percent` and `stage` when the line reports a
    // stage or a written share. True when the line said something about progress.
    static bool ParseProgressLine(std::string_view line, int& percent, int& stage);

    // Writes the files; `progress` (may be null) gets Report(stage, percent 0..100, 100) after
    // each wait for xorriso's output, which lasts at most one progress interval
    // (ProgressPacer::IntervalMs); a report that answers true ends xorriso and cancels the write.
    // The output read is kept in Messages().
    BurnResult Burn(const std::string& device, const std::vector<DiscFile>& files, const std::string& volumeId,
        IProgress* progress);

    const std::string& Messages() const { return m_messages; }
    int ExitCode() const { return m_exitCode; }

private:
    std::string m_program;
    std::string m_messages;
    int m_exitCode = -1;
};

} // namespace core
