#ifndef ZRN_TESTS_SUPPORT_CHILDRUN_H
#define ZRN_TESTS_SUPPORT_CHILDRUN_H

// Code run in a forked child whose exit, standard output and standard error
// are captured: for code that may end the process or crash it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include "files.h"
#include "tempDir.h"

namespace zrn_test
{

struct ChildResult
{
    bool exited = false; // false: ended by a signal
    int exitCode = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs body in a forked child; a body that returns exits with status 0.
inline ChildResult RunInChild(const std::function<void()>& body)
{
    TempDir dir;
    const std::string outPath = dir.Path("out"), errPath = dir.Path("err");
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        body();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ChildResult result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
    {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        result.signal = WTERMSIG(status);
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

} // namespace zrn_test

#endif
