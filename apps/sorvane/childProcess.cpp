#include "childProcess.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace
{

volatile pid_t runningChild = 0;

// Passes a request to end on to the child, which then ends as asked and is
// reported, so that what it leaves is removed.
void PassOn(int signal)
{
    if (runningChild > 0)
        kill(runningChild, signal);
}

} // namespace

int RunInChildProcess(const std::function<int()>& work, int& signal)
{
    signal = 0;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
        return work();
    if (child == 0)
    {
        // A hanging child must not outlive us when we are ended.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        const int result = work();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        _exit(result);
    }
    runningChild = child;
    const int passedOn[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction passing = {}, previous[4];
    passing.sa_handler = PassOn;
    sigemptyset(&passing.sa_mask);
    for (int i = 0; i < 4; ++i)
        sigaction(passedOn[i], &passing, &previous[i]);
    int status = 0;
    pid_t ended;
    do
        ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    for (int i = 0; i < 4; ++i)
        sigaction(passedOn[i], &previous[i], nullptr);
    runningChild = 0;
    if (ended != child)
        return 1;
    if (WIFSIGNALED(status))
    {
        signal = WTERMSIG(status);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
