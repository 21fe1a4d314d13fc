// The converter's command line, voxel types, formats and the failures the
// image library reports.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorvaneOptions.h"
#include "sorvaneTestSupport.h"

using namespace zrn_test;

namespace
{

// Runs each of the six voxel types through each of the three formats, 18 combinations, with one
// volume of positive and one of negative fractions. Truncation is told apart from rounding and
// from flooring: 2.9 must give 2, and -2.9 must give -2 where a floor would give -3.
TEST_F(SorvaneTest, EveryVoxelTypeToEveryFormatTruncatesTowardZero)
{
    // The largest magnitude is 127.4, which truncates to 127 and so still fits the narrowest type,
    // char. Wrapping therefore plays no part here.
    WriteMetaImage<float>("positive", "MET_FLOAT", {0.7f, 1.5f, 2.9f, 100.99f, 127.4f, 42.0f});
    WriteMetaImage<float>("negative", "MET_FLOAT", {-0.7f, -1.5f, -2.9f, -100.99f, -127.4f, 0.0f});
    const std::vector<double> positiveWhole = {0, 1, 2, 100, 127, 42};
    const std::vector<double> negativeWhole = {0, -1, -2, -100, -127, 0};
    for (const std::string& type : kVoxelTypes)
        for (const std::string& format : kFormats)
        {
            SCOPED_TRACE(type + " " + format);
            const bool whole = type != "float" && type != "double";
            const Volume positive = Convert("positive.mhd", "p" + type + format, {"-t", type});
            EXPECT_EQ(positive.type, type);
            EXPECT_EQ(positive.sizes, (std::vector<long>{3, 2, 1}));
            // The expected values are float literals widened to double, because the input file
            // holds floats. A plain 0.7 is a different double from 0.7f and would fail the exact
            // comparison.
            const std::vector<double> positiveFloats = {0.7f, 1.5f, 2.9f, 100.99f, 127.4f, 42.0f};
            EXPECT_EQ(positive.values, whole ? positiveWhole : positiveFloats);
            // Converting a negative floating value to an unsigned type is undefined in C++ once
            // its truncated value is below zero, so no result can be expected for uchar.
            if (type == "uchar")
                continue;
            // The long spelling --type= is used here and -t above, so both forms of the option are
            // exercised for each signed type.
            const Volume negative = Convert("negative.mhd", "n" + type + format, {"--type=" + type});
            EXPECT_EQ(negative.type, type);
            const std::vector<double> negativeFloats = {-0.7f, -1.5f, -2.9f, -100.99f, -127.4f, 0.0f};
            EXPECT_EQ(negative.values, whole ? negativeWhole : negativeFloats);
        }
}

// Integers that don't fit keep their low byte. 300 is 256 + 44 and gives 44 in both char types, -3
// gives 253 as uchar, 32767 (0x7fff) gives 255 or -1, and -32768 (0x8000) gives 0. The short and
// double rows show that wider types leave the values alone.
TEST_F(SorvaneTest, NarrowIntegerTypesWrapAsTheLibraryCasts)
{
    WriteMetaImage<int16_t>("wide", "MET_SHORT", {-3, 300, 32767, -32768, 0, 255});
    const struct
    {
        const char* type;
        std::vector<double> values;
    } cases[] = {{"char", {-3, 44, -1, 0, 0, -1}},
                 {"uchar", {253, 44, 255, 0, 0, 255}},
                 {"short", {-3, 300, 32767, -32768, 0, 255}},
                 {"double", {-3, 300, 32767, -32768, 0, 255}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        const Volume volume = Convert("wide.mhd", std::string("w") + c.type + ".nii", {"-t", c.type});
        EXPECT_EQ(volume.type, c.type);
        EXPECT_EQ(volume.values, c.values);
    }
}

// Help given after the two names must still convert and leave standard output empty, which Convert
// checks, unlike a lone -h in ArgumentCounts.
TEST_F(SorvaneTest, ShortByDefaultAndHelpOrDimensionAfterTheNamesChangeNothing)
{
    WriteMetaImage<float>("in", "MET_FLOAT", {1.9f, -2.5f, 3, 4, 5, 6});
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"-h"}, {"-d", "2"}, {"--help", "-t", "short"}})
    {
        const Volume volume = Convert("in.mhd", "out.nii", options);
        EXPECT_EQ(volume.type, "short");
        EXPECT_EQ(volume.sizes, (std::vector<long>{3, 2, 1}));
        EXPECT_EQ(volume.values, (std::vector<double>{1, -2, 3, 4, 5, 6}));
    }
}

TEST_F(SorvaneTest, ATwoDimensionalInputIsAVolumeOfOneSlice)
{
    WriteMetaImage<uint8_t>("flat", "MET_UCHAR", {1, 2, 3, 4, 5, 6}, "NDims = 2\nDimSize = 3 2\nElementSpacing = 1 1\n");
    const Volume volume = Convert("flat.mhd", "flat.nii", {"-t", "int"});
    EXPECT_EQ(volume.type, "int");
    // The output may list two sizes or add a third of 1. Only the product is fixed: 3 x 2 and 3 x
    // 2 x 1 both give 6 voxels.
    ASSERT_GE(volume.sizes.size(), 2u);
    EXPECT_EQ(VoxelCount(volume.sizes), 6u);
    EXPECT_EQ(volume.values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SorvaneTest, AnInvalidDataTypeIsReportedBeforeAnyReading)
{
    WriteMetaImage<float>("in", "MET_FLOAT", {1, 2, 3, 4, 5, 6});
    // Near misses of valid names, which show that the match is exact: a capital, a trailing space,
    // and int32, which merely begins with int.
    for (const char* type : {"Float", "float ", "", "unsigned char", "int32"})
    {
        const ProgramRun run = Run({"in.mhd", "out.nii", "-t", type});
        EXPECT_EQ(run.status, 1) << type;
        EXPECT_EQ(run.out, "Invalid data type!\n");
        // The expected usage comes from the parser itself, so it follows changes to the options.
        // It goes to standard error, while the message above goes to standard output.
        EXPECT_EQ(run.err, SorvaneParser().usage_text());
        EXPECT_FALSE(FileExists(Path("out.nii")));
    }
}

TEST_F(SorvaneTest, LibraryFailuresEndWithItsDescriptionAndStatusOne)
{
    WriteMetaImage<float>("in", "MET_FLOAT", {1, 2, 3, 4, 5, 6});
    // The extension is a supported one, so only the contents can make this input fail.
    Write("garbage.nii", "this is not an image\n");
    const std::vector<std::vector<std::string>> cases = {
        {"in.mhd", "out.unknownext"}, // no format for the output name
        {"missing.mhd", "out.nii"},
        {"garbage.nii", "out.nrrd"},
        {"in.mhd", "no/such/dir/out.nrrd"},
        {"in.mhd", "no/such/dir/out.mha"},
        // Options before the names are taken as the names.
        {"-t", "float", "in.mhd", "out.nii"},
    };
    for (const std::vector<std::string>& args : cases)
    {
        SCOPED_TRACE(args[0] + " " + args[1]);
        ExpectFailureReportedByTheLibrary(Run(args));
    }
    // Checked once after the loop, as some cases share an output name and no case may leave a file
    // behind.
    EXPECT_FALSE(FileExists(Path("out.unknownext")));
    EXPECT_FALSE(FileExists(Path("out.nii")));
    EXPECT_FALSE(FileExists(Path("out.nrrd")));
}

TEST_F(SorvaneTest, ANiftiOutputThatCannotBeCreatedIsAFailure)
{
    WriteMetaImage<float>("in", "MET_FLOAT", {1, 2, 3, 4, 5, 6});
    for (const char* output : {"no/such/dir/out.nii", "no/such/dir/out.nii.gz", "no/such/dir/out.hdr"})
    {
        const ProgramRun run = Run({"in.mhd", output});
        EXPECT_EQ(run.status, 1) << output;
        EXPECT_EQ(run.out, "");
        const std::string last = std::string("Can not create file :") + output + "\n";
        // Without this guard a shorter text would make the unsigned subtraction below wrap, and
        // substr would throw. Only the end of the text is compared, so other messages may come
        // before it.
        ASSERT_GE(run.err.size(), last.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last);
    }
}

// No input file is written, so the option errors must be reported even though in.nii does not
// exist. The three lone arguments that expect the usage all contain the characters "-h",
// my-head.nii among them; in.nii and -t do not, and expect the short error. Status is 1
// throughout, for help too.
TEST_F(SorvaneTest, ArgumentCounts)
{
    const std::string usage = SorvaneParser().usage_text();
    const struct
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, usage},
        {{"-h"}, usage},
        {{"--help"}, usage},
        {{"my-head.nii"}, usage},
        {{"in.nii"}, "error: not enough arguments, use -h for help \n"},
        {{"-t"}, "error: not enough arguments, use -h for help \n"},
        {{"in.nii", "out.nii", "-q"}, "-q: Option doesn't exist!\n"},
        {{"in.nii", "out.nii", "-t"}, "-t: Missing non-optional argument!\n"},
        {{"in.nii", "out.nii", "-d", "three"}, "-d: Couldn't set_value! valstr=\"three\"!\n"},
    };
    for (const auto& c : cases)
    {
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

} // namespace
