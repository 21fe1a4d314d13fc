#ifndef ZRN_TESTS_MODELS_SUPPORT_H
#define ZRN_TESTS_MODELS_SUPPORT_H

// Shared helpers of the model tests: a temporary directory per test, whole
// files as strings, big-endian byte builders and a forked child whose exit,
// standard output and standard error are captured.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../support/tempDir.h"

namespace ZRN
{
class CFibers;
}

namespace ZrnTest
{

using zrn_test::ReadFile;
using zrn_test::TempDir;
using zrn_test::WriteFile;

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

// The point ids of every fibre, in order.
std::vector<std::vector<int>> FibersOf(ZRN::CFibers& fibers);

// Runs body in a forked child; a body that returns exits with status 0.
ChildResult RunInChild(const std::function<void()>& body);

} // namespace ZrnTest

#endif
