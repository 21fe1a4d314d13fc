/*
 * Pins down how the tesket command line is read, where options are parsed first and the words are
 * counted afterwards. Parsing starts at the fourth word after the program name, so a bad option
 * there is reported before a wrong count. A count other than five, option words included, prints
 * the usage. Lines that end the process run in the child process of EXPECT_EXIT, and accepted ones
 * are checked through helpOpt.
 */
#include <string>

#include <gtest/gtest.h>

#include "optionsTestSupport.h"
#include "tesketOptions.h"
#include "testSupport.h"

using foundation_test::Exactly;
using foundation_test::OnlyErrorStream;
using options_test::Args;

namespace
{

const std::string kUsage =
    "\n apply an affine transformation to a polydata fibers  or surfaces\n\nUsage: \n"
    "applicationName inputPolydata.vtk matrix.mat mhdFileIn  mhdFileRef output.vtk [optoins] \n"
    "\nOptional arguments (You may optionally specify one or more of):\n"
    "\t-h,--help\tdisplay this help information, default: false( don't display\n"
    "\n\n";

TEST(TesketOptions, UsageText) { EXPECT_EQ(options_test::UsageOnErrorStream(TesketParser()), kUsage); }

TEST(TesketOptions, AnyCountButFivePrintsTheUsage)
{
    // In the fifth row "-h" stands last without a value, yet no missing argument is reported:
    // "b.mhd" has already ended the options, and the six words then fail the count.
    for (Args args : {Args{"tesket"}, Args{"tesket", "-h"}, Args{"tesket", "--help"},
                      Args{"tesket", "in.vtk", "m.mat", "a.mhd", "b.mhd"},
                      Args{"tesket", "in.vtk", "m.mat", "a.mhd", "b.mhd", "out.vtk", "-h"},
                      // "-h" takes "x" as its value: still six words.
                      Args{"tesket", "in.vtk", "m.mat", "a.mhd", "-h", "x", "out.vtk"}})
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseTesketCommandLine(args.argc(), args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(kUsage));
}

TEST(TesketOptions, FivePositionalWordsPass)
{
    Args args{"tesket", "in.vtk", "m.mat", "a.mhd", "b.mhd", "out.vtk"};
    ParseTesketCommandLine(args.argc(), args.argv());
    EXPECT_FALSE(helpOpt.set());
    // With five words the parser looks at the reference header and the output:
    // "-h" there takes the output name as its value.
    Args optionLike{"tesket", "in.vtk", "m.mat", "a.mhd", "-h", "out.vtk"};
    ParseTesketCommandLine(optionLike.argc(), optionLike.argv());
    EXPECT_TRUE(helpOpt.set());
}

TEST(TesketOptions, OptionErrorsComeBeforeTheCountTest)
{
    // The second row has eight words, but "b.mhd" ends the options before "-z" is reached, so the
    // count decides and the usage appears. The text "none" marks that row for the matcher below.
    // The other rows have four words, which would also fail the count, but the option error comes
    // first.
    const struct
    {
        Args args;
        const char* line;
    } cases[] = {
        {{"tesket", "in.vtk", "m.mat", "a.mhd", "-x"}, "-x: Option doesn't exist!\n"},
        {{"tesket", "in.vtk", "m.mat", "a.mhd", "b.mhd", "out.vtk", "x", "y", "-z"}, "none"},
        {{"tesket", "in.vtk", "m.mat", "a.mhd", "-h"}, "-h: Missing non-optional argument!\n"},
        {{"tesket", "in.vtk", "m.mat", "a.mhd", "--help"}, "--help: Missing non-optional argument!\n"},
    };
    for (auto c : cases)
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseTesketCommandLine(c.args.argc(), c.args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(std::string(c.line) == "none" ? kUsage : c.line));
}

} // namespace
