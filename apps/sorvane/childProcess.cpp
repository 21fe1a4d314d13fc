#include "childProcess.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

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
    int status = 0;
    pid_t ended;
    do
        ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    if (ended != child)
        return 1;
    if (WIFSIGNALED(status))
    {
        signal = WTERMSIG(status);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
