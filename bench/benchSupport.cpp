/*
 * Supplies the shared plumbing of the benchmark programs: argument parsing, timing, sample files
 * and child processes. ReadBenchArgs settles sizes and the work directory or ends the process, so
 * callers need not check its result. WriteSubjectFiles puts a generated subject on disk, and
 * TimeLoads then reads such files back as a baseline. RunTimed forks a program, reads its output
 * through a pipe until it closes, and only then collects exit status and peak memory.
 */
#include "benchSupport.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "fibers.h"
#include "support/programRun.h"
#include "triSurface.h"

namespace ZrnBench
{

BenchArgs ReadBenchArgs(int argc, char** argv, const std::string& usage,
                        const std::function<bool(const std::string& word, int& i)>& ownOption)
{
    BenchArgs args;
    args.params.vertices = 150000;
    args.params.fibers = 100000;
    bool fine = true;
    for (int i = 1; i < argc && fine; ++i)
    {
        const std::string a = argv[i];
        // A size flag that is the last word has no value to read, so it falls through to ownOption
        // and, if refused there, to the usage message.
        if ((a == "-v" || a == "-f") && i + 1 < argc)
            (a == "-v" ? args.params.vertices : args.params.fibers) = std::atoi(argv[++i]);
        else if (args.workDir.empty() && a[0] != '-')
            args.workDir = a;
        else
            fine = a[0] == '-' && ownOption && ownOption(a, i);
    }
    if (!fine || args.workDir.empty())
    {
        std::cerr << usage << std::endl;
        std::exit(1);
    }
    const std::string problem = ZRN::Samples::CheckParams(args.params);
    if (!problem.empty())
    {
        std::cerr << problem << std::endl;
        std::exit(1);
    }
    return args;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

bool Exists(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

long PeakKiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

LoadTimes TimeLoads(const std::string& surfaceFile, const std::string& fiberFile)
{
    LoadTimes times;
    Clock::time_point start = Clock::now();
    {
        // The clock is read inside the block, so destroying the surface is not timed, and its
        // memory is released before the fibre load starts.
        ZRN::CTriSurface surface(surfaceFile);
        times.surface = Seconds(start, Clock::now());
    }
    start = Clock::now();
    {
        ZRN::CFibers fibres(fiberFile);
        times.fibres = Seconds(start, Clock::now());
    }
    return times;
}

void WriteSubjectFiles(const ZRN::Samples::CSampleGenerator& generator, int subject,
                       const std::string& surfaceFile, const std::string& fiberFile,
                       ZRN::Samples::CBounds* bounds)
{
    ZRN::Samples::Subject s = generator.MakeSubject(subject);
    if (bounds != nullptr)
    {
        bounds->Add(s.vertices);
        bounds->Add(s.fiberPoints);
    }
    ZRN::Samples::WriteSurfaceFile(s, surfaceFile);
    ZRN::Samples::WriteFiberFile(s, fiberFile);
}

TimedRun RunTimed(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                  const std::string& logName,
                  const std::function<void(const char* line, Clock::time_point arrived)>& onLine)
{
    TimedRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    run.start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // _exit leaves without flushing the stdio buffers inherited from the parent, which would
        // otherwise be written twice.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        zrn_test::ExecProgram(program, args);
    }
    // The parent must drop its copy of the write end, or fgets would never see end of file after
    // the child exits.
    close(pipeFds[1]);
    FILE* out = fdopen(pipeFds[0], "r");
    FILE* log = std::fopen(logName.c_str(), "w");
    // A line over 4095 characters reaches onLine in several pieces, each with its own time.
    char line[4096];
    while (std::fgets(line, sizeof line, out))
    {
        onLine(line, Clock::now());
        if (log)
            std::fputs(line, log);
    }
    std::fclose(out);
    if (log)
        std::fclose(log);
    int status = 0;
    struct rusage usage;
    // wait4 reports the usage of this one child, whereas RUSAGE_CHILDREN would give the largest of
    // all children waited for.
    wait4(pid, &status, 0, &usage);
    run.end = Clock::now();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.wall = Seconds(run.start, run.end);
    run.peakKiB = usage.ru_maxrss;
    return run;
}

} // namespace ZrnBench
