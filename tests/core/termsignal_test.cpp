#include "core/termsignal.h"

#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Each signal that ends a session reaches the process as a byte on the pipe; the process lives on
// to end by itself. Run in a child of its own, since the handlers stay for the process's life.
TEST(TerminationPipe, SigtermAndSighupBecomeAByteAndTheProcessLivesOn)
{
    for (const int signal : { SIGTERM, SIGHUP }) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = core::InstallTerminationPipe();
            if (fd < 0 || core::InstallTerminationPipe() != fd)
                ::_exit(2);
            ::kill(::getpid(), signal);
            pollfd watch { fd, POLLIN, 0 };
            if (::poll(&watch, 1, -1) != 1)
                ::_exit(3);
            char byte = 0;
            if (::read(fd, &byte, 1) != 1 || byte != static_cast<char>(signal))
                ::_exit(4);
            core::DrainTerminationPipe(fd);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFSIGNALED(status)) << "ended by the signal itself";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

} // namespace
