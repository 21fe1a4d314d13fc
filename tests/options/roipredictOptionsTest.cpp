/*
 * Covers roipredict's command line with the shared option tests, for a program that takes five
 * positional words. ProgramUnderTest() supplies the parser, the parse function and the expected
 * usage; the shared fixture uses it to unset the global options before each case. The ending table
 * expects the usage for too few words and a single error line for a bad option, and the parsing
 * table compares the option globals after the parse.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programOptionsTest.h"
#include "roipredictOptions.h"

namespace zrn_test
{

const ProgramOptions& ProgramUnderTest()
{
    static const ProgramOptions program = {
        RoipredictParser, ParseRoipredictCommandLine,
        "\nthis app predicts the roi using MERIDAX\n\nUsage: \n"
        "appName features.mdl coords.mdl surf.reg2.sub10.vtk fiber.reg2.sub10.vtk outPut [options] \n"
        "\nOptional arguments (You may optionally specify one or more of):\n"
        "\t-h\tdisplay this help information. \n"
        "\t-M\tthe mhd file used to index the space, if set, halverns fiber extraction method will be used, \n"
        "\t-r\tthe final rois mat, default final.358.mat, if set the predicted rois will be added to the mat, and "
        "generate a new mat\n"
        "\t-s\tthe search scope for a canidate,default: 4 rings\n"
        "\t-R\tthe nbr size for fiber extraction, default: 3 rings\n"
        "\n\n"};
    return program;
}

namespace
{

// Taken through the function, whose static is built on first use, so the text exists before the
// table below copies it.
const std::string& kUsage = ProgramUnderTest().usage;

// Fewer than five positional words print the usage.
const std::vector<EndingCommandLine> kEndings = {
    {"NoWord", {"roipredict"}, kUsage},
    {"Help", {"roipredict", "-h"}, kUsage},
    {"FourWords", {"roipredict", "features.mdl", "coords.mdl", "surf.vtk", "fiber.vtk"}, kUsage},
    {"UnknownOption", {"roipredict", "f", "c", "s", "b", "out", "-k"}, "-k: Option doesn't exist!\n"},
    {"LongHelp", {"roipredict", "f", "c", "s", "b", "out", "--help"}, "--help: Option doesn't exist!\n"},
    {"MissingValue", {"roipredict", "f", "c", "s", "b", "out", "-R"}, "-R: Missing non-optional argument!\n"},
    {"WordForANumber", {"roipredict", "f", "c", "s", "b", "out", "-s", "four"},
     "-s: Couldn't set_value! valstr=\"four\"!\n"},
    {"BadOctal", {"roipredict", "f", "c", "s", "b", "out", "-R", "08"}, "-R: Couldn't set_value! valstr=\"08\"!\n"},
};

const std::vector<ParsedCommandLine> kParses = {
    {"Defaults", {"roipredict", "f", "c", "s", "b", "out"},
     [] {
         EXPECT_FALSE(hvernFiberOpt.set());
         EXPECT_EQ(roiFileOpt.value(), "final.358.mat");
         EXPECT_EQ(scopeOpt.value(), 4);
         EXPECT_EQ(nbrSizeOpt.value(), 3);
     }},
    // "-M" looks like an option but is read as the fifth positional word.
    {"OptionsAfterThePositionalWords",
     {"roipredict", "f", "c", "s", "b", "-M", "-s", "2", "-R", "0x5", "-hM", "grid.mhd", "-r", "m.mat", "-s", "6",
      "rest", "-x"},
     [] {
         // Five words are skipped, then "-hM" sets the flag and gives "grid.mhd" to "M"; reading
         // stops at "rest", so the unknown "-x" never raises an error.
         EXPECT_TRUE(helpOpt.set());
         EXPECT_TRUE(hvernFiberOpt.set());
         EXPECT_EQ(hvernFiberOpt.value(), "grid.mhd");
         EXPECT_EQ(roiFileOpt.value(), "m.mat");
         // "-s" is given twice, first 2 and then 6, and the later value stays.
         EXPECT_EQ(scopeOpt.value(), 6);
         // The value 0x5 is read as hexadecimal.
         EXPECT_EQ(nbrSizeOpt.value(), 5);
     }},
};

INSTANTIATE_TEST_SUITE_P(Roipredict, CommandLineEnds, ::testing::ValuesIn(kEndings), CaseName());
INSTANTIATE_TEST_SUITE_P(Roipredict, CommandLineParses, ::testing::ValuesIn(kParses), CaseName());

} // namespace
} // namespace zrn_test
