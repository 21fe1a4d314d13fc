#ifndef ZRN_TESTS_FOUNDATION_TESTSUPPORT_H
#define ZRN_TESTS_FOUNDATION_TESTSUPPORT_H

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace foundation_test
{

// A fresh directory per test, so that tests run in parallel and never in the
// working directory.
class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "zrn-foundation-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << content;
        return Path(name);
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::string dir;
};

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

// In a death-test child: silence the standard output, so the error stream
// alone is compared.
inline void OnlyErrorStream()
{
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
}

// In a death-test child: send the standard output where the error stream
// went and silence the error stream, so the standard output alone is compared.
inline void OnlyStandardOutput()
{
    dup2(2, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
}

} // namespace foundation_test

#endif
