/*
 * Runs external programs through posix_spawn, either watched by a Process object or left on their
 * own by StartDetached. Both check the request with executableFor, prepare the child's
 * descriptors, signals and group in a SpawnSetup, then spawn. After Start, Wait alternates between
 * reap, which collects the exit status, and poll, which sleeps until the child ends or writes
 * output for drainOutput to gather. Once reap sets m_finished the process id is no longer used, so
 * signals go out only before that. A Process can be started again after its child has been reaped.
 */
#include "core/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace core {

namespace {

// Without a process file descriptor (kernels before 5.3) the end of the child is polled.
constexpr int kPollSliceMs = 10;
// Used only when PATH is unset. A PATH that is set but empty finds nothing.
constexpr std::string_view kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// Folders usually carry execute permission too, so the X_OK test alone would accept them; S_ISREG
// rules them out. stat follows symbolic links, so a link to a program passes.
bool isExecutableFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The system calls take C strings, which end at the first NUL: "a\0b" would reach the child as
// "a". Such texts are refused instead of being cut.
bool hasNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// Gives a descriptor that poll reports as readable once the child ends, or -1 where the kernel or
// the headers lack the call. Wait then falls back to short slices.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

// Owns the two posix_spawn setup objects for one spawn. Each init result is remembered so that the
// destructor destroys only what was initialised, and copying is disabled because a copy would
// destroy them twice.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        m_actionsOk = ::posix_spawn_file_actions_init(&m_actions) == 0;
        m_attrOk = ::posix_spawnattr_init(&m_attr) == 0;
    }
    ~SpawnSetup()
    {
        if (m_actionsOk)
            ::posix_spawn_file_actions_destroy(&m_actions);
        if (m_attrOk)
            ::posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0 or an errno value.
    int Prepare(const std::string& workingFolder, int outputFd)
    {
        if (!m_actionsOk || !m_attrOk)
            return ENOMEM;
        // File actions run in the child in the order they are added. The descriptor sweep comes
        // last, since the pipe end must still be open when it is duplicated onto standard output.
        // Each step runs only while rc is 0, so the first error is the one returned.
        int rc = ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (rc == 0 && outputFd >= 0)
            rc = ::posix_spawn_file_actions_adddup2(&m_actions, outputFd, STDOUT_FILENO);
        if (rc == 0 && !workingFolder.empty())
            rc = ::posix_spawn_file_actions_addchdir_np(&m_actions, workingFolder.c_str());
        // Descriptors opened elsewhere without close-on-exec (or by another thread between our
        // pipe and the spawn) must not leak into the child.
        if (rc == 0)
            rc = ::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
        if (rc != 0)
            return rc;

        // Blocked and ignored signals survive exec. An empty mask and default handling keep the
        // child from inheriting ours; an ignored SIGPIPE, for instance, would otherwise stay
        // ignored in it.
        sigset_t mask;
        sigemptyset(&mask);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : { SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGTSTP,
                 SIGTTIN, SIGTTOU })
            sigaddset(&defaults, sig);
        rc = ::posix_spawnattr_setsigmask(&m_attr, &mask);
        if (rc == 0)
            rc = ::posix_spawnattr_setsigdefault(&m_attr, &defaults);
        // Group 0 means a new group whose id is the child's own process id, which is what lets
        // Kill address the group as -m_pid.
        if (rc == 0)
            rc = ::posix_spawnattr_setpgroup(&m_attr, 0);
        // The attributes set above take effect only when their flags are set here.
        if (rc == 0)
            rc = ::posix_spawnattr_setflags(
                &m_attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        return rc;
    }

    const posix_spawn_file_actions_t* Actions() const { return &m_actions; }
    const posix_spawnattr_t* Attributes() const { return &m_attr; }

private:
    posix_spawn_file_actions_t m_actions {};
    posix_spawnattr_t m_attr {};
    bool m_actionsOk = false;
    bool m_attrOk = false;
};

// The program file that Start runs, with the rules its contract gives; 0 or an errno value.
int executableFor(const std::string& program, const std::vector<std::string>& arguments,
    const std::string& workingFolder, std::string& executable)
{
    bool textOk = !hasNul(workingFolder);
    for (const std::string& argument : arguments)
        textOk = textOk && !hasNul(argument);
    // front() is reached only after a '/' was found, so the name is not empty there.
    const bool relativeWithFolder = program.find('/') != std::string::npos && program.front() != '/';
    if (!textOk || relativeWithFolder)
        return EINVAL;
    // An empty name, one with a NUL, and a file that is missing or not executable all come back
    // empty and become ENOENT.
    executable = Process::FindProgram(program);
    return executable.empty() ? ENOENT : 0;
}

} // namespace

Process::~Process()
{
    if (IsRunning())
        Kill();
    closeDescriptors();
}

std::string Process::FindProgram(const std::string& program)
{
    if (program.empty() || hasNul(program))
        return {};
    if (program.find('/') != std::string::npos)
        return program.front() == '/' && isExecutableFile(program) ? program : std::string();

    const char* env = std::getenv("PATH");
    const std::string_view path = env != nullptr ? std::string_view(env) : kDefaultPath;
    std::size_t begin = 0;
    // The <= lets the empty entry after a trailing colon take its turn: for "/a:" begin goes 0, 3,
    // 4, and the entry at 3 is skipped. The first executable match wins.
    while (begin <= path.size()) {
        std::size_t end = path.find(':', begin);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view folder = path.substr(begin, end - begin);
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            if (candidate.back() != '/')
                candidate += '/';
            candidate += program;
            if (isExecutableFile(candidate))
                return candidate;
        }
        begin = end + 1;
    }
    return {};
}

// Puts every field back to its initial value, so results of an earlier run, its output included,
// are gone even if the new start fails.
void Process::reset() noexcept
{
    closeDescriptors();
    m_pid = 0;
    m_finished = false;
    m_exitCode = -1;
    m_termSignal = 0;
    m_lastError = 0;
    m_truncated = false;
    m_output.clear();
}

// Can be called repeatedly: a closed descriptor becomes -1 and is skipped next time.
void Process::closeDescriptors() noexcept
{
    if (m_pidFd >= 0)
        ::close(m_pidFd);
    if (m_outputFd >= 0)
        ::close(m_outputFd);
    m_pidFd = -1;
    m_outputFd = -1;
}

bool Process::Start(const std::string& program, const std::vector<std::string>& arguments,
    const std::string& workingFolder, bool captureOutput)
{
    // Tested before reset(), which would otherwise drop the id and the descriptors of a child
    // still running.
    if (IsRunning()) {
        m_lastError = EBUSY;
        return false;
    }
    reset();

    std::string executable;
    if (const int rc = executableFor(program, arguments, workingFolder, executable); rc != 0) {
        m_lastError = rc;
        return false;
    }

    int pipeFds[2] = { -1, -1 };
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_lastError = errno;
        return false;
    }

    // The child sees the program name as the caller gave it, while the resolved path is what gets
    // executed: "ls" with {"-l"} gives "ls", "-l", null. The pointers borrow the caller's strings,
    // which outlive the spawn call.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc;
    {
        SpawnSetup setup;
        rc = setup.Prepare(workingFolder, pipeFds[1]);
        if (rc == 0)
            rc = ::posix_spawn(&pid, executable.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environ);
    }
    // Our copy of the write end must go, or the read end would never report end of file.
    if (pipeFds[1] >= 0)
        ::close(pipeFds[1]);
    if (rc != 0) {
        if (pipeFds[0] >= 0)
            ::close(pipeFds[0]);
        m_lastError = rc;
        return false;
    }

    m_pid = pid;
    m_outputFd = pipeFds[0];
    // Non-blocking reads let drainOutput stop when the pipe is empty. Only the read end is
    // changed, so the child's writes still block normally.
    if (m_outputFd >= 0)
        ::fcntl(m_outputFd, F_SETFL, ::fcntl(m_outputFd, F_GETFL) | O_NONBLOCK);
    m_pidFd = openPidFd(pid);
    return true;
}

// Returns true once the child is gone, and repeated calls are harmless because m_finished
// short-circuits them. With block false, waitpid answers 0 while the child still runs.
bool Process::reap(bool block)
{
    if (m_finished)
        return true;
    int status = 0;
    pid_t rc;
    do {
        rc = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return false;
    if (rc < 0) {
        // Someone else reaped it (for instance SIGCHLD set to be ignored): its status is lost.
        m_lastError = errno;
    } else if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_termSignal = WTERMSIG(status);
    }
    // Set even when the status was lost, otherwise Wait would keep trying. The exit code then
    // stays -1 and the signal 0.
    m_finished = true;
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }
    return true;
}

// Reads until the pipe is empty, or with toEnd also closes it at that point. Passing true is meant
// for after the child has been reaped, when all it wrote is already in the pipe.
void Process::drainOutput(bool toEnd)
{
    char buffer[65536];
    while (m_outputFd >= 0) {
        const ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
        if (n > 0) {
            // m_output never exceeds the limit, so this cannot wrap. With 67108000 bytes held,
            // room is 864: a read of 65536 keeps 864 and sets m_truncated; later reads keep
            // nothing but still empty the pipe.
            const std::size_t room = MaxCapturedOutput - m_output.size();
            const std::size_t take = std::min(room, static_cast<std::size_t>(n));
            m_output.append(buffer, take);
            if (take < static_cast<std::size_t>(n))
                m_truncated = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !toEnd)
            return;
        // End of file, an error, or nothing more after the child ended: a grandchild that kept
        // the pipe open does not hold us.
        ::close(m_outputFd);
        m_outputFd = -1;
    }
}

bool Process::Wait(int timeoutMs)
{
    if (m_pid <= 0)
        return false;
    using Clock = std::chrono::steady_clock;
    // A fixed deadline keeps the total wait bounded however often output or a signal wakes the
    // loop. It is ignored when the timeout is negative.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (reap(false)) {
            drainOutput(true);
            return true;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            // Rounded down to whole milliseconds, so 0.6 ms left counts as 0 and ends the wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            wait = static_cast<int>(left);
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (m_pidFd >= 0)
            fds[count++] = { m_pidFd, POLLIN, 0 };
        // The output entry sits at 1 behind the process descriptor, or at 0 when there is none.
        const nfds_t outputIndex = count;
        if (m_outputFd >= 0)
            fds[count++] = { m_outputFd, POLLIN, 0 };
        // Nothing would wake poll at the child's end here, so the sleep is capped: no limit or 250
        // ms left becomes 10, while 4 stays 4.
        if (m_pidFd < 0 && (wait < 0 || wait > kPollSliceMs))
            wait = kPollSliceMs;
        const int ready = ::poll(fds, count, wait);
        if (ready < 0 && errno != EINTR) {
            m_lastError = errno;
            return false;
        }
        // Any event counts, not just POLLIN: a hang-up must reach drainOutput, which closes the
        // pipe at end of file. Left in the set, it would make poll return at once on each round.
        if (ready > 0 && m_outputFd >= 0 && fds[outputIndex].revents != 0)
            drainOutput(false);
    }
}

void Process::Kill() noexcept
{
    if (!IsRunning())
        return;
    // The child leads its own group: end whatever it started too. Until it is reaped its
    // process id cannot be taken by anyone else.
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
    // Reaping comes first, so that the drain collects what was written before the end and then
    // closes the pipe.
    reap(true);
    drainOutput(true);
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
    const std::string& workingFolder, int* error, pid_t* startedPid)
{
    std::string executable;
    int rc = executableFor(program, arguments, workingFolder, executable);
    pid_t pid = 0;
    if (rc == 0) {
        // Unlike in Start, no program name is put in front; the one extra slot is for the closing
        // null.
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        SpawnSetup setup;
        rc = setup.Prepare(workingFolder, -1);
        // The spawn answers only once the program runs, so a working folder that cannot be
        // entered or a file that cannot be executed comes back here.
        if (rc == 0)
            rc = ::posix_spawn(&pid, executable.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environ);
    }
    // Written on success too, as 0, whereas startedPid is filled only when the program was
    // started.
    if (error != nullptr)
        *error = rc;
    if (rc != 0)
        return false;
    if (startedPid != nullptr)
        *startedPid = pid;
    // Nobody waits for the program; this thread collects its exit status so that it leaves no
    // zombie, whatever reaps orphans on this system.
    std::thread([pid] {
        int status = 0;
        // Only an interrupted wait is repeated; any other failure ends the thread. The id is
        // captured by value because the thread outlives this call.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return true;
}

} // namespace core
