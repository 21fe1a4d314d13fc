#ifndef ZRN_TESTS_OPTIONS_PROGRAMOPTIONSTEST_H
#define ZRN_TESTS_OPTIONS_PROGRAMOPTIONSTEST_H

// The option tests every batch program has, defined once: the usage text,
// command lines that end the program, and command lines whose option values
// are checked. A program's test file defines ProgramUnderTest() and
// instantiates the two tables with its own cases. The options are globals:
// every case starts from the defaults, whatever ran before it in the process.

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "optionsTestSupport.h"
#include "support/caseNames.h"
#include "support/streams.h"
#include "utils/options.h"

namespace zrn_test
{

struct ProgramOptions
{
    Utilities::OptionParser (*parser)();
    void (*parse)(int argc, char** argv);
    std::string usage;
};

// Defined by the program's test file.
const ProgramOptions& ProgramUnderTest();

// A command line on which the program ends with status 1 and exactly `err`
// on the error stream.
struct EndingCommandLine
{
    std::string name;
    Args args;
    std::string err;
};

// A command line that parses; `expect` then checks the option values.
struct ParsedCommandLine
{
    std::string name;
    Args args;
    std::function<void()> expect;
};

inline void PrintTo(const EndingCommandLine& c, std::ostream* out)
{
    *out << c.name;
}

inline void PrintTo(const ParsedCommandLine& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramOptionsTest : public ::testing::Test
{
  protected:
    void SetUp() override { ProgramUnderTest().parser().unset_all(); }
};

TEST_F(ProgramOptionsTest, UsageText)
{
    EXPECT_EQ(UsageOnErrorStream(ProgramUnderTest().parser()), ProgramUnderTest().usage);
}

class CommandLineEnds : public ProgramOptionsTest, public ::testing::WithParamInterface<EndingCommandLine>
{
};

TEST_P(CommandLineEnds, WithStatus1AndItsLines)
{
    Args args = GetParam().args;
    EXPECT_EXIT(
        {
            OnlyErrorStream();
            ProgramUnderTest().parse(args.argc(), args.argv());
        },
        ::testing::ExitedWithCode(1), Exactly(GetParam().err));
}

class CommandLineParses : public ProgramOptionsTest, public ::testing::WithParamInterface<ParsedCommandLine>
{
};

TEST_P(CommandLineParses, IntoTheseValues)
{
    Args args = GetParam().args;
    ProgramUnderTest().parse(args.argc(), args.argv());
    GetParam().expect();
}

} // namespace zrn_test

#endif
