/*
 * Checks the MetaImage header readers and the nearest-voxel lookup against small headers written
 * through the fixture. Accepted headers are read in the test process, and the results come back
 * through reference arguments. Rejected headers are rows of a table; each runs in a death-test
 * child that must exit with status 1 and one exact message, which contains the path of the header.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/caseNames.h"
#include "support/streams.h"
#include "support/tempDir.h"
#include "velmorCommon.h"

using zrn_test::Exactly;
using zrn_test::OnlyErrorStream;
using ZRN::Vector3D;

class MetaImage : public zrn_test::TempDirTest
{
};
using MetaImageDeathTest = MetaImage;

TEST_F(MetaImage, ReadsTheFirstLineOfEachKeyInAnyOrder)
{
    // DimSize stands here twice, and the first line must win: 181 217 181, not 1 1 1. The keys
    // also stand in another order than the calls below ask for them, and the lines of unread keys
    // are passed over.
    const std::string header = Write("h.mhd",
                                     "ObjectType = Image\n"
                                     "DimSize = 181 217 181\n"
                                     "NDims = 3\n"
                                     "ElementSpacing = 1 1.5 2\n"
                                     "DimSize = 1 1 1\n"
                                     "Offset = 1.5 -2 3\n"
                                     "ElementType = MET_SHORT\n");
    Vector3D<float> offset, dims, fsizes;
    Vector3D<unsigned long> sizes;
    ZRN::GetOffsetFromMHD(header.c_str(), offset);
    ZRN::GetDimsFromMHD(header.c_str(), dims);
    ZRN::GetSizesFromMHD(header.c_str(), sizes);
    // The same reader fills a float vector too. The counts are small enough to be exact in float,
    // so plain equality works.
    ZRN::GetSizesFromMHD(header.c_str(), fsizes);
    EXPECT_EQ(offset, Vector3D<float>(1.5f, -2, 3));
    EXPECT_EQ(dims, Vector3D<float>(1, 1.5f, 2));
    EXPECT_EQ(sizes, Vector3D<unsigned long>(181, 217, 181));
    EXPECT_EQ(fsizes, Vector3D<float>(181, 217, 181));
}

TEST_F(MetaImage, KeyIsASubstringOfTheLine)
{
    // The first line that contains "Offset" counts, whatever precedes the key.
    const std::string header = Write("h.mhd", "MyOffset = 4 5 6 extra words\nOffset = 1 2 3\n");
    // The words after the third number do not make the line invalid.
    Vector3D<float> offset;
    ZRN::GetOffsetFromMHD(header.c_str(), offset);
    EXPECT_EQ(offset, Vector3D<float>(4, 5, 6));
}

TEST_F(MetaImage, MetaInfoReadsNothing)
{
    // All nine start values differ, so a write to one of them or a swap between vectors would
    // show. The file does not exist either: opening it the way GetDimsFromMHD does would end the
    // process.
    Vector3D<float> offset(1, 2, 3), dims(4, 5, 6), sizes(7, 8, 9);
    ZRN::GetMetaInfoFromMHD(Path("missing.mhd"), offset, dims, sizes);
    EXPECT_EQ(offset, Vector3D<float>(1, 2, 3));
    EXPECT_EQ(dims, Vector3D<float>(4, 5, 6));
    EXPECT_EQ(sizes, Vector3D<float>(7, 8, 9));
}

// One rejected header and the message it must cause. The members are plain pointers, so a row has
// to be built from text that outlives the test run, such as literals.
struct BadHeader
{
    const char* name;
    const char* content;
    const char* key; // the reader to call: Offset, ElementSpacing or DimSize
    // The end of the message, after the key; the test itself adds the line end.
    const char* problem;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BadHeader. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadHeader& bad, std::ostream* out)
{
    *out << bad.name;
}

class MetaImageBadHeaderDeathTest : public zrn_test::TempDirTest,
                                    public ::testing::WithParamInterface<BadHeader>
{
};

TEST_P(MetaImageBadHeaderDeathTest, EndsWithOneLineNamingKeyAndFile)
{
    const BadHeader& bad = GetParam();
    const std::string header = Write("bad.mhd", bad.content);
    // Held as a string so that the comparisons below look at the characters; on the plain pointer,
    // == would compare addresses.
    const std::string key = bad.key;
    // Runs only in the child process. If a reader accepts the header, the lambda returns instead
    // of exiting and the expectation fails. Any key other than the two named goes to the size
    // reader.
    auto read = [&] {
        OnlyErrorStream();
        Vector3D<float> v;
        Vector3D<unsigned long> counts;
        if (key == "Offset")
            ZRN::GetOffsetFromMHD(header.c_str(), v);
        else if (key == "ElementSpacing")
            ZRN::GetDimsFromMHD(header.c_str(), v);
        else
            ZRN::GetSizesFromMHD(header.c_str(), counts);
    };
    EXPECT_EXIT(read(), ::testing::ExitedWithCode(1),
                Exactly("MetaImage header " + header + ": key " + key + " " + bad.problem + "\n"));
}

// Shared by rows with too few numbers, a word, a fraction and values that do not fit the type:
// whatever stops the third number from being read gives this one text.
const char* const kNeedsThreeNumbers = "needs three numbers after the key and '='";
const char* const kBadSpacing = "has a spacing that is not finite and positive";

// The cell limit is 2^31. 2048 * 2048 * 513 is 2151677952, one slice too many. 4294967296 is 2^32,
// which would turn into 0 if cut to 32 bits. The twenty-digit count does not fit 64 bits at all,
// so it counts as unreadable rather than too large; 1e39 likewise exceeds the float range.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetaImageBadHeaderDeathTest,
    ::testing::Values(
        BadHeader{"MissingSpacing", "DimSize = 10 10 10\nOffset = 0 0 0\n", "ElementSpacing", "is missing"},
        BadHeader{"EmptyHeader", "", "Offset", "is missing"},
        BadHeader{"KeyInLowerCase", "elementspacing = 1 1 1\n", "ElementSpacing", "is missing"},
        BadHeader{"NegativeCount", "DimSize = -5 10 10\n", "DimSize", "has a count below 1"},
        BadHeader{"ZeroCount", "DimSize = 10 0 10\n", "DimSize", "has a count below 1"},
        BadHeader{"TooManyCells", "DimSize = 2048 2048 513\n", "DimSize", "gives more than 2147483648 cells"},
        BadHeader{"CountBeyond32Bits", "DimSize = 1 1 4294967296\n", "DimSize", "gives more than 2147483648 cells"},
        BadHeader{"CountBeyond64Bits", "DimSize = 99999999999999999999 1 1\n", "DimSize", kNeedsThreeNumbers},
        BadHeader{"TwoCounts", "DimSize = 10 10\n", "DimSize", kNeedsThreeNumbers},
        BadHeader{"FractionalCount", "DimSize = 10 2.5 10\n", "DimSize", kNeedsThreeNumbers},
        BadHeader{"NoSpaceAroundEquals", "Offset=1.5 -2 3\n", "Offset", kNeedsThreeNumbers},
        BadHeader{"WordForANumber", "Offset = 1 x 3\n", "Offset", kNeedsThreeNumbers},
        BadHeader{"ZeroSpacing", "ElementSpacing = 1 0 1\n", "ElementSpacing", kBadSpacing},
        BadHeader{"NegativeSpacing", "ElementSpacing = 1 1 -2\n", "ElementSpacing", kBadSpacing},
        BadHeader{"SpacingBeyondFloat", "ElementSpacing = 1 1 1e39\n", "ElementSpacing", kNeedsThreeNumbers}),
    zrn_test::CaseName());

TEST_F(MetaImage, LargestAcceptedGrid)
{
    // 2048 * 2048 * 512 is exactly 2^31, so the limit itself is still accepted.
    const std::string header = Write("h.mhd", "DimSize = 2048 2048 512\n");
    Vector3D<unsigned long> sizes;
    ZRN::GetSizesFromMHD(header.c_str(), sizes);
    EXPECT_EQ(sizes, Vector3D<unsigned long>(2048, 2048, 512));
}

TEST_F(MetaImageDeathTest, MissingHeaderIsAnOpenFailure)
{
    // Path only names the file; nothing is written, so the open fails before any key is looked
    // for.
    const std::string missing = Path("none.mhd");
    Vector3D<float> v;
    EXPECT_EXIT({ OnlyErrorStream(); ZRN::GetDimsFromMHD(missing.c_str(), v); }, ::testing::ExitedWithCode(1),
                Exactly("Error while opening file :" + missing + "\n"));
}

TEST(MetaImageGrid, NearestVoxel)
{
    const Vector3D<float> offset(0, 10, -5), dims(1, 2, 0.5f);
    Vector3D<unsigned long> cell(9, 9, 9);
    // (2.4 - 0) / 1 = 2.4 gives 2, (13.2 - 10) / 2 = 1.6 gives 2, and (-4.6 + 5) / 0.5 = 0.8 gives
    // 1.
    ZRN::GetImgGridFromPhysicalCoord(Vector3D<float>(2.4f, 13.2f, -4.6f), cell, offset, dims);
    EXPECT_EQ(cell, Vector3D<unsigned long>(2, 2, 1));
    // Exactly half goes up: 2.5 gives 3. Slightly below the origin still belongs to the first
    // voxel: -0.45 and -0.5 both give 0.
    ZRN::GetImgGridFromPhysicalCoord(Vector3D<float>(2.5f, 9.1f, -5.25f), cell, offset, dims);
    EXPECT_EQ(cell, Vector3D<unsigned long>(3, 0, 0));
    // More than half a voxel below the origin: no valid cell; the first is given.
    ZRN::GetImgGridFromPhysicalCoord(Vector3D<float>(-3, 0, -100), cell, offset, dims);
    EXPECT_EQ(cell, Vector3D<unsigned long>(0, 0, 0));
}
