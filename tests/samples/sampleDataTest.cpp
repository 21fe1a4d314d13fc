// The sample-subject generator: mesh topology, counts, fibre geometry,
// determinism, and the written files read back through the library's readers
// and VTK's.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>

#include "fibers.h"
#include "legacyPolyData.h"
#include "sampleData.h"
#include "support/tempDir.h"
#include "triSurface.h"
#include "velmorCommon.h"

namespace
{

using namespace ZRN::Samples;
using zrn_test::TempDirTest;

// Nothing is checked here, so the range test can pass counts outside the limits through it. The
// tests that compare two generators rely on the fixed default seed.
ZRN::Samples::Params SmallParams(int vertices = 1000, int fibers = 200, std::uint64_t seed = 7)
{
    Params params;
    params.vertices = vertices;
    params.fibers = fibers;
    params.seed = seed;
    return params;
}

double Distance(const Point& a, const Point& b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Does the segment a-b cross triangle p0 p1 p2 (Moller-Trumbore)?
bool SegmentCrossesTriangle(const Point& a, const Point& b, const Point& p0, const Point& p1, const Point& p2)
{
    // e1 and e2 are the triangle's edges from p0, and s leads from p0 to a. d is the whole step
    // from a to b, not normalised, so the t computed at the end is a fraction of the segment.
    double e1[3], e2[3], d[3], s[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = p1[i] - p0[i];
        e2[i] = p2[i] - p0[i];
        d[i] = b[i] - a[i];
        s[i] = a[i] - p0[i];
    }
    const double h[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
    // A determinant near zero means the segment runs parallel to the triangle's plane, or the
    // triangle has no area. Returning here keeps the divisions below from blowing up, and a
    // segment lying in the plane counts as no crossing. Either sign is accepted beyond that, so
    // the side the segment comes from does not matter.
    if (std::fabs(det) < 1e-12)
        return false;
    // u and v are the weights of p1 and p2 at the point where the line meets the plane; it is
    // inside when neither is negative and their sum is at most 1. For the triangle (0,0,0),
    // (1,0,0), (0,1,0) and the segment from (0.25,0.25,-1) to (0.25,0.25,1), det is -2, u and v
    // are 0.25 and t is 0.5: a crossing halfway along.
    const double u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det;
    if (u < 0.0 || u > 1.0)
        return false;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    if (v < 0.0 || u + v > 1.0)
        return false;
    const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    // The line through a and b meets the triangle; the crossing counts only if it lies between the
    // two ends, which are themselves included.
    return t >= 0.0 && t <= 1.0;
}

// Brute force: every segment of the fibre against every triangle whose box it meets.
struct TriangleBox
{
    float low[3], high[3];
};

// Box t belongs to triangle t. CountCrossings uses one index for both lists, so the order must
// stay that of subject.triangles.
std::vector<TriangleBox> TriangleBoxes(const Subject& subject)
{
    std::vector<TriangleBox> boxes;
    for (const Triangle& t : subject.triangles) {
        TriangleBox box;
        for (int i = 0; i < 3; ++i) {
            box.low[i] = std::min({subject.vertices[t[0]][i], subject.vertices[t[1]][i], subject.vertices[t[2]][i]});
            box.high[i] = std::max({subject.vertices[t[0]][i], subject.vertices[t[1]][i], subject.vertices[t[2]][i]});
        }
        boxes.push_back(box);
    }
    return boxes;
}

// The boxes must come from the same subject. fiberStarts holds one entry more than there are
// fibres, so fiber + 1 is a valid index for the last fibre too.
int CountCrossings(const Subject& subject, const std::vector<TriangleBox>& boxes, int fiber)
{
    int crossings = 0;
    // Stopping one point early keeps the last point of this fibre from being joined to the first
    // of the next. With starts 0 and 5 the points are 0 to 4 and the segments begin at 0 to 3.
    for (int k = subject.fiberStarts[fiber]; k + 1 < subject.fiberStarts[fiber + 1]; ++k) {
        const Point& a = subject.fiberPoints[k];
        const Point& b = subject.fiberPoints[k + 1];
        for (size_t t = 0; t < boxes.size(); ++t) {
            // A gap between the two boxes on a single axis already rules out a crossing, which
            // spares the full test for that triangle. Boxes that merely touch are not apart and go
            // on to it.
            bool apart = false;
            for (int i = 0; i < 3 && !apart; ++i)
                apart = boxes[t].high[i] < std::min(a[i], b[i]) || boxes[t].low[i] > std::max(a[i], b[i]);
            const Triangle& tri = subject.triangles[t];
            if (!apart && SegmentCrossesTriangle(a, b, subject.vertices[tri[0]], subject.vertices[tri[1]],
                                                 subject.vertices[tri[2]]))
                ++crossings;
        }
    }
    return crossings;
}

TEST(SampleParams, RangesAreChecked)
{
    const struct
    {
        int vertices, fibers;
        bool valid;
    } cases[] = {
        {kMinVertices, kMinFibers, true},     {kMaxVertices, kMaxFibers, true},
        {kMinVertices - 1, 100, false},       {kMaxVertices + 1, 100, false},
        {2000, kMinFibers - 1, false},        {2000, kMaxFibers + 1, false},
        {-5, 100, false},                     {2000, -1, false},
    };
    // Each invalid row breaks one limit and keeps the other count in range, so a missing check
    // can't hide behind the other one.
    for (const auto& c : cases) {
        const Params params = SmallParams(c.vertices, c.fibers);
        EXPECT_EQ(CheckParams(params).empty(), c.valid) << c.vertices << " vertices, " << c.fibers << " fibres";
        if (!c.valid) {
            // The constructor has to refuse bad parameters itself, even when the caller never
            // asked CheckParams. Valid rows build no generator, so the rows at the maximum stay
            // cheap.
            EXPECT_THROW(CSampleGenerator generator(params), std::invalid_argument);
        }
    }
    EXPECT_EQ(CheckParams(SmallParams(5)), "the vertex count must be from 1000 to 1000000, not 5");
}

TEST(SampleSurface, ClosedOutwardMeshOfTheRequestedSize)
{
    for (int vertices : {1000, 1001, 4321, 10000}) {
        SCOPED_TRACE(vertices);
        const CSampleGenerator generator(SmallParams(vertices, 1));
        const Subject s = generator.MakeSurface(3);
        ASSERT_EQ(static_cast<int>(s.vertices.size()), vertices);
        // In a closed triangle mesh each edge belongs to two triangles, so 3F = 2E, and with V - E
        // + F = 2 this gives F = 2V - 4. For 1000 vertices that is 1996 triangles and 2994 edges.
        ASSERT_EQ(static_cast<int>(s.triangles.size()), 2 * vertices - 4);

        // Every edge is shared by exactly two triangles that run through it in
        // opposite directions: closed, manifold and consistently oriented.
        std::map<std::pair<int, int>, int> directed;
        for (const Triangle& t : s.triangles) {
            for (int i = 0; i < 3; ++i) {
                ASSERT_GE(t[i], 0);
                ASSERT_LT(t[i], vertices);
                // The key is the edge in its running direction: triangle (4, 7, 9) adds 4-7, 7-9
                // and 9-4.
                ++directed[{t[i], t[(i + 1) % 3]}];
            }
        }
        int unpaired = 0;
        // A count above one means two triangles run through the edge the same way, which happens
        // when one of them is flipped. A missing reverse entry means a hole in the mesh.
        for (const auto& edge : directed)
            if (edge.second != 1 || directed.count({edge.first.second, edge.first.first}) != 1)
                ++unpaired;
        EXPECT_EQ(unpaired, 0);
        // An undirected edge appears here once in each direction, hence the half.
        const long edges = static_cast<long>(directed.size()) / 2;
        EXPECT_EQ(vertices - edges + static_cast<long>(s.triangles.size()), 2); // a sphere

        // Outward: the signed volume is positive; every triangle has an area.
        double volume = 0.0;
        int degenerate = 0;
        for (const Triangle& t : s.triangles) {
            const Point& a = s.vertices[t[0]];
            const Point& b = s.vertices[t[1]];
            const Point& c = s.vertices[t[2]];
            // Six times the signed volume of the tetrahedron between the triangle and the origin.
            // Over a closed mesh the parts outside cancel, so the sum is the enclosed volume
            // wherever the origin lies, and it is negative if the triangles face inwards.
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            // The length of the cross product is twice the area, so this catches areas below 5e-7.
            if (std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 1e-6)
                ++degenerate;
        }
        // For scale, a smooth ellipsoid of 140 by 170 by 120 units encloses about 1.5e6. The bound
        // tests the orientation and rough size, not the exact volume.
        EXPECT_GT(volume, 5e5);
        EXPECT_EQ(degenerate, 0);
    }
}

TEST(SampleSurface, BrainSizedAndFolded)
{
    const CSampleGenerator generator(SmallParams(10000, 1));
    const Subject s = generator.MakeSurface(0);
    const double expected[3] = {140.0, 170.0, 120.0};
    for (int a = 0; a < 3; ++a) {
        float low = s.vertices[0][a], high = low;
        for (const Point& p : s.vertices) {
            low = std::min(low, p[a]);
            high = std::max(high, p[a]);
        }
        // A tenth either way: the first axis, for example, may span 126 to 154 units.
        EXPECT_NEAR(high - low, expected[a], 0.1 * expected[a]) << "axis " << a;
    }
    // Both folding classes, in realistic shares.
    ASSERT_EQ(s.sulciOrGyri.size(), s.vertices.size());
    int gyral = 0;
    Point centroid{0.0f, 0.0f, 0.0f};
    for (size_t v = 0; v < s.vertices.size(); ++v) {
        ASSERT_TRUE(s.sulciOrGyri[v] == -1.0f || s.sulciOrGyri[v] == 1.0f);
        // The comparison adds 1 for a gyral vertex, marked -1, and 0 for a sulcal one.
        gyral += s.sulciOrGyri[v] == -1.0f;
        for (int a = 0; a < 3; ++a)
            centroid[a] += s.vertices[v][a] / s.vertices.size();
    }
    EXPECT_GT(gyral, 0.3 * s.vertices.size());
    EXPECT_LT(gyral, 0.7 * s.vertices.size());
    // The classes follow the folding: where a gyral vertex meets a sulcal one,
    // the gyral one lies farther out.
    int borders = 0, gyralOutside = 0;
    for (const Triangle& t : s.triangles)
        for (int i = 0; i < 3; ++i) {
            // A shared edge is visited once in each direction by its two triangles. Asking for
            // gyral first and sulcal second therefore counts a border edge once.
            const int g = t[i], q = t[(i + 1) % 3];
            if (s.sulciOrGyri[g] == -1.0f && s.sulciOrGyri[q] == 1.0f) {
                ++borders;
                gyralOutside += Distance(s.vertices[g], centroid) > Distance(s.vertices[q], centroid);
            }
        }
    // Without a floor on the number of borders, the share below could be met by a handful of
    // edges, or fail to mean anything with none.
    EXPECT_GT(borders, 1000);
    EXPECT_GT(gyralOutside, 0.9 * borders);
}

TEST(SampleSubjects, SameMeshDifferentDeformations)
{
    const CSampleGenerator generator(SmallParams());
    const Subject a = generator.MakeSurface(0);
    const Subject b = generator.MakeSurface(kNewSubject);
    // Equal triangle lists mean that an index names the corresponding vertex in both subjects. The
    // landmark matrix depends on this, as it stores plain vertex numbers for the different
    // subjects.
    EXPECT_EQ(a.triangles, b.triangles);
    EXPECT_EQ(a.sulciOrGyri, b.sulciOrGyri);
    // Vertex i moves by a few units between subjects, never by much.
    double sum = 0.0, largest = 0.0;
    for (size_t v = 0; v < a.vertices.size(); ++v) {
        const double d = Distance(a.vertices[v], b.vertices[v]);
        sum += d;
        largest = std::max(largest, d);
    }
    // The mean must exceed one unit, which rules out two subjects that are mere copies; the bound
    // on the largest shift keeps corresponding vertices near each other.
    EXPECT_GT(sum / a.vertices.size(), 1.0);
    EXPECT_LT(largest, 25.0);
}

// Two generators built from equal parameters must agree exactly, with no tolerance. The file test
// below leans on this when it makes its expected data with a second generator.
TEST(SampleSubjects, Deterministic)
{
    const CSampleGenerator first(SmallParams());
    const CSampleGenerator second(SmallParams());
    const Subject late = first.MakeSubject(4);
    const Subject early = second.MakeSubject(4); // made first on this generator
    EXPECT_EQ(late.vertices, early.vertices);
    EXPECT_EQ(late.fiberPoints, early.fiberPoints);
    EXPECT_EQ(late.fiberColors, early.fiberColors);
    EXPECT_EQ(late.fiberStarts, early.fiberStarts);
    EXPECT_EQ(first.ModelROIMatrix(), second.ModelROIMatrix());

    // Only the seed differs here, 8 instead of 7, and both the surface and the fibres have to
    // follow it. The last check keeps the seed and changes the subject, which must also give other
    // fibres.
    const CSampleGenerator other(SmallParams(1000, 200, 8));
    EXPECT_NE(other.MakeSubject(4).fiberPoints, late.fiberPoints);
    EXPECT_NE(other.MakeSurface(4).vertices, late.vertices);
    EXPECT_NE(first.MakeSubject(5).fiberPoints, late.fiberPoints);
}

TEST(SampleFibers, SmoothUnitStepCurvesThatCrossTheSurface)
{
    const CSampleGenerator generator(SmallParams(1000, 200));
    const Subject s = generator.MakeSubject(2);
    ASSERT_EQ(s.NumFibers(), 200);
    // The first start is 0 and the last entry is the total number of points, so the fibres divide
    // the point list among them and the final one has an end as well.
    ASSERT_EQ(s.fiberStarts.front(), 0);
    ASSERT_EQ(s.fiberStarts.back(), static_cast<int>(s.fiberPoints.size()));
    ASSERT_EQ(s.fiberColors.size(), s.fiberPoints.size());
    const double meanPoints = static_cast<double>(s.fiberPoints.size()) / s.NumFibers();
    EXPECT_GT(meanPoints, 60.0);
    EXPECT_LT(meanPoints, 160.0);

    const std::vector<TriangleBox> boxes = TriangleBoxes(s);
    std::map<int, int> fibresByCrossings;
    for (int f = 0; f < s.NumFibers(); ++f) {
        // Two points are the least that make a segment.
        ASSERT_GE(s.fiberStarts[f + 1] - s.fiberStarts[f], 2);
        for (int k = s.fiberStarts[f]; k + 1 < s.fiberStarts[f + 1]; ++k) {
            const double step = Distance(s.fiberPoints[k], s.fiberPoints[k + 1]);
            ASSERT_GT(step, 0.5);
            ASSERT_LT(step, 1.5);
            // The turn needs a third point, and it must belong to the same fibre; at the last
            // segment there is none.
            if (k + 2 < s.fiberStarts[f + 1]) { // no kinks: consecutive steps turn by less than 30 degrees
                const Point& p = s.fiberPoints[k];
                const Point& q = s.fiberPoints[k + 1];
                const Point& r = s.fiberPoints[k + 2];
                const double dot = (q[0] - p[0]) * (r[0] - q[0]) + (q[1] - p[1]) * (r[1] - q[1]) +
                                   (q[2] - p[2]) * (r[2] - q[2]);
                // Dividing the dot product by both step lengths gives the cosine of the turn, and
                // a larger cosine means a smaller angle. cos 30 degrees is about 0.866, so a turn
                // with cosine 0.9, about 26 degrees, passes.
                ASSERT_GT(dot / (step * Distance(q, r)), std::cos(30.0 * M_PI / 180.0));
            }
        }
        // Keyed by the number of crossings. A number that no fibre has reads as 0 from the map, so
        // the lookups below need no check.
        ++fibresByCrossings[CountCrossings(s, boxes, f)];
    }
    // Most fibres enter and leave (both ends just beyond the surface); some end
    // short of it at one end; hardly any wander out and back in between.
    const int total = s.NumFibers();
    // With 200 fibres: at least 140 cross twice, at least 190 cross once or twice, at least 6
    // cross once, and at most 4 cross three times or more.
    EXPECT_GE(fibresByCrossings[2], 0.7 * total);
    EXPECT_GE(fibresByCrossings[1] + fibresByCrossings[2], 0.95 * total);
    EXPECT_GE(fibresByCrossings[1], 0.03 * total);
    EXPECT_LE(total - fibresByCrossings[0] - fibresByCrossings[1] - fibresByCrossings[2], 0.02 * total);
}

TEST(SampleLandmarks, JitteredByAtMostOneRing)
{
    const CSampleGenerator generator(SmallParams(2000, 1));
    const std::vector<int>& truth = generator.TrueROIVertices();
    ASSERT_EQ(static_cast<int>(truth.size()), kROIs);
    // A set drops duplicates, so an equal size proves that no vertex serves as two landmarks.
    EXPECT_EQ(static_cast<int>(std::set<int>(truth.begin(), truth.end()).size()), kROIs);

    std::map<int, std::set<int>> neighbours;
    for (const Triangle& t : generator.GetTriangles())
        for (int i = 0; i < 3; ++i)
            neighbours[t[i]].insert({t[(i + 1) % 3], t[(i + 2) % 3]});
    // One row per landmark and one column per model subject; the new subject has no column, its
    // vertices being the truth.
    const std::vector<std::vector<int>> matrix = generator.ModelROIMatrix();
    ASSERT_EQ(static_cast<int>(matrix.size()), kROIs);
    int moved = 0;
    for (int k = 0; k < kROIs; ++k) {
        ASSERT_EQ(static_cast<int>(matrix[k].size()), kModelSubjects);
        for (int v : matrix[k]) {
            EXPECT_TRUE(v == truth[k] || neighbours[truth[k]].count(v)) << "landmark " << k;
            // Counts the entries that left the true vertex.
            moved += v != truth[k];
        }
    }
    // 358 landmarks in 10 subjects make 3580 entries, so between 1074 and 2506 of them must have
    // moved. This rejects a matrix without jitter, which the one-ring check alone would accept.
    EXPECT_GT(moved, 0.3 * kROIs * kModelSubjects);
    EXPECT_LT(moved, 0.7 * kROIs * kModelSubjects);
}

TEST(SampleGrid, CoversTheBoundsWithAMargin)
{
    CBounds bounds;
    // Neither point is the lower one on all axes, so the bounds have to be kept for each axis
    // separately.
    bounds.Add({{-10.2f, 3.0f, 0.5f}, {20.0f, -7.5f, 9.9f}});
    const Grid grid = bounds.MakeGrid(5.0f);
    const float low[3] = {-10.2f, -7.5f, 0.5f}, high[3] = {20.0f, 3.0f, 9.9f};
    for (int a = 0; a < 3; ++a) {
        // The first three checks leave a single possible offset: the largest whole number not
        // above low - 5. On the first axis low - 5 is -15.2, so the offset is -16.
        EXPECT_LE(grid.offset[a], low[a] - 5.0f);
        EXPECT_GT(grid.offset[a], low[a] - 6.0f);
        EXPECT_EQ(grid.offset[a], std::floor(grid.offset[a]));
        EXPECT_EQ(grid.spacing[a], 2.5f);
        // These two pin the cell count to the smallest that reaches high + 5. On the first axis
        // that is 25: 17 cells end at 26.5, while 16 would end at 24.
        EXPECT_GE(grid.offset[a] + grid.size[a] * grid.spacing[a], high[a] + 5.0f);
        EXPECT_LT(grid.offset[a] + (grid.size[a] - 1) * grid.spacing[a], high[a] + 5.0f);
    }
}

// Adds nothing to the base, which supplies the temporary directory and Path; it gives these tests
// a suite name of their own.
class SampleSetFilesTest : public TempDirTest
{
};

TEST_F(SampleSetFilesTest, LoadThroughTheLibraryReaders)
{
    const Params params = SmallParams(1500, 120, 3);
    std::ostringstream log;
    const SampleSetFiles files = WriteSampleSet(params, Path("set"), log);
    EXPECT_EQ(files.surfaces.size(), static_cast<size_t>(kSubjects));
    EXPECT_NE(log.str().find("new subject 10: surf.sub10.vtk (1500 vertices), fiber.sub10.vtk (120 fibres, "),
              std::string::npos)
        << log.str();

    // The expected data is generated again from the same parameters, not kept from the writing, so
    // this also shows that WriteSampleSet stores what the generator returns.
    const CSampleGenerator generator(params);
    for (int s : {0, kNewSubject}) {
        SCOPED_TRACE(s);
        const Subject subject = generator.MakeSubject(s);

        // The surface in the surface model's own layout, folding block included.
        const std::string surfaceText = zrn_test::ReadFile(files.surfaces[s]);
        // The header is compared to the letter, including the space after "surface" and the
        // capitals of FLOAT.
        EXPECT_EQ(surfaceText.rfind("# vtk DataFile Version 2.0\nBrain surface \nASCII\nDATASET POLYDATA\nPOINTS 1500 FLOAT\n", 0), 0u);
        EXPECT_NE(surfaceText.find("\nPOINT_DATA 1500\nSCALARS SulciORGyri float\n LOOKUP_TABLE default\n"),
                  std::string::npos);
        ZRN::CTriSurface surface(files.surfaces[s]);
        ASSERT_EQ(surface.GetNumOfPoints(), params.vertices);
        ASSERT_EQ(surface.GetNumOfCells(), 2 * params.vertices - 4);
        // Samples every 97th vertex, 16 of the 1500. The coordinates pass through decimal text, so
        // a small rounding error is allowed here, unlike for the binary fibres.
        for (int v = 0; v < params.vertices; v += 97)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(surface.GetPointComponent(v, a), subject.vertices[v][a], 1e-3);
        for (int t = 0; t < surface.GetNumOfCells(); t += 101) {
            const ZRN::CellType& cell = surface.GetCell(t);
            // The extra parentheses keep the macro from taking the commas inside the braces as
            // argument separators.
            EXPECT_EQ((Triangle{cell.x, cell.y, cell.z}), subject.triangles[t]);
        }
        surface.ReadPointDataScalar("SulciORGyri", -1);
        EXPECT_EQ(surface.GetPointDataScalar("SulciORGyri"), subject.sulciOrGyri);

        // The fibres: BINARY, exact, read by the fibre model and by VTK.
        EXPECT_EQ(zrn_test::ReadFile(files.fibers[s]).rfind("# vtk DataFile Version 2.0\nall fibers\nBINARY\n", 0), 0u);
        ZRN::CFibers fibers(files.fibers[s]);
        ASSERT_EQ(fibers.GetNumFibers(), params.fibers);
        ASSERT_EQ(fibers.GetNumPoints(), static_cast<int>(subject.fiberPoints.size()));
        for (int f = 0; f < params.fibers; f += 7) {
            const std::vector<int>& ids = fibers.GetFiber(f);
            ASSERT_EQ(static_cast<int>(ids.size()), subject.fiberStarts[f + 1] - subject.fiberStarts[f]);
            for (size_t i = 0; i < ids.size(); ++i) {
                // i counts within the fibre, while k is the place in the subject's joint point
                // list. The file's own point number, ids[i], is used only to ask the reader.
                const int k = subject.fiberStarts[f] + static_cast<int>(i);
                const ZRN::PointCoordType& p = fibers.GetPointCoords(ids[i]);
                // Binary floats come back bit for bit, so equality is right here.
                EXPECT_EQ((Point{p.x, p.y, p.z}), subject.fiberPoints[k]);
                const ZRN::Vector3D<unsigned char>& c = fibers.GetPointColorBinary(ids[i]);
                EXPECT_EQ((Color{c.x, c.y, c.z}), subject.fiberColors[k]);
            }
        }
        std::string problem;
        vtkSmartPointer<vtkPolyData> polyData = ZRN::ReadCheckedPolyData(files.fibers[s], problem, true);
        ASSERT_TRUE(polyData) << problem;
        EXPECT_EQ(polyData->GetNumberOfLines(), params.fibers);
        EXPECT_EQ(polyData->GetNumberOfPoints(), static_cast<vtkIdType>(subject.fiberPoints.size()));
        // The colours must be visible to VTK under this name, as one array of three components per
        // point.
        ASSERT_NE(polyData->GetPointData()->GetArray("pointColor"), nullptr);
        EXPECT_EQ(polyData->GetPointData()->GetArray("pointColor")->GetNumberOfComponents(), 3);
    }

    // The landmark matrix, the true landmarks and the lists.
    std::vector<std::vector<int>> roiMatrix, trueROIs;
    ZRN::ReadIntMatrix(files.roiMatrix, roiMatrix);
    EXPECT_EQ(roiMatrix, generator.ModelROIMatrix());
    ZRN::ReadIntMatrix(files.trueROIs, trueROIs);
    ASSERT_EQ(static_cast<int>(trueROIs.size()), kROIs);
    // Each row of this file holds a single vertex number.
    for (int k = 0; k < kROIs; ++k)
        EXPECT_EQ(trueROIs[k], std::vector<int>{generator.TrueROIVertices()[k]});
    std::vector<std::string> surfaceNames, fiberNames;
    ZRN::ReadNameList(files.surfaceList, surfaceNames);
    ZRN::ReadNameList(files.fiberList, fiberNames);
    ASSERT_EQ(static_cast<int>(surfaceNames.size()), kSubjects);
    ASSERT_EQ(static_cast<int>(fiberNames.size()), kSubjects);
    // Line s of both lists must name the files of subject s, since surfaces and fibres are paired
    // by position. Putting the set's directory in front gives the path that WriteSampleSet
    // returned.
    for (int s = 0; s < kSubjects; ++s) {
        EXPECT_EQ(Path("set/" + surfaceNames[s]), files.surfaces[s]);
        EXPECT_EQ(Path("set/" + fiberNames[s]), files.fibers[s]);
    }
    EXPECT_EQ(surfaceNames.back(), "surf.sub10.vtk");

    // The grid header: 2.5-unit cells covering every point of every subject.
    ZRN::Vector3D<float> offset, spacing;
    ZRN::Vector3D<unsigned long> size;
    // Mind the names: GetDimsFromMHD delivers the cell spacing, and GetSizesFromMHD the number of
    // cells along each axis.
    ZRN::GetOffsetFromMHD(files.gridHeader.c_str(), offset);
    ZRN::GetDimsFromMHD(files.gridHeader.c_str(), spacing);
    ZRN::GetSizesFromMHD(files.gridHeader.c_str(), size);
    EXPECT_EQ(spacing.x, 2.5f);
    EXPECT_EQ(spacing.y, 2.5f);
    EXPECT_EQ(spacing.z, 2.5f);
    // One grid serves the whole set, so all subjects are made again here, not just the two
    // compared above. The points must lie strictly inside, fibre ends beyond the surface included.
    for (int s = 0; s < kSubjects; ++s) {
        const Subject subject = generator.MakeSubject(s);
        for (const std::vector<Point>* points : {&subject.vertices, &subject.fiberPoints})
            for (const Point& p : *points) {
                ASSERT_GT(p[0], offset.x);
                ASSERT_GT(p[1], offset.y);
                ASSERT_GT(p[2], offset.z);
                ASSERT_LT(p[0], offset.x + size.x * 2.5f);
                ASSERT_LT(p[1], offset.y + size.y * 2.5f);
                ASSERT_LT(p[2], offset.z + size.z * 2.5f);
            }
    }
    // Only the set itself is left in the directory, no scratch file.
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("set"))) {
        EXPECT_EQ(entry.path().extension().string() == ".part", false) << entry.path();
        ++written;
    }
    // A surface and a fibre file for each of the 11 subjects, plus two matrices, two lists and the
    // grid header: 27 files.
    EXPECT_EQ(written, 2u * kSubjects + 5u);
}

} // namespace
