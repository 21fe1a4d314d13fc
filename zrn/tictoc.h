#ifndef ZRN_TICTOC_H
#define ZRN_TICTOC_H

// Millisecond stopwatch. Every toc adds the time since the last tic, so pairs
// of tic and toc accumulate until the stopwatch is destroyed or cleared.

#include <ctime>

class tictoc
{
public:
    tictoc() : _elapsed(0) {}

    void tic() { clock_gettime(CLOCK_MONOTONIC, &_begin); }
    void toc()
    {
        clock_gettime(CLOCK_MONOTONIC, &_end);
        _elapsed += Milliseconds(_end) - Milliseconds(_begin);
    }
    void clear() { _elapsed = 0; }
    long double totalTimeSec() const { return static_cast<long double>(_elapsed) / 1000; }
    long double totalTimeMilliSec() const { return static_cast<long double>(_elapsed); }

private:
    // Whole milliseconds of a stamp, truncated like a millisecond clock reading.
    static long Milliseconds(const timespec& t) { return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

    timespec _begin{};
    timespec _end{};
    long _elapsed;
};

#endif
