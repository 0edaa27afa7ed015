/*
 * Provides system services on a Linux desktop: system and program versions, file descriptions,
 * mail through xdg-email, and the default application of a file type. The application path runs
 * from an extension to a MIME type, through mimeapps.list and mimeinfo.cache to a desktop id, then
 * to its .desktop file, whose Exec line is split and filled in with the file name. Programs are
 * started through a ProgramLauncher; the system one keeps processes that outlast the wait in a
 * shared list. Application lookups read the files again on each call.
 */
#include "foundation/sysutils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include <sys/utsname.h>

#include "foundation/loaders/dllwrapper.h"
#include "foundation/fileutils.h"
#include "outside/recog/recog.h"
#include "outside/rhythm/rhythm.h"
#include "core/codepage.h"
#include "core/dynlib.h"
#include "core/process.h"
#include "core/version.h"

namespace fs = std::filesystem;

namespace {

// ---- Small text helpers ---------------------------------------------------------------------------

std::string trim(std::string_view text)
{
    // The cast matters: isspace on a negative char, such as a byte of UTF-8 text, is undefined. A
    // blank text gives an empty string.
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return std::string(text.substr(b, e - b));
}

// Reads digits from pos on and leaves pos at the first character that is not one. False, with out
// set to 0, when there was no digit.
bool readNumber(std::string_view text, std::size_t& pos, uint32_t& out)
{
    const std::size_t start = pos;
    uint64_t value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        // The value is capped after each digit, so the 64-bit product cannot overflow. The
        // remaining digits are still consumed, which leaves pos behind the whole number.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[pos] - '0'), UINT32_MAX);
        ++pos;
    }
    out = static_cast<uint32_t>(value);
    return pos > start;
}

// Only an absolute path is taken from the environment; an unset, empty or relative value gives the
// fallback.
std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

// Splits a colon-separated list of folders. The fallback is used only when the variable is unset
// or empty; a variable with nothing but relative entries gives an empty list.
std::vector<std::string> envList(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    const std::string text = value != nullptr && value[0] != '\0' ? std::string(value) : fallback;
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ':')) {
        if (!item.empty() && item[0] == '/') // relative entries would mean the working folder
            out.push_back(item);
    }
    return out;
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::string(home) : std::string();
}

std::string configHome()
{
    return envOr("XDG_CONFIG_HOME", homeFolder() + "/.config");
}

std::string dataHome()
{
    return envOr("XDG_DATA_HOME", homeFolder() + "/.local/share");
}

// The applications folders, most important first.
std::vector<std::string> applicationFolders()
{
    // The user's folder stands first, so in findInstalledEntry a user's own entry wins over a
    // system entry with the same id.
    std::vector<std::string> folders { dataHome() + "/applications" };
    for (const std::string& dir : envList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.push_back(dir + "/applications");
    return folders;
}

// The "key=value" lines of one [group] of an ini-style file.
std::vector<std::pair<std::string, std::string>> readGroup(const std::string& path, std::string_view group)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::ifstream in(path);
    if (!in)
        return entries;
    std::string line;
    bool inGroup = false;
    std::size_t lines = 0;
    // The line limit bounds the work on a huge or endless file.
    while (std::getline(in, line) && ++lines < 100000) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        if (t.front() == '[') {
            inGroup = t.size() >= 2 && t.back() == ']' && std::string_view(t).substr(1, t.size() - 2) == group;
            continue;
        }
        if (!inGroup)
            continue;
        // Only the first equals sign splits, so "Exec=app --mode=x %f" gives the value "app
        // --mode=x %f".
        const std::size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        entries.emplace_back(trim(std::string_view(t).substr(0, eq)), trim(std::string_view(t).substr(eq + 1)));
    }
    return entries;
}

std::vector<std::string> splitIds(std::string_view list)
{
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t semi = list.find(';', start);
        const std::string id
            = trim(list.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (!id.empty())
            ids.push_back(id);
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
    return ids;
}

// The installed entry of a desktop id: "a-b.desktop" is applications/a-b.desktop or a/b.desktop.
std::optional<DesktopApplication> findInstalledEntry(const std::string& desktopId)
{
    // A slash or two dots in the id could lead out of the applications folders.
    if (desktopId.find('/') != std::string::npos || desktopId.find("..") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> names { desktopId };
    // Each dash is tried alone as a folder separator: "a-b-c.desktop" also gives "a/b-c.desktop"
    // and "a-b/c.desktop".
    for (std::size_t dash = desktopId.find('-'); dash != std::string::npos; dash = desktopId.find('-', dash + 1)) {
        std::string nested = desktopId;
        nested[dash] = '/';
        names.push_back(nested);
    }
    for (const std::string& folder : applicationFolders()) {
        for (const std::string& name : names) {
            std::error_code ec;
            const std::string path = folder + "/" + name;
            if (!fs::is_regular_file(path, ec))
                continue;
            auto entry = ReadDesktopEntry(path);
            if (!entry)
                return std::nullopt; // the first entry of an id hides later ones, also a hidden one
            // ReadDesktopEntry took the id from the file name, which for a/b.desktop is only
            // b.desktop; the full id is put back.
            entry->DesktopId = desktopId;
            return entry;
        }
    }
    return std::nullopt;
}

// The part of a library or program name that identifies it: "C:\x\Recog.dll", "librecog.so",
// "librecog.so.3" and "recog" all give "recog".
std::string fileKey(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string base = core::ToLowerUtf8(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
    const std::size_t so = base.find(".so");
    // The .so counts only at the end or before a dot, so "my.sound.dll" goes to the other branch
    // and gives "my.sound".
    if (so != std::string::npos && (so + 3 == base.size() || base[so + 3] == '.')) {
        base.erase(so);
        if (base.rfind("lib", 0) == 0 && base.size() > 3)
            base.erase(0, 3);
    } else {
        const std::size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0)
            base.erase(dot);
    }
    return base;
}

// Expects a key from fileKey: lower case, without folder or extension. The fixed names are tested
// first and need no file on disk.
bool isOwnProgramFile(const std::string& key)
{
    static const char* const ownNames[] = { "holter", "qorcore", "dvxlink" };
    for (const char* name : ownNames) {
        if (key == name)
            return true;
    }
    if (key.empty())
        return false;
    // Every library in the program's own library folder is ours (nothing else is loaded from it).
    const std::string folder = core::ProgramLibraryFolder();
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(folder + "/lib" + key + ".so", ec);
}

// Resolves links and dots to one real path for comparison. The file must exist, otherwise the
// result is empty.
std::string canonical(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::canonical(path, ec);
    return ec ? std::string() : p.string();
}

// ---- The system launcher ------------------------------------------------------------------------

class SystemLauncher final : public ProgramLauncher
{
public:
    // Waits up to waitMs for the program and returns its exit code, or kProgramStillRunning when
    // the time is up. A negative waitMs counts as 0. The list of running processes has no lock, so
    // calls must not overlap.
    int Run(const std::string& program, const std::vector<std::string>& arguments, int waitMs) override
    {
        // Processes kept by earlier calls are dropped here once they have ended; nothing else
        // shortens the list.
        reapFinished();
        auto process = std::make_unique<core::Process>();
        if (!process->Start(program, arguments))
            return kProgramNotStarted;
        // A negative exit code is returned as 255, so the result of a finished program is never
        // below 0.
        if (process->Wait(std::max(waitMs, 0)))
            return process->ExitCode() >= 0 ? process->ExitCode() : 255;
        // Still running (a mail client or a word processor): it must outlive this call and the
        // program, so the object that would end it is kept, never destroyed while it runs.
        running().push_back(std::move(process));
        return kProgramStillRunning;
    }

private:
    static std::vector<std::unique_ptr<core::Process>>& running()
    {
        // Made with new because a plain static vector would be destroyed at exit, and the Process
        // objects with it.
        static auto* list = new std::vector<std::unique_ptr<core::Process>>(); // never destroyed
        return *list;
    }

    static void reapFinished()
    {
        auto& list = running();
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& p) { return p->Wait(0); }), list.end());
    }
};

// Five seconds for xdg-email to hand the mail over; if it still runs then, SendMailWithFiles
// reports success.
constexpr int kMailWaitMs = 5000;

} // namespace

// ---- System version ----------------------------------------------------------------------------------

bool GetOsVersionFrom(TOsVersionInfo& info, std::string_view release, std::string_view version)
{
    // Size tells which form of the structure the caller wants. Any other value resets the whole
    // structure and selects the extended form.
    if (info.Size != kOsVersionInfoSize && info.Size != kOsVersionInfoExSize) {
        info = TOsVersionInfo {};
        info.Size = kOsVersionInfoExSize;
    }
    std::size_t pos = 0;
    uint32_t major = 0, minor = 0, build = 0;
    // A release without a leading number fails here, before the version fields are filled in.
    // Missing minor and build numbers stay 0.
    if (!readNumber(release, pos, major))
        return false;
    if (pos < release.size() && release[pos] == '.') {
        ++pos;
        readNumber(release, pos, minor);
        if (pos < release.size() && release[pos] == '.') {
            ++pos;
            readNumber(release, pos, build);
        }
    }
    // Majors below 6 are raised to 6.0 but keep their build number: "5.4.210" gives 6, 0, 210,
    // while "6.8.0-45" gives 6, 8, 0.
    if (major < 6) {
        major = 6;
        minor = 0;
    }
    info.MajorVersion = major;
    info.MinorVersion = minor;
    info.BuildNumber = build;
    info.PlatformId = kOsPlatformNt;
    info.ServicePack.fill(0);
    // The copy stops one byte short of the array, so a zero from the fill above ends even a cut
    // text.
    const std::size_t n = std::min(version.size(), info.ServicePack.size() - 1);
    std::memcpy(info.ServicePack.data(), version.data(), n);
    // These fields belong to the extended form and are left alone when the caller asked for the
    // shorter one.
    if (info.Size == kOsVersionInfoExSize) {
        info.ServicePackMajor = 0;
        info.ServicePackMinor = 0;
        info.SuiteMask = 0;
        info.ProductType = 1;
    }
    return true;
}

bool GetOsVersion(TOsVersionInfo& info)
{
    utsname name {};
    if (::uname(&name) != 0) {
        if (info.Size != kOsVersionInfoSize && info.Size != kOsVersionInfoExSize) {
            info = TOsVersionInfo {};
            info.Size = kOsVersionInfoExSize;
        }
        return false;
    }
    return GetOsVersionFrom(info, name.release, name.version);
}

// ---- Versions -------------------------------------------------------------------------------------------

void GetProgramVersion(int* major, int* minor, int* build, bool* beta)
{
    const core::ProgramVersion v = core::GetProgramVersion();
    if (major)
        *major = v.major;
    if (minor)
        *minor = v.minor;
    if (build)
        *build = v.build;
    if (beta)
        *beta = v.release == 0;
}

void GetFileVersion(const std::string& fileName, int* major, int* minor, int* build)
{
    const std::string key = fileKey(fileName);
    int ma = 0, mi = 0, bu = 0;
    // The two modules come before isOwnProgramFile, which would give the program's version if
    // their libraries lie in its library folder. They have a major number only; minor and build
    // are 0.
    if (key == "recog") {
        ma = RecogModuleVersion();
    } else if (key == "rhythm") {
        ma = RhythmModuleVersion();
    } else if (isOwnProgramFile(key)) {
        GetProgramVersion(&ma, &mi, &bu, nullptr);
    } else {
        // For an unknown file the outputs stay untouched, so the caller sets its own defaults
        // first.
        return;
    }
    if (major)
        *major = ma;
    if (minor)
        *minor = mi;
    if (build)
        *build = bu;
}

// A .desktop file gives its own name. For any other file the installed entries are searched for
// one whose Exec starts this program; the result is empty when none does.
std::string GetFileDescription(const std::string& fileName)
{
    if (fileName.size() > 8 && fileName.compare(fileName.size() - 8, 8, ".desktop") == 0) {
        const auto entry = ReadDesktopEntry(fileName);
        return entry ? entry->Name : std::string();
    }
    // Both sides are compared as real paths, so a program reached through a link still matches.
    const std::string target = canonical(fileName);
    if (target.empty())
        return {};
    for (const std::string& folder : applicationFolders()) {
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            // Entries directly in the folder have depth 0. Files down to depth 2 are read;
            // anything at depth 3 is skipped and not entered.
            if (it.depth() > 2) {
                it.disable_recursion_pending();
                continue;
            }
            const fs::path& p = it->path();
            if (p.extension() != ".desktop")
                continue;
            const auto entry = ReadDesktopEntry(p.string());
            if (!entry || entry->Exec.empty())
                continue;
            const std::string program = core::Process::FindProgram(entry->Exec.front());
            if (!program.empty() && canonical(program) == target)
                return entry->Name;
        }
    }
    return {};
}

// ---- Launcher and e-mail -------------------------------------------------------------------------------

ProgramLauncher& SystemProgramLauncher()
{
    static SystemLauncher launcher;
    return launcher;
}

int SendMailWithFiles(const std::string& to, const std::string& cc, const std::string& subject,
    const std::vector<std::string>* bodyLines, const std::vector<std::string>& files)
{
    return SendMailWithFiles(to, cc, subject, bodyLines, files, SystemProgramLauncher());
}

// Builds the argument list for xdg-email and maps the launcher's result to a mail code. Files that
// are missing or not regular are left out and do not make the call fail.
int SendMailWithFiles(const std::string& to, const std::string& cc, const std::string& subject,
    const std::vector<std::string>* bodyLines, const std::vector<std::string>& files, ProgramLauncher& launcher)
{
    // The recipient is xdg-email's only positional argument: one that starts like an option would
    // be read as one.
    if (!to.empty() && to.front() == '-')
        return kMailInvalidRecipients;
    std::vector<std::string> args { "--utf8", "--subject", subject };
    if (!cc.empty()) {
        args.push_back("--cc");
        args.push_back(cc);
    }
    // A null pointer sends no --body at all, while an empty list sends an empty one.
    if (bodyLines != nullptr) {
        std::string body;
        for (const std::string& line : *bodyLines)
            body += line + "\n";
        args.push_back("--body");
        args.push_back(body);
    }
    for (const std::string& file : files) {
        std::error_code ec;
        if (file.empty() || !fs::is_regular_file(file, ec))
            continue;
        // An absolute path still holds if the mail program works in another folder.
        const fs::path absolute = fs::absolute(file, ec);
        if (ec)
            continue;
        args.push_back("--attach");
        args.push_back(absolute.string());
    }
    if (!to.empty())
        args.push_back(to);
    const int result = launcher.Run("xdg-email", args, kMailWaitMs);
    if (result == 0 || result == kProgramStillRunning)
        return kMailSuccess;
    if (result == kProgramNotStarted || result == 3) // xdg-email, or the mail tool it needs, is missing
        return kMailUserAbort;
    return kMailFailure;
}

// ---- Desktop applications ------------------------------------------------------------------------

std::string MimeTypeOfExtension(std::string_view extension)
{
    static const std::pair<const char*, const char*> table[] = {
        { ".rtf", "application/rtf" },
        { ".odt", "application/vnd.oasis.opendocument.text" },
        { ".doc", "application/msword" },
        { ".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { ".pdf", "application/pdf" },
        { ".chm", "application/vnd.ms-htmlhelp" },
        { ".html", "text/html" },
        { ".txt", "text/plain" },
        { ".dcm", "application/dicom" },
        { ".emf", "image/emf" },
    };
    // The table is in lower case, so ".RTF" matches too. The dot is part of the key: "rtf" finds
    // nothing.
    const std::string ext = core::ToLowerUtf8(extension);
    for (const auto& [e, mime] : table) {
        if (ext == e)
            return mime;
    }
    return {};
}

std::optional<DesktopApplication> ReadDesktopEntry(const std::string& path)
{
    const auto entries = readGroup(path, "Desktop Entry");
    DesktopApplication app;
    app.FilePath = path;
    std::string name, nameRu, exec;
    // A later line with the same key replaces an earlier one. A Name[ru] with text wins over
    // Name[ru_RU] in either order, and both win over Name.
    for (const auto& [key, value] : entries) {
        if (key == "Exec")
            exec = value;
        else if (key == "Name")
            name = value;
        else if (key == "Name[ru]" || (key == "Name[ru_RU]" && nameRu.empty()))
            nameRu = value;
        else if (key == "Hidden" && value == "true")
            return std::nullopt;
    }
    if (exec.empty())
        return std::nullopt;
    app.Exec = SplitDesktopExec(exec);
    if (app.Exec.empty())
        return std::nullopt;
    app.Name = nameRu.empty() ? name : nameRu;
    const std::size_t slash = path.find_last_of('/');
    app.DesktopId = slash == std::string::npos ? path : path.substr(slash + 1);
    return app;
}

// Splits an Exec line at blanks outside double quotes, so a quoted path with a blank in it stays
// one argument. Field codes such as %f are left as they are for ExpandDesktopExec.
std::vector<std::string> SplitDesktopExec(std::string_view exec)
{
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            // A backslash escapes the next character only inside quotes; outside it is an ordinary
            // character.
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            // The quote itself marks the start of an argument, so a pair of quotes with nothing
            // between gives an empty argument.
            quoted = true;
            inArg = true;
        } else if (c == ' ' || c == '\t') {
            if (inArg)
                args.push_back(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args.push_back(current);
    return args;
}

// Fills in the field codes: "app" and "%U" with /a.rtf give "app" and "/a.rtf". With an empty file
// name the file code just disappears.
std::vector<std::string> ExpandDesktopExec(const std::vector<std::string>& exec, const std::string& file)
{
    std::vector<std::string> out;
    bool fileUsed = false;
    for (const std::string& arg : exec) {
        if (arg == "%f" || arg == "%F" || arg == "%u" || arg == "%U") {
            if (!fileUsed && !file.empty())
                out.push_back(file);
            fileUsed = true;
            continue;
        }
        std::string expanded;
        bool dropped = false;
        for (std::size_t i = 0; i < arg.size(); ++i) {
            if (arg[i] == '%' && i + 1 < arg.size()) {
                const char code = arg[++i];
                if (code == '%')
                    expanded += '%';
                else
                    dropped = true; // %i, %c, %k and the deprecated codes give nothing here
                continue;
            }
            expanded += arg[i];
        }
        // An argument left empty by a dropped code, such as a lone %i, disappears, while one that
        // was empty from the start is kept.
        if (!expanded.empty() || !dropped)
            out.push_back(expanded);
    }
    // A command without a file code still gets the file, as its last argument.
    if (!fileUsed && !file.empty())
        out.push_back(file);
    return out;
}

// The order of the lists is the priority: the user's file, the system configuration, then the
// applications folders. An id with no usable entry is passed over and the next one is tried.
std::optional<DesktopApplication> DefaultApplicationFor(std::string_view mimeType)
{
    if (mimeType.empty())
        return std::nullopt;
    std::vector<std::string> lists { configHome() + "/mimeapps.list" };
    for (const std::string& dir : envList("XDG_CONFIG_DIRS", "/etc/xdg"))
        lists.push_back(dir + "/mimeapps.list");
    for (const std::string& folder : applicationFolders())
        lists.push_back(folder + "/mimeapps.list");
    for (const std::string& list : lists) {
        for (const auto& [key, value] : readGroup(list, "Default Applications")) {
            if (key != mimeType)
                continue;
            for (const std::string& id : splitIds(value)) {
                if (auto app = findInstalledEntry(id))
                    return app;
            }
        }
    }
    // Reached only when no configured default can be used: mimeinfo.cache lists the applications
    // that declare the type, and the first usable one is taken.
    for (const std::string& folder : applicationFolders()) {
        for (const auto& [key, value] : readGroup(folder + "/mimeinfo.cache", "MIME Cache")) {
            if (key != mimeType)
                continue;
            for (const std::string& id : splitIds(value)) {
                if (auto app = findInstalledEntry(id))
                    return app;
            }
        }
    }
    return std::nullopt;
}

namespace {

// Blanks inside an argument are not quoted, so the text cannot be split back reliably. openWith
// therefore starts programs from the argument list and not from this text.
std::string joinCommand(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) {
        if (!text.empty())
            text += ' ';
        text += a;
    }
    return text;
}

// Kind 1 is the default application for .rtf. Kind 2 is the one for .odt, but only if its id or
// command contains "writer" in either case, as in "libreoffice-writer.desktop". Any other kind
// gives nothing.
std::optional<DesktopApplication> editorApplication(int kind)
{
    if (kind == 1)
        return DefaultApplicationFor(MimeTypeOfExtension(".rtf"));
    if (kind == 2) {
        auto app = DefaultApplicationFor(MimeTypeOfExtension(".odt"));
        if (app
            && (core::ToUpperUtf8(app->DesktopId).find("WRITER") != std::string::npos
                || core::ToUpperUtf8(joinCommand(app->Exec)).find("WRITER") != std::string::npos))
            return app;
    }
    return std::nullopt;
}

// Starts the application on the file, the file name as one argument; true when it was started.
bool openWith(const std::optional<DesktopApplication>& app, const std::string& fileName, ProgramLauncher& launcher)
{
    if (!app || fileName.empty())
        return false;
    std::vector<std::string> command = ExpandDesktopExec(app->Exec, fileName);
    if (command.empty())
        return false;
    const std::string program = command.front();
    command.erase(command.begin());
    // A wait of 0 does not hold up the caller. Only a failed start gives false; a program that
    // starts and then ends with an error still gives true.
    return launcher.Run(program, command, 0) != kProgramNotStarted;
}

} // namespace

std::string GetOpenCommand(std::string_view extension)
{
    const auto app = DefaultApplicationFor(MimeTypeOfExtension(extension));
    // The empty file name makes the file codes vanish, so "app %U" gives "app".
    return app ? joinCommand(ExpandDesktopExec(app->Exec, {})) : std::string();
}

std::string FindEditorCommand(int kind)
{
    const auto app = editorApplication(kind);
    return app ? joinCommand(ExpandDesktopExec(app->Exec, {})) : std::string();
}

bool IsEditorInstalled(int kind)
{
    return !FindEditorCommand(kind).empty();
}

bool OpenInEditor(int kind, const std::string& fileName)
{
    return OpenInEditor(kind, fileName, SystemProgramLauncher());
}

bool OpenInEditor(int kind, const std::string& fileName, ProgramLauncher& launcher)
{
    return openWith(editorApplication(kind), fileName, launcher);
}

bool OpenWithDefaultApplication(const std::string& fileName)
{
    return OpenWithDefaultApplication(fileName, SystemProgramLauncher());
}

bool OpenWithDefaultApplication(const std::string& fileName, ProgramLauncher& launcher)
{
    const std::string mime = MimeTypeOfExtension(ExtractFileExt(fileName));
    // An extension outside the table gives false before any list is read.
    return !mime.empty() && openWith(DefaultApplicationFor(mime), fileName, launcher);
}
