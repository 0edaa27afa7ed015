#pragma once

#include <cstddef>
#include <string>
#include <vector>
#include <sys/types.h>

namespace core {

// An external program run with an argument list: never through a shell, so no text a user or a
// file supplied is ever parsed as a command.
//
// Contract:
// - Start() takes the program as an absolute path, or as a bare name looked up in the absolute
//   folders of $PATH (empty and relative entries, which would mean the working folder, are
//   skipped). A relative path with a folder part is refused (EINVAL).
// - The child gets /dev/null as its standard input, inherits standard error, keeps no other
//   descriptor of ours, runs in the given working folder (empty: ours) and leads a process group
//   of its own, so Kill() also ends what it started.
// - With captureOutput the child's standard output is collected while Wait() runs, up to
//   MaxCapturedOutput bytes (the rest is read and dropped, so the child never blocks on a full
//   pipe; OutputTruncated() tells). Without it standard output is inherited.
// - Wait(timeoutMs) returns true once the child has ended (it is then reaped); a negative timeout
//   waits without limit. Call it in steps to keep a user interface alive in between.
// - ExitCode() is the child's exit status once it has exited normally, else -1; TermSignal() is
//   the signal that ended it, else 0.
// - Failures return false with an errno value in LastError(); nothing throws.
// - The destructor kills and reaps a child that still runs. Not for use from several threads.
class Process
{
public:
    static constexpr std::size_t MaxCapturedOutput = 64u << 20;

    Process() noexcept = default;
    ~Process();

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Start(const std::string& program, const std::vector<std::string>& arguments,
        const std::string& workingFolder = {}, bool captureOutput = false);
    bool Wait(int timeoutMs);
    void Kill() noexcept;

    bool IsRunning() const noexcept { return m_pid > 0 && !m_finished; }
    bool Finished() const noexcept { return m_finished; }
    pid_t Pid() const noexcept { return m_pid; }
    int ExitCode() const noexcept { return m_exitCode; }
    int TermSignal() const noexcept { return m_termSignal; }
    int LastError() const noexcept { return m_lastError; }
    const std::string& Output() const noexcept { return m_output; }
    bool OutputTruncated() const noexcept { return m_truncated; }

    // The absolute path of a program named as Start() accepts it; empty when there is none.
    static std::string FindProgram(const std::string& program);

private:
    bool reap(bool block);
    void drainOutput(bool toEnd);
    void closeDescriptors() noexcept;
    void reset() noexcept;

    pid_t m_pid = 0;
    int m_pidFd = -1;
    int m_outputFd = -1;
    bool m_finished = false;
    int m_exitCode = -1;
    int m_termSignal = 0;
    int m_lastError = 0;
    bool m_truncated = false;
    std::string m_output;
};

// Starts a program that runs on by itself: nobody waits for it, talks to it or ends it.
// - `program` as Process::Start takes it (absolute, or a bare name found in $PATH).
// - `arguments` is the whole argument vector, argv[0] included: the program sees exactly these
//   words (an empty vector gives it none at all, not even a name of its own).
// - The program inherits our environment, gets /dev/null as its standard input, keeps no other
//   descriptor of ours, leads a process group of its own and runs in `workingFolder` (empty: ours).
// - True once the program runs. False when it could not be started (no such program, a folder
//   that cannot be entered, a file that cannot be executed), with an errno value in `error`.
// - Its exit status is collected when it ends, so it never lingers as a zombie.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
    const std::string& workingFolder, int* error = nullptr, pid_t* pid = nullptr);

} // namespace core
