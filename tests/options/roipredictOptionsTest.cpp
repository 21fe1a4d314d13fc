/*
 * Pins down how the roipredict command line is read: five positional words first, then options.
 * Accepted lines are parsed in the test process and the outcome is read back from option objects
 * that outlive the call, so a test has to parse before it looks at them. Refused lines end the
 * process, so they run inside EXPECT_EXIT, whose child process must exit with code 1 and print
 * exactly the expected text.
 */
#include <string>

#include <gtest/gtest.h>

#include "optionsTestSupport.h"
#include "roipredictOptions.h"
#include "testSupport.h"

using foundation_test::Exactly;
using foundation_test::OnlyErrorStream;
using options_test::Args;

namespace
{

const std::string kUsage =
    "\nthis app predicts the roi using MERIDAX\n\nUsage: \n"
    "appName features.mdl coords.mdl surf.reg2.sub10.vtk fiber.reg2.sub10.vtk outPut [options] \n"
    "\nOptional arguments (You may optionally specify one or more of):\n"
    "\t-h\tdisplay this help information. \n"
    "\t-M\tthe mhd file used to index the space, if set, halverns fiber extraction method will be used, \n"
    "\t-r\tthe final rois mat, default final.358.mat, if set the predicted rois will be added to the mat, and "
    "generate a new mat\n"
    "\t-s\tthe search scope for a canidate,default: 4 rings\n"
    "\t-R\tthe nbr size for fiber extraction, default: 3 rings\n"
    "\n\n";

TEST(RoipredictOptions, UsageText) { EXPECT_EQ(options_test::UsageOnErrorStream(RoipredictParser()), kUsage); }

TEST(RoipredictOptions, FewerThanFivePositionalWordsPrintTheUsage)
{
    // The first word is the program name, so the last row holds four positional words, one short
    // of five. Once five words are present, help is a plain flag and parsing goes on, as the "-hM"
    // case below shows.
    for (Args args : {Args{"roipredict"}, Args{"roipredict", "-h"},
                      Args{"roipredict", "features.mdl", "coords.mdl", "surf.vtk", "fiber.vtk"}})
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseRoipredictCommandLine(args.argc(), args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(kUsage));
}

TEST(RoipredictOptions, DefaultsWithFivePositionalWords)
{
    Args args{"roipredict", "f", "c", "s", "b", "out"};
    ParseRoipredictCommandLine(args.argc(), args.argv());
    EXPECT_FALSE(hvernFiberOpt.set());
    EXPECT_EQ(roiFileOpt.value(), "final.358.mat");
    EXPECT_EQ(scopeOpt.value(), 4);
    EXPECT_EQ(nbrSizeOpt.value(), 3);
}

TEST(RoipredictOptions, OptionsAfterThePositionalWords)
{
    // "-M" looks like an option but is read as the fifth positional word.
    Args args{"roipredict", "f", "c", "s", "b", "-M", "-s", "2", "-R", "0x5", "-hM", "grid.mhd",
              "-r", "m.mat", "-s", "6", "rest", "-x"};
    // "-s" is given twice and the later 6 replaces the 2. "0x5" is read as hexadecimal 5. In "-hM"
    // the flag h shares a word with M, which takes "grid.mhd" as its value. "rest" ends the
    // options, so the unknown "-x" after it raises no error.
    ParseRoipredictCommandLine(args.argc(), args.argv());
    EXPECT_TRUE(helpOpt.set());
    EXPECT_TRUE(hvernFiberOpt.set());
    EXPECT_EQ(hvernFiberOpt.value(), "grid.mhd");
    EXPECT_EQ(roiFileOpt.value(), "m.mat");
    EXPECT_EQ(scopeOpt.value(), 6);
    EXPECT_EQ(nbrSizeOpt.value(), 5);
}

TEST(RoipredictOptions, InvalidOptionsEndWithTheirLine)
{
    // "08" is refused although "0x5" passes above: in C notation a leading 0 means octal, which
    // has no digit 8.
    const struct
    {
        Args args;
        const char* line;
    } cases[] = {
        {{"roipredict", "f", "c", "s", "b", "out", "-k"}, "-k: Option doesn't exist!\n"},
        {{"roipredict", "f", "c", "s", "b", "out", "--help"}, "--help: Option doesn't exist!\n"},
        {{"roipredict", "f", "c", "s", "b", "out", "-R"}, "-R: Missing non-optional argument!\n"},
        {{"roipredict", "f", "c", "s", "b", "out", "-s", "four"}, "-s: Couldn't set_value! valstr=\"four\"!\n"},
        {{"roipredict", "f", "c", "s", "b", "out", "-R", "08"}, "-R: Couldn't set_value! valstr=\"08\"!\n"},
    };
    for (auto c : cases)
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseRoipredictCommandLine(c.args.argc(), c.args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(c.line));
}

} // namespace
