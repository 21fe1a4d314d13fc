/*
 * Checks how the ostrel command line is read: the exact help text, the defaults, the options after
 * the four positional words, and the lines printed for invalid ones. Parses that should end the
 * program run in a child, so they leave the options of the test process untouched. The successful
 * parses write to option objects that the tests share, and the test of the defaults is defined
 * before the one that sets them.
 */
#include <string>

#include <gtest/gtest.h>

#include "optionsTestSupport.h"
#include "ostrelOptions.h"
#include "testSupport.h"

using foundation_test::Exactly;
using foundation_test::OnlyErrorStream;
using options_test::Args;

namespace
{

const std::string kUsage =
    "\nthis app generates profile for vandrel2 after the prediction pipeline \n"
    " the profile contains 11 subjects, the first 10 are models, and the 11th one is the predicted subject.\n"
    "\nUsage: \n"
    "appName allSurf allFibers allMat outputProfile [options] \n"
    "\nOptional arguments (You may optionally specify one or more of):\n"
    "\t-h\tdisplay this help information. \n"
    "\t-v\tverbose mode, default: false\n"
    "\t-f\twhether or not to save the fibers, default false,\n"
    "\t-T\twhether or not the matrix is transposed to nSub*nROI,default : false\n"
    "\t-p\tthe fibers dir for models, default: ./\n"
    "\t-P\tthe fibers dir for the predicted subject, default: ./\n"
    "\t-M\tthe mhd file used to index the space, if set, halverns fiber extraction method will be used, \n"
    "\t-t\tthe index of sub whose fibers will be saved, if set, only this subject's fibers will be saved,no "
    "default value\n"
    "\n\n";

TEST(OstrelOptions, UsageText) { EXPECT_EQ(options_test::UsageOnErrorStream(OstrelParser()), kUsage); }

TEST(OstrelOptions, FewerThanFourPositionalWordsPrintTheUsage)
{
    // "-h" gets no special treatment here: it counts as one word where four are needed, so the
    // usage comes with status 1 like in the other two cases.
    for (Args args : {Args{"ostrel"}, Args{"ostrel", "-h"}, Args{"ostrel", "surfs", "fibers", "mat"}})
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseOstrelCommandLine(args.argc(), args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(kUsage));
}

TEST(OstrelOptions, DefaultsWithFourPositionalWords)
{
    Args args{"ostrel", "surfs", "fibers", "mat", "profile"};
    ParseOstrelCommandLine(args.argc(), args.argv());
    EXPECT_FALSE(saveFibersOpt.set());
    EXPECT_FALSE(transposedMatOpt.value());
    EXPECT_EQ(prefixMdlOpt.value(), "./");
    EXPECT_EQ(prefixPredictOpt.value(), "./");
    EXPECT_FALSE(hvernFiberOpt.set());
    EXPECT_FALSE(generateFiber4PredictedSubOpt.set());
    // -1 is what value() gives while the option is unset; set() tells that apart from an index
    // given on the command line.
    EXPECT_EQ(generateFiber4PredictedSubOpt.value(), -1);
}

TEST(OstrelOptions, OptionsAfterThePositionalWords)
{
    // "-vfT" sets three flags at once, and "-pred/" is taken as the value of "-P" despite its
    // dash. Parsing stops at "ignored", the first word that is neither an option nor a value, so
    // the unknown "-k" behind it raises no error.
    Args args{"ostrel", "surfs", "fibers", "mat", "profile", "-vfT", "-p", "models/", "-P", "-pred/",
              "-t", "10", "-M", "grid.mhd", "ignored", "-k"};
    ParseOstrelCommandLine(args.argc(), args.argv());
    EXPECT_TRUE(verboseOpt.set());
    EXPECT_TRUE(saveFibersOpt.set());
    EXPECT_TRUE(transposedMatOpt.value());
    EXPECT_EQ(prefixMdlOpt.value(), "models/");
    EXPECT_EQ(prefixPredictOpt.value(), "-pred/");
    EXPECT_TRUE(generateFiber4PredictedSubOpt.set());
    EXPECT_EQ(generateFiber4PredictedSubOpt.value(), 10);
    EXPECT_EQ(hvernFiberOpt.value(), "grid.mhd");
}

TEST(OstrelOptions, InvalidOptionsEndWithTheirLine)
{
    // In "-fp" the flag f needs no value but p does, and the message names "-p" rather than the
    // whole cluster. "ten" is present as a value yet is not an integer, which gives a different
    // message from a missing one.
    const struct
    {
        Args args;
        const char* line;
    } cases[] = {
        {{"ostrel", "s", "b", "m", "p", "-s"}, "-s: Option doesn't exist!\n"},
        {{"ostrel", "s", "b", "m", "p", "-fp"}, "-p: Missing non-optional argument!\n"},
        {{"ostrel", "s", "b", "m", "p", "-t", "ten"}, "-t: Couldn't set_value! valstr=\"ten\"!\n"},
    };
    for (auto c : cases)
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseOstrelCommandLine(c.args.argc(), c.args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(c.line));
}

} // namespace
