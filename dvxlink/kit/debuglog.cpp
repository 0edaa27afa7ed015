/*
 * Builds text lines and appends them to one shared log file that can be opened, replaced or closed
 * while other threads write. Log and LogHex check DebugMode, make their text and pass it to
 * TLogSupport::Write, which drops it when no file is open. The class takes HandOverLock itself, so
 * the dispatcher opens and closes the log outside its own locked sections.
 */
#include "dvxlink/kit/debuglog.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <unistd.h>

#include "dvxlink/kit/config.h"
#include "dvxlink/kit/handover.h"
#include "core/datetime.h"
#include "core/format.h"

namespace DVX {

struct TLogSupport::File
{
    // Stays -1 when the open fails, and the destructor then has nothing to close.
    int Handle = -1;
    std::string Path;

    ~File()
    {
        if (Handle >= 0)
            ::close(Handle);
    }
};

namespace {

std::string vlogLine(const char* format, va_list args)
{
    std::string text = format ? format : "";
    // Replaced before the printf step because "%t" takes no argument. "%t port %d" with 3 gives
    // "[09:05:07.012] port 3" and a line end.
    if (const auto at = text.find("%t"); at != std::string::npos) {
        SYSTEMTIME now;
        core::GetSystemTime(now);
        text.replace(
            at, 2, core::CFormat("[%02d:%02d:%02d.%03d]", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds));
    }
    if (text.find('%') != std::string::npos)
        text = core::VFormat('.', text.c_str(), args);
    // Checked after formatting, so a line break that came in through an argument counts too.
    if (text.find_first_of("\r\n") == std::string::npos)
        text += "\r\n";
    return text;
}

} // namespace

TLogSupport::~TLogSupport()
{
    Close();
}

bool TLogSupport::Open(const std::string& path)
{
    // Closing first means a failed open leaves the log closed and not still writing to the old
    // file.
    Close();
    auto file = std::make_shared<File>();
    do
        file->Handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    while (file->Handle < 0 && errno == EINTR);
    if (file->Handle < 0)
        return false;
    file->Path = path;
    std::lock_guard lock(HandOverLock());
    m_file = std::move(file);
    return true;
}

void TLogSupport::Write(const void* bytes, std::size_t count)
{
    std::shared_ptr<File> file;
    {
        std::lock_guard lock(HandOverLock());
        file = m_file;
    }
    if (!file || count == 0)
        return;
    const auto* p = static_cast<const char*>(bytes);
    // write may take only part of the bytes: if 60 of 100 are taken, the next round sends the
    // remaining 40. A result of 0 ends the loop too, so it cannot spin.
    while (count > 0) {
        const ssize_t n = ::write(file->Handle, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a log that cannot be written is skipped
        p += n;
        count -= static_cast<std::size_t>(n);
    }
}

void TLogSupport::Close()
{
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the descriptor is closed with the lock already released.
    std::shared_ptr<File> file;
    std::lock_guard lock(HandOverLock());
    file.swap(m_file);
    // The descriptor is closed here or by the last writer still holding the file.
}

bool TLogSupport::IsOpen() const
{
    std::lock_guard lock(HandOverLock());
    return m_file != nullptr;
}

std::string TLogSupport::Path() const
{
    std::lock_guard lock(HandOverLock());
    return m_file ? m_file->Path : std::string();
}

TLogSupport& DebugLog()
{
    // Never destroyed: a link thread may still write while the process unloads the library.
    static auto* log = new TLogSupport;
    return *log;
}

std::string DebugLogFileName(std::string_view name)
{
    SYSTEMTIME t;
    core::GetLocalTime(t);
    // Nothing is put between LogPath and the name, so a separator must already be part of LogPath.
    // Two calls within one second give the same name, and Open then appends to that file.
    return Config().LogPath() + std::string(name)
        + core::CFormat("-{%04d%02d%02d-%02d%02d%02d}.log", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

void OpenDebugLog(std::string_view name)
{
    if (Config().DebugMode())
        DebugLog().Open(DebugLogFileName(name));
}

void CloseDebugLog()
{
    DebugLog().Close();
}

std::string LogLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    auto line = vlogLine(format, args);
    va_end(args);
    return line;
}

void Log(const char* format, ...)
{
    // Saves the formatting when nobody will read it. The file may still be closed after this test;
    // Write looks again.
    if (!Config().DebugMode() || !DebugLog().IsOpen())
        return;
    va_list args;
    va_start(args, format);
    const auto line = vlogLine(format, args);
    va_end(args);
    DebugLog().Write(line);
}

void LogHex(const void* bytes, std::size_t count)
{
    if (!Config().DebugMode() || !bytes)
        return;
    static const char digits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        line += digits[p[i] >> 4];
        line += digits[p[i] & 15];
        line += ',';
        // Also ends a short last line: 40 bytes give one line of 32 and one of 8. A count of 0
        // writes nothing.
        if ((i + 1) % 32 == 0 || i + 1 == count) {
            line += "\r\n";
            DebugLog().Write(line);
            line.clear();
        }
    }
}

} // namespace DVX
