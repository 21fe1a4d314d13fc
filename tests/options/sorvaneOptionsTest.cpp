/*
 * Pins down how the sorvane command line is read: two file names, then options. A line with fewer
 * than two words ends the process with either the usage or a short error, and a bad option ends it
 * with its own message; these run in the child process of EXPECT_EXIT. Accepted lines are parsed
 * in the test process, and the values are then read from option objects shared by successive
 * parses.
 */
#include <string>

#include <gtest/gtest.h>

#include "optionsTestSupport.h"
#include "sorvaneOptions.h"
#include "testSupport.h"

using foundation_test::Exactly;
using foundation_test::OnlyErrorStream;
using options_test::Args;

namespace
{

const std::string kUsage =
    "\nConvert volume between different formats\n\nUsage: \n"
    "sorvane <inputFile.ext> <outputFile.ext> [-t voxelType]\n"
    "\nOptional arguments (You may optionally specify one or more of):\n"
    "\t-t,--type\tthe data type, valid types: char, uchar, short, int,float,double, default: short\n"
    "\t-h,--help\tdisplays this help, then exits\n"
    "\t-d\tthe dimension of the data, default: 3\n"
    "\n\n";

TEST(SorvaneOptions, UsageText) { EXPECT_EQ(options_test::UsageOnErrorStream(SorvaneParser()), kUsage); }

TEST(SorvaneOptions, NoWordOrAHelpWordPrintsTheUsage)
{
    // With a single word, "-h" counts wherever it stands in the word. "my-head.nii" and "x-hy"
    // both contain it, so they print the usage just as "-h" and "--help" do.
    for (Args args : {Args{"sorvane"}, Args{"sorvane", "-h"}, Args{"sorvane", "--help"},
                      Args{"sorvane", "my-head.nii"}, Args{"sorvane", "x-hy"}})
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseSorvaneCommandLine(args.argc(), args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(kUsage));
}

TEST(SorvaneOptions, AnyOtherSingleWordIsNotEnough)
{
    // None of these words contains "-h": the match is case-sensitive, so "-H" misses it, and an
    // empty word still counts as one word.
    for (Args args : {Args{"sorvane", "in.nii"}, Args{"sorvane", "-t"}, Args{"sorvane", "-H"}, Args{"sorvane", ""}})
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseSorvaneCommandLine(args.argc(), args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly("error: not enough arguments, use -h for help \n"));
}

TEST(SorvaneOptions, OptionsAfterTheTwoFileNames)
{
    Args defaults{"sorvane", "in.mha", "out.nii"};
    ParseSorvaneCommandLine(defaults.argc(), defaults.argv());
    EXPECT_EQ(typeOpt.value(), "short");

    // Options before the file names are taken as the names.
    Args before{"sorvane", "-t", "float", "in.mha", "out.nii"};
    // "-t" and "float" fill the two name places, so option reading starts at "in.mha". That word
    // has no leading dash and ends the options, which leaves typeOpt unset.
    ParseSorvaneCommandLine(before.argc(), before.argv());
    EXPECT_FALSE(typeOpt.set());

    // With both names present "-h" only sets its flag, and the options after it are still read.
    // The long form takes its value after "=".
    Args after{"sorvane", "in.mha", "out.nii", "-h", "-d", "2", "--type=float"};
    ParseSorvaneCommandLine(after.argc(), after.argv());
    EXPECT_TRUE(help.set());
    EXPECT_EQ(dimOpt.value(), 2);
    EXPECT_EQ(typeOpt.value(), "float");
}

TEST(SorvaneOptions, InvalidOptionsEndWithTheirLine)
{
    // "--type" without "=" and a value gets the same message as a bare "-t". "3.0" is refused
    // because the dimension must be a whole number.
    const struct
    {
        Args args;
        const char* line;
    } cases[] = {
        {{"sorvane", "in", "out", "-x"}, "-x: Option doesn't exist!\n"},
        {{"sorvane", "in", "out", "-t"}, "-t: Missing non-optional argument!\n"},
        {{"sorvane", "in", "out", "--type"}, "--type: Missing non-optional argument!\n"},
        {{"sorvane", "in", "out", "-d", "3.0"}, "-d: Couldn't set_value! valstr=\"3.0\"!\n"},
    };
    for (auto c : cases)
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseSorvaneCommandLine(c.args.argc(), c.args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(c.line));
}

} // namespace
