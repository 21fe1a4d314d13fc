/*
 * Checks how sorvane reads its command line: two file names first, then the options. The shared
 * fixture gets the parser and the usage text through ProgramUnderTest() and unsets the global
 * options ahead of each case. A single word has two possible answers here, the usage or a short
 * error, and both tables of cases feed the shared parameterised tests at the end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programOptionsTest.h"
#include "sorvaneOptions.h"

namespace zrn_test
{

const ProgramOptions& ProgramUnderTest()
{
    static const ProgramOptions program = {
        SorvaneParser, ParseSorvaneCommandLine,
        "\nConvert volume between different formats\n\nUsage: \n"
        "sorvane <inputFile.ext> <outputFile.ext> [-t voxelType]\n"
        "\nOptional arguments (You may optionally specify one or more of):\n"
        "\t-t,--type\tthe data type, valid types: char, uchar, short, int,float,double, default: short\n"
        "\t-h,--help\tdisplays this help, then exits\n"
        "\t-d\tthe dimension of the data, default: 3\n"
        "\n\n"};
    return program;
}

namespace
{

// Both texts are copied into kEndings, so they have to be initialised above it.
const std::string& kUsage = ProgramUnderTest().usage;
// The blank before the line break is part of the expected output.
const std::string kNotEnough = "error: not enough arguments, use -h for help \n";

// No word, or one word holding "-h", prints the usage; any other single
// word is not enough.
const std::vector<EndingCommandLine> kEndings = {
    {"NoWord", {"sorvane"}, kUsage},
    {"Help", {"sorvane", "-h"}, kUsage},
    {"LongHelp", {"sorvane", "--help"}, kUsage},
    {"NameHoldingHelp", {"sorvane", "my-head.nii"}, kUsage},
    {"WordHoldingHelp", {"sorvane", "x-hy"}, kUsage},
    {"OneName", {"sorvane", "in.nii"}, kNotEnough},
    {"OneOption", {"sorvane", "-t"}, kNotEnough},
    {"CapitalH", {"sorvane", "-H"}, kNotEnough},
    {"EmptyWord", {"sorvane", ""}, kNotEnough},
    {"UnknownOption", {"sorvane", "in", "out", "-x"}, "-x: Option doesn't exist!\n"},
    {"MissingValue", {"sorvane", "in", "out", "-t"}, "-t: Missing non-optional argument!\n"},
    {"MissingLongValue", {"sorvane", "in", "out", "--type"}, "--type: Missing non-optional argument!\n"},
    {"FractionForAnInteger", {"sorvane", "in", "out", "-d", "3.0"}, "-d: Couldn't set_value! valstr=\"3.0\"!\n"},
};

// Two names are skipped whatever they look like: in the second case "-t" and "float" fill those
// places and reading stops at "in.mha".
const std::vector<ParsedCommandLine> kParses = {
    {"Defaults", {"sorvane", "in.mha", "out.nii"}, [] { EXPECT_EQ(typeOpt.value(), "short"); }},
    // Options before the file names are taken as the names.
    {"OptionsBeforeTheNames", {"sorvane", "-t", "float", "in.mha", "out.nii"},
     [] { EXPECT_FALSE(typeOpt.set()); }},
    {"OptionsAfterTheNames", {"sorvane", "in.mha", "out.nii", "-h", "-d", "2", "--type=float"},
     [] {
         // With both names given, "-h" just sets its flag and the parse returns.
         EXPECT_TRUE(help.set());
         EXPECT_EQ(dimOpt.value(), 2);
         EXPECT_EQ(typeOpt.value(), "float");
     }},
};

INSTANTIATE_TEST_SUITE_P(Sorvane, CommandLineEnds, ::testing::ValuesIn(kEndings), CaseName());
INSTANTIATE_TEST_SUITE_P(Sorvane, CommandLineParses, ::testing::ValuesIn(kParses), CaseName());

} // namespace
} // namespace zrn_test
