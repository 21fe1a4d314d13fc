#ifndef ZRN_TESTS_SUPPORT_PROGRAMRUN_H
#define ZRN_TESTS_SUPPORT_PROGRAMRUN_H

// Runs a built program as a subprocess in a working directory and captures
// its two streams and its exit status.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "files.h"

namespace zrn_test
{

struct ProgramRun
{
    int status = -1; // exit status, -1 when the program did not exit normally
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct RunLimits
{
    int timeoutSeconds = 0;  // the program is killed after this long; 0: no limit
    long fileSizeLimit = -1; // largest file the program may write (a full disk); -1: no limit
};

// In a forked child: writes past `bytes` then fail as on a full disk instead
// of ending the process. False when the limit cannot be set.
inline bool LimitFileSize(long bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// In a forked child: replaces the process by `program` with `args`; status
// 127 when it cannot be started.
[[noreturn]] inline void ExecProgram(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// The streams pass through the files ".stdout" and ".stderr" of workDir,
// which are removed afterwards.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir, const RunLimits& limits = {})
{
    const std::string outName = workDir + "/.stdout";
    const std::string errName = workDir + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int outFd = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 || chdir(workDir.c_str()) != 0)
            _exit(127);
        if (limits.fileSizeLimit >= 0 && !LimitFileSize(limits.fileSizeLimit))
            _exit(127);
        ExecProgram(program, args);
    }
    ProgramRun run;
    int status = 0;
    pid_t waited = 0;
    if (pid > 0 && limits.timeoutSeconds > 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeoutSeconds);
        while ((waited = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waited == 0)
        {
            run.timedOut = true;
            kill(pid, SIGKILL);
        }
    }
    if (pid > 0 && waited == 0)
        waited = waitpid(pid, &status, 0);
    if (waited == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = ReadFile(outName);
    run.err = ReadFile(errName);
    unlink(outName.c_str());
    unlink(errName.c_str());
    return run;
}

} // namespace zrn_test

#endif
