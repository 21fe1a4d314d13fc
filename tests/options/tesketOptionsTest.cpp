#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programOptionsTest.h"
#include "tesketOptions.h"

namespace zrn_test
{

const ProgramOptions& ProgramUnderTest()
{
    static const ProgramOptions program = {
        TesketParser, ParseTesketCommandLine,
        "\n apply an affine transformation to a polydata fibers  or surfaces\n\nUsage: \n"
        "applicationName inputPolydata.vtk matrix.mat mhdFileIn  mhdFileRef output.vtk [optoins] \n"
        "\nOptional arguments (You may optionally specify one or more of):\n"
        "\t-h,--help\tdisplay this help information, default: false( don't display\n"
        "\n\n"};
    return program;
}

namespace
{

const std::string& kUsage = ProgramUnderTest().usage;

// Any count of words but five prints the usage; the options are read before
// the count is tested.
const std::vector<EndingCommandLine> kEndings = {
    {"NoWord", {"tesket"}, kUsage},
    {"Help", {"tesket", "-h"}, kUsage},
    {"LongHelp", {"tesket", "--help"}, kUsage},
    {"FourWords", {"tesket", "in.vtk", "m.mat", "a.mhd", "b.mhd"}, kUsage},
    {"FiveWordsAndHelp", {"tesket", "in.vtk", "m.mat", "a.mhd", "b.mhd", "out.vtk", "-h"}, kUsage},
    // "-h" takes "x" as its value: still six words.
    {"HelpWithAValue", {"tesket", "in.vtk", "m.mat", "a.mhd", "-h", "x", "out.vtk"}, kUsage},
    {"SevenWordsAndAnUnknownOption", {"tesket", "in.vtk", "m.mat", "a.mhd", "b.mhd", "out.vtk", "x", "y", "-z"},
     kUsage},
    {"UnknownOption", {"tesket", "in.vtk", "m.mat", "a.mhd", "-x"}, "-x: Option doesn't exist!\n"},
    {"HelpWithoutValue", {"tesket", "in.vtk", "m.mat", "a.mhd", "-h"}, "-h: Missing non-optional argument!\n"},
    {"LongHelpWithoutValue", {"tesket", "in.vtk", "m.mat", "a.mhd", "--help"},
     "--help: Missing non-optional argument!\n"},
};

const std::vector<ParsedCommandLine> kParses = {
    {"FiveWords", {"tesket", "in.vtk", "m.mat", "a.mhd", "b.mhd", "out.vtk"}, [] { EXPECT_FALSE(helpOpt.set()); }},
    // With five words the parser looks at the reference header and the output:
    // "-h" there takes the output name as its value.
    {"HelpTakesTheOutputName", {"tesket", "in.vtk", "m.mat", "a.mhd", "-h", "out.vtk"},
     [] { EXPECT_TRUE(helpOpt.set()); }},
};

INSTANTIATE_TEST_SUITE_P(Tesket, CommandLineEnds, ::testing::ValuesIn(kEndings), CaseName());
INSTANTIATE_TEST_SUITE_P(Tesket, CommandLineParses, ::testing::ValuesIn(kParses), CaseName());

} // namespace
} // namespace zrn_test
