#ifndef TESTS_ROIPREDICT_RUNPROGRAM_H
#define TESTS_ROIPREDICT_RUNPROGRAM_H

// Runs a built program as a subprocess in a working directory of the test's
// own, capturing its two streams and its exit status; and makes such
// directories.

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "stripFixture.h"

struct ProgramRun
{
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// A fresh directory under the test temp dir.
inline std::string MakeTempDir()
{
    std::string pattern = testing::TempDir() + "roipredict.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        ADD_FAILURE() << "cannot create a directory from " << pattern;
    return std::string(name.data());
}

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir)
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
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = StripFixture::ReadFile(outName);
    run.err = StripFixture::ReadFile(errName);
    return run;
}

#endif
