/*
 * Handles file names, backups, temporary files and masked deletion, and answers a few questions
 * about the running process. The backup and the stripped name both rest on one search for the
 * extension's dot, so they agree on what counts as an extension. A backup is first prepared under
 * a second name and takes its final name last, so an older backup stays until the new one is
 * ready. Failures come back as false, an empty string or a zero count.
 */
#include "dvxlink/kit/fileutils.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dvxlink/kit/config.h"
#include "core/codepage.h"
#include "core/dynlib.h"
#include "core/fileio.h"
#include "core/tempfolder.h"

namespace DVX {

namespace {

// The position of the extension's dot in the file name part, or npos.
std::size_t extensionDot(std::string_view path)
{
    // Only a dot after the last slash counts: "/a.b/c" has no extension, although its folder name
    // holds a dot.
    const auto slash = path.rfind('/');
    const auto nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    return dot == std::string_view::npos || dot < nameStart ? std::string_view::npos : dot;
}

// "*" any run of characters, "?" one character, everything else itself.
bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    // A star first matches nothing. On a later mismatch the last star takes one more character and
    // matching restarts behind it. With "a*bc" and "abbc", the "c" fails on the second "b", so the
    // star takes the first "b" and "bc" then fits.
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

std::string BackupFileName(std::string_view path)
{
    const auto dot = extensionDot(path);
    if (dot == std::string_view::npos)
        return std::string(path) + ".~";
    std::string name(path.substr(0, dot + 1));
    name += '~';
    name += path.substr(dot + 1);
    return name;
}

bool BackupExistingFile(const std::string& path)
{
    if (!Config().BackupCopy())
        return true;
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return true;
    if (!S_ISREG(st.st_mode))
        return false;
    // The file keeps its name until its writer renames the new one over it: a second name is made
    // beside the backup and renamed over an older backup at once.
    const auto backup = BackupFileName(path);
    // link() refuses a name that already exists, so a leftover from an interrupted run is removed
    // first.
    const auto second = backup + ".link";
    ::unlink(second.c_str());
    if (::link(path.c_str(), second.c_str()) == 0) {
        if (::rename(second.c_str(), backup.c_str()) == 0)
            return true;
        ::unlink(second.c_str());
        return false;
    }
    // A file system without hard links: a complete copy, written under a temporary name.
    core::RegularFile source(path);
    core::PartFile copy(backup);
    const int fd = copy.Create();
    if (!source.IsOpen() || fd < 0)
        return false;
    std::vector<std::uint8_t> buffer(1 << 16);
    std::uint64_t copied = 0;
    for (std::size_t n; (n = source.Read(buffer)) > 0; copied += n)
        if (!core::WriteAll(fd, std::span(buffer.data(), n)))
            return false;
    // Only a copy as long as the source is committed; a read that ends early makes the backup
    // fail.
    return copied == source.Size() && copy.Commit(true);
}

std::string StripFileExt(std::string_view path)
{
    const auto dot = extensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string TempFileName(const std::string& folder)
{
    if (folder.empty())
        return core::ProcessTempFolder().CreateFile("tmp", "");
    std::string pattern = folder;
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "tmpXXXXXX";
    // mkostemp writes the unique letters over the X's, so it needs a writable buffer with a
    // terminating zero. It also creates the file, which keeps the name taken after the descriptor
    // is closed.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    return buffer.data();
}

int DeleteMatchingFiles(const std::string& mask)
{
    const auto slash = mask.rfind('/');
    // "x*" searches the current folder and "/x*" the root, where cutting at the slash would leave
    // an empty folder name.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : mask.substr(0, slash));
    const std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    // The names are collected before the first deletion, because changing a folder while readdir
    // walks it leaves open which entries are still returned.
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && wildcardMatch(pattern, name))
            matches.emplace_back(name);
    }
    ::closedir(dir);
    int deleted = 0;
    for (const auto& name : matches) {
        const auto path = folder + "/" + name;
        struct stat st
        {
        };
        // lstat looks at the entry itself, so a symbolic link is skipped even when it points to a
        // regular file.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++deleted;
    }
    return deleted;
}

bool IsOwnProgramName(std::string_view fileName)
{
    for (const std::string_view own : { "Pelmar.exe", "Holter.exe", "Tonvix.exe", "TonvixLite.exe", "holter" })
        if (core::EqualsNoCase(fileName, own))
            return true;
    return false;
}

bool IsHostOwnProgram()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the host counts as a foreign program.
    return !error && IsOwnProgramName(exe.filename().string());
}

std::string LibraryFolder()
{
    // The address of a function in this library tells the lookup which loaded module is meant.
    return core::ModuleFolder(reinterpret_cast<const void*>(&LibraryFolder));
}

void PumpMessages() { }

bool BpAuthCallback(const TAuthClosure* closure, int value)
{
    // A null pointer and an empty function both count as having no closure.
    if (closure && *closure)
        return !(*closure)(0, value);
    return true;
}

} // namespace DVX
