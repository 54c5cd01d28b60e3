#pragma once

// What a test starts (servers, window managers, the program itself) ends with the test executable,
// however that ends: an abort by a sanitizer or a kill at the time limit runs no destructor, and a
// child left behind would hold its display or socket for every later run.

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace lumivast::test {

// In a forked child, before exec: killed when `parent` ends, or at once if it already has.
inline void endWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
}

inline void endsWithTests(QProcess& process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] { endWithParent(parent); });
}

} // namespace lumivast::test
