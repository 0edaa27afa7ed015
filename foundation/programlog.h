#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/datetime.h"

// The program's diagnostic log file. Nothing in the foundation writes lines into it; the layers
// above write what a support engineer needs and the user is not shown (WriteProgramLog: where a
// file that failed to open was damaged). A log still empty at exit is deleted, so that a run
// which logged nothing leaves no file behind. (The recorder library keeps a log class
// of its own, DVX::TLogSupport, with another line format.)
namespace LOG {

class TLogSupport
{
public:
    static constexpr int kInvalidHandle = -1;

    TLogSupport() = default;
    virtual ~TLogSupport(); // Close()

    TLogSupport(const TLogSupport&) = delete;
    TLogSupport& operator=(const TLogSupport&) = delete;

    // Closes the current file first (with the empty-file rule of Close()), then creates the named
    // file for writing, replacing an existing one. On failure nothing else changes: the handle
    // stays invalid. On success the path and the flag byte are kept with the handle.
    void Open(const std::string& fileName, uint8_t flag);

    // When a file is open: closes it, deletes it when it holds no byte, clears path and flag and
    // makes the handle invalid. Without an open file it does nothing.
    void Close();

    // Appends the line and a line end; false when no file is open or the write fails.
    bool WriteLine(std::string_view line);

    int Handle() const { return m_handle; }
    bool IsOpen() const { return m_handle != kInvalidHandle; }
    const std::string& Path() const { return m_path; }
    uint8_t Flag() const { return m_flag; }

private:
    int m_handle = kInvalidHandle;
    std::string m_path;
    uint8_t m_flag = 0;
};

} // namespace LOG

// The name of the program log: the log folder (which ends in '/', or is empty for the current
// folder), the program name and the time, as "%s%s-{%04d%02d%02d-%02d%02d%02d}.log":
// "/var/log/holter/" and "holter" on 5 March 2024 at 09:07:03 give
// "/var/log/holter/holter-{20240305-090703}.log".
std::string ProgramLogFileName(const std::string& logPath, const std::string& programName, const SYSTEMTIME& time);

// When logLevel (the setting "LogLevel") is above 0: creates the program log on first use and
// opens the file named by ProgramLogFileName(logPath, programName, local time now) with flag 1.
// A file that cannot be created is silently not kept. With logLevel 0 or below nothing happens.
void OpenProgramLog(const std::string& programName, int logLevel, const std::string& logPath);

// Closes the program log (deleting an empty file) and destroys it; nothing when there is none.
void CloseProgramLog();

// The program log; null while none exists.
LOG::TLogSupport* ProgramLog();

// Writes "hh:mm:ss text" into the program log when one is open; nothing otherwise.
void WriteProgramLog(const std::string& text);
