// The joint model on hand-built surfaces: crossing tables and files, bundles by
// triangles and by grid cubes, the surface mask, label-volume queries and the
// volume constructors.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <nifti1_io.h>

#include "fibers.h"
#include "indexer.h"
#include "jointModel.h"
#include "jointTestSupport.h"
#include "newimage/newimage.h"
#include "triSurface.h"

using namespace ZRN;
using zrn_test::Point;
using zrn_test::TempDirTest;
using zrn_test::Triangle;

namespace
{

// Checks CJointModel on surfaces small enough that each expected crossing, bundle and voxel can be
// worked out by hand. The fixtures write surface, fibre, grid and volume files into a temporary
// directory, and the tests build models from those paths or from objects read from them.
// VolumeModelTest extends StripTest with volumes. Grid tests need SetIndexer before the cube
// queries, and they capture standard output because the printed messages show when a table is
// built or reused. Calls that end the process run inside EXPECT_EXIT, in a child process, so the
// model in the test stays usable.
template <class Container> std::vector<int> AsVector(const Container& c) { return std::vector<int>(c.begin(), c.end()); }

// ---------------------------------------------------------------- the square

// Two triangles (0, 1, 2) and (2, 1, 3) over the unit square in z = 0.
// Fibre 0 crosses once (in triangle 0), fibre 1 twice (triangles 0 and 1),
// fibre 2 never, fibre 3 has one point, fibre 4 crosses twice in triangle 0.
class SquareTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        const std::vector<Point> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const std::vector<Triangle> triangles = {{0, 1, 2}, {2, 1, 3}};
        // The extra argument gives one folding value to each vertex; the plain file below has the
        // same geometry without them.
        surfaceFile = Write("square.vtk", zrn_test::SurfaceText(corners, triangles, {-1, 1, -1, 1}));
        plainSurfaceFile = Write("plain.vtk", zrn_test::SurfaceText(corners, triangles));
        // The diagonal x + y = 1 separates the triangles: (0.25, 0.25) falls in triangle 0 and
        // (0.75, 0.75) in triangle 1. Fibre 1 moves between them at z = 0.5, clear of the surface.
        // Fibre 3 lies on the surface but has no segment that could cross it.
        fiberFile = Write("fibers.vtk", zrn_test::FiberTextFromPolylines({
                                            {{0.25f, 0.25f, -1.5f}, {0.25f, 0.25f, -0.5f}, {0.25f, 0.25f, 0.5f},
                                             {0.25f, 0.25f, 1.5f}},
                                            {{0.25f, 0.25f, -0.5f}, {0.25f, 0.25f, 0.5f}, {0.75f, 0.75f, 0.5f},
                                             {0.75f, 0.75f, -0.5f}},
                                            {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}},
                                            {{0.5f, 0.5f, 0}},
                                            {{0.125f, 0.125f, -0.5f}, {0.125f, 0.125f, 0.5f}, {0.375f, 0.125f, 0.5f},
                                             {0.375f, 0.125f, -0.5f}},
                                        }));
    }

    // Compares floats exactly. That works because the square's fibres use fractions such as 0.125
    // and 0.75, which floats hold exactly, and cross halfway along a segment.
    static void ExpectCrossing(const CIntersectionType& c, int cell, float x, float y, float z)
    {
        EXPECT_TRUE(c.IsValid());
        EXPECT_EQ(c.GetCellId(), cell);
        EXPECT_EQ(c.GetCoord(), Vector3D<float>(x, y, z));
    }
    // Without a crossing the coordinates read (0, 0, 0), which is also a corner of the square, so
    // only the valid flag or cell -1 tells the two apart.
    static void ExpectNoCrossing(CIntersectionType& c)
    {
        EXPECT_FALSE(c.IsValid());
        EXPECT_EQ(c.GetCellId(), -1);
        EXPECT_EQ(c.GetCoord(), Vector3D<float>(0, 0, 0));
        EXPECT_EQ(c.GetCoordFloat()[2], 0.0f);
        EXPECT_EQ(c.GetIndex(), Vector3D<unsigned long>(0, 0, 0));
    }

    std::string surfaceFile, plainSurfaceFile, fiberFile;
};

// Front and rear points of fibres 0, 1 and 4 in that order; fibre 0 has one crossing and is
// written twice, fibres 2 and 3 write nothing. The 12 after VERTICES counts two integers for each
// of the 6 points.
const char* const kAllCrossings = "# vtk DataFile Version 2.0\n"
                                  "Brain surface \n"
                                  "ASCII\n"
                                  "DATASET POLYDATA\n"
                                  "POINTS 6 FLOAT\n"
                                  "0.25 0.25 0\n"
                                  "0.25 0.25 0\n"
                                  "0.25 0.25 0\n"
                                  "0.75 0.75 0\n"
                                  "0.125 0.125 0\n"
                                  "0.375 0.125 0\n"
                                  "VERTICES 6 12\n"
                                  "1 0\n1 1\n1 2\n1 3\n1 4\n1 5\n";

TEST_F(SquareTest, CrossingTablesAndCounts)
{
    CJointModel model(surfaceFile, fiberFile);
    EXPECT_EQ(model.GetNumFibers(), 5);
    EXPECT_EQ(model.GetNumSurfacePoints(), 4);
    EXPECT_EQ(model.GetNumSurfaceCells(), 2);
    EXPECT_EQ(model.GetNumTimeSeries(), 0);

    std::vector<CIntersectionType>& front = model.GetFrontIntersectingCellOfFibers();
    std::vector<CIntersectionType>& rear = model.GetRearIntersectingCellOfFibers();
    ASSERT_EQ(front.size(), 5u);
    ASSERT_EQ(rear.size(), 5u);
    ExpectCrossing(front[0], 0, 0.25f, 0.25f, 0);
    ExpectCrossing(rear[0], 0, 0.25f, 0.25f, 0);
    ExpectCrossing(front[1], 0, 0.25f, 0.25f, 0);
    ExpectCrossing(rear[1], 1, 0.75f, 0.75f, 0);
    ExpectNoCrossing(front[2]);
    ExpectNoCrossing(rear[2]);
    ExpectNoCrossing(front[3]);
    ExpectNoCrossing(rear[3]);
    ExpectCrossing(front[4], 0, 0.125f, 0.125f, 0);
    ExpectCrossing(rear[4], 0, 0.375f, 0.125f, 0);
    // Compares addresses: the single-fibre getters return the table's own entry and not a copy.
    EXPECT_EQ(&model.GetFrontIntersectingCellOfFiber(4), &front[4]);
    EXPECT_EQ(&model.GetRearIntersectingCellOfFiber(1), &rear[1]);

    // A triangle lists a fibre once for its front and once for its rear crossing. Fibres 0 and 4
    // have both in triangle 0 and appear twice; fibre 1 has its rear crossing in triangle 1.
    EXPECT_EQ(model.GetIntersectingFibersOfCell(0), (std::vector<int>{0, 0, 1, 4, 4}));
    EXPECT_EQ(model.GetIntersectingFibersOfCell(1), (std::vector<int>{1}));
    EXPECT_EQ(model.GetIntersectingFibersOfCells().size(), 2u);

    EXPECT_EQ(model.GetFoldingPattern(), (std::vector<float>{-1, 1, -1, 1}));
    EXPECT_EQ(model.GetNumSurfaceGyriPoints(), 2);
    EXPECT_EQ(model.GetNumSurfaceSulciPoints(), 2);

    // Asking again changes nothing.
    model.FindFiberSurfIntersections();
    // The lists must be rebuilt and not appended to, or triangle 0 would now hold ten entries.
    model.FindFibersOnCells();
    EXPECT_EQ(model.GetIntersectingFibersOfCell(0), (std::vector<int>{0, 0, 1, 4, 4}));
}

// Missing folding values read as 0, and a vertex with value 0 counts as sulcal, so all 4 vertices
// land there.
TEST_F(SquareTest, SurfaceWithoutFoldingBlockCountsEveryVertexSulcal)
{
    CJointModel model(plainSurfaceFile, fiberFile);
    EXPECT_EQ(model.GetFoldingPattern(), std::vector<float>(4, 0.0f));
    EXPECT_EQ(model.GetNumSurfaceGyriPoints(), 0);
    EXPECT_EQ(model.GetNumSurfaceSulciPoints(), 4);
}

TEST_F(SquareTest, CrossingPointFiles)
{
    CJointModel model(surfaceFile, fiberFile);
    model.SaveALLIntersectionPoints(Path("all.vtk"));
    EXPECT_EQ(Read(Path("all.vtk")), kAllCrossings);

    // The vector's order and repeats are kept: fibre 4 gives two points, fibre 2 none, and fibre 4
    // two again.
    model.SavePartialIntersectionPoints(std::vector<int>{4, 2, 4}, Path("partial.vtk"));
    EXPECT_EQ(Read(Path("partial.vtk")), "# vtk DataFile Version 2.0\nBrain surface \nASCII\nDATASET POLYDATA\n"
                                         "POINTS 4 FLOAT\n"
                                         "0.125 0.125 0\n0.375 0.125 0\n0.125 0.125 0\n0.375 0.125 0\n"
                                         "VERTICES 4 8\n1 0\n1 1\n1 2\n1 3\n");
    // A set is walked in ascending order, so fibre 1 comes before fibre 3, which has no crossing
    // to write.
    model.SavePartialIntersectionPoints(std::set<int>{3, 1}, Path("set.vtk"));
    EXPECT_EQ(Read(Path("set.vtk")), "# vtk DataFile Version 2.0\nBrain surface \nASCII\nDATASET POLYDATA\n"
                                     "POINTS 2 FLOAT\n0.25 0.25 0\n0.75 0.75 0\nVERTICES 2 4\n1 0\n1 1\n");
    // An empty selection still writes a full header with zero counts.
    model.SavePartialIntersectionPoints(std::vector<int>{}, Path("none.vtk"));
    EXPECT_EQ(Read(Path("none.vtk")), "# vtk DataFile Version 2.0\nBrain surface \nASCII\nDATASET POLYDATA\n"
                                      "POINTS 0 FLOAT\nVERTICES 0 0\n");
}

TEST_F(SquareTest, BadIdsAndUnwritableFilesEndTheProcess)
{
    CJointModel model(surfaceFile, fiberFile);
    // Five fibres make 4 the last valid id. The pattern spans the whole of standard error, so any
    // extra output fails the test too.
    EXPECT_EXIT(model.GetFrontIntersectingCellOfFiber(5), ::testing::ExitedWithCode(1), "^Invalid fiber id: 5\n$");
    EXPECT_EXIT(model.GetRearIntersectingCellOfFiber(-1), ::testing::ExitedWithCode(1), "^Invalid fiber id: -1\n$");
    EXPECT_EXIT(model.GetIntersectingFibersOfCell(2), ::testing::ExitedWithCode(1), "^Invalid cell id: 2\n$");
    // Id 0 is valid and 7 is not. The file must not exist afterwards, so the ids have to be
    // checked before it is opened.
    EXPECT_EXIT(model.SavePartialIntersectionPoints(std::vector<int>{0, 7}, Path("bad.vtk")),
                ::testing::ExitedWithCode(1), "^Invalid fiber id: 7\n$");
    EXPECT_FALSE(Exists(Path("bad.vtk")));
    EXPECT_EXIT(model.SaveALLIntersectionPoints(Path("missing/all.vtk")), ::testing::ExitedWithCode(1),
                "^Can not create file :.*/missing/all.vtk\n$");
}

TEST_F(SquareTest, ObjectConstructorCopiesAndCrossesTheStoredSurface)
{
    CTriSurface surface(surfaceFile);
    CFibers fibers(fiberFile);
    // Moving the surface in memory does not move the surface the crossings use.
    surface.SetPointComponent(0, 2, 5.0f);
    CJointModel model(surface, fibers);
    // The model holds the moved vertex, yet its crossings below stay at z = 0 because they come
    // from the stored surface. Code that edits a surface in memory cannot expect the crossings to
    // follow.
    EXPECT_EQ(model.GetSurface().GetPointCoords(0).z, 5.0f);
    EXPECT_EQ(model.GetIntersectingFibersOfCell(0), (std::vector<int>{0, 0, 1, 4, 4}));
    EXPECT_EQ(model.GetFrontIntersectingCellOfFiber(1).GetCoord(), Vector3D<float>(0.25f, 0.25f, 0));
    EXPECT_EQ(model.GetNumSurfaceGyriPoints(), 2);
    // The copies are the model's own.
    std::reverse(model.GetFibers().GetFiber(0).begin(), model.GetFibers().GetFiber(0).end());
    // The model's fibre 0 now runs backwards, while the caller's still starts at point 0.
    EXPECT_EQ(fibers.GetFiber(0).front(), 0);
}

TEST_F(SquareTest, FibresWithoutBothCrossingsAreSaved)
{
    CJointModel model(surfaceFile, fiberFile);
    // Picks fibres 2 and 3. In the new file they are renumbered as 0 and 1, and the point ids
    // start again at 0 with (5, 5, 5).
    model.GetUnIntersectedFibers(Path("lonely.vtk"));
    CFibers lonely(Path("lonely.vtk"));
    ASSERT_EQ(lonely.GetNumFibers(), 2);
    EXPECT_EQ(lonely.GetFiberSize(0), 3);
    EXPECT_EQ(lonely.GetFiberSize(1), 1);
    EXPECT_EQ(lonely.GetPointCoords(0), Vector3D<float>(5, 5, 5));
}

// ---------------------------------------------------------------- the strip

// A strip of 8 triangles over the lattice points (i, j), i = 0..4, j = 0..1,
// vertex id i + 5j; triangle 2i = (i, i+1, i+5), 2i+1 = (i+5, i+1, i+6).
// Fibres 0..4 stand vertically through triangle centroids (z = -0.5 to 0.5):
// fibre 0 in triangle 0, 1 in 4, 2 in 7, 3 down through 2 and up through 3,
// 4 in 1. Fibres 5..8 are single points for the grid: 5 at (1.2, 0.1, 0.3),
// 6 below the grid origin, 7 on the origin's x plane, 8 beyond the far end.
class StripTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Makes the volume library write plain .nii files, the names the tests read back. The
        // setting stays in force for the rest of the process.
        setenv("FSLOUTPUTTYPE", "NIFTI", 1);
        std::vector<Point> lattice;
        std::vector<Triangle> triangles;
        zrn_test::TwoRowStrip(lattice, triangles);
        surfaceFile = Write("strip.vtk", zrn_test::SurfaceText(lattice, triangles));
        // Gives the centroid of triangle t. The even triangle 4 has i = 2 and its centroid at
        // (2.33, 0.33); the odd triangle 7 has i = 3 and its centroid at (3.67, 0.67).
        auto through = [](int t) {
            const int i = t / 2;
            const float cx = t % 2 == 0 ? i + 1.0f / 3 : i + 2.0f / 3;
            const float cy = t % 2 == 0 ? 1.0f / 3 : 2.0f / 3;
            return std::vector<Point>{{cx, cy, -0.5f}, {cx, cy, 0.5f}};
        };
        // After the two reversals z runs 0.5, -0.5, 0.5, -0.5. The first segment passes through
        // triangle 2 and the last one through triangle 3, so the walks from the two ends stop in
        // different triangles.
        std::vector<Point> u = through(2);
        std::reverse(u.begin(), u.end());
        for (const Point& p : through(3)) u.push_back(p);
        std::reverse(u.begin() + 2, u.end());
        fiberFile = Write("fibers.vtk", zrn_test::FiberTextFromPolylines({through(0),
                                                                           through(4),
                                                                           through(7),
                                                                           u,
                                                                           through(1),
                                                                           {{1.2f, 0.1f, 0.3f}},
                                                                           {{-0.7f, 0, 0.3f}},
                                                                           {{-0.5f, 0.9f, 0.3f}},
                                                                           {{100, 0, 0.3f}}}));
        // Unit cubes with vertex (i, j) in cube (i, j, 1).
        gridFile = Write("grid.mhd", "ObjectType = Image\nOffset = -0.5 -0.5 -1\nElementSpacing = 1 1 1\n"
                                     "DimSize = 5 2 2\n");
        // Origin above the strip's first column; cubes of 2 after SetDims.
        coarseGridFile = Write("coarse.mhd", "Offset = 0.5 -0.5 -1\nElementSpacing = 1 1 1\nDimSize = 5 2 2\n");
    }

    // The grid of a header (which prints its sizes) with the given cell edge.
    static CIndexer Grid(const std::string& header, float cellEdge = 1)
    {
        CIndexer indexer(header);
        // Changes the edge of the cells but not their number, so a grid of 5 2 2 with edge 2
        // covers twice the length on each axis.
        indexer.SetDims(Vector3D<float>(cellEdge, cellEdge, cellEdge));
        return indexer;
    }

    std::string surfaceFile, fiberFile, gridFile, coarseGridFile;
};

TEST_F(StripTest, CrossingsOfTheUShapedFibre)
{
    CJointModel model(surfaceFile, fiberFile);
    EXPECT_EQ(model.GetFrontIntersectingCellOfFiber(3).GetCellId(), 2);
    EXPECT_EQ(model.GetRearIntersectingCellOfFiber(3).GetCellId(), 3);
    EXPECT_EQ(model.GetIntersectingFibersOfCell(0), (std::vector<int>{0, 0}));
    // Listed once here, because the rear crossing of fibre 3 belongs to triangle 3.
    EXPECT_EQ(model.GetIntersectingFibersOfCell(2), (std::vector<int>{3}));
    // A triangle that no fibre crosses gives an empty list; only an id out of range ends the
    // process.
    EXPECT_EQ(model.GetIntersectingFibersOfCell(5), (std::vector<int>{}));
}

TEST_F(StripTest, PerTriangleBundles)
{
    CJointModel model(surfaceFile, fiberFile);
    // Ring 1 of vertex 0 is {1, 5}: triangles 0, 1, 2.
    std::set<int> ring1;
    model.GetFibersBySidNeighborhood(0, 1, ring1);
    EXPECT_EQ(AsVector(ring1), (std::vector<int>{0, 3, 4}));
    std::vector<int> ring1InOrder;
    model.GetFibersBySidNeighborhood(0, 1, ring1InOrder);
    // The vector follows the triangles 0, 1, 2, whose fibres are 0, 4 and 3. Fibres 0 and 4 stand
    // twice in their triangle's list but are taken once.
    EXPECT_EQ(ring1InOrder, (std::vector<int>{0, 4, 3}));

    // Ring 2 is [1, 5, 6, 2]: triangles 0 to 4; fibre 3 is listed by 2 and 3 but taken once.
    std::set<int> ring2 = {8};
    // Results are added to what the set already holds, so the 8 survives.
    model.GetFibersBySidNeighborhood(0, 2, ring2);
    EXPECT_EQ(AsVector(ring2), (std::vector<int>{0, 1, 3, 4, 8}));
    std::vector<int> ring2InOrder = {3};
    model.GetFibersBySidNeighborhood(0, 2, ring2InOrder);
    // Repeats are dropped within one call only. The 3 that was there before stays, and the call
    // adds its own 3 after it.
    EXPECT_EQ(ring2InOrder, (std::vector<int>{3, 0, 4, 3, 1}));

    // The triangles of the listed vertices themselves, entries repeated.
    std::list<int> vertices = {0, 6};
    std::vector<int> listed;
    model.GetFibersByVerticeList(vertices, listed);
    // Vertex 0 belongs to triangle 0 alone, vertex 6 to triangles 1, 2 and 3. No ring is taken and
    // nothing is merged, so fibre 3 shows up for both triangle 2 and triangle 3.
    EXPECT_EQ(listed, (std::vector<int>{0, 0, 4, 4, 3, 3}));
}

TEST_F(StripTest, BundleQueriesCheckTheirArguments)
{
    CJointModel model(surfaceFile, fiberFile);
    std::set<int> bundle;
    std::vector<int> inOrder;
    EXPECT_EXIT(model.GetFibersBySidNeighborhood(0, 0, bundle), ::testing::ExitedWithCode(1),
                "unaccepted range, it should >=1");
    // EXPECT_EXIT matches standard error only, so standard output is redirected there inside the
    // child process.
    EXPECT_EXIT(
        {
            zrn_test::StdoutToStderr();
            model.GetFibersBySidNeighborhood(10, 1, inOrder);
        },
        ::testing::ExitedWithCode(1), "Invalid pointid :10");
    EXPECT_EXIT(
        {
            zrn_test::StdoutToStderr();
            model.GetHalvernFibersBySidNeighborhood(0, 1, bundle);
        },
        ::testing::ExitedWithCode(1), "^please specify indexer, i will quit\n$");
    // The valid vertex 3 comes first, so the check has to reach every entry and not just the head
    // of the list.
    std::list<int> vertices = {3, -2};
    EXPECT_EXIT(
        {
            zrn_test::StdoutToStderr();
            model.GetFibersByVerticeList(vertices, inOrder);
        },
        ::testing::ExitedWithCode(1), "Invalid pointid :-2");
    EXPECT_EXIT(model.GetFibersInsideCubeFront(9), ::testing::ExitedWithCode(1), "^Invalid fiber id: 9\n$");
    EXPECT_EXIT(
        {
            zrn_test::StdoutToStderr();
            model.BuildFiberEdgeIndiceWIndexer();
        },
        ::testing::ExitedWithCode(1), "^Please set the indexer first!\n$");
}

TEST_F(StripTest, GridCubeBundles)
{
    CJointModel model(surfaceFile, fiberFile);
    // Without a grid the cube query returns an empty set, unlike the neighbourhood query, which
    // ends the process.
    EXPECT_TRUE(model.GetFibersInsideCubicByIndexGrid(Vector3D<unsigned long>(1, 0, 1)).empty());

    // Built before the capture starts, because reading a header prints and would spoil the
    // comparison with an empty string.
    const CIndexer fine = Grid(gridFile), coarseGrid = Grid(coarseGridFile, 2);
    testing::internal::CaptureStdout();
    model.SetIndexer(fine);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Setting the grid also replaces the model's offset with the grid's origin.
    EXPECT_EQ(model.GetOffSet(), Vector3D<float>(-0.5f, -0.5f, -1));

    testing::internal::CaptureStdout();
    std::set<int> ring1;
    model.GetHalvernFibersBySidNeighborhood(0, 1, ring1);
    // The first bundle query builds the cube table on demand. The empty output of the next query
    // shows that the table is then reused.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "calulating the fibers inside cubics...done.\n");
    // Vertex 1 is in cube (1, 0, 1) with fibres 3 and 5, vertex 5 in (0, 1, 1) with
    // fibre 7 (on the origin's plane); vertex 0's own cube (fibre 0) does not count.
    EXPECT_EQ(AsVector(ring1), (std::vector<int>{3, 5, 7}));

    testing::internal::CaptureStdout();
    std::vector<int> ring2 = {5};
    model.GetHalvernFibersBySidNeighborhood(0, 2, ring2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The ring vertices 1, 5, 6 and 2 bring {3, 5}, {7}, {4} and {1}. The vector keeps the 5 it
    // came with, so fibre 5 appears twice.
    EXPECT_EQ(ring2, (std::vector<int>{5, 3, 5, 7, 4, 1}));

    // Vertex 3's ring holds vertex 4, whose cube also files the point beyond the far end.
    std::set<int> nearEnd;
    model.GetHalvernFibersBySidNeighborhood(3, 1, nearEnd);
    EXPECT_EQ(AsVector(nearEnd), (std::vector<int>{1, 3, 8}));

    EXPECT_EQ(AsVector(model.GetFibersInsideCubicByIndexGrid(Vector3D<unsigned long>(0, 0, 1))),
              (std::vector<int>{0}));
    // A coordinate below the origin is moved to cube (0, 0, 0), which holds fibre 0's lower point
    // at z = -0.5. Filing differs: fibre points below the origin are left out, so fibre 6 is not
    // here.
    EXPECT_EQ(AsVector(model.GetFibersInsideCubicByCenterCoord(Vector3D<float>(-3, -3, -3))),
              (std::vector<int>{0}));
    // Five columns make 4 the last valid x. Indices past the end, up to the largest unsigned
    // value, give an empty set and are not moved to the edge.
    EXPECT_TRUE(model.GetFibersInsideCubicByIndexGrid(Vector3D<unsigned long>(5, 0, 0)).empty());
    EXPECT_TRUE(model.GetFibersInsideCubicByIndexGrid(Vector3D<unsigned long>(3, 1, 1)).empty());
    EXPECT_TRUE(model.GetFibersInsideCubicByIndexGrid(Vector3D<unsigned long>(~0ul, 0, 0)).empty());
    const std::set<int>& kept = model.GetFibersInsideCubicByIndexGrid(Vector3D<unsigned long>(4, 0, 1));
    // The same address twice: the query hands out the stored set and not a temporary one.
    EXPECT_EQ(&kept, &model.GetFibersInsideCubicByIndexGrid(Vector3D<unsigned long>(4, 0, 1)));

    // The cube of each fibre's front crossing.
    model.IndexingIntersectionsOnCell();
    // The front crossing is at (0.67, 0.67, 0). Less the origin this is (1.17, 1.17, 1), and
    // cutting off the fractions gives cube (1, 1, 1).
    EXPECT_EQ(model.GetFrontIntersectingCellOfFiber(4).GetIndex(), Vector3D<unsigned long>(1, 1, 1));
    EXPECT_EQ(AsVector(model.GetFibersInsideCubeFront(4)), (std::vector<int>{4}));

    // A new grid: a warning, even for an equal one, and a rebuild on the next bundle.
    testing::internal::CaptureStdout();
    model.SetIndexer(fine);
    model.SetIndexer(coarseGrid);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "warning: indexer was reset!, please recall relavant functions, "
                  "e.g.,CalculateFibersInsideCubic,FindSurfaceVolumeIntersection,BuildFiberEdgeIndiceWIndexer\n"
                  "warning: indexer was reset!, please recall relavant functions, "
                  "e.g.,CalculateFibersInsideCubic,FindSurfaceVolumeIntersection,BuildFiberEdgeIndiceWIndexer\n");
    testing::internal::CaptureStdout();
    std::vector<int> coarse;
    model.GetHalvernFibersBySidNeighborhood(0, 1, coarse);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "calulating the fibers inside cubics...done.\n");
    // Vertices 1 and 5 share cube (0, 0, 0) (vertex 5 lies below the origin in x);
    // fibres 0, 6 and 7 lie below the origin and were never filed.
    EXPECT_EQ(coarse, (std::vector<int>{1, 3, 4, 5, 1, 3, 4, 5}));
    // (100 - 0.5) / 2 is far past column 4, so the point is filed in that last column.
    EXPECT_EQ(AsVector(model.GetFibersInsideCubicByIndexGrid(Vector3D<unsigned long>(4, 0, 0))),
              (std::vector<int>{8}));
}

TEST_F(StripTest, EmptyCubesGiveEmptyBundles)
{
    CJointModel model(surfaceFile, fiberFile);
    const CIndexer fine = Grid(gridFile);
    const CIndexer beyond =
        Grid(Write("beyond.mhd", "Offset = 200 200 200\nElementSpacing = 1 1 1\nDimSize = 5 5 5\n"));
    testing::internal::CaptureStdout();
    model.SetIndexer(fine);
    // Vertex 9's ring is {8, 4}: cube (3, 1, 1) is empty, (4, 0, 1) holds fibre 8.
    std::set<int> bundle;
    model.GetHalvernFibersBySidNeighborhood(9, 1, bundle);
    EXPECT_EQ(AsVector(bundle), (std::vector<int>{8}));
    // A grid whose origin lies beyond every fibre point files nothing.
    model.SetIndexer(beyond);
    std::set<int> empty;
    std::vector<int> emptyInOrder;
    // The vertices also lie below this origin, so their lookups end in a cube too, but in one with
    // no fibres.
    model.GetHalvernFibersBySidNeighborhood(0, 3, empty);
    model.GetHalvernFibersBySidNeighborhood(0, 3, emptyInOrder);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(emptyInOrder.empty());
}

TEST_F(StripTest, CubeFibresAreSaved)
{
    CJointModel model(surfaceFile, fiberFile);
    model.SetIndexer(Grid(gridFile));
    testing::internal::CaptureStdout();
    Vector3D<unsigned long> cube(1, 0, 1);
    // Writes fibre 3 with its 4 points and the single-point fibre 5, each whole and not cut at the
    // cube's sides.
    model.SaveFibersInsideCubic(cube, Path("cube.vtk"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "calulating the fibers inside cubics...done.\nfiber size inside cubic for index 1 0 1 :2\n");
    CFibers saved(Path("cube.vtk"));
    ASSERT_EQ(saved.GetNumFibers(), 2);
    EXPECT_EQ(saved.GetFiberSize(0), 4);
    EXPECT_EQ(saved.GetFiberSize(1), 1);
}

TEST_F(StripTest, SurfaceMaskAndCubePaths)
{
    CJointModel model(surfaceFile, fiberFile);
    model.SetIndexer(Grid(gridFile));
    testing::internal::CaptureStdout();
    Vector3D<unsigned long> onSurface(3, 1, 1), below(3, 1, 0), outside(99, 0, 0);
    // The first question builds the mask. The captured text holds the voxel count once, so neither
    // the later questions nor the two build calls repeat the work.
    EXPECT_TRUE(model.IsAIntersectionGrid(onSurface));
    // The surface lies at z = 0, one unit above the origin at -1, so it marks layer 1 and leaves
    // layer 0 empty.
    EXPECT_FALSE(model.IsAIntersectionGrid(below));
    EXPECT_FALSE(model.IsAIntersectionGrid(outside));
    model.BuildFiberEdgeIndiceWIndexer();
    model.BuildFiberEdgeIndiceWIndexer();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "number of intersection voxels: 10\n");

    ASSERT_EQ(model.SaveVolSurfX(Path("mask.nii")), 0);
    NEWIMAGE::volume<short> mask;
    NEWIMAGE::read_volume(mask, Path("mask.nii"));
    EXPECT_EQ(mask.xsize(), 5);
    EXPECT_EQ(mask.ysize(), 2);
    EXPECT_EQ(mask.zsize(), 2);
    // The 10 lattice vertices fall in 10 different voxels, which fill layer 1 of the 5 by 2 grid.
    EXPECT_EQ(std::count(mask.raw().begin(), mask.raw().end(), short(1)), 10);
    EXPECT_EQ(mask(2, 1, 1), 1);
    EXPECT_EQ(mask.getDisplayMaximum(), 1.0f);
}

TEST_F(StripTest, HostileGridsAreRefused)
{
    CJointModel model(surfaceFile, fiberFile);
    CIndexer zero = Grid(gridFile);
    zero.SetSize(Vector3D<unsigned long>(4, 0, 4));
    CIndexer overflow = Grid(gridFile);
    // The product of these sizes wraps around to 2 in unsigned arithmetic, so a check on the
    // product alone would take the grid for a tiny one.
    overflow.SetSize(Vector3D<unsigned long>(~0ul, ~0ul, 2));
    // 1024 cubed is 1073741824 voxels. The sizes themselves are valid, so the cube table accepts
    // them and only the dense mask refuses.
    CIndexer huge = Grid(Write("huge.mhd", "Offset = 0 0 0\nElementSpacing = 1 1 1\nDimSize = 1024 1024 1024\n"));
    testing::internal::CaptureStdout();
    model.SetIndexer(zero);
    testing::internal::GetCapturedStdout();
    // The exit happens in the child process, so the same model can take the next grid.
    EXPECT_EXIT(model.CalculateFibersInsideCubics(), ::testing::ExitedWithCode(1), "Invalid grid size: 4 0 4");
    testing::internal::CaptureStdout();
    model.SetIndexer(overflow);
    testing::internal::GetCapturedStdout();
    EXPECT_EXIT(model.CalculateFibersInsideCubics(), ::testing::ExitedWithCode(1), "Invalid grid size");
    EXPECT_EXIT(model.FindSurfaceVolumeIntersection(), ::testing::ExitedWithCode(1), "Invalid grid size");
    testing::internal::CaptureStdout();
    model.SetIndexer(huge);
    testing::internal::GetCapturedStdout();
    EXPECT_EXIT(model.FindSurfaceVolumeIntersection(), ::testing::ExitedWithCode(1),
                "^Grid too large for the surface mask: 1024 1024 1024\n$");
    // A sparse cube table does not care how large the grid is.
    testing::internal::CaptureStdout();
    std::set<int> bundle;
    model.GetHalvernFibersBySidNeighborhood(0, 2, bundle);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bundle.empty());
}

TEST_F(StripTest, FibresInsideALabelVolume)
{
    CJointModel model(surfaceFile, fiberFile);
    // Label volumes need the offset but no grid: no indexer is set in this test.
    model.SetOffSet(-0.5f, -0.5f, -1);
    NEWIMAGE::volume<float> roi(6, 3, 3);
    // Fibre 0's first point (1/3, 1/3, -0.5) and fibre 4's (2/3, 2/3, -0.5) map to voxel (1, 1, 1).
    roi(1, 1, 1) = 3;
    std::list<int> touching;
    model.GetFibersInsideROI(roi, touching);
    EXPECT_EQ(AsVector(touching), (std::vector<int>{0, 4}));
    std::list<int> labelled = {7};
    model.GetFibersInsideROI(roi, labelled, 3);
    // New ids go behind the 7 that was already in the list. With a label given, the voxel's value
    // has to match it: 3 finds both fibres, 2 below finds none.
    EXPECT_EQ(AsVector(labelled), (std::vector<int>{7, 0, 4}));
    std::list<int> none;
    model.GetFibersInsideROI(roi, none, 2);
    EXPECT_TRUE(none.empty());
    std::list<int> candidates = {4, 2, 0};
    std::list<int> chosen;
    model.GetFibersInsideROI(roi, candidates, chosen);
    // The result follows the order of the candidates, not of the ids, and fibre 2 drops out
    // because it does not touch the voxel.
    EXPECT_EQ(AsVector(chosen), (std::vector<int>{4, 0}));
    std::list<int> chosenLabel;
    model.GetFibersInsideROI(roi, candidates, chosenLabel, 3);
    EXPECT_EQ(AsVector(chosenLabel), (std::vector<int>{4, 0}));

    // A voxel size of 0 maps every point outside the volume.
    roi.setdims(0, 0, 0);
    std::list<int> degenerate;
    model.GetFibersInsideROI(roi, degenerate);
    EXPECT_TRUE(degenerate.empty());
}

// ---------------------------------------------------------------- volumes

class VolumeModelTest : public StripTest
{
  protected:
    void SetUp() override
    {
        // Runs first because it sets the output type that save_volume relies on for the .nii names
        // below.
        StripTest::SetUp();
        NEWIMAGE::volume<float> seg(4, 4, 4);
        seg.setdims(1, 1, 1);
        seg(1, 1, 1) = 1;
        ASSERT_EQ(NEWIMAGE::save_volume(seg, Path("seg.nii")), 0);
        NEWIMAGE::volume<float> badSeg(2, 2, 2);
        // A voxel size of 0 on the second axis only; the other two are valid, so each axis has to
        // be checked.
        badSeg.setdims(1, 0, 1);
        ASSERT_EQ(NEWIMAGE::save_volume(badSeg, Path("badseg.nii")), 0);
    }

    // Two voxels of four frames: (0,0,0) is 0 3 0 9 and stays, (1,0,0) is 2 6 0 12
    // with mean 5.
    std::string WriteSeries(float dx)
    {
        // x runs fastest and time slowest, so each pair is one frame: voxel 0 reads 0, 3, 0, 9 and
        // voxel 1 reads 2, 6, 0, 12.
        std::vector<float> frames = {0, 2, 3, 6, 0, 0, 9, 12};
        nifti_1_header h;
        std::memset(&h, 0, sizeof h);
        h.sizeof_hdr = 348;
        h.dim[0] = 4;
        h.dim[1] = 2;
        h.dim[2] = h.dim[3] = 1;
        h.dim[4] = 4;
        h.dim[5] = h.dim[6] = h.dim[7] = 1;
        h.datatype = DT_FLOAT32;
        h.bitpix = 32;
        // Fills all the sizes with 1 first; the three spatial ones are then set, so the order
        // matters.
        for (float& p : h.pixdim) p = 1;
        h.pixdim[1] = dx;
        h.pixdim[2] = 2.0f;
        h.pixdim[3] = 3.0f;
        // 348 bytes of header and the 4 zero bytes appended below; the frames have to start
        // exactly there. With 8 floats the file is 384 bytes long.
        h.vox_offset = 352;
        std::memcpy(h.magic, "n+1", 4);
        std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
        bytes.append(4, '\0');
        bytes.append(reinterpret_cast<const char*>(frames.data()), frames.size() * sizeof(float));
        // A different name for the bad voxel size lets both series exist side by side in one test.
        return Write(dx > 0 ? "bold.nii" : "badbold.nii", bytes);
    }
};

TEST_F(VolumeModelTest, VolumesAreReadCentredAndMeasured)
{
    CJointModel model(surfaceFile, fiberFile, WriteSeries(1.5f), Path("seg.nii"));
    EXPECT_EQ(model.GetNumTimeSeries(), 4);
    NEWIMAGE::volume4D<float>& bolds = model.GetBOLDs();
    // Voxel (0, 0, 0) has a mean of 3, so centring it would have turned this 3 into 0; it keeps
    // its values.
    EXPECT_EQ(bolds(0, 0, 0, 1), 3.0f);
    EXPECT_EQ(bolds(0, 0, 0, 3), 9.0f);
    // Voxel (1, 0, 0) loses its mean of 5, so 2, 6, 0, 12 becomes -3, 1, -5, 7.
    EXPECT_EQ(bolds(1, 0, 0, 0), -3.0f);
    EXPECT_EQ(bolds(1, 0, 0, 2), -5.0f);
    EXPECT_EQ(bolds(1, 0, 0, 3), 7.0f);
    EXPECT_EQ(model.GetGM()(1, 1, 1), 1.0f);
    EXPECT_EQ(model.GetIntersectingFibersOfCell(0), (std::vector<int>{0, 0}));

    CJointModel copied(model.GetSurface(), model.GetFibers(), model.GetBOLDs(), model.GetGM());
    EXPECT_EQ(copied.GetNumTimeSeries(), 4);
    // Centring an already centred series changes it no further.
    EXPECT_EQ(copied.GetBOLDs()(1, 0, 0, 3), 7.0f);
}

TEST_F(VolumeModelTest, ModelsWithoutVolumesStartAtZero)
{
    CJointModel model(surfaceFile, fiberFile);
    EXPECT_EQ(model.GetNumTimeSeries(), 0);
    EXPECT_EQ(model.GetBOLDs().tsize(), 0);
    EXPECT_EQ(model.GetOffSet(), Vector3D<float>(0, 0, 0));
}

TEST_F(VolumeModelTest, UnusableVoxelSizesAreRefused)
{
    // The good series is paired with the bad segmentation and the other way round, so each exit
    // can be traced to one file. The message names that file and prints its three sizes, with the
    // sign of -1 kept.
    const std::string goodSeries = WriteSeries(1.5f);
    const std::string badSeries = WriteSeries(-1.0f);
    EXPECT_EXIT(CJointModel(surfaceFile, fiberFile, goodSeries, Path("badseg.nii")), ::testing::ExitedWithCode(1),
                "^Invalid voxel size in volume file .*badseg.nii: 1 0 1\n$");
    EXPECT_EXIT(CJointModel(surfaceFile, fiberFile, badSeries, Path("seg.nii")), ::testing::ExitedWithCode(1),
                "^Invalid voxel size in volume file .*badbold.nii: -1 2 3\n$");
    EXPECT_EXIT(CJointModel(surfaceFile, fiberFile, goodSeries, Path("none.nii")), ::testing::ExitedWithCode(1),
                "Can not read volume file");
}

} // namespace
