/*
 * Checks how the ostrel3 command line is read, from the exact help text to the values left in the
 * option objects. Parses that should end the program run in a child through EXPECT_EXIT, which
 * compares the exit status and the complete error output. The parse that should succeed runs in
 * the test process itself, since its results are read back from the options afterwards.
 */
#include <string>

#include <gtest/gtest.h>

#include "optionsTestSupport.h"
#include "ostrel3Options.h"
#include "testSupport.h"

using foundation_test::Exactly;
using foundation_test::OnlyErrorStream;
using options_test::Args;

namespace
{

const std::string kUsage =
    "\nthis app generates profile for vandrel2 after the prediction pipeline. \n"
    " there are 15 subjects, the first 10 are models, and the rest are predicted subjects.\n"
    "\nUsage: \n"
    "appName allSurfList allFibersList allMatList outputProfile [options] \n"
    " the allMatList contains five filenames of predicted *.allMat file. \n"
    " the allSurfList contains five filenames of predicted *.allSurf. \n"
    " the allFibersList contains five filenames of predicted *.allFibers. \n"
    "the five subjects should be in order for the three list\n"
    "\nOptional arguments (You may optionally specify one or more of):\n"
    "\t-h\tdisplay this help information. \n"
    "\t-v\tverbose mode, default: false\n"
    "\t-f\twhether or not to save the fibers, default false,\n"
    "\t-p\tthe fibers dir for models, default: ./\n"
    "\t-P\tthe fibers dir for the predicted subject, default: ./\n"
    "\t-M\tthe mhd file used to index the space, if set, halverns fiber extraction method will be used, \n"
    "\t-s\tonly save predicted subjects, if not set, all fiber bundles will be generated including models\n"
    "\n\n";

TEST(Ostrel3Options, UsageText) { EXPECT_EQ(options_test::UsageOnErrorStream(Ostrel3Parser()), kUsage); }

TEST(Ostrel3Options, FewerThanFourPositionalWordsPrintTheUsage)
{
    // No positional word and three of them, one short of the required four. The list's elements
    // are const while argv() is not, so the loop copies each Args, and the copy constructor aims
    // the pointers at the copied words.
    for (Args args : {Args{"ostrel3"}, Args{"ostrel3", "surfLists", "fiberLists", "matList"}})
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseOstrel3CommandLine(args.argc(), args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(kUsage));
}

TEST(Ostrel3Options, OptionsAfterThePositionalWords)
{
    // "-fs" sets two flags in one word and "-P" takes the word after it. prefixMdlOpt keeping "./"
    // shows that "-p" and "-P" are separate options, and the final "-h" does not end the parse
    // with the usage.
    Args args{"ostrel3", "surfLists", "fiberLists", "matList", "profile", "-fs", "-P", "pred/", "-h"};
    ParseOstrel3CommandLine(args.argc(), args.argv());
    EXPECT_TRUE(saveFibersOpt.set());
    EXPECT_TRUE(generateFiber4PredictedSubOpt.set());
    EXPECT_TRUE(generateFiber4PredictedSubOpt.value());
    EXPECT_EQ(prefixPredictOpt.value(), "pred/");
    EXPECT_EQ(prefixMdlOpt.value(), "./");
    EXPECT_FALSE(hvernFiberOpt.set());
}

TEST(Ostrel3Options, InvalidOptionsEndWithTheirLine)
{
    const struct
    {
        Args args;
        const char* line;
    } cases[] = {
        // ostrel's "-T" and "-t" are not options here.
        {{"ostrel3", "s", "b", "m", "p", "-T"}, "-T: Option doesn't exist!\n"},
        {{"ostrel3", "s", "b", "m", "p", "-t", "10"}, "-t: Option doesn't exist!\n"},
        {{"ostrel3", "s", "b", "m", "p", "-M"}, "-M: Missing non-optional argument!\n"},
    };
    // c is a copy because cases is const and argv() is not. In the last case "-M" is the final
    // word, so there is nothing left to be its value.
    for (auto c : cases)
        EXPECT_EXIT(
            {
                OnlyErrorStream();
                ParseOstrel3CommandLine(c.args.argc(), c.args.argv());
            },
            ::testing::ExitedWithCode(1), Exactly(c.line));
}

} // namespace
