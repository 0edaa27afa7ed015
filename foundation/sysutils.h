#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the program asks of the system about itself and about other programs: the system's
// version, version numbers of the program and of our own libraries, the description of a program,
// sending files by e-mail, and finding and starting a word processor.
//
// Linux meanings:
// - The system version is the kernel's (uname), reported as at least 6.0, so that features gated
//   on "version 6 or later" (fast Bluetooth search) stay on.
// - There are no version resources. GetFileVersion answers for our own libraries and programs
//   only: the beat recognition and rhythm libraries report their module versions as the major
//   number; the program, its core library, the recorder library and every library in the
//   program's library folder report the program's version; any other file leaves the outputs.
// - GetFileDescription gives the name of the program's desktop entry (Russian name first).
// - E-mail goes through xdg-email with an argument list; the word processors are the desktop's
//   default applications for ".rtf" (kind 1) and ".odt" when that is LibreOffice Writer (kind 2),
//   started with an argument list: a file name is never quoted into a command line.
// Nothing here throws; user-interface thread.

// ---- System version -------------------------------------------------------------------------------

inline constexpr uint32_t kOsVersionInfoSize = 148; // the basic record
inline constexpr uint32_t kOsVersionInfoExSize = 156; // the extended record
inline constexpr uint32_t kOsPlatformNt = 2; // the platform identifier we report

// The system's version record in its 8-bit form (fields of the extended form after ServicePack).
struct TOsVersionInfo
{
    uint32_t Size = 0; // 148 or 156
    uint32_t MajorVersion = 0;
    uint32_t MinorVersion = 0;
    uint32_t BuildNumber = 0;
    uint32_t PlatformId = 0;
    std::array<char, 128> ServicePack {}; // zero-terminated
    uint16_t ServicePackMajor = 0; // extended form only
    uint16_t ServicePackMinor = 0;
    uint16_t SuiteMask = 0;
    uint8_t ProductType = 0;
};

// A record whose size is neither 148 nor 156 is cleared and set to 156 first. Fills major and
// minor from the kernel's release ("6.1.0-18-amd64" gives 6, 1, build 0; a kernel below 6 is
// reported as 6.0), the platform 2, the service-pack text from the kernel's version text (at most
// 127 bytes), and in the extended form the product type 1 (workstation). False when the system
// does not answer; the record then keeps what it had after the size rule.
bool GetOsVersion(TOsVersionInfo& info);
// The same from the given uname release and version texts (tests). False when the release does
// not begin with a number.
bool GetOsVersionFrom(TOsVersionInfo& info, std::string_view release, std::string_view version);

// ---- Versions of the program and of files ---------------------------------------------------------

// Major, minor, the fourth field (build) and beta = (third field is 0) of the program's version
// (the CMake project version, whose third field is never 0). Each output may be null.
void GetProgramVersion(int* major, int* minor, int* build, bool* beta);

// The version numbers of one of our own files (see the Linux meanings above), matched by the file
// part of the name in any of its historical forms ("C:\x\Recog.dll", "librecog.so", "recog").
// Outputs (each may be null) are left alone for any other file.
void GetFileVersion(const std::string& fileName, int* major, int* minor, int* build);

// The description of a program: for a desktop entry file (".desktop") its Name[ru] when present,
// else its Name; for another file, that of an installed desktop entry whose command is this file.
// Empty when there is none.
std::string GetFileDescription(const std::string& fileName);

// ---- Starting other programs ------------------------------------------------------------------------

inline constexpr int kProgramNotStarted = -1; // the program could not be started
inline constexpr int kProgramStillRunning = -2; // started and still running after the wait

// Starts programs with an argument list (never through a shell). The system launcher runs the
// program as a process of its own; one that is still running after the wait is left running (it
// is not ended when the program exits) and reaped when it ends.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    // Runs `program` (absolute, or a bare name looked up in $PATH) and waits up to waitMs for it
    // to end: its exit code when it ended, kProgramStillRunning, or kProgramNotStarted.
    virtual int Run(const std::string& program, const std::vector<std::string>& arguments, int waitMs) = 0;
};

ProgramLauncher& SystemProgramLauncher();

// ---- E-mail ------------------------------------------------------------------------------------------

// Result codes of SendMailWithFiles (those of the classic mail interface).
inline constexpr int kMailSuccess = 0;
inline constexpr int kMailUserAbort = 1; // also: no mail client (xdg-email or its tool missing)
inline constexpr int kMailFailure = 2;
inline constexpr int kMailInvalidRecipients = 25; // an address the mail tool would take for an option

// Hands a message to the desktop's mail client through xdg-email, which opens the compose window:
// the subject, the body (the lines, each ended by a line feed; none when bodyLines is null), the
// recipient and the copy address when not empty, and every file of the list that exists as a
// regular file, attached by its absolute path (the others are skipped; there is no limit on their
// number). Waits up to a few seconds for xdg-email: a mail client still starting counts as success.
int SendMailWithFiles(const std::string& to, const std::string& cc, const std::string& subject,
    const std::vector<std::string>* bodyLines, const std::vector<std::string>& files);
int SendMailWithFiles(const std::string& to, const std::string& cc, const std::string& subject,
    const std::vector<std::string>* bodyLines, const std::vector<std::string>& files, ProgramLauncher& launcher);

// ---- Desktop applications ------------------------------------------------------------------------

// An application's desktop entry.
struct DesktopApplication
{
    std::string DesktopId; // "libreoffice-writer.desktop"
    std::string FilePath; // the entry's file
    std::string Name; // Name[ru] when present, else Name
    std::vector<std::string> Exec; // the command's arguments, unquoted, field codes kept
};

// The MIME type of a document extension (".rtf", ".odt", ".doc", ".pdf", ...); empty when unknown.
std::string MimeTypeOfExtension(std::string_view extension);

// The desktop's default application for a MIME type: the first installed entry listed in
// [Default Applications] of the mimeapps.list files ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, then the
// applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS), else the first installed entry of
// the mimeinfo.cache files of those applications folders. Hidden entries do not count.
std::optional<DesktopApplication> DefaultApplicationFor(std::string_view mimeType);

// Reads a desktop entry file; nothing for a file without an [Desktop Entry] group with an Exec.
std::optional<DesktopApplication> ReadDesktopEntry(const std::string& path);

// The arguments of an Exec value, with the quoting rules of desktop entries (double quotes,
// backslash escapes inside them). Field codes stay as they are.
std::vector<std::string> SplitDesktopExec(std::string_view exec);

// The command to run for one file: %f, %F, %u and %U become the file (the first of them only;
// the file is appended when there is none), %% becomes %, every other field code is dropped.
// With an empty file the file codes are dropped and nothing is appended.
std::vector<std::string> ExpandDesktopExec(const std::vector<std::string>& exec, const std::string& file);

// The default application's command for files of the extension (program and fixed arguments,
// joined by blanks); empty when there is none.
std::string GetOpenCommand(std::string_view extension);

// Word processors: kind 1 the default application for ".rtf"; kind 2 the default application for
// ".odt" when it is LibreOffice Writer (its entry or command names "writer"). The command text as
// GetOpenCommand gives it; empty when there is none and for any other kind.
std::string FindEditorCommand(int kind);
bool IsEditorInstalled(int kind);

// Starts the kind's word processor on the file, the file name as one argument; true when the
// program was started.
bool OpenInEditor(int kind, const std::string& fileName);
bool OpenInEditor(int kind, const std::string& fileName, ProgramLauncher& launcher);

// Opens the file in the desktop's default application for its type (by its extension, in any
// letter case), the file name as one argument. True when the program was started, a viewer still
// running after the wait included; false when the type has no default application or the program
// cannot be started.
bool OpenWithDefaultApplication(const std::string& fileName);
bool OpenWithDefaultApplication(const std::string& fileName, ProgramLauncher& launcher);
