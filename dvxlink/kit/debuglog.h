#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The recorder library's debug log: a text file that every link and driver appends time-stamped
// lines to while the setting DebugMode is on. A new file is opened at the start of each device
// search and closed by the close export and at unload.
//
// The search thread writes while the caller's thread may close the file. The open file is
// therefore shared: Write takes it under the hand-over lock (HandOverLock) and writes outside the
// lock, and Close only lets go of it, so the descriptor is closed when its last writer has
// finished. Each line is one write to a file opened for appending, so lines of the two threads
// never mix.
namespace DVX {

class TLogSupport
{
public:
    TLogSupport() = default;
    ~TLogSupport();
    TLogSupport(const TLogSupport&) = delete;
    TLogSupport& operator=(const TLogSupport&) = delete;

    // Closes an open file, then opens or creates `path` for appending; false (and closed) when it
    // cannot be opened.
    bool Open(const std::string& path);
    // Appends the bytes when a file is open.
    void Write(const void* bytes, std::size_t count);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    void Close();

    bool IsOpen() const;
    std::string Path() const; // empty while closed

private:
    struct File;
    std::shared_ptr<File> m_file; // guarded by HandOverLock()
};

// The process-wide log.
TLogSupport& DebugLog();

// The name of the file OpenDebugLog opens: LogPath, the base name and the local date and time,
// "<LogPath><name>-{YYYYMMDD-hhmmss}.log".
std::string DebugLogFileName(std::string_view name);

// Only in DebugMode: opens the process-wide log under DebugLogFileName(name).
void OpenDebugLog(std::string_view name);
void CloseDebugLog();

// Only in DebugMode, and only while the log is open: writes one line. The first "%t" of the format
// is replaced by the UTC time "[hh:mm:ss.mmm]"; a format that then holds "%" is formatted
// printf-style with the arguments (numbers with a decimal point), any other is written as it is;
// "\r\n" is appended unless the line already holds a CR or an LF. Texts from outside (file names,
// recorder answers) are always arguments, never part of the format.
void Log(const char* format, ...);

// Only in DebugMode: every byte as "%02X,", 32 to a line, each line ending in "\r\n".
void LogHex(const void* bytes, std::size_t count);

// The line Log would write, whatever DebugMode says.
std::string LogLine(const char* format, ...);

} // namespace DVX
