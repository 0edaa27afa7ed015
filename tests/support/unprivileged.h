#pragma once

#include <cerrno>
#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The exit code of a child that could not give up the superuser's rights.
inline constexpr int CannotDropPrivileges = 254;

// Runs `body` in a child process that holds no superuser rights: a child of the superuser first
// becomes the unprivileged user "nobody" (65534), so that file permissions bind it as they bind
// any user and a permission fault is reproduced whoever runs the test. Answers body's result
// (0..253), CannotDropPrivileges, or -1 when the child could not be started or did not end
// normally. The child leaves by _exit, so nothing of the parent's (temporary folders, files) is
// cleaned up twice.
inline int RunWithoutPrivileges(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::geteuid() == 0) {
            constexpr gid_t nobodyGroup = 65534;
            constexpr uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0)
                ::_exit(CannotDropPrivileges);
        }
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
