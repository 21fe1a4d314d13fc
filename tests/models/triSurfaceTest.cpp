// The surface model: loading through the checked loader, neighbour lists and
// ring order, edges, triangle geometry, the surface and edge-line files and
// the text scans of named blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkShortArray.h>

#include "legacyPolyData.h"
#include "modelsTestSupport.h"
#include "support/childRun.h"
#include "support/tempDir.h"
#include "triSurface.h"

using ZRN::CTriSurface;
using ZRN::VectorType;
using zrn_test::ChildResult;
using zrn_test::ReadFile;
using zrn_test::RunInChild;
using zrn_test::MeshText;
using zrn_test::TempDirTest;

namespace
{

// Two triangles sharing the edge 1-2.
std::vector<VectorType> StripPoints()
{
    // Corners of a unit square in the z = 0 plane. The order gives the vertex ids that the
    // expected lists below rely on.
    return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
}
// The second triangle runs along the shared edge from 2 to 1, against the first triangle's 1 to 2,
// so both normals point to +z. Its id order also fixes the neighbour order of vertex 3 and the
// numbers of edges 3 and 4 below.
const std::vector<std::vector<int>> kStripCells = {{0, 1, 2}, {2, 1, 3}};

// A 3 x 3 vertex grid (id = 3 * row + column at (column, row, 0)), each of
// its four squares split into (a, b, e) and (a, e, d).
std::vector<VectorType> GridPoints()
{
    std::vector<VectorType> points;
    // Rows form the outer loop, so ids run along x first: row 1, column 2 becomes id 5 at (2, 1,
    // 0).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            points.emplace_back(static_cast<float>(c), static_cast<float>(r), 0.0f);
    return points;
}
// Triangles 2s and 2s + 1 cover square s. The diagonal runs from a to e, so vertex 4 is joined to
// 0 and 8 but not to 2 and 6; the two-step rings below depend on that.
const std::vector<std::vector<int>> kGridCells = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4},
                                                  {3, 4, 7}, {3, 7, 6}, {4, 5, 8}, {4, 8, 7}};

// Both helpers write their mesh under a fixed name and hand back the path. A second call in the
// same test rewrites the same file, so a changed mesh needs a name of its own.
class SurfaceTest : public TempDirTest
{
  protected:
    std::string Strip() { return Write("strip.vtk", MeshText(StripPoints(), kStripCells)); }
    std::string Grid() { return Write("grid.vtk", MeshText(GridPoints(), kGridCells)); }
};

// Copies a list in its own order, so that a comparison checks the sequence of ids and not just
// which ids are present.
std::vector<int> AsVector(const std::list<int>& values)
{
    return std::vector<int>(values.begin(), values.end());
}

// Neighbours are gathered triangle by triangle, the other two corners in the triangle's id order,
// and an id already listed is passed over. Vertex 1 meets 0 and 2 in triangle 0, then 2 again and
// 3 in triangle 1, which gives [0, 2, 3]. Vertex 3 appears in (2, 1, 3) alone and gets [2, 1], not
// the sorted order.
TEST_F(SurfaceTest, NeighbourListsKeepFirstMetOrder)
{
    CTriSurface strip(Strip());
    strip.BuildNeighbors();
    const std::vector<std::vector<int>> points = {{1, 2}, {0, 2, 3}, {0, 1, 3}, {2, 1}};
    const std::vector<std::vector<int>> cells = {{0}, {0, 1}, {0, 1}, {1}};
    for (int v = 0; v < 4; ++v)
    {
        std::list<int> ring;
        strip.GetNeighboringPointsOfPoint(v, ring, 1);
        EXPECT_EQ(AsVector(ring), points[v]) << "vertex " << v;
        EXPECT_EQ(AsVector(strip.GetNeighboringCellsOfPoint(v)), cells[v]) << "vertex " << v;
    }
    // A repeated build just reports that the lists exist. It runs in a child process so that its
    // output can be captured.
    const ChildResult again = RunInChild([&] { strip.BuildNeighbors(); });
    EXPECT_EQ(again.out, "neighbors have been built.\n");
}

TEST_F(SurfaceTest, DegenerateTriangleMakesItsVertexItsOwnNeighbour)
{
    CTriSurface surface(Write("degenerate.vtk", MeshText(StripPoints(), {{0, 0, 1}})));
    surface.BuildNeighbors();
    std::list<int> ring;
    surface.GetNeighboringPointsOfPoint(0, ring, 1);
    // Range 1 hands out the neighbour list as stored, with the vertex itself and its repeat. The
    // triangle is still listed once for the vertex, although it names it twice.
    EXPECT_EQ(AsVector(ring), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(AsVector(surface.GetNeighboringCellsOfPoint(0)), std::vector<int>{0});
    // The ring calls append, so the list has to be emptied before the next comparison.
    ring.clear();
    // From range 2 on, the search counts the centre as seen and takes a vertex once, so the two
    // zeros vanish and 1 alone is left.
    surface.GetNeighboringPointsOfPoint(0, ring, 2);
    EXPECT_EQ(AsVector(ring), std::vector<int>{1});
}

// The ring of a range holds every vertex from one step up to that many steps, nearest first. For
// centre 0 and range 2, step one gives 1, 4, 3; then vertex 1 adds 2 and 5, vertex 4 adds 7 and 8,
// and vertex 3 adds 6.
TEST_F(SurfaceTest, RingsAreBreadthFirstInNeighbourOrder)
{
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    // Neighbour lists of the grid: 0 [1 4 3], 1 [0 4 2 5], 2 [1 5], 3 [0 4 7 6],
    // 4 [0 1 3 5 7 8], 5 [1 2 4 8], 6 [3 7], 7 [3 4 6 8], 8 [4 5 7].
    struct
    {
        int centre, range;
        std::vector<int> ring;
    } cases[] = {
        {0, 1, {1, 4, 3}},
        {0, 2, {1, 4, 3, 2, 5, 7, 8, 6}},
        {2, 3, {1, 5, 0, 4, 8, 3, 7}},
        {2, 9, {1, 5, 0, 4, 8, 3, 7, 6}},
        {4, 2, {0, 1, 3, 5, 7, 8, 2, 6}},
    };
    for (const auto& c : cases)
    {
        // A fresh list for each case, since the call adds to whatever the list already holds.
        std::list<int> ring;
        grid.GetNeighboringPointsOfPoint(c.centre, ring, c.range);
        EXPECT_EQ(AsVector(ring), c.ring) << "centre " << c.centre << " range " << c.range;
    }
    // Appended, never cleared; earlier entries are not taken as seen.
    std::list<int> twice{8};
    grid.GetNeighboringPointsOfPoint(6, twice, 1);
    grid.GetNeighboringPointsOfPoint(6, twice, 1);
    EXPECT_EQ(AsVector(twice), (std::vector<int>{8, 3, 7, 3, 7}));

    // Unlike the ring call, this one empties its target first: 42 is gone from the result. It
    // returns the vertices at exactly the given distance. From vertex 2, step one reaches 1 and 5,
    // step two 0, 4 and 8, step three 3 and 7, and step four 6.
    std::list<int> outer{42};
    grid.GetNbrsOfPointOnRange(2, outer, 3);
    EXPECT_EQ(AsVector(outer), (std::vector<int>{3, 7}));
    grid.GetNbrsOfPointOnRange(2, outer, 4);
    EXPECT_EQ(AsVector(outer), std::vector<int>{6});
    // A distance beyond the farthest vertex is no error; it leaves the target empty, without the 6
    // from the call before.
    grid.GetNbrsOfPointOnRange(2, outer, 5);
    EXPECT_TRUE(outer.empty());
}

TEST_F(SurfaceTest, StripRingsOfTheWorkedExample)
{
    CTriSurface strip(Strip());
    strip.BuildNeighbors();
    std::list<int> ring;
    strip.GetNeighboringPointsOfPoint(0, ring, 2);
    EXPECT_EQ(AsVector(ring), (std::vector<int>{1, 2, 3}));
    std::list<int> outer;
    // Vertex 3 shares no triangle with vertex 0, so it first appears at distance 2, while 1 and 2
    // belong to distance 1.
    strip.GetNbrsOfPointOnRange(0, outer, 2);
    EXPECT_EQ(AsVector(outer), std::vector<int>{3});
    strip.GetNbrsOfPointOnRange(0, outer, 3);
    EXPECT_TRUE(outer.empty());
}

TEST_F(SurfaceTest, ValueLimitedRingsAndFlaggedGrowth)
{
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    // Vertices 0, 1, 2, 5 and 8 hold the value 1. The search passes through matching vertices
    // alone: from 0 it enters 1, from 1 it enters 2 and 5, and from 5 it enters 8. Without the
    // limit 8 would be two steps away through vertex 4; here it takes all three.
    std::vector<int> values = {1, 1, 1, 0, 0, 1, 0, 0, 1};
    std::vector<float> floatValues(values.begin(), values.end());
    std::list<int> ring;
    grid.GetNeighboringPointsOfPoint(0, ring, values, 1, 3);
    EXPECT_EQ(AsVector(ring), (std::vector<int>{1, 2, 5, 8}));
    ring.clear();
    grid.GetNeighboringPointsOfPoint(0, ring, floatValues, 1.0f, 3);
    EXPECT_EQ(AsVector(ring), (std::vector<int>{1, 2, 5, 8}));
    ring.clear();
    // The value asked for is the argument, not the centre's own. Of the neighbours 0, 1, 3, 5, 7,
    // 8 of vertex 4, just 3 and 7 hold 0.
    grid.GetNeighboringPointsOfPoint(4, ring, values, 0, 1);
    EXPECT_EQ(AsVector(ring), (std::vector<int>{3, 7}));

    std::list<int> sources{0}, grown;
    // One flag per vertex, read and written by the call. Vertex 4 is closed beforehand, so growth
    // from 0 takes 1 and 3 and leaves 4 out.
    std::vector<bool> available(9, true);
    available[4] = false;
    grid.GetNeighboringPoints(sources, grown, available);
    EXPECT_EQ(AsVector(grown), (std::vector<int>{1, 3}));
    // The call clears the flags of the vertices it took and of the source 0 as well, so a
    // following growth step with the same flags cannot take them again.
    EXPECT_EQ(available, (std::vector<bool>{false, false, true, false, false, true, true, true, true}));
}

TEST_F(SurfaceTest, TrianglesOfVerticesAndRings)
{
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    EXPECT_EQ(AsVector(grid.GetNeighboringCellsOfPoint(4)), (std::vector<int>{0, 1, 3, 4, 6, 7}));
    std::list<int> vertices{2, 4};
    // The vector form appends without looking at what is there: the 2 put in beforehand stays, and
    // triangle 2, met again at vertex 2, is added a second time. The set form also keeps its old
    // entry, 99, but merges repeats.
    std::vector<int> cells{2};
    grid.GetNeighboringCellsOfPoints(vertices, cells);
    EXPECT_EQ(cells, (std::vector<int>{2, 2, 0, 1, 3, 4, 6, 7}));
    std::set<int> cellSet{99};
    grid.GetNeighboringCellsOfPoints(vertices, cellSet);
    EXPECT_EQ(cellSet, (std::set<int>{0, 1, 2, 3, 4, 6, 7, 99}));

    std::vector<int> ringCells;
    // The result covers the triangles around the ring vertices: 1, 4, 5 around vertex 3 and 4, 5,
    // 7 around vertex 7. In this form the vector too holds the shared 4 and 5 once.
    grid.GetNeighboringCellsOfPoint(6, ringCells, 1); // ring 1 of 6 is [3, 7]
    EXPECT_EQ(ringCells, (std::vector<int>{1, 4, 5, 7}));
    std::set<int> ringCellSet;
    grid.GetNeighboringCellsOfPoint(6, ringCellSet, 1);
    EXPECT_EQ(ringCellSet, (std::set<int>{1, 4, 5, 7}));
}

TEST_F(SurfaceTest, EdgeTable)
{
    CTriSurface strip(Strip());
    EXPECT_EQ(strip.GetNumOfEdges(), 0);
    const ChildResult build = RunInChild([&] { strip.BuildEdge(); });
    EXPECT_EQ(build.out, "build edges...done.\n");
    // The build above ran in a child process and left this object without edges, so it is repeated
    // here for the checks that follow.
    strip.BuildEdge();
    struct
    {
        // Edges are numbered as met, each triangle giving first-second, first-third and
        // second-third corner. Triangle (2, 1, 3) finds its 2-1 already stored as edge 2 with the
        // smaller id first, so it fills that edge's second cell and adds 2-3 and 1-3. A second
        // cell of -1 marks a border edge.
        int p1, p2, c1, c2;
    } expected[] = {{0, 1, 0, -1}, {0, 2, 0, -1}, {1, 2, 0, 1}, {2, 3, 1, -1}, {1, 3, 1, -1}};
    ASSERT_EQ(strip.GetNumOfEdges(), 5);
    for (int e = 0; e < 5; ++e)
    {
        ZRN::CEdgeInfoType& edge = strip.GetEdge(e);
        EXPECT_EQ(edge.pointId1, expected[e].p1) << "edge " << e;
        EXPECT_EQ(edge.pointId2, expected[e].p2) << "edge " << e;
        EXPECT_EQ(edge.cellId1, expected[e].c1) << "edge " << e;
        EXPECT_EQ(edge.cellId2, expected[e].c2) << "edge " << e;
    }
    EXPECT_EQ(strip.GetCellEdges(0), (std::vector<int>{0, 1, 2}));
    // A triangle's edges stand in the order of its corner pairs, so the shared edge 2 comes last
    // for triangle 0 and first for triangle 1.
    EXPECT_EQ(strip.GetCellEdges(1), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(strip.GetPointEdges(2), (std::set<int>{1, 2, 3}));
    const ChildResult again = RunInChild([&] { strip.BuildEdge(); });
    EXPECT_EQ(again.out, "edges have been built.\n");

    // An edge of three triangles keeps the first two.
    CTriSurface fin(Write("fin.vtk", MeshText({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                                              {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}})));
    fin.BuildEdge();
    EXPECT_EQ(fin.GetEdge(0).cellId1, 0);
    EXPECT_EQ(fin.GetEdge(0).cellId2, 1);
    // The third triangle on edge 0-1 is left out of that edge and does not list it either, so it
    // has two edges instead of three. Code that walks a triangle's edges must go by the size of
    // the list.
    EXPECT_EQ(fin.GetCellEdges(2).size(), 2u);

    ZRN::CEdgeInfoType fresh, pair(7, 3);
    EXPECT_EQ(fresh.cellId1, -1);
    EXPECT_EQ(pair.cellId2, -1);
    pair.Sort();
    EXPECT_EQ(pair.pointId1, 3);
    // The pair (5, 2) sorts before (1, 3) because the second ids, 2 and 3, are compared ahead of
    // the first ones, and as given. Ends should be put in order with Sort before edges are
    // compared.
    EXPECT_TRUE(ZRN::CEdgeInfoType(5, 2) < ZRN::CEdgeInfoType(1, 3));
}

TEST_F(SurfaceTest, TriangleGeometry)
{
    CTriSurface grid(Grid());
    EXPECT_FLOAT_EQ(grid.GetCellArea(0), 0.5f);
    EXPECT_EQ(grid.GetCellNormal(0), VectorType(0, 0, 1));
    // The range is half open: the end index 5 is not added, so three triangles of 0.5 make 1.5.
    EXPECT_FLOAT_EQ(grid.GetCellsTotalArea(2, 5), 1.5f); // triangles 2, 3 and 4
    EXPECT_FLOAT_EQ(grid.GetCellsTotalArea(ZRN::CellIDsType{0, 7}), 1.0f);

    // Collinear, repeated-vertex and sliver triangles have an area of 0 or
    // more, never NaN.
    CTriSurface slivers(Write("slivers.vtk",
                              MeshText({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1e-7f, 0}, {3.3f, 1e-6f, 0.7f},
                                        {6.6f, 2e-6f, 1.4f}},
                                       {{0, 1, 2}, {0, 0, 1}, {0, 2, 3}, {0, 4, 5}, {2, 1, 0}})));
    // The input mixes exact and near cases: a line of three points in both directions, a repeated
    // corner, a point 1e-7 off the line, and two points in line with the origin whose coordinates
    // have no exact float form.
    for (int t = 0; t < slivers.GetNumOfCells(); ++t)
    {
        const float area = slivers.GetCellArea(t);
        EXPECT_TRUE(std::isfinite(area) && area >= 0) << "triangle " << t << " area " << area;
    }
    // Triangle 1 names vertex 0 twice and has no area. A total of 0 draws a warning on the error
    // stream but is still returned, and the process goes on.
    const ChildResult zero = RunInChild([&] { std::cout << slivers.GetCellsTotalArea(ZRN::CellIDsType{1}); });
    EXPECT_EQ(zero.err, "Warning, area is 0 !!!!\n");
    EXPECT_EQ(zero.out, "0");
}

TEST_F(SurfaceTest, LabelsToTrianglesAndNearestVertex)
{
    CTriSurface grid(Grid());
    struct
    {
        // Labels of vertices 0, 1 and 4, the corners of triangle 0, and the label the triangle
        // should get. Two equal labels win wherever they stand; three different ones still give a
        // result, here 6.
        int la, lb, lc, expected;
    } votes[] = {{5, 6, 7, 6}, {5, 6, 6, 6}, {5, 6, 5, 5}, {5, 5, 7, 5}};
    for (const auto& v : votes)
    {
        grid.SetPointLabel(0, v.la), grid.SetPointLabel(1, v.lb), grid.SetPointLabel(4, v.lc);
        grid.WarpPointLabel2CellLabel();
        EXPECT_EQ(grid.GetCellLabel(0), v.expected) << v.la << " " << v.lb << " " << v.lc;
    }
    VectorType between(1, 1.5f, 0); // vertices 4 and 7 are equally near
    // On equal distance the lower id wins.
    EXPECT_EQ(grid.FindClosestSurfaceID(between), 4);
    VectorType far(2000000, 0, 0);
    // A point too far from the surface yields -1 rather than the nearest vertex, so a caller has
    // to test the result before using it as an index.
    EXPECT_EQ(grid.FindClosestSurfaceID(far), -1);
    std::list<int> labelled;
    // The last round left 5, 5 and 7 on vertices 0, 1 and 4; the others still have the initial
    // label 0. The target list must be empty on entry, or the process ends.
    grid.GetPointsWithLabel(0, labelled);
    EXPECT_EQ(AsVector(labelled), (std::vector<int>{2, 3, 5, 6, 7, 8}));
}

// The exact bytes of a saved strip, down to the blank after "surface". In "POLYGONS 2 8" the 8
// counts all the numbers of the block: two triangles of one count and three ids each.
const char* kStripSaved = "# vtk DataFile Version 2.0\nBrain surface \nASCII\nDATASET POLYDATA\nPOINTS 4 FLOAT\n"
                          "0 0 0\n1 0 0\n0 1 0\n1 1 0\nPOLYGONS 2 8\n3 0 1 2\n3 2 1 3\n";

TEST_F(SurfaceTest, SaveAsWritesTheBlocksThatAreAsked)
{
    CTriSurface strip(Strip());
    strip.SaveAs(Path("plain.vtk"));
    EXPECT_EQ(ReadFile(Path("plain.vtk")), kStripSaved);

    strip.NeedPointsColor(true);
    strip.SetPointColor(1, VectorType(0.5f, 1, 0.25f));
    strip.SaveAs(Path("colour.vtk"));
    EXPECT_EQ(ReadFile(Path("colour.vtk")), std::string(kStripSaved) +
                                                    "POINT_DATA 4\nCOLOR_SCALARS PointColor  3 \n0 0 0\n0.5 1 0.25\n"
                                                    "0 0 0\n0 0 0\n");
    // The flag stays set between saves, so it is cleared to keep the colour block out of the next
    // file.
    strip.NeedPointsColor(false);

    // Added as b, then a, but expected in the file as a, then b: named arrays are written in name
    // order, not in the order they were added.
    std::vector<float> b = {1, 2, 3, 4}, a = {0.5f, 0, 0, -1}, cellValues = {7, 8};
    std::vector<ZRN::Vector3D<float>> vectors(4, ZRN::Vector3D<float>(1, 0, 0)), cellVectors(2);
    strip.AddPointDataScalar(b, "b");
    strip.AddPointDataScalar(a, "a");
    strip.AddPointDataVector(vectors, "dir");
    strip.AddCellDataScalar(cellValues, "area");
    strip.AddCellDataVector(cellVectors, "axis");
    // Labels are stored whether or not they are to be saved; the Need calls further down decide if
    // their blocks are written.
    strip.SetPointLabel(3, 9);
    strip.SetCellLabel(1, -2);
    strip.NeedPointsLabel(true);
    strip.NeedCellsLabel(true);
    strip.SaveAs(Path("named.vtk"));
    EXPECT_EQ(ReadFile(Path("named.vtk")),
              std::string(kStripSaved) +
                  "POINT_DATA 4\nSCALARS PointLabel int\nLOOKUP_TABLE default\n0\n0\n0\n9\n"
                  "SCALARS a float\n LOOKUP_TABLE default\n0.5\n0\n0\n-1\n"
                  "SCALARS b float\n LOOKUP_TABLE default\n1\n2\n3\n4\n"
                  "VECTORS dir FLOAT\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n"
                  "CELL_DATA 2\nSCALARS CellLabel int 1\nLOOKUP_TABLE default\n0\n-2\n"
                  "SCALARS area float\n LOOKUP_TABLE default\n7\n8\n"
                  "VECTORS axis FLOAT\n0 0 0\n0 0 0\n");

    // These add to the flags and arrays already set, so the file holds all the blocks at once.
    strip.NeedPointsNormal(true);
    strip.NeedPointsCurvature(true);
    strip.NeedPointsColor(true);
    strip.SaveAs(Path("all.vtk"));
    // VTK's own reader takes every block the surface writes.
    std::string problem;
    vtkSmartPointer<vtkPolyData> read = ZRN::ReadCheckedPolyData(Path("all.vtk"), problem, true);
    ASSERT_TRUE(read) << problem;
    // Arrays are looked up by the names exactly as they stand in the file, odd spelling included.
    // Changing a name in the writer makes the lookup here fail.
    for (const char* name : {"PointColor", "PointNormal", "Maximudata->Curvature", "PointLabel", "a", "b", "dir"})
        EXPECT_TRUE(read->GetPointData()->GetAbstractArray(name)) << name;
    for (const char* name : {"CellLabel", "area", "axis"})
        EXPECT_TRUE(read->GetCellData()->GetAbstractArray(name)) << name;
    EXPECT_EQ(read->GetPointData()->GetArray("PointLabel")->GetComponent(3, 0), 9);
}

TEST_F(SurfaceTest, NormalsAndCurvatureComeFromTheFile)
{
    // A pyramid: four base corners and a raised apex.
    CTriSurface pyramid(Write("pyramid.vtk", MeshText({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 1}},
                                                      {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}})));
    // Until normals are asked for, each vertex has the zero vector.
    EXPECT_EQ(pyramid.GetPointNormal(4), VectorType());
    // The argument decides just about saving; the normals are worked out even with false. The four
    // sides lean outwards evenly, so x and y cancel at the apex and a unit normal along z remains.
    pyramid.NeedPointsNormal(false);
    const VectorType apexNormal = pyramid.GetPointNormal(4);
    EXPECT_NEAR(apexNormal.x, 0, 1e-6);
    EXPECT_NEAR(apexNormal.y, 0, 1e-6);
    EXPECT_NEAR(apexNormal.z, 1, 1e-6);
    pyramid.NeedPointsCurvature(false);
    EXPECT_TRUE(std::isfinite(pyramid.GetPointCurvature(4)));
    EXPECT_NE(pyramid.GetPointCurvature(4), 0.0f);
    // Only the flags decide what is saved: both were cleared.
    pyramid.SaveAs(Path("out.vtk"));
    EXPECT_EQ(ReadFile(Path("out.vtk")).find("POINT_DATA"), std::string::npos);
}

TEST_F(SurfaceTest, TextScansReadNamedBlocks)
{
    CTriSurface strip(Strip());
    std::vector<float> folding = {-1, 1, 1, -1};
    strip.AddPointDataScalar(folding, "SulciORGyri");
    strip.SetPointLabel(2, 5);
    strip.NeedPointsLabel(true);
    strip.SetPointColor(0, VectorType(0.25f, 0.5f, 1));
    strip.NeedPointsColor(true);
    strip.SaveAs(Path("folded.vtk"));

    CTriSurface folded(Path("folded.vtk"));
    // With -1 the scan finds the start of the values itself, past the LOOKUP_TABLE line that
    // stands between the array's header and its numbers.
    folded.ReadPointDataScalar("SulciORGyri", -1);
    EXPECT_EQ(folded.GetPointDataScalar("SulciORGyri"), folding);
    folded.ReadPointLabel("Label", -1); // the first later line holding "Label": "SCALARS PointLabel int"
    EXPECT_EQ(folded.GetAllPointLabel(), (std::vector<int>{0, 0, 5, 0}));
    folded.ReadPointColor("PointColor", -1);
    EXPECT_EQ(folded.GetPointColor(0), VectorType(0.25f, 0.5f, 1));

    CTriSurface plain(Strip());
    // A name that is not in the file still creates the array, with one zero per vertex, so the
    // getter that follows finds it instead of ending the process. Labels behave differently, as
    // shown below.
    plain.ReadPointDataScalar("SulciORGyri", -1);
    EXPECT_EQ(plain.GetPointDataScalar("SulciORGyri"), std::vector<float>(4, 0.0f));
    plain.SetPointLabel(1, 3);
    plain.ReadPointLabel("Nothing", 0); // not found: labels keep their values
    EXPECT_EQ(plain.GetPointLabel(1), 3);
}

// A surface that VTK's writer saved in BINARY: the scan finds the array by
// the same name rule and reads it by its declared type and byte order.
TEST_F(SurfaceTest, BinaryScansReadArraysByTheirType)
{
    vtkNew<vtkPolyDataReader> reader;
    // The temporary path string lives until the end of this statement, which is enough because the
    // reader keeps its own copy of the name.
    reader->SetFileName(Grid().c_str());
    reader->Update();
    // The reader owns this data, so it has to outlive every use of the pointer, including the
    // writes in the loop below.
    vtkPolyData* grid = reader->GetOutput();
    std::vector<float> folding;
    vtkNew<vtkFloatArray> sulci;
    sulci->SetName("SulciORGyri");
    vtkNew<vtkShortArray> labels;
    labels->SetName("PointLabel");
    vtkNew<vtkDoubleArray> directions;
    directions->SetName("Direction");
    directions->SetNumberOfComponents(3);
    for (int i = 0; i < 9; ++i)
    {
        folding.push_back(i % 2 ? 1.0f : -1.0f);
        sulci->InsertNextValue(folding.back());
        // Negative two-byte values show whether size, sign and byte order are respected: vertex 8
        // must come back as -24.
        labels->InsertNextValue(static_cast<short>(-3 * i));
        directions->InsertNextTuple3(i, 0.5, -i);
    }
    // An array that is merely added is written by VTK inside a FIELD block, while the active
    // scalars and vectors get SCALARS and VECTORS blocks. The scan thus meets each form.
    grid->GetPointData()->AddArray(labels);
    grid->GetPointData()->SetScalars(sulci);
    grid->GetPointData()->SetVectors(directions);
    vtkNew<vtkFloatArray> area;
    area->SetName("Area");
    for (int i = 0; i < 8; ++i)
        area->InsertNextValue(0.5f * i);
    grid->GetCellData()->SetScalars(area);
    for (const zrn_test::WriterLayout& layout : zrn_test::kWriterLayouts)
    {
        const std::string path = Path(std::string("binary") + layout.name + ".vtk");
        ASSERT_TRUE(zrn_test::WriteWithVtk(grid, path, layout));

        CTriSurface surface(path);
        surface.ReadPointDataScalar("SulciORGyri", -1);
        EXPECT_EQ(surface.GetPointDataScalar("SulciORGyri"), folding) << layout.name;
        surface.ReadCellDataScalar("Area", -1);
        EXPECT_EQ(surface.GetCellDataScalar("Area")[7], 3.5f) << layout.name;
        if (!layout.binary)
            continue; // VTK's ASCII layout of several values a line is no subject of the skip rule
        surface.ReadPointLabel("PointLabel", -1);
        EXPECT_EQ(surface.GetPointLabel(8), -24) << layout.name;
        surface.ReadPointDataVector("Direction", -1);
        EXPECT_EQ(surface.GetPointDataVector("Direction")[4], VectorType(4, 0.5f, -4)) << layout.name;
        // An unknown name gives zeros in a binary file as well, just as in a text file.
        surface.ReadPointDataScalar("Nothing", -1);
        EXPECT_EQ(surface.GetPointDataScalar("Nothing"), std::vector<float>(9, 0.0f)) << layout.name;
    }
}

// What the joint model builds from one read of the file equals what the
// surface builds from its own reads.
TEST_F(SurfaceTest, OneReadOfTheFileServesModelNormalsAndScan)
{
    CTriSurface strip(Strip());
    std::vector<float> folding = {-1, 1, 1, -1};
    strip.AddPointDataScalar(folding, "SulciORGyri");
    strip.SaveAs(Path("folded.vtk"));
    const std::string fileName = Path("folded.vtk");

    // This one read supplies both the parsed mesh and the raw bytes. The bytes serve the text
    // scan, which works on the file's text and not on the mesh.
    ZRN::CPolyDataFile file = ZRN::ReadCheckedPolyDataFileOrExit(fileName, false);
    EXPECT_EQ(file.bytes, ReadFile(fileName));
    CTriSurface fromMemory(fileName, file.polyData);
    CTriSurface fromFile(fileName);
    ASSERT_EQ(fromMemory.GetNumOfPoints(), fromFile.GetNumOfPoints());
    ASSERT_EQ(fromMemory.GetNumOfCells(), fromFile.GetNumOfCells());
    EXPECT_EQ(fromMemory.GetFileName(), fileName);
    // Passing the mesh lets the normals be built from it; the call without it reads the file
    // again. The input is the same, so the results are compared for exact equality.
    fromMemory.NeedPointsNormal(true, file.polyData);
    fromFile.NeedPointsNormal(true);
    for (int i = 0; i < fromFile.GetNumOfPoints(); ++i) {
        EXPECT_EQ(fromMemory.GetPointCoords(i), fromFile.GetPointCoords(i));
        EXPECT_EQ(fromMemory.GetPointNormal(i), fromFile.GetPointNormal(i));
    }
    for (int i = 0; i < fromFile.GetNumOfCells(); ++i) EXPECT_EQ(fromMemory.GetCell(i), fromFile.GetCell(i));

    // Found, found after no skipping, and past the block (zeros).
    for (int skipLines : {-1, 0, 1000}) {
        // This form scans the bytes in memory, the next line scans the file on disk.
        fromMemory.ReadPointDataScalar("SulciORGyri", skipLines, file.bytes);
        fromFile.ReadPointDataScalar("SulciORGyri", skipLines);
        EXPECT_EQ(fromMemory.GetPointDataScalar("SulciORGyri"), fromFile.GetPointDataScalar("SulciORGyri"))
            << "skipping " << skipLines;
    }
    // The last round skipped 1000 lines, more than the file has. The zeros also show that a scan
    // replaces what the round before had stored under the name.
    EXPECT_EQ(fromMemory.GetPointDataScalar("SulciORGyri"), std::vector<float>(4, 0.0f));
}

TEST_F(SurfaceTest, CopiesAreDeep)
{
    CTriSurface original(Grid());
    original.BuildNeighbors();
    CTriSurface copy(original);
    copy.SetPointLabel(0, 4);
    copy.SetPointComponent(0, 2, 5.0f);
    EXPECT_EQ(original.GetPointLabel(0), 0);
    EXPECT_EQ(original.GetPointComponent(0, 2), 0.0f);
    EXPECT_EQ(copy.GetPointComponent(0, 2), 5.0f);
    std::list<int> ring;
    // The neighbour lists were copied too, so the copy answers without a BuildNeighbors of its
    // own.
    copy.GetNeighboringPointsOfPoint(0, ring, 1);
    EXPECT_EQ(AsVector(ring), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(copy.GetFileName(), original.GetFileName());
}

TEST_F(SurfaceTest, EdgeLineFile)
{
    CTriSurface strip(Strip());
    strip.BuildEdge();
    std::vector<bool> tag = {true, false, false, true};
    strip.WriteLineBorders(tag, Path("edges.vtk"));
    // Points and header are the same as in a saved surface; just the part from POLYGONS on is
    // replaced by the lines.
    const std::string head = std::string(kStripSaved).substr(0, std::string(kStripSaved).find("POLYGONS"));
    EXPECT_EQ(ReadFile(Path("edges.vtk")), head + "LINES 2 6\n2 0 1\n2 2 3\n");
    // Flags beyond the edge table name no edge.
    std::vector<bool> tooMany(7, true);
    strip.WriteLineBorders(tooMany, Path("all.vtk"));
    EXPECT_EQ(ReadFile(Path("all.vtk")), head + "LINES 5 15\n2 0 1\n2 0 2\n2 1 2\n2 2 3\n2 1 3\n");
    std::string problem;
    vtkSmartPointer<vtkPolyData> read = ZRN::ReadCheckedPolyData(Path("all.vtk"), problem, false);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->GetNumberOfLines(), 5);
}

struct FatalCase
{
    const char* name;
    std::function<void(CTriSurface&, const std::string& dir)> call;
    int exitCode;
    const char* out;
    // Null where the message contains the temporary directory, which is unknown when the table is
    // built; the loop then puts the text together itself.
    const char* err;
};

TEST_F(SurfaceTest, MisuseEndsTheProcessWithTheMessage)
{
    const std::string strip = Strip();
    const FatalCase cases[] = {
        {"unknown array", [](CTriSurface& s, const std::string&) { s.GetPointDataScalar("nothing"); }, 1, "",
         "No such datanothing\n"},
        {"empty cell array",
         [](CTriSurface& s, const std::string&) {
             // An empty cell array can be added, but the getter treats it as absent, so the exit
             // comes from the second call.
             std::vector<float> none;
             s.AddCellDataScalar(none, "e");
             s.GetCellDataScalar("e");
         },
         1, "", "No such datae\n"},
        {"short array",
         [](CTriSurface& s, const std::string&) {
             // Point arrays are checked against the vertex count when they are added: 3 values for
             // 4 vertices end the process here. Cell arrays are checked later, on saving.
             std::vector<float> three(3);
             s.AddPointDataScalar(three, "x");
         },
         1, "", "Number of elements are not consist\nPoint number should be :4\n"},
        {"points target",
         [](CTriSurface& s, const std::string&) {
             // The label queries insist on an empty target, unlike the ring calls, which append to
             // it.
             std::list<int> full{1};
             s.GetPointsWithLabel(0, full);
         },
         1, "", "Error: target not empty!\n"},
        {"cells target",
         [](CTriSurface& s, const std::string&) {
             std::list<int> full{1};
             s.GetCellsWithLabel(0, full);
         },
         1, "", "Error: target not empty\n"},
        {"bad id read",
         [](CTriSurface& s, const std::string&) {
             // Reading a bad id or component reports it and yields -1 without ending the process,
             // whereas writing one is fatal. The order of the two messages rests on the operands
             // of << being evaluated from left to right, as C++17 guarantees.
             std::cout << s.GetPointComponent(4, 0) << " " << s.GetPointComponent(3, 3) << " "
                       << s.GetPointComponent(3, 1);
         },
         0, "-1 -1 1", "Bad point id, valid range 0~4\nBad component number, valid id is 0~2\n"},
        {"bad id write", [](CTriSurface& s, const std::string&) { s.SetPointComponent(-1, 0, 1); }, 1, "",
         "Bad point id, valid range 0~4\n"},
        {"bad component write", [](CTriSurface& s, const std::string&) { s.SetPointComponent(0, 3, 1); }, 1, "",
         "Bad component number, valid id is 0~2\n"},
        {"ring of no vertex",
         [](CTriSurface& s, const std::string&) {
             std::list<int> ring;
             s.BuildNeighbors();
             s.GetNeighboringPointsOfPoint(4, ring, 2);
         },
         1, "Invalid pointid :4\n", ""},
        {"ring of range 0",
         [](CTriSurface& s, const std::string&) {
             std::list<int> ring;
             // The neighbour lists were not built, yet the message is about the range: the range
             // is checked before the lists matter.
             s.GetNeighboringPointsOfPoint(0, ring, 0);
         },
         1, "", "unaccepted range, it should >=1\n"},
        {"value ring of range 0",
         [](CTriSurface& s, const std::string&) {
             std::list<int> ring;
             std::vector<int> values(4);
             s.GetNeighboringPointsOfPoint(0, ring, values, 0, 0);
         },
         1, "", "unaccepted range, it should >=1\n"},
        {"outer ring of range 0",
         [](CTriSurface& s, const std::string&) {
             std::list<int> ring;
             s.GetNbrsOfPointOnRange(0, ring, 0);
         },
         1, "", "unaccepted range, it should >0\n"},
        {"save into no directory", [](CTriSurface& s, const std::string& d) { s.SaveAs(d + "/no/such.vtk"); }, 1, "",
         nullptr},
    };
    for (const FatalCase& c : cases)
    {
        // A fresh surface for each case, so that arrays or labels from one cannot affect the next.
        CTriSurface surface(strip);
        const ChildResult child = RunInChild([&] { c.call(surface, Path("")); });
        EXPECT_TRUE(child.exited) << c.name;
        EXPECT_EQ(child.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(child.out, c.out) << c.name;
        if (c.err)
            EXPECT_EQ(child.err, c.err) << c.name;
        else
            EXPECT_EQ(child.err, "Can not create file :" + Path("") + "/no/such.vtk\n") << c.name;
    }
}

// A scan reads the file anew: one replaced by a FIFO without a writer ends
// the process at once with the scan's message (the alarm ends a child that
// blocks).
TEST_F(SurfaceTest, ScanOfAFileNoLongerRegularDoesNotBlock)
{
    const std::string path = Strip();
    CTriSurface surface(path);
    // The path must be free first, because mkfifo fails on an existing name.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const ChildResult fifo = RunInChild([&] {
        ::alarm(5);
        surface.ReadPointDataScalar("SulciORGyri", -1);
    });
    // If the scan blocked, the alarm's signal would kill the child and this flag would be false.
    // The exit code alone would not tell the two apart as clearly.
    EXPECT_TRUE(fifo.exited);
    EXPECT_EQ(fifo.exitCode, 1);
    EXPECT_EQ(fifo.err, "can not open file " + path + "\n");
}

TEST_F(SurfaceTest, BadArraysNeverTruncateTheInputFile)
{
    const std::string path = Strip();
    const std::string before = ReadFile(path);
    CTriSurface strip(path);
    std::vector<float> wrong = {1, 2, 3};
    // Three values for two triangles are accepted here; the mismatch is found when saving.
    strip.AddCellDataScalar(wrong, "w");
    // Save writes to the file the surface was loaded from. The arrays have to be checked before
    // that file is opened for writing, since opening would already empty it.
    const ChildResult child = RunInChild([&] { strip.Save(); });
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(child.err, "Can not save " + path + ": cell data w holds 3 values, 2 expected\n");
    EXPECT_EQ(ReadFile(path), before);

    CTriSurface other(path);
    std::vector<float> right(4);
    other.AddPointDataScalar(right, "r");
    // The array had the right size when it was added and shrinks afterwards, so the check on
    // adding cannot catch it and Save has to count again.
    other.GetPointDataScalar("r").resize(2); // through the returned reference
    EXPECT_EQ(RunInChild([&] { other.Save(); }).exitCode, 1);
    EXPECT_EQ(ReadFile(path), before);

    ::remove(path.c_str());
    // The loaded surface is of no help here: a label scan opens the file anew and ends the process
    // when it is gone.
    const ChildResult scan = RunInChild([&] { other.ReadCellLabel("x", -1); });
    EXPECT_EQ(scan.exitCode, 1);
    EXPECT_EQ(scan.err, "can not open file " + path + "\n");
}

TEST_F(SurfaceTest, UnusableFilesAreFatal)
{
    const std::string noPoints = Write("nopoints.vtk", "# vtk DataFile Version 3.0\nx\nASCII\nDATASET POLYDATA\n");
    // A well-formed file whose one cell is a line of two points. It passes the reader, and the
    // surface itself refuses it.
    const std::string lines = Write("lines.vtk", MeshText(StripPoints(), {{0, 1}}, "LINES"));
    // The cut at 120 characters takes off just the last id, leaving 7 of the 8 declared numbers. A
    // change in the length of the text MeshText writes would move the cut and alter the expected
    // message.
    const std::string truncated = Write("cut.vtk", MeshText(StripPoints(), kStripCells).substr(0, 120));
    struct
    {
        std::string path;
        std::string err;
    } cases[] = {
        {Path("missing.vtk"),
         "Can not read polydata file " + Path("missing.vtk") + ": cannot open the file (No such file or directory)\n"},
        {noPoints, "Surface file " + noPoints + " holds no points\n"},
        {lines, "Surface file " + lines + ": cell 0 has 2 point ids, a triangle needs 3\n"},
        {truncated, "Can not read polydata file " + truncated + ": POLYGONS block truncated: declared 8 values, file holds 7\n"},
    };
    for (const auto& c : cases)
    {
        // The constructor itself ends the process on a bad file, so it must run in the child.
        const ChildResult child = RunInChild([&] { CTriSurface surface(c.path); });
        EXPECT_EQ(child.exitCode, 1) << c.path;
        EXPECT_EQ(child.err, c.err);
    }
}

} // namespace
