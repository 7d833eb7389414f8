#include "BusyProcessors.h"

#include <cerrno>
#include <csignal>
#include <QThread>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool BusyProcessors::start(int count)
{
    const pid_t bench = getpid();
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid < 0) {
            stop();
            return false;
        }
        if (pid == 0) {
            // The copy of the bench: only calls that are safe after fork()
            // in a program with threads, then a loop that never ends.
            setsid();
            prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with the bench, however the bench ends
            if (getppid() != bench)
                _exit(0); // the bench ended before the line above
            for (volatile unsigned long spin = 0;; spin = spin + 1) {
            }
        }
        m_spinners.push_back(pid);
    }
    return true;
}

void BusyProcessors::stop()
{
    for (const pid_t pid : m_spinners)
        kill(pid, SIGKILL);
    for (const pid_t pid : m_spinners) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_spinners.clear();
}

int BusyProcessors::processorsAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    return QThread::idealThreadCount();
}
