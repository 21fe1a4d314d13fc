/*
 * Rehearses a step in a forked child whose output goes to a temporary file, and reads that file
 * back only when a signal ended the child. What the step changes in memory is lost with the child,
 * so a caller that needs its result must run it again.
 */
#include "isolatedStep.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace
{

// What the child wrote, its lines joined by "; ", at most a few kB.
std::string Collected(std::FILE* file)
{
    // The child's descriptors share this file's offset, which its writes moved forward.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::string line;
    // Empty lines are dropped and an unended last line is kept: "a\n\nb" becomes "a; b".
    for (std::size_t i = 0; i < got; ++i)
    {
        if (buffer[i] != '\n')
        {
            line.push_back(buffer[i]);
            continue;
        }
        if (!line.empty())
            text += (text.empty() ? "" : "; ") + line;
        line.clear();
    }
    if (!line.empty())
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

} // namespace

std::string FailureThatEndsTheProcess(const std::function<void()>& step)
{
    std::FILE* output = std::tmpfile();
    if (output == nullptr)
        return "";
    // Text still buffered would be copied into the child, where a flush could send it to the
    // temporary file as if the step had written it.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
    {
        std::fclose(output);
        return "";
    }
    if (child == 0)
    {
        // A reader that hangs must not outlive us when we are ended.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(0);
        dup2(fileno(output), STDOUT_FILENO);
        dup2(fileno(output), STDERR_FILENO);
        try
        {
            step();
        }
        catch (...)
        {
        }
        _exit(0);
    }
    int status = 0;
    pid_t ended;
    do
        ended = waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    std::string failure;
    if (ended == child && WIFSIGNALED(status))
    {
        const std::string written = Collected(output);
        failure = (written.empty() ? std::string() : written + "; ") + "the reader ended on signal " +
                  std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    }
    std::fclose(output);
    return failure;
}
