#ifndef ZRN_TESTS_MODELS_SUPPORT_H
#define ZRN_TESTS_MODELS_SUPPORT_H

// Shared helpers of the model tests: a temporary directory per test, whole
// files as strings, big-endian byte builders and a forked child whose exit,
// standard output and standard error are captured.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZrnTest
{

class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return dir + "/" + name; }

  private:
    std::string dir;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

// Big-endian bytes as the BINARY legacy format stores them.
std::string BigEndianFloats(const std::vector<float>& values);
std::string BigEndianInts(const std::vector<std::int32_t>& values);
std::string BigEndianInt64s(const std::vector<std::int64_t>& values);

struct ChildResult
{
    bool exited = false; // false: ended by a signal
    int exitCode = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs body in a forked child; a body that returns exits with status 0.
ChildResult RunInChild(const std::function<void()>& body);

} // namespace ZrnTest

#endif
