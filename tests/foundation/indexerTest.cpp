/*
 * Checks the grid class that turns points into cells and cells into running numbers. Most tests
 * write a small MetaImage header, build a CIndexer from it and compare exact results; construction
 * prints to the standard output, so it is wrapped in a capture. Points outside the grid are
 * clamped to its border cells, and running numbers count x fastest, then y, then z. The setters
 * change one property of an existing grid, whereas ResetDims also works out new counts, and
 * invalid input ends the process with code 1.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "indexer.h"
#include "support/streams.h"
#include "support/tempDir.h"
#include "velmorCommon.h"

using zrn_test::Exactly;
using zrn_test::OnlyErrorStream;
using zrn_test::OnlyStandardOutput;
using ZRN::CIndexer;
using ZRN::Vector3D;

// Whole-number triples for cell positions and grid counts; the float type below serves for
// positions, cell sizes and offsets.
typedef Vector3D<unsigned long> Cell;
typedef Vector3D<float> Point;

class Indexer : public zrn_test::TempDirTest
{
protected:
    // Writes a header and returns its path. The defaults describe 10 x 10 x 10 unit cells at the
    // origin. The file name is fixed, so a second call in a test replaces the first header.
    std::string Header(const std::string& sizes = "10 10 10", const std::string& spacing = "1 1 1",
                       const std::string& offset = "0 0 0")
    {
        return Write("grid.mhd", "ObjectType = Image\nNDims = 3\nOffset = " + offset + "\nElementSpacing = "
                                     + spacing + "\nDimSize = " + sizes + "\nElementType = MET_UCHAR\n");
    }
};
using IndexerDeathTest = Indexer;

TEST(IndexerDefault, OneCellWithZeroStrides)
{
    CIndexer idx;
    EXPECT_EQ(idx.GetSize(), Cell(1, 1, 1));
    EXPECT_EQ(idx.GetDims(), Point(1, 1, 1));
    // The default offset is 1 on each axis, not 0.
    EXPECT_EQ(idx.GetOffset(), Point(1, 1, 1));
    EXPECT_FALSE(idx.IsInitialized());
    EXPECT_EQ(idx.GetNumGrids(), 1u);
    // With one cell per axis, clamping sends any point to cell 0.
    EXPECT_EQ(idx.GetIndex(Point(-100, 5, 1e6f)), Cell(0, 0, 0));
    // The strides for y and z are 0 here, so just the x part remains: 2 + 0 * 3 + 0 * 4 = 2.
    EXPECT_EQ(idx.GetHistIndex(Cell(2, 3, 4)), 2u);
}

TEST_F(Indexer, HeaderConstructorReadsAndReports)
{
    const std::string header = Header("10 20 30", "1 0.5 2", "-90 126 -72");
    // The capture checks the two report lines and also keeps them out of the test output.
    testing::internal::CaptureStdout();
    CIndexer idx(header);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "index size: 10 20 30\nindex dims: 1 0.5 2\n");
    EXPECT_TRUE(idx.IsInitialized());
    EXPECT_EQ(idx.GetSize(), Cell(10, 20, 30));
    EXPECT_EQ(idx.GetDims(), Point(1, 0.5f, 2));
    EXPECT_EQ(idx.GetOffset(), Point(-90, 126, -72));
    EXPECT_EQ(idx.GetNumGrids(), 6000u);
    // The strides are 10 and 10 * 20 = 200, so the number is 1 + 2 * 10 + 3 * 200 = 621.
    EXPECT_EQ(idx.GetHistIndex(Cell(1, 2, 3)), 621u);
    testing::internal::CaptureStdout();
    CIndexer fromChars(header.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fromChars, idx);
}

TEST_F(Indexer, PointsToCells)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header());
    testing::internal::GetCapturedStdout();
    // Fractions are cut down to the cell below. Values under 0 give cell 0, and 10, the upper
    // edge, gives 9 like everything above it.
    const struct
    {
        Point pos;
        Cell cell;
    } cases[] = {
        {Point(2.5f, 0, 11), Cell(2, 0, 9)},    {Point(-3, 4.99f, 10), Cell(0, 4, 9)},
        {Point(10, 10, 10), Cell(9, 9, 9)},      {Point(2, 0.999f, 9.999f), Cell(2, 0, 9)},
        {Point(0.5f, 1e30f, -1e30f), Cell(0, 9, 0)},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(idx.GetIndex(c.pos), c.cell) << c.pos.x << " " << c.pos.y << " " << c.pos.z;
        // The array overloads must agree with the Point overload, so the same position goes
        // through all three.
        float asFloats[3] = {c.pos.x, c.pos.y, c.pos.z};
        double asDoubles[3] = {c.pos.x, c.pos.y, c.pos.z};
        EXPECT_EQ(idx.GetIndex(asFloats), c.cell);
        EXPECT_EQ(idx.GetIndex(asDoubles), c.cell);
        // For cell (2, 0, 9) this is 2 + 0 + 900 = 902.
        EXPECT_EQ(idx.GetHistIndex(c.pos), c.cell.x + 10 * c.cell.y + 100 * c.cell.z);
    }
}

TEST_F(Indexer, InnerBoundaryBelongsToTheUpperCell)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header("10 10 10", "2.5 2.5 2.5", "-1 -1 -1"));
    testing::internal::GetCapturedStdout();
    // On x the point is 4, and (4 + 1) / 2.5 = 2 falls exactly on the border between cells 1 and
    // 2; cell 2 takes it. On y, (1.5 + 1) / 2.5 = 1 gives cell 1.
    EXPECT_EQ(idx.GetIndex(Point(-1 + 2 * 2.5f, -1 + 2.5f, -1)), Cell(2, 1, 0));
}

TEST_F(Indexer, NonFiniteCoordinatesStayInsideTheGrid)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header("10 20 30"));
    testing::internal::GetCapturedStdout();
    // Converting NaN or an out-of-range value to an integer is undefined in C++, so these cases
    // must be settled before the conversion. The three counts differ, which would reveal a clamp
    // that used the wrong axis.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(idx.GetIndex(Point(nan, nan, nan)), Cell(0, 0, 0));
    EXPECT_EQ(idx.GetIndex(Point(inf, -inf, 5)), Cell(9, 0, 5));
    EXPECT_EQ(idx.GetIndex(Point(-inf, inf, inf)), Cell(0, 19, 29));
    // 1e300 is finite as a double but beyond the range of float, so the double overload has to
    // cope with it too.
    double raw[3] = {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
    EXPECT_EQ(idx.GetIndex(raw), Cell(0, 19, 0));
}

TEST_F(Indexer, SetDimsKeepsCountsAndOrigin)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header());
    CIndexer same(Header());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(idx == same);
    Point edge;
    // Assigning one number sets all three components, as the y and z results below depend on it.
    edge = 2.5;
    idx.SetDims(edge);
    EXPECT_TRUE(idx != same);
    EXPECT_EQ(idx.GetSize(), Cell(10, 10, 10));
    EXPECT_EQ(idx.GetOffset(), Point(0, 0, 0));
    EXPECT_TRUE(idx.IsInitialized());
    // Ten cells of 2.5 now reach to 25, so 24.9 / 2.5 = 9.96 gives cell 9, while 30 lies outside
    // and is clamped to it.
    EXPECT_EQ(idx.GetIndex(Point(24.9f, 0, 0)), Cell(9, 0, 0));
    EXPECT_EQ(idx.GetIndex(Point(30, 0, 0)), Cell(9, 0, 0));
    EXPECT_EQ(idx.GetIndex(Point(7.5f, 5, 2.4f)), Cell(3, 2, 0));

    // The offset is subtracted first: (-7.5 + 10) / 2.5 = 1.
    idx.SetOffset(Point(-10, 0, 0));
    EXPECT_EQ(idx.GetIndex(Point(-7.5f, 0, 0)), Cell(1, 0, 0));
    // Changing the counts must renew the strides, now 4 and 4 * 5 = 20; stale ones would give a
    // wrong number here.
    idx.SetSize(Cell(4, 5, 6));
    EXPECT_EQ(idx.GetHistIndex(Cell(1, 2, 3)), 1u + 2 * 4 + 3 * 20);
    EXPECT_EQ(idx.GetNumGrids(), 120u);
}

TEST_F(Indexer, ResetDimsResamplesTheCounts)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header("181 217 181", "1 1 1", "-90 -126 -72"));
    testing::internal::GetCapturedStdout();
    // The extent is kept and the counts are rounded: 181 / 2.5 = 72.4 gives 72, and 217 / 2.5 =
    // 86.8 gives 87.
    idx.ResetDims(2.5f);
    EXPECT_EQ(idx.GetSize(), Cell(72, 87, 72));
    EXPECT_EQ(idx.GetDims(), Point(2.5f, 2.5f, 2.5f));
    EXPECT_EQ(idx.GetOffset(), Point(-90, -126, -72));
    EXPECT_TRUE(idx.IsInitialized());
    EXPECT_EQ(idx.GetHistIndex(Cell(1, 1, 1)), 72u * 87 + 72 + 1);

    // Starts from the current grid, not from the header: 87 * 2.5 / 0.5 = 435, whereas the
    // header's 217 would have given 434.
    idx.ResetDims(Point(2.5f, 0.5f, 5));
    EXPECT_EQ(idx.GetSize(), Cell(72, 435, 36));
}

TEST_F(IndexerDeathTest, ResetDimsRefusesSizesThatAreNotPositive)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header());
    testing::internal::GetCapturedStdout();
    EXPECT_EXIT({ OnlyErrorStream(); idx.ResetDims(0.0f); }, ::testing::ExitedWithCode(1),
                Exactly("ResetDims: voxel size 0 0 0 is not finite and positive\n"));
    EXPECT_EXIT({ OnlyErrorStream(); idx.ResetDims(Point(1, -2, 1)); }, ::testing::ExitedWithCode(1),
                Exactly("ResetDims: voxel size 1 -2 1 is not finite and positive\n"));
    // Comparisons with NaN are false, so a test for size <= 0 alone would let it through.
    EXPECT_EXIT({ OnlyErrorStream(); idx.ResetDims(std::numeric_limits<float>::quiet_NaN()); },
                ::testing::ExitedWithCode(1), Exactly("ResetDims: voxel size nan nan nan is not finite and positive\n"));
    // The grid is 10 long, and 10 / 100 = 0.1 rounds to a count of 0. The tiny size after it fails
    // at the other end, with far too many cells.
    EXPECT_EXIT({ OnlyErrorStream(); idx.ResetDims(100.0f); }, ::testing::ExitedWithCode(1),
                Exactly("ResetDims: voxel size 100 100 100 gives a grid count below 1 or more than 2147483648 cells\n"));
    EXPECT_EXIT({ OnlyErrorStream(); idx.ResetDims(1e-30f); }, ::testing::ExitedWithCode(1),
                Exactly("ResetDims: voxel size 1e-30 1e-30 1e-30 gives a grid count below 1 or more than 2147483648 "
                        "cells\n"));
}

TEST_F(Indexer, WorldCoordinateIsTheCellCentre)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header("10 10 10", "1 2 0.5", "-90 126 -72"));
    testing::internal::GetCapturedStdout();
    // Half a cell is added to the offset: -90 + 0.5, 126 + 1 and -72 + 0.25. These values are
    // exact in float, so plain equality works.
    EXPECT_EQ(idx.GetWorldCood(Cell(0, 0, 0)), Point(-89.5f, 127, -71.75f));
    EXPECT_EQ(idx.GetWorldCood(Vector3D<int>(3, 1, 2)), Point(-86.5f, 129, -70.75f));
    // The centre maps back to its own cell.
    EXPECT_EQ(idx.GetIndex(idx.GetWorldCood(Cell(7, 4, 9))), Cell(7, 4, 9));
}

TEST_F(Indexer, CopiesAndAssignmentCarryEveryField)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header("10 20 30"));
    testing::internal::GetCapturedStdout();
    CIndexer copy(idx);
    EXPECT_TRUE(copy == idx);
    EXPECT_TRUE(copy.IsInitialized());
    // Shows that the strides were copied along with the counts.
    EXPECT_EQ(copy.GetHistIndex(Cell(1, 2, 3)), 621u);

    CIndexer assigned;
    assigned = idx;
    EXPECT_TRUE(assigned == idx);
    EXPECT_TRUE(assigned.IsInitialized());
    EXPECT_EQ(assigned.GetHistIndex(Cell(1, 2, 3)), 621u);
    // Assigning an object to itself must leave its fields intact.
    CIndexer& self = assigned;
    assigned = self;
    EXPECT_TRUE(assigned == idx);

    // Copies are independent.
    copy.SetDims(Point(3, 3, 3));
    EXPECT_EQ(idx.GetDims(), Point(1, 1, 1));
    EXPECT_FALSE(copy == idx);
}

TEST_F(Indexer, AppendLogAddsOneBlockPerCall)
{
    testing::internal::CaptureStdout();
    CIndexer idx(Header("10 20 30", "1 0.5 2", "-90 126.25 -72"));
    testing::internal::GetCapturedStdout();
    const std::string log = Path("grid.log");
    // The first call has to create the file and the second must add to it; truncating would leave
    // a single block.
    idx.OutputIndexerAppend(log);
    idx.OutputIndexerAppend(log);
    const std::string block = "################################\ndims: 1 0.5 2\nsizes: 10 20 30\noffsets: -90 126.25 -72\n";
    EXPECT_EQ(Read(log), block + block);
}

TEST_F(IndexerDeathTest, UnwritableLogEndsOnTheStandardOutput)
{
    CIndexer idx;
    const std::string log = Path("no/dir/grid.log");
    // This check and the next belong together: the message is expected on the standard output, and
    // the error stream must stay empty.
    EXPECT_EXIT({ OnlyStandardOutput(); idx.OutputIndexerAppend(log); }, ::testing::ExitedWithCode(1),
                Exactly("can not open output file :" + log + "\n"));
    EXPECT_EXIT({ OnlyErrorStream(); idx.OutputIndexerAppend(log); }, ::testing::ExitedWithCode(1), Exactly(""));
}

TEST_F(IndexerDeathTest, BadHeadersAreFatal)
{
    // A negative count must be reported with the header's path and the key, not wrapped into a
    // huge unsigned size.
    const std::string header = Header("-5 10 10");
    EXPECT_EXIT({ OnlyErrorStream(); CIndexer idx(header); }, ::testing::ExitedWithCode(1),
                Exactly("MetaImage header " + header + ": key DimSize has a count below 1\n"));
    const std::string missing = Path("none.mhd");
    EXPECT_EXIT({ OnlyErrorStream(); CIndexer idx(missing); }, ::testing::ExitedWithCode(1),
                Exactly("Error while opening file :" + missing + "\n"));
}
