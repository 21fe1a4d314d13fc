/*
 * Plugs ostrel3's command line into the shared option tests: it supplies the parser, the parse
 * function and the exact usage text, then two tables of command lines. The shared fixture calls
 * ProgramUnderTest() before each case to put the global options back to their defaults. Ending
 * cases run the parse in a child process and compare its error stream, while parsing cases run it
 * in the test itself and then read the option globals.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrel3Options.h"
#include "programOptionsTest.h"

namespace zrn_test
{

const ProgramOptions& ProgramUnderTest()
{
    // The text is compared character for character, so the trailing spaces and the blank lines at
    // the end count.
    static const ProgramOptions program = {
        Ostrel3Parser, ParseOstrel3CommandLine,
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
        "\n\n"};
    return program;
}

namespace
{

// The function-local static is built by this call, so the reference is bound before kEndings below
// copies the text.
const std::string& kUsage = ProgramUnderTest().usage;

// Fewer than four positional words print the usage; ostrel's "-T" and "-t"
// are not options here.
const std::vector<EndingCommandLine> kEndings = {
    {"NoWord", {"ostrel3"}, kUsage},
    {"ThreeWords", {"ostrel3", "surfLists", "fiberLists", "matList"}, kUsage},
    {"TransposeOfOstrel", {"ostrel3", "s", "b", "m", "p", "-T"}, "-T: Option doesn't exist!\n"},
    {"SubjectOfOstrel", {"ostrel3", "s", "b", "m", "p", "-t", "10"}, "-t: Option doesn't exist!\n"},
    {"MissingValue", {"ostrel3", "s", "b", "m", "p", "-M"}, "-M: Missing non-optional argument!\n"},
};

const std::vector<ParsedCommandLine> kParses = {
    {"OptionsAfterThePositionalWords",
     {"ostrel3", "surfLists", "fiberLists", "matList", "profile", "-fs", "-P", "pred/", "-h"},
     [] {
         // The group "-fs" sets both flags, and "-h" after four positional words is read without
         // ending the program.
         EXPECT_TRUE(saveFibersOpt.set());
         EXPECT_TRUE(generateFiber4PredictedSubOpt.set());
         // The option is a flag here, so giving it makes the value true; no subject index follows
         // it.
         EXPECT_TRUE(generateFiber4PredictedSubOpt.value());
         EXPECT_EQ(prefixPredictOpt.value(), "pred/");
         EXPECT_EQ(prefixMdlOpt.value(), "./");
         EXPECT_FALSE(hvernFiberOpt.set());
     }},
};

INSTANTIATE_TEST_SUITE_P(Ostrel3, CommandLineEnds, ::testing::ValuesIn(kEndings), CaseName());
INSTANTIATE_TEST_SUITE_P(Ostrel3, CommandLineParses, ::testing::ValuesIn(kParses), CaseName());

} // namespace
} // namespace zrn_test
