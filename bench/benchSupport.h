#ifndef ZRN_BENCH_BENCHSUPPORT_H
#define ZRN_BENCH_BENCHSUPPORT_H

// What the benchmarks share: wall-clock timing, peak memory, the time a
// subject's two files take to load alone (the yardstick), sample subjects
// written to files, and programs run with their output timed line by line.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "sampleData.h"

namespace ZrnBench
{

using Clock = std::chrono::steady_clock;

struct BenchArgs
{
    ZRN::Samples::Params params; // 150,000 vertices and 100,000 fibres unless given
    std::string workDir;
};

// The command line "[-v vertices] [-f fibres] [own options] workdir".
// ownOption is offered every other word beginning with "-" and returns true
// when it takes it (it may read a value at argv[++i]). An unknown word or no
// workdir: `usage` on the error stream and status 1; sizes the sample
// generator refuses: its message and status 1.
BenchArgs ReadBenchArgs(int argc, char** argv, const std::string& usage,
                        const std::function<bool(const std::string& word, int& i)>& ownOption = nullptr);

double Seconds(Clock::time_point from, Clock::time_point to);
bool Exists(const std::string& name);
// The peak resident memory of this process so far, in KiB.
long PeakKiB();

struct LoadTimes
{
    double surface = 0;
    double fibres = 0;
};

// The surface file and the fibre file loaded by the library's models alone.
LoadTimes TimeLoads(const std::string& surfaceFile, const std::string& fiberFile);

// Writes the generator's subject to a surface and a fibre file; with bounds,
// the subject's vertices and fibre points widen them.
void WriteSubjectFiles(const ZRN::Samples::CSampleGenerator& generator, int subject,
                       const std::string& surfaceFile, const std::string& fiberFile,
                       ZRN::Samples::CBounds* bounds = nullptr);

struct TimedRun
{
    int status = -1; // exit status, -1 when the program did not exit normally
    double wall = 0;
    long peakKiB = 0; // of the program
    Clock::time_point start, end;
};

// Runs program with args (in workDir unless it is empty); each line of its
// standard output is handed to onLine with the time it arrived and copied to
// the file logName.
TimedRun RunTimed(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                  const std::string& logName,
                  const std::function<void(const char* line, Clock::time_point arrived)>& onLine);

} // namespace ZrnBench

#endif
