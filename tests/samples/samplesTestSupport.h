/*
 * Runs a program as a child process and hands back its exit status and output, with a fixture
 * supplying a scratch directory. RunProgram sends both streams to files in workDir, waits, then
 * reads and deletes them. Files, unlike pipes, cannot fill up and block the child while the parent
 * waits.
 */
#ifndef ZRN_TESTS_SAMPLES_SAMPLESTESTSUPPORT_H
#define ZRN_TESTS_SAMPLES_SAMPLESTESTSUPPORT_H

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace samples_test
{

// A fresh directory per test, so that tests run in parallel and never in the
// working directory.
class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "zrn-samples-XXXXXX";
        // mkdtemp replaces the six X's in place, so it needs a writable buffer.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        const std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

// A file that cannot be opened yields an empty string, not an error.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

struct ProgramRun
{
    int status = -1; // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args in workDir, capturing both streams and the status.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir)
{
    const std::string outName = workDir + "/.stdout";
    const std::string errName = workDir + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int outFd = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Opening precedes chdir, so a relative workDir still resolves from the caller's
        // directory. _exit skips the exit handlers and stream buffers inherited from the test
        // process.
        if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 || chdir(workDir.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Returns only on failure; a relative program path is looked up from workDir, without
        // searching PATH.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    // A failed fork or a child killed by a signal leaves status at -1, while exit(3) gives 3.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = ReadFile(outName);
    run.err = ReadFile(errName);
    unlink(outName.c_str());
    unlink(errName.c_str());
    return run;
}

} // namespace samples_test

#endif
