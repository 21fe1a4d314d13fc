#ifndef SORVANE_CHILDPROCESS_H
#define SORVANE_CHILDPROCESS_H

// Some readers of the image library end the process on a damaged file
// instead of throwing: libpng, vnl and GDCM abort, the JPEG reader crashes.
// The work that uses them runs in a child process, whose end we report.

#include <functional>

#include <signal.h>

// While one lives, an interrupt, hang-up, quit or termination request waits
// (blocked) instead of ending the process at once: around what must be
// removed when such a request ends us, so that none arrives before the
// removal is sure to run. A request that came meanwhile is delivered when
// the holder ends.
class EndingRequestsHeld
{
  public:
    EndingRequestsHeld();
    ~EndingRequestsHeld();
    EndingRequestsHeld(const EndingRequestsHeld&) = delete;
    EndingRequestsHeld& operator=(const EndingRequestsHeld&) = delete;

  private:
    sigset_t previous;
};

// Runs `work` in a child process (which is killed when we end, and to which
// an interrupt, hang-up, quit or termination request is passed on) and
// returns what it returned; -1 with `signal` set when a signal ended the
// child. When no child can be started, runs `work` here. `signal` is 0
// unless set. While the child runs, held ending requests reach it.
int RunInChildProcess(const std::function<int()>& work, int& signal);

#endif
