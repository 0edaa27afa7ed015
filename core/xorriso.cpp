#include "core/xorriso.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/process.h"
#include "core/progresspacer.h"

namespace core {

namespace {

// xorriso is asked for news once per progress interval, so that the window keeps its pace.
constexpr int kWaitSliceMs = static_cast<int>(ProgressPacer::IntervalMs);
constexpr std::size_t kMaxVolumeIdLength = 32;

std::vector<std::string> splitWhitespace(std::string_view text)
{
    std::vector<std::string> parts;
    std::istringstream in { std::string(text) };
    std::string part;
    while (in >> part)
        parts.push_back(part);
    return parts;
}

// "\040" and the like of the mount table.
std::string decodeMountField(std::string_view field)
{
    std::string out;
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2])
            && octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

std::string resolved(const std::string& path)
{
    std::error_code ec;
    const auto p = std::filesystem::canonical(path, ec);
    return ec ? path : p.string();
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

std::vector<OpticalDrive> ListOpticalDrives(const std::string& infoPath)
{
    std::ifstream in(infoPath);
    std::vector<std::string> names;
    std::vector<std::string> canWrite;
    std::string line;
    std::size_t lines = 0;
    while (in && std::getline(in, line) && ++lines < 1000) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        if (key == "drive name")
            names = splitWhitespace(std::string_view(line).substr(colon + 1));
        else if (key == "Can write CD-R")
            canWrite = splitWhitespace(std::string_view(line).substr(colon + 1));
    }
    std::vector<OpticalDrive> drives;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Only plain kernel device names: a name must not lead out of /dev.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            continue;
        drives.push_back(OpticalDrive { "/dev/" + name, i < canWrite.size() && canWrite[i] == "1" });
    }
    // The kernel lists the newest drive first; the first drive is the one numbered lowest.
    std::sort(drives.begin(), drives.end(), [](const OpticalDrive& a, const OpticalDrive& b) {
        return a.Device.size() != b.Device.size() ? a.Device.size() < b.Device.size() : a.Device < b.Device;
    });
    return drives;
}

std::vector<MountEntry> ReadMounts(const std::string& mountsPath)
{
    std::vector<MountEntry> mounts;
    std::ifstream in(mountsPath);
    std::string line;
    std::size_t lines = 0;
    while (in && std::getline(in, line) && ++lines < 100000) {
        const std::vector<std::string> fields = splitWhitespace(line);
        if (fields.size() < 3)
            continue;
        mounts.push_back(MountEntry { decodeMountField(fields[0]), decodeMountField(fields[1]), fields[2] });
    }
    return mounts;
}

std::string MountPointOf(const std::string& device, const std::vector<MountEntry>& mounts)
{
    if (device.empty())
        return {};
    const std::string target = resolved(device);
    for (const MountEntry& m : mounts) {
        if (m.Device == device || resolved(m.Device) == target)
            return m.MountPoint;
    }
    return {};
}

XorrisoRunner::XorrisoRunner(std::string program)
    : m_program(std::move(program))
{
}

bool XorrisoRunner::IsAvailable() const
{
    return !Process::FindProgram(m_program).empty();
}

std::vector<std::string> XorrisoRunner::BurnArguments(
    const std::string& device, const std::vector<DiscFile>& files, const std::string& volumeId)
{
    std::vector<std::string> args { "-pkt_output", "on", "-report_about", "UPDATE", "-abort_on", "FAILURE", "-outdev",
        device, "-joliet", "on" };
    std::string volume;
    for (const char c : volumeId) {
        if (volume.size() >= kMaxVolumeIdLength)
            break;
        const auto u = static_cast<unsigned char>(c);
        volume += std::isalnum(u) || c == '_' || c == '-' ? static_cast<char>(std::toupper(u)) : '_';
    }
    if (!volume.empty()) {
        args.push_back("-volid");
        args.push_back(volume);
    }
    for (const DiscFile& file : files) {
        std::string discPath = file.DiscPath.empty() ? std::string("/") : file.DiscPath;
        if (discPath.front() != '/')
            discPath.insert(discPath.begin(), '/');
        args.push_back("-map");
        args.push_back(file.Source);
        args.push_back(discPath);
    }
    args.push_back("-commit");
    return args;
}

bool XorrisoRunner::ParseProgressLine(std::string_view line, int& percent, int& stage)
{
    if (contains(line, "Closing track/session") || contains(line, "Fixating")) {
        stage = kBurnStageFinalising;
        percent = 100;
        return true;
    }
    const std::size_t writing = line.find("Writing:");
    if (writing != std::string_view::npos) {
        stage = kBurnStageWriting;
        const std::size_t sign = line.find('%', writing);
        if (sign != std::string_view::npos) {
            std::size_t start = sign;
            while (start > writing
                && (std::isdigit(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '.'))
                --start;
            const std::string_view number = line.substr(start, sign - start);
            int whole = 0;
            bool any = false;
            for (const char c : number) {
                if (c == '.')
                    break;
                whole = std::min(whole * 10 + (c - '0'), 100);
                any = true;
            }
            if (any)
                percent = whole;
        }
        return true;
    }
    if (contains(line, "Beginning to write")) {
        stage = kBurnStageWriting;
        percent = 0;
        return true;
    }
    return false;
}

BurnResult XorrisoRunner::Burn(
    const std::string& device, const std::vector<DiscFile>& files, const std::string& volumeId, IProgress* progress)
{
    m_messages.clear();
    m_exitCode = -1;
    Process process;
    if (!process.Start(m_program, BurnArguments(device, files, volumeId), {}, true))
        return process.LastError() == ENOENT ? BurnResult::NoProgram : BurnResult::Failed;

    int percent = 0;
    int stage = kBurnStageWaiting;
    std::size_t parsed = 0;
    bool finished = false;
    while (!finished) {
        finished = process.Wait(kWaitSliceMs);
        const std::string& output = process.Output();
        std::size_t end;
        while ((end = output.find('\n', parsed)) != std::string::npos) {
            ParseProgressLine(std::string_view(output).substr(parsed, end - parsed), percent, stage);
            parsed = end + 1;
        }
        if (progress != nullptr && progress->Report(stage, percent, 100) && !finished) {
            process.Kill();
            m_messages = process.Output();
            return BurnResult::Cancelled;
        }
    }
    m_messages = process.Output();
    m_exitCode = process.ExitCode();
    if (m_exitCode == 0)
        return BurnResult::Written;
    if (contains(m_messages, "exceeds free space") || contains(m_messages, "Not enough free space")
        || contains(m_messages, "not enough free space"))
        return BurnResult::NoSpace;
    return BurnResult::Failed;
}

} // namespace core
