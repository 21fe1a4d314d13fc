/*
 * Checks ostrel's command line through the shared option tests. ProgramUnderTest() hands over the
 * parser, the parse function and the expected usage, and the two tables give command lines that
 * must end with status 1 or must leave given values in the option globals. Since the globals live
 * as long as the process, the shared fixture unsets them before each case, which is what lets the
 * default checks hold in any order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrelOptions.h"
#include "programOptionsTest.h"

namespace zrn_test
{

const ProgramOptions& ProgramUnderTest()
{
    static const ProgramOptions program = {
        OstrelParser, ParseOstrelCommandLine,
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
        "\n\n"};
    return program;
}

namespace
{

// Must stay above kEndings, which copies this text while the file's constants are initialised from
// top to bottom.
const std::string& kUsage = ProgramUnderTest().usage;

// Fewer than four positional words print the usage.
const std::vector<EndingCommandLine> kEndings = {
    {"NoWord", {"ostrel"}, kUsage},
    {"Help", {"ostrel", "-h"}, kUsage},
    {"ThreeWords", {"ostrel", "surfs", "fibers", "mat"}, kUsage},
    {"UnknownOption", {"ostrel", "s", "b", "m", "p", "-s"}, "-s: Option doesn't exist!\n"},
    {"MissingValueInAGroup", {"ostrel", "s", "b", "m", "p", "-fp"}, "-p: Missing non-optional argument!\n"},
    {"WordForANumber", {"ostrel", "s", "b", "m", "p", "-t", "ten"}, "-t: Couldn't set_value! valstr=\"ten\"!\n"},
};

// Each lambda runs after the parse has returned, so it sees the globals as that command line left
// them.
const std::vector<ParsedCommandLine> kParses = {
    {"Defaults", {"ostrel", "surfs", "fibers", "mat", "profile"},
     [] {
         EXPECT_FALSE(saveFibersOpt.set());
         EXPECT_FALSE(transposedMatOpt.value());
         EXPECT_EQ(prefixMdlOpt.value(), "./");
         EXPECT_EQ(prefixPredictOpt.value(), "./");
         EXPECT_FALSE(hvernFiberOpt.set());
         EXPECT_FALSE(generateFiber4PredictedSubOpt.set());
         // Without "-t" the index reads -1, a number no subject has, so set() and value() agree
         // that none was chosen.
         EXPECT_EQ(generateFiber4PredictedSubOpt.value(), -1);
     }},
    {"OptionsAfterThePositionalWords",
     {"ostrel", "surfs", "fibers", "mat", "profile", "-vfT", "-p", "models/", "-P", "-pred/", "-t", "10", "-M",
      "grid.mhd", "ignored", "-k"},
     [] {
         // "-vfT" sets three flags at once; reading later stops at "ignored", so the unknown "-k"
         // behind it raises no error.
         EXPECT_TRUE(verboseOpt.set());
         EXPECT_TRUE(saveFibersOpt.set());
         EXPECT_TRUE(transposedMatOpt.value());
         EXPECT_EQ(prefixMdlOpt.value(), "models/");
         // A word that follows an option needing a value is taken as that value even when it
         // starts with a dash.
         EXPECT_EQ(prefixPredictOpt.value(), "-pred/");
         EXPECT_TRUE(generateFiber4PredictedSubOpt.set());
         EXPECT_EQ(generateFiber4PredictedSubOpt.value(), 10);
         EXPECT_EQ(hvernFiberOpt.value(), "grid.mhd");
     }},
};

INSTANTIATE_TEST_SUITE_P(Ostrel, CommandLineEnds, ::testing::ValuesIn(kEndings), CaseName());
INSTANTIATE_TEST_SUITE_P(Ostrel, CommandLineParses, ::testing::ValuesIn(kParses), CaseName());

} // namespace
} // namespace zrn_test
