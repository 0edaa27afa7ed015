/*
 * Writes diagnostic lines, each with the time of day, to a single log file. The free functions
 * share one TLogSupport held by programLog(): OpenProgramLog creates it, WriteProgramLog does
 * nothing until its file is open, and CloseProgramLog destroys it, which closes the file through
 * the destructor.
 */
#include "foundation/programlog.h"

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fileio.h"
#include "core/format.h"

namespace LOG {

TLogSupport::~TLogSupport()
{
    Close();
}

void TLogSupport::Open(const std::string& fileName, uint8_t flag)
{
    Close();
    // An embedded zero would cut the name short at c_str() and open a different file.
    if (fileName.empty() || fileName.find('\0') != std::string::npos)
        return;
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return;
    m_handle = fd;
    m_path = fileName;
    m_flag = flag;
}

void TLogSupport::Close()
{
    if (m_handle == kInvalidHandle)
        return;
    struct stat st
    {
    };
    // Asked while the descriptor is still open. Only a regular file can count as empty, so a
    // device used as the log is not unlinked; a failed fstat keeps the file too.
    const bool empty = ::fstat(m_handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    ::close(m_handle);
    if (empty)
        ::unlink(m_path.c_str());
    m_handle = kInvalidHandle;
    m_path.clear();
    m_flag = 0;
}

bool TLogSupport::WriteLine(std::string_view line)
{
    if (m_handle == kInvalidHandle)
        return false;
    // Joined first so that the line and its end go out in one WriteAll call.
    std::string text(line);
    text += '\n';
    return core::WriteAll(m_handle, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace LOG

namespace {

std::unique_ptr<LOG::TLogSupport>& programLog()
{
    static std::unique_ptr<LOG::TLogSupport> log;
    return log;
}

} // namespace

std::string ProgramLogFileName(const std::string& logPath, const std::string& programName, const SYSTEMTIME& time)
{
    return core::Format("%s%s-{%04d%02d%02d-%02d%02d%02d}.log", logPath.c_str(), programName.c_str(), time.wYear,
        time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

void OpenProgramLog(const std::string& programName, int logLevel, const std::string& logPath)
{
    if (logLevel <= 0)
        return;
    SYSTEMTIME now;
    core::GetLocalTime(now);
    auto& log = programLog();
    if (!log)
        log = std::make_unique<LOG::TLogSupport>();
    log->Open(ProgramLogFileName(logPath, programName, now), 1);
}

void CloseProgramLog()
{
    // Pointers obtained from ProgramLog() dangle after this.
    programLog().reset();
}

LOG::TLogSupport* ProgramLog()
{
    return programLog().get();
}

void WriteProgramLog(const std::string& text)
{
    LOG::TLogSupport* log = ProgramLog();
    if (log == nullptr || !log->IsOpen())
        return;
    SYSTEMTIME now;
    core::GetLocalTime(now);
    log->WriteLine(core::Format("%02d:%02d:%02d ", now.wHour, now.wMinute, now.wSecond) + text);
}
