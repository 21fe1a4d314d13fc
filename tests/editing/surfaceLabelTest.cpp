// Label and scalar algorithms of the surface: region growing in ring order,
// small-region absorption, vertex-label, triangle-label and scalar smoothing.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "modelsTestSupport.h"
#include "support/childRun.h"
#include "support/tempDir.h"
#include "triSurface.h"

using ZRN::CTriSurface;
using ZRN::VectorType;
using zrn_test::ChildResult;
using zrn_test::RunInChild;
using zrn_test::MeshText;
using zrn_test::TempDirTest;

namespace
{

// A grid of columns x rows vertices (id = columns * row + column), each square
// split into (a, b, e) and (a, e, d): vertex (c, r) touches (c +- 1, r),
// (c, r +- 1), (c + 1, r + 1) and (c - 1, r - 1).
std::string GridText(int columns, int rows)
{
    // Vertices are added row by row, which gives the id formula above; the grid is flat, with z =
    // 0 throughout.
    std::vector<VectorType> points;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            points.emplace_back(static_cast<float>(c), static_cast<float>(r), 0.0f);
    std::vector<std::vector<int>> cells;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
        {
            // For the first square of a 3 x 3 grid a = 0, b = 1, d = 3 and e = 4, giving triangles
            // 0 = (0, 1, 4) and 1 = (0, 4, 3). Square s, counted row by row, owns triangles 2 s
            // and 2 s + 1, which the triangle-label tests build on.
            const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            cells.push_back({a, b, e});
            cells.push_back({a, e, d});
        }
    return MeshText(points, cells);
}

// The 3 x 3 grid's neighbour lists, in first-met order:
//   0: 1 4 3        1: 0 4 2 5      2: 1 5
//   3: 0 4 7 6      4: 0 1 3 5 7 8  5: 1 2 4 8
//   6: 3 7          7: 3 4 6 8      8: 4 5 7

// An octahedron: every edge has two triangles, every triangle three
// neighbours. Triangle 0 = (4, 0, 2) has, across its edges in order, the
// triangles 3, 1 and 4; triangle 4 = (5, 2, 0) has 5, 7 and 0.
std::string OctahedronText()
{
    // Vertices 0 to 3 lie on the x and y axes, 4 and 5 at the two ends of the z axis. Triangles 0
    // to 3 meet in vertex 4, triangles 4 to 7 in vertex 5.
    return MeshText({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                    {{4, 0, 2}, {4, 2, 1}, {4, 1, 3}, {4, 3, 0}, {5, 2, 0}, {5, 1, 2}, {5, 3, 1}, {5, 0, 3}});
}

class SurfaceLabelTest : public TempDirTest
{
  protected:
    std::string Grid(int columns = 3, int rows = 3)
    {
        // The dimensions are part of the file name, so grids of different sizes in one test do not
        // overwrite each other.
        return Write("grid" + std::to_string(columns) + "x" + std::to_string(rows) + ".vtk", GridText(columns, rows));
    }
};

std::vector<int> AsVector(const std::list<int>& values)
{
    // Lists are turned into vectors so that results can be compared with vector literals; the
    // order is kept, because the order is part of what the tests check.
    return std::vector<int>(values.begin(), values.end());
}

template <class Key>
std::map<Key, std::vector<int>> AsVectors(const std::map<Key, std::list<int>>& lists)
{
    std::map<Key, std::vector<int>> vectors;
    for (const auto& entry : lists)
        vectors[entry.first] = AsVector(entry.second);
    return vectors;
}

// ---------------------------------------------------------------- region growing

TEST_F(SurfaceLabelTest, RegionGrowsInRingOrderAndListsItsBorderOnce)
{
    CTriSurface grid(Grid());
    // Region growing walks the neighbour lists, so they have to be built before the first
    // Propagate2All call.
    grid.BuildNeighbors();
    // Laid out as the grid, the labels are 1 1 2 / 1 1 3 / 2 2 2: a 2 x 2 block of ones with the
    // other labels around it.
    std::vector<int> labels = {1, 1, 2, 1, 1, 3, 2, 2, 2};
    std::list<int> group;
    std::map<int, std::list<int>> border;
    // A maximum of -1 means no size limit.
    grid.Propagate2All(0, group, border, labels, -1);
    // Vertex 0 brings in its neighbours 1, 4 and 3 in the order of its list, and none of these
    // finds a further vertex labelled 1.
    EXPECT_EQ(AsVector(group), (std::vector<int>{0, 1, 4, 3}));
    // Going through the group, vertex 1 meets 2 and 5, vertex 4 meets 7 and 8, and vertex 3 meets
    // 6. Vertex 5 is met again from 4 but is listed once, under its label 3.
    EXPECT_EQ(AsVectors(border), (std::map<int, std::vector<int>>{{2, {2, 7, 8, 6}}, {3, {5}}}));

    // The float twin compares values exactly.
    std::vector<float> values = {0.5f, 0.5f, 1.5f, 0.5f, 0.5f, 2.5f, 1.5f, 1.5f, 1.5f};
    std::list<int> floatGroup;
    std::map<float, std::list<int>> floatBorder;
    grid.Propagate2All(0, floatGroup, floatBorder, values, -1);
    EXPECT_EQ(AsVector(floatGroup), (std::vector<int>{0, 1, 4, 3}));
    EXPECT_EQ(AsVectors(floatBorder), (std::map<float, std::vector<int>>{{1.5f, {2, 7, 8, 6}}, {2.5f, {5}}}));
}

TEST_F(SurfaceLabelTest, SizeLimitIsTestedBetweenRings)
{
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    // With one value everywhere nothing can stop the growth but the limit, and the border stays
    // empty.
    std::vector<int> same(9, 0);
    struct Case
    {
        int maxSize;
        std::vector<int> before;
        std::vector<int> expected;
    };
    // The size is compared before a ring is started, and a started ring is finished, so a group
    // can exceed its limit. With 5, the start and first ring make 4, which is below 5, and the
    // next ring brings the group to 9.
    const std::vector<Case> cases = {
        {-1, {}, {8, 4, 5, 7, 0, 1, 3, 2, 6}},
        {0, {}, {8}},
        {1, {}, {8}},
        {2, {}, {8, 4, 5, 7}},  // the first ring is completed
        {4, {}, {8, 4, 5, 7}},
        {5, {}, {8, 4, 5, 7, 0, 1, 3, 2, 6}},
        {4, {9, 9, 9}, {9, 9, 9, 8}}, // earlier entries count
        {5, {9, 9, 9}, {9, 9, 9, 8, 4, 5, 7}},
    };
    for (const Case& c : cases)
    {
        // The id 9 does not exist in a grid of nine vertices. The entries already in the list are
        // merely counted and kept in front; the growth starts from vertex 8 alone.
        std::list<int> group(c.before.begin(), c.before.end());
        std::map<int, std::list<int>> border;
        grid.Propagate2All(8, group, border, same, c.maxSize);
        EXPECT_EQ(AsVector(group), c.expected) << "maxSize " << c.maxSize;
        EXPECT_TRUE(border.empty());
    }

    // Bordering vertices of the completed first ring are listed.
    std::vector<int> labels = {1, 1, 2, 1, 1, 3, 2, 2, 2};
    std::list<int> group;
    std::map<int, std::list<int>> border;
    grid.Propagate2All(4, group, border, labels, 2);
    EXPECT_EQ(AsVector(group), (std::vector<int>{4, 0, 1, 3}));
    // Vertices 2 and 6 carry label 2 as well but do not touch vertex 4. They would be met from the
    // next ring, which the limit of 2 prevents.
    EXPECT_EQ(AsVectors(border), (std::map<int, std::vector<int>>{{2, {7, 8}}, {3, {5}}}));
}

TEST_F(SurfaceLabelTest, RegionGrowingRefusesBadArguments)
{
    const std::string path = Grid();
    // Id 9 is one past the last vertex. The refusal ends the process, so the call is made in a
    // child.
    const ChildResult badId = RunInChild([&] {
        CTriSurface grid(path);
        grid.BuildNeighbors();
        std::vector<int> labels(9, 0);
        std::list<int> group;
        std::map<int, std::list<int>> border;
        grid.Propagate2All(9, group, border, labels, -1);
    });
    EXPECT_TRUE(badId.exited);
    EXPECT_EQ(badId.exitCode, 1);
    // This message goes to standard output, whereas the one for short data further down goes to
    // standard error.
    EXPECT_EQ(badId.out, "Invalid pointid :9\n");

    const ChildResult shortData = RunInChild([&] {
        CTriSurface grid(path);
        grid.BuildNeighbors();
        // Four values for nine vertices: without a check on the length, the walk would read past
        // the end of the vector.
        std::vector<float> values(4, 0.0f);
        std::list<int> group;
        std::map<float, std::list<int>> border;
        grid.Propagate2All(0, group, border, values, -1);
    });
    EXPECT_TRUE(shortData.exited);
    EXPECT_EQ(shortData.exitCode, 1);
    EXPECT_NE(shortData.err.find("one value per vertex"), std::string::npos) << shortData.err;
}

// ---------------------------------------------------------------- small regions

TEST_F(SurfaceLabelTest, SmallRegionTakesTheLowestOfTheLongestBorderLabels)
{
    // 5 x 4 grid: row 0 label 2; (0,1), (1,1) and rows 2, 3 label 9; the
    // region (2,1) (3,1) (4,1) = vertices 7, 8, 9 label 7, bordered by four
    // vertices of each other label.
    CTriSurface grid(Grid(5, 4));
    grid.BuildNeighbors();
    // The reference gives direct access to the surface's own labels, so what is written here is
    // what the next call works on.
    std::vector<int>& labels = grid.GetAllPointLabel();
    for (int v = 0; v < 20; ++v)
        labels[v] = v < 5 ? 2 : 9;
    labels[7] = labels[8] = labels[9] = 7;

    testing::internal::CaptureStdout();
    // The region of 3 is below the limit of 5. The top row, with exactly 5 vertices of label 2, is
    // not, because the size must be smaller than the limit.
    grid.RemoveSmallIsolatedLabeledRegion(5);
    // Vertices 1, 2, 3 and 4 with label 2 touch the region, and so do 6, 12, 13 and 14 with label
    // 9. Four against four is a tie, and the lower label wins. The delegate is the vertex from
    // which the region was found.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Delegate:7 Label:7 GroupSize:3\n"
              "Remove this region and Relabel it using neighbor label: 2\n"
              "Neighbors of this kind: 4\n");
    for (int v = 0; v < 20; ++v)
        EXPECT_EQ(grid.GetPointLabel(v), v < 5 || (v >= 7 && v <= 9) ? 2 : 9) << v;
}

TEST_F(SurfaceLabelTest, RelabelledRegionJoinsLaterRegions)
{
    // 3 x 3 grid: vertex 0 (label 5) goes to 1 at once; vertex 1's label-1
    // region then holds 1, 0 and 3 (1 and 3 touch only through 0) and is not
    // small; the pair 2, 5 of label 3 goes to 2.
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    std::vector<int>& labels = grid.GetAllPointLabel();
    labels = {5, 1, 3, 1, 2, 3, 2, 2, 2};
    testing::internal::CaptureStdout();
    // Regions are handled in the order of their first vertex and relabelled on the spot. If the
    // new labels were held back to the end, vertices 1 and 3 would count as two regions of size 1
    // and be absorbed as well.
    grid.RemoveSmallIsolatedLabeledRegion(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Delegate:0 Label:5 GroupSize:1\n"
              "Remove this region and Relabel it using neighbor label: 1\n"
              "Neighbors of this kind: 2\n"
              "Delegate:2 Label:3 GroupSize:2\n"
              "Remove this region and Relabel it using neighbor label: 2\n"
              "Neighbors of this kind: 2\n");
    // Vertex 0 touches label 1 twice and label 2 once. The pair 2 and 5 touches vertex 1 with
    // label 1 and vertices 4 and 8 with label 2, so 2 wins by two to one.
    EXPECT_EQ(labels, (std::vector<int>{1, 1, 2, 1, 2, 2, 2, 2, 2}));
}

TEST_F(SurfaceLabelTest, WholePieceOfOneLabelKeepsItWithAWarning)
{
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    std::vector<int>& labels = grid.GetAllPointLabel();
    labels.assign(9, 3);
    testing::internal::CaptureStdout();
    // The region of 9 is below the limit of 100 but covers the whole grid, so it has no border
    // from which a new label could be taken.
    grid.RemoveSmallIsolatedLabeledRegion(100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Delegate:0 Label:3 GroupSize:9\n"
              "Remove this region and Relabel it using neighbor label: Warning! Isolated vertex: 0\n");
    EXPECT_EQ(labels, std::vector<int>(9, 3));

    testing::internal::CaptureStdout();
    // A region as large as the limit is not small, and with a negative limit no region is; neither
    // call prints or changes anything.
    grid.RemoveSmallIsolatedLabeledRegion(9);
    grid.RemoveSmallIsolatedLabeledRegion(-4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---------------------------------------------------------------- vertex labels

TEST_F(SurfaceLabelTest, PointLabelsVoteOnTheOuterRingOfThePreviousPass)
{
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    std::vector<int>& labels = grid.GetAllPointLabel();
    // Vertex 4's ring votes 1 and 2 three times each: 1 wins the tie. Read in
    // place, the new labels of 0, 1 and 3 would make it 0.
    labels = {2, 1, 0, 1, 0, 2, 0, 2, 1};
    testing::internal::CaptureStdout();
    // The arguments are the range, the number of label bins and the number of passes. With 3 bins
    // the labels 0, 1 and 2 are allowed.
    grid.SmoothPointLabel(1, 3, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SmoothPointLabel Iteration: 0\n0\n");
    // A vertex does not vote for itself: vertex 0 has label 2 but takes 1 from its neighbours'
    // labels 1, 0 and 1. Vertex 1 sees 2, 0, 0 and 2, a tie that goes to the lower label 0.
    EXPECT_EQ(labels, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 2}));

    labels = {2, 1, 0, 1, 0, 2, 0, 2, 1};
    testing::internal::CaptureStdout();
    grid.SmoothPointLabel(1, 3, 2);
    // The iteration number counts down to 0, and the vertex progress starts again in each pass.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "SmoothPointLabel Iteration: 1\n0\nSmoothPointLabel Iteration: 0\n0\n");
    // The second pass works on the result of the first: vertex 8, which had become 2, now sees 1,
    // 0 and 0 and takes 0.
    EXPECT_EQ(labels, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0}));

    // Range 2 votes on ring 2 alone: for vertex 0, vertices 2 5 7 8 6 (1 0 0 1
    // 0) give 0 although ring 1 (1 4 3) is all 1.
    labels = {1, 1, 1, 1, 1, 0, 0, 0, 1};
    testing::internal::CaptureStdout();
    grid.SmoothPointLabel(2, 2, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(labels[0], 0);
}

TEST_F(SurfaceLabelTest, PointLabelProgressEvery15000Vertices)
{
    // The grid has to have more than 15000 vertices, or the second progress line would not appear.
    CTriSurface grid(Grid(200, 80)); // 16000 vertices
    grid.BuildNeighbors();
    testing::internal::CaptureStdout();
    // A single bin permits label 0 and nothing else, which is what the vertices of this freshly
    // read surface carry.
    grid.SmoothPointLabel(1, 1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "SmoothPointLabel Iteration: 1\n0\n15000\nSmoothPointLabel Iteration: 0\n0\n15000\n");
}

TEST_F(SurfaceLabelTest, PointLabelSmoothingRefusesBadArguments)
{
    const std::string path = Grid();
    struct Case
    {
        int range, numBins, label4;
        const char* out;
        const char* err;
    };
    // The bins and labels are checked before anything is printed, the range only once the first
    // pass has begun. That is why the first row expects progress text ahead of its error.
    const std::vector<Case> cases = {
        {0, 3, 0, "SmoothPointLabel Iteration: 0\n0\n", "unaccepted range, it should >0\n"},
        {1, 0, 0, "", "SmoothPointLabel needs at least one label bin, got 0\n"},
        {1, 3, 3, "", "SmoothPointLabel: label 3 of vertex 4 is outside 0 .. 2\n"},
        {1, 3, -1, "", "SmoothPointLabel: label -1 of vertex 4 is outside 0 .. 2\n"},
    };
    for (const Case& c : cases)
    {
        const ChildResult result = RunInChild([&] {
            CTriSurface grid(path);
            grid.BuildNeighbors();
            // One vertex gets the label under test; the other eight stay valid, so the message has
            // to name vertex 4.
            grid.SetPointLabel(4, c.label4);
            grid.SmoothPointLabel(c.range, c.numBins, 1);
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// ---------------------------------------------------------------- triangle labels

TEST_F(SurfaceLabelTest, TriangleTakesTheLabelTwoEdgeNeighboursShare)
{
    const std::string path = Write("octahedron.vtk", OctahedronText());
    struct Case
    {
        int first, second, third, own, expected;
    };
    // Triangle 0's neighbours across its edges: triangles 3, 1, 4.
    const std::vector<Case> cases = {
        {4, 5, 5, 9, 5}, {4, 5, 6, 9, 9}, {5, 4, 5, 9, 5}, {5, 5, 4, 9, 5}, {4, 6, 7, 5, 5}, {6, 6, 6, 1, 6},
    };
    for (const Case& c : cases)
    {
        // The pass rewrites the labels, so each row starts from a newly read surface.
        CTriSurface surface(path);
        // All triangles first get different labels, so that no accidental agreement elsewhere can
        // blur the result.
        for (int t = 0; t < 8; ++t)
            surface.SetCellLabel(t, 100 + t);
        surface.SetCellLabel(3, c.first);
        surface.SetCellLabel(1, c.second);
        surface.SetCellLabel(4, c.third);
        surface.SetCellLabel(0, c.own);
        testing::internal::CaptureStdout();
        // No BuildNeighbors call is needed here, as this smoothing works across edges and builds
        // those itself.
        surface.SmoothCellLabelBySimpleMajority(1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(surface.GetCellLabel(0), c.expected) << c.first << " " << c.second << " " << c.third;
    }
}

TEST_F(SurfaceLabelTest, TriangleLabelsReadThePreviousPass)
{
    CTriSurface surface(Write("octahedron.vtk", OctahedronText()));
    std::vector<int>& labels = surface.GetAllCellLabel();
    // Triangle 0 becomes 5 (3, 1, 4 carry 4, 5, 5); triangle 4 (5, 7, 0 carry
    // 7, 8 and triangle 0's old 7) becomes 7.
    labels = {7, 5, 100, 4, 5, 7, 101, 8};
    testing::internal::CaptureStdout();
    surface.SmoothCellLabelBySimpleMajority(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "build edges...done.\nSmoothCellLabel Iteration: 0\n0\n");
    EXPECT_EQ(labels[0], 5);
    // Had triangle 4 read the new 5 of triangle 0, its neighbours would carry 7, 8 and 5, no two
    // would agree, and it would keep its 5.
    EXPECT_EQ(labels[4], 7);

    testing::internal::CaptureStdout();
    surface.SmoothCellLabelBySimpleMajority(2);
    surface.SmoothCellLabelBySimpleMajority(0);
    // The edges are built once and reused by later calls. With zero passes the edge step still
    // reports, but no iteration line follows.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "edges have been built.\nSmoothCellLabel Iteration: 1\n0\nSmoothCellLabel Iteration: 0\n0\n"
              "edges have been built.\n");
}

TEST_F(SurfaceLabelTest, MissingEdgeNeighboursAgreeWithNone)
{
    // 3 x 3 grid: triangle 0 = (0, 1, 4) has no triangle across 0-1, then
    // triangles 1 and 3; triangle 2 = (1, 2, 5) has only triangle 3.
    CTriSurface grid(Grid());
    std::vector<int>& labels = grid.GetAllCellLabel();
    // Triangles 1 and 3 both carry 6, so triangle 0 changes even without a third neighbour.
    // Triangle 2 has one neighbour, and a single label has nothing to agree with, so it keeps 2.
    labels = {1, 6, 2, 6, 3, 4, 5, 7};
    testing::internal::CaptureStdout();
    grid.SmoothCellLabelBySimpleMajority(1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(labels[0], 6);
    EXPECT_EQ(labels[2], 2);

    // A border triangle whose only neighbours disagree keeps its label.
    labels = {1, 6, 2, 8, 3, 4, 5, 7};
    testing::internal::CaptureStdout();
    grid.SmoothCellLabelBySimpleMajority(1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(labels[0], 1);
}

// ---------------------------------------------------------------- scalar smoothing

TEST_F(SurfaceLabelTest, VotingOnScalars)
{
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    // Three bins (-1, 0, 1); equal votes for -1 and 1 give -1.
    std::vector<float> pattern = {1, -1, 1, 1, -1, 1, -1, -1, 1};
    testing::internal::CaptureStdout();
    // After the values come the range, the mode and the number of passes.
    grid.SmoothPointDataScalar(pattern, 1, CTriSurface::Voting, 1);
    // This counter starts at the number of passes and ends at 1, unlike the label smoothing above,
    // which counts down to 0.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Iterations Left: 1\n");
    // Vertex 2 sees -1 and 1 from vertices 1 and 5, the tie that goes to -1; vertex 1 sees 1, -1,
    // 1 and 1 and takes 1.
    EXPECT_EQ(pattern, (std::vector<float>{-1, 1, -1, -1, 1, -1, -1, -1, -1}));

    // Bounds and bins are truncated toward zero: min trunc(-1.5) = -1; 2.7 and
    // 2.2 both fall in bin 3 and vote 2.
    pattern = {0, 2.7f, 0, 0, 0, 2.2f, 0, 0, -1.5f};
    testing::internal::CaptureStdout();
    grid.SmoothPointDataScalar(pattern, 1, CTriSurface::Voting, 1);
    testing::internal::GetCapturedStdout();
    // Vertices 1 and 5, the neighbours of vertex 2, agree on that bin. The result is the bin's
    // whole number, so voting does not preserve fractions.
    EXPECT_EQ(pattern[2], 2.0f);
    EXPECT_EQ(pattern[6], 0.0f);

    // 0.99999994 - (-1) rounds to 2 in float: one past the last of the two
    // bins (-1, 0); it counts in the last bin.
    pattern = {-1, 0.99999994f, -1, -1, -1, 0.99999994f, -1, -1, -1};
    testing::internal::CaptureStdout();
    grid.SmoothPointDataScalar(pattern, 1, CTriSurface::Voting, 1);
    testing::internal::GetCapturedStdout();
    // Both neighbours of vertex 2 hold the value that rounds up to index 2, while the valid
    // indexes are 0 and 1. Counted in the last bin, their votes give 0.
    EXPECT_EQ(pattern[2], 0.0f);
}

TEST_F(SurfaceLabelTest, AveragingOverTheRangeRing)
{
    CTriSurface grid(Grid());
    grid.BuildNeighbors();
    std::vector<float> pattern = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    testing::internal::CaptureStdout();
    grid.SmoothPointDataScalar(pattern, 1, CTriSurface::Averaging, 1);
    testing::internal::GetCapturedStdout();
    // The vertex's own value is left out: vertex 0 gets (1 + 4 + 3) / 3. Vertex 1 gets (0 + 4 + 2
    // + 5) / 4, with the old 0 of vertex 0 and not its new mean, so this smoothing too reads the
    // values from before the pass.
    const std::vector<float> expected = {8 / 3.0f, 11 / 4.0f, 3, 17 / 4.0f, 4, 15 / 4.0f, 5, 21 / 4.0f, 16 / 3.0f};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(pattern[i], expected[i]) << i;

    pattern = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    testing::internal::CaptureStdout();
    grid.SmoothPointDataScalar(pattern, 2, CTriSurface::Averaging, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Iterations Left: 3\nIterations Left: 2\nIterations Left: 1\n");

    // One pass of range 2 at vertex 0: the mean of every other vertex.
    pattern = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    testing::internal::CaptureStdout();
    grid.SmoothPointDataScalar(pattern, 2, CTriSurface::Averaging, 1);
    testing::internal::GetCapturedStdout();
    // (1 + 2 + ... + 8) / 8 = 4.5, so averaging takes in both rings. Ring 2 alone would give 28 /
    // 5 = 5.6; in SmoothPointLabel a range of 2 does mean the outer ring alone.
    EXPECT_FLOAT_EQ(pattern[0], 4.5f);
}

TEST_F(SurfaceLabelTest, VertexWithoutNeighbours)
{
    // Vertex 4 belongs to no triangle: averaging keeps its value, voting
    // gives it the lower bound.
    CTriSurface surface(Write("loose.vtk", MeshText({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 5}},
                                                    {{0, 1, 2}, {2, 1, 3}})));
    surface.BuildNeighbors();
    std::vector<float> pattern = {1, 2, 3, 4, 7};
    testing::internal::CaptureStdout();
    surface.SmoothPointDataScalar(pattern, 1, CTriSurface::Averaging, 1);
    testing::internal::GetCapturedStdout();
    // There is nothing to average over, and a division by zero neighbours must not reach the
    // value.
    EXPECT_EQ(pattern[4], 7.0f);

    pattern = {1, 2, 3, 4, 7};
    testing::internal::CaptureStdout();
    surface.SmoothPointDataScalar(pattern, 1, CTriSurface::Voting, 1);
    testing::internal::GetCapturedStdout();
    // No votes are cast for this vertex, and the result is the lowest bin, here the smallest value
    // 1, so its own 7 is lost.
    EXPECT_EQ(pattern[4], 1.0f);
}

TEST_F(SurfaceLabelTest, ScalarSmoothingRefusesBadArguments)
{
    const std::string path = Grid();
    struct Case
    {
        // The mode is held as an int so that a row can carry 7, which is not one of the supported
        // smoothing types; it is cast at the call.
        int mode, range;
        std::vector<float> pattern;
        const char* out;
        const char* err;
    };
    const std::vector<float> plain(9, 1.0f);
    std::vector<float> withNaN = plain;
    withNaN[3] = std::nanf("");
    std::vector<float> wide = plain;
    // The bounds fit into an int, but one bin per whole number between them would mean about two
    // billion bins, so the span itself is refused.
    wide[0] = -1e9f;
    wide[1] = 1e9f;
    // The number of values is checked before any output. Mode, range and the values themselves are
    // checked after the first pass has been announced, so those rows expect the iteration line as
    // well.
    const std::vector<Case> cases = {
        {7, 1, plain, "Iterations Left: 2\n", "Unsupported smooth type! \n"},
        {CTriSurface::Averaging, 0, plain, "Iterations Left: 2\n", "unaccepted range, it should >=1\n"},
        {CTriSurface::Voting, 1, withNaN, "Iterations Left: 2\n", "SmoothPointDataScalar: value nan of vertex 3 can not be voted on\n"},
        {CTriSurface::Voting, 1, wide, "Iterations Left: 2\n",
         "SmoothPointDataScalar: values from -1000000000 to 1000000000 span too many whole numbers to vote on\n"},
        {CTriSurface::Averaging, 1, std::vector<float>(8, 0.0f), "",
         "SmoothPointDataScalar needs one value per vertex: 8 values for 9 vertices\n"},
    };
    for (const Case& c : cases)
    {
        const ChildResult result = RunInChild([&] {
            CTriSurface grid(path);
            grid.BuildNeighbors();
            // Smoothing writes into the vector it is given, and the row is const, so it works on a
            // copy.
            std::vector<float> pattern = c.pattern;
            grid.SmoothPointDataScalar(pattern, c.range, static_cast<CTriSurface::SmoothType>(c.mode), 2);
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }

    // No passes: nothing written, nothing changed, whatever the mode.
    CTriSurface grid(path);
    grid.BuildNeighbors();
    std::vector<float> pattern = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    testing::internal::CaptureStdout();
    // Mode 7 is refused only within a pass, as the first row above shows; with zero passes that
    // check is not reached and the call returns quietly.
    grid.SmoothPointDataScalar(pattern, 1, static_cast<CTriSurface::SmoothType>(7), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(pattern, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

} // namespace
