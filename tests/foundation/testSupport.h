#ifndef ZRN_TESTS_FOUNDATION_TESTSUPPORT_H
#define ZRN_TESTS_FOUNDATION_TESTSUPPORT_H

// The shared test support under the names the foundation, foundation2 and
// options tests use, and the toolkit's fatal error lines.

#include <string>

#include "../support/streams.h"
#include "../support/tempDir.h"

namespace foundation_test
{

using zrn_test::CapturedStdoutOf;
using zrn_test::Exactly;
using zrn_test::OnlyErrorStream;
using zrn_test::OnlyStandardOutput;
using zrn_test::TempDirTest;

// The three lines of the toolkit's fatal error routine, as a whole stream.
inline std::string NrError(const std::string& text)
{
    return Exactly("Numerical Recipes run-time error...\n" + text + "\n...now exiting to system...\n");
}

} // namespace foundation_test

#endif
