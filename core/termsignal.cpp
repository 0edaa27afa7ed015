#include "core/termsignal.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace core {

namespace {

int g_readFd = -1;
volatile sig_atomic_t g_writeFd = -1;
volatile sig_atomic_t g_requested = 0;

constexpr int kSignals[] = { SIGTERM, SIGHUP, SIGINT };

void onTermination(int signal)
{
    const int saved = errno;
    g_requested = 1;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a byte that ends the loop.
    (void)!::write(g_writeFd, &byte, 1);
    errno = saved;
}

} // namespace

int InstallTerminationPipe()
{
    if (g_readFd >= 0)
        return g_readFd;
    int ends[2] = { -1, -1 };
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    g_writeFd = ends[1];
    struct sigaction action
    {
    };
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (const int signal : kSignals)
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    if (!installed) {
        struct sigaction plain
        {
        };
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        for (const int signal : kSignals)
            ::sigaction(signal, &plain, nullptr);
        g_writeFd = -1;
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    g_readFd = ends[0];
    return g_readFd;
}

void DrainTerminationPipe(int readFd)
{
    char bytes[64];
    while (::read(readFd, bytes, sizeof bytes) > 0) { }
}

bool TerminationRequested()
{
    return g_requested != 0;
}

namespace {

int g_finishing = 0;

} // namespace

FinishBeforeEnding::FinishBeforeEnding()
{
    ++g_finishing;
}

FinishBeforeEnding::~FinishBeforeEnding()
{
    --g_finishing;
}

bool TerminationStopsWork()
{
    return g_requested != 0 && g_finishing == 0;
}

} // namespace core
