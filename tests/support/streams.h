#ifndef ZRN_TESTS_SUPPORT_STREAMS_H
#define ZRN_TESTS_SUPPORT_STREAMS_H

// The standard streams of a death-test child, exact matches of a whole
// stream, and what an action prints on the standard output.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

namespace zrn_test
{

// The regular expression that matches exactly `text` as the whole stream.
inline std::string Exactly(const std::string& text)
{
    std::string re = "^";
    for (char c : text)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            re += '\\';
        re += c;
    }
    return re + "$";
}

// What the code prints on the standard output from here on goes to the error
// stream, where the death test's pattern looks.
inline void StdoutToStderr()
{
    std::cout.flush();
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Silences the standard output, so the error stream alone is compared.
inline void OnlyErrorStream()
{
    std::cout.flush();
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
}

// Sends the standard output where the error stream went and silences the
// error stream, so the standard output alone is compared.
inline void OnlyStandardOutput()
{
    StdoutToStderr();
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
}

// What `action` prints on the standard output, through either stream.
inline std::string CapturedStdoutOf(const std::function<void()>& action)
{
    ::testing::internal::CaptureStdout();
    action();
    std::cout.flush();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

} // namespace zrn_test

#endif
