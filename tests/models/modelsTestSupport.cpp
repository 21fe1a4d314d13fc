/*
 * Builds big-endian byte strings from number vectors, runs a callable in a forked process and
 * reports how it ended and what it printed. The byte builders share one helper that emits the
 * highest byte first. The child's output goes to two files in a temporary directory, which the
 * parent reads after waiting for the child.
 */
#include "modelsTestSupport.h"

#include "fibers.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Under the sanitizers a report must not look like the status 1 of a fatal
// input error: reports end the process with status 86 instead.
extern "C" const char* __asan_default_options()
{
    return "exitcode=86";
}
extern "C" const char* __ubsan_default_options()
{
    return "exitcode=86:print_stacktrace=1";
}

namespace ZrnTest
{

namespace
{
void AppendBigEndian(std::string& bytes, std::uint64_t value, int width)
{
    // With width 4 the shifts are 24, 16, 8 and 0, so 258 is appended as bytes 0, 0, 1, 2.
    for (int k = width - 1; k >= 0; --k)
        bytes += static_cast<char>((value >> (8 * k)) & 0xff);
}
} // namespace

std::string BigEndianFloats(const std::vector<float>& values)
{
    std::string bytes;
    for (float v : values)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        AppendBigEndian(bytes, bits, 4);
    }
    return bytes;
}

std::string BigEndianInts(const std::vector<std::int32_t>& values)
{
    std::string bytes;
    for (std::int32_t v : values)
        AppendBigEndian(bytes, static_cast<std::uint32_t>(v), 4);
    return bytes;
}

std::string BigEndianInt64s(const std::vector<std::int64_t>& values)
{
    std::string bytes;
    for (std::int64_t v : values)
        AppendBigEndian(bytes, static_cast<std::uint64_t>(v), 8);
    return bytes;
}

ChildResult RunInChild(const std::function<void()>& body)
{
    TempDir dir;
    const std::string outPath = dir.Path("out"), errPath = dir.Path("err");
    // Text still buffered at the fork would be copied into the child and then turn up in its
    // captured output.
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
        // _exit neither flushes buffers nor runs destructors: the flushes save the output, and the
        // child's copy of dir does not clean up the directory the parent still has to read.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ChildResult result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // After a signal exitCode keeps its -1, so it cannot be mistaken for a real status.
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

std::vector<std::vector<int>> FibersOf(ZRN::CFibers& fibers)
{
    std::vector<std::vector<int>> all;
    for (int f = 0; f < fibers.GetNumFibers(); ++f)
        all.push_back(fibers.GetFiber(f));
    return all;
}

} // namespace ZrnTest
