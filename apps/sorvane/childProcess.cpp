/*
 * Runs work in a forked child and turns the way the child ends into a return value or a signal
 * number. The fork copies any signal mask set by the holder class, so each process lifts the block
 * itself: the child before the work, the parent once its forwarding handler stands. That handler
 * finds the child through one file-wide variable, so calls must not overlap.
 */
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

const int kEndingRequests[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t EndingRequests()
{
    sigset_t set;
    sigemptyset(&set);
    for (int request : kEndingRequests)
        sigaddset(&set, request);
    return set;
}

// Passes a request to end on to the child, which then ends as asked and is
// reported, so that what it leaves is removed.
void PassOn(int signal)
{
    if (runningChild > 0)
        kill(runningChild, signal);
}

} // namespace

EndingRequestsHeld::EndingRequestsHeld()
{
    const sigset_t requests = EndingRequests();
    sigprocmask(SIG_BLOCK, &requests, &previous);
}

EndingRequestsHeld::~EndingRequestsHeld()
{
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int RunInChildProcess(const std::function<int()>& work, int& signal)
{
    signal = 0;
    // Text left in these buffers would be copied by the fork and written twice, as the child
    // flushes its copies before _exit.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const sigset_t requests = EndingRequests();
    const pid_t child = fork();
    if (child < 0)
    {
        sigset_t held;
        sigprocmask(SIG_UNBLOCK, &requests, &held);
        const int result = work();
        sigprocmask(SIG_SETMASK, &held, nullptr);
        return result;
    }
    if (child == 0)
    {
        sigprocmask(SIG_UNBLOCK, &requests, nullptr);
        // A hanging child must not outlive us when we are ended.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (getppid() != parent)
            _exit(1);
        const int result = work();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        _exit(result);
    }
    runningChild = child;
    struct sigaction passing = {}, previous[4];
    passing.sa_handler = PassOn;
    sigemptyset(&passing.sa_mask);
    for (int i = 0; i < 4; ++i)
        sigaction(kEndingRequests[i], &passing, &previous[i]);
    sigset_t held;
    sigprocmask(SIG_UNBLOCK, &requests, &held); // a request held so far is passed on now
    int status = 0;
    pid_t ended;
    do
        ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    // Restored before the old handlers, so under a holder a late request stays pending until they
    // are back.
    sigprocmask(SIG_SETMASK, &held, nullptr);
    for (int i = 0; i < 4; ++i)
        sigaction(kEndingRequests[i], &previous[i], nullptr);
    runningChild = 0;
    if (ended != child)
        return 1;
    if (WIFSIGNALED(status))
    {
        signal = WTERMSIG(status);
        return -1;
    }
    // An exit status keeps eight bits: 3 returns as 3, -1 as 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
