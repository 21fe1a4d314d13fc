// The crossing search on a folded sphere with random fibres: against a plain
// cell-locator walk (which must agree bit for bit) and against a brute-force
// segment-triangle test (which must agree on which segments hit).

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <gtest/gtest.h>
#include <vtkCellLocator.h>
#include <vtkSmartPointer.h>

#include "fibers.h"
#include "jointModel.h"
#include "jointTestSupport.h"
#include "legacyPolyData.h"
#include "support/crossingWalk.h"

using namespace ZRN;
using zrn_test::Point;
using zrn_test::TempDirTest;
using zrn_test::Triangle;

namespace
{

// Checks the crossings that CJointModel finds between fibres and a surface against two references.
// CrossingTest::SetUp builds the sphere first and then the fibres, which pick vertices and
// triangles from it, and writes both to files; the single-triangle test writes its own. One
// reference walks a vtkCellLocator built from the same surface file and must agree on the front
// and rear crossing of each fibre. The other tests segments against triangles in double precision
// with the V3 helpers and judges just the clear cases. Minimum hit counts keep a search that finds
// nothing from passing.
struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 ToV3(const Point& p) { return {p[0], p[1], p[2]}; }

// Projects p onto the line through a and b and clamps the foot to the segment, so t = 0 means a
// and t = 1 means b. The two ends must differ, since their squared distance is a divisor.
double PointSegmentDistance(V3 p, V3 a, V3 b)
{
    const V3 ab = b - a;
    double t = Dot(p - a, ab) / Dot(ab, ab);
    t = std::max(0.0, std::min(1.0, t));
    return Length(p - (a + t * ab));
}

// Distance from a point of the triangle's plane to the triangle.
double InPlaneDistance(V3 x, V3 a, V3 b, V3 c)
{
    // u, v and w are the barycentric weights of a, b and c, each a signed sub-area over the whole.
    // With a = (0,0,0), b = (1,0,0), c = (0,1,0) and x = (0.25,0.25,0) they are 0.5, 0.25 and
    // 0.25, so x is inside. Only the component along n counts, so a point off the plane is weighed
    // by its projection.
    const V3 n = Cross(b - a, c - a);
    const double total = Dot(n, n);
    const double u = Dot(Cross(c - b, x - b), n) / total;
    const double v = Dot(Cross(a - c, x - c), n) / total;
    const double w = 1 - u - v;
    if (u >= 0 && v >= 0 && w >= 0) return 0;
    // A negative weight puts x outside, where the nearest point lies on an edge: x = (0.5,-0.3,0)
    // in the example above has w = -0.3 and distance 0.3 from edge ab.
    return std::min({PointSegmentDistance(x, a, b), PointSegmentDistance(x, b, c), PointSegmentDistance(x, c, a)});
}

// A sphere of radius about 10 with folds: latitude-longitude rings and two poles.
void FoldedSphere(std::vector<Point>& points, std::vector<Triangle>& triangles)
{
    // This gives 27 rings of 56 points plus two poles, 1514 points, and 56 + 2 * 26 * 56 + 56 =
    // 3024 triangles.
    const int rings = 28, sectors = 56;
    auto radius = [](double theta, double phi) { return 10 * (1 + 0.12 * std::sin(5 * theta) * std::cos(4 * phi)); };
    points.push_back({0, 0, static_cast<float>(radius(0, 0))});
    for (int r = 1; r < rings; ++r) {
        const double theta = M_PI * r / rings;
        for (int s = 0; s < sectors; ++s) {
            const double phi = 2 * M_PI * s / sectors;
            const double rho = radius(theta, phi);
            points.push_back({static_cast<float>(rho * std::sin(theta) * std::cos(phi)),
                              static_cast<float>(rho * std::sin(theta) * std::sin(phi)),
                              static_cast<float>(rho * std::cos(theta))});
        }
    }
    points.push_back({0, 0, static_cast<float>(-radius(M_PI, 0))});
    const int south = static_cast<int>(points.size()) - 1;
    // Point 0 is the north pole, so ring r starts at 1 + (r - 1) * 56. The modulo closes each
    // ring: at(1, 56) is at(1, 0), which is point 1.
    auto at = [&](int r, int s) { return 1 + (r - 1) * sectors + (s % sectors); };
    for (int s = 0; s < sectors; ++s) triangles.push_back({0, at(1, s), at(1, s + 1)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            triangles.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            triangles.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    for (int s = 0; s < sectors; ++s) triangles.push_back({at(rings - 1, s), south, at(rings - 1, s + 1)});
}

std::vector<std::vector<Point>> RandomFibres(const std::vector<Point>& points, const std::vector<Triangle>& triangles)
{
    // The fixed seed repeats the same fibres on each run. Adding, removing or reordering a draw
    // changes all fibres made after it, and with them the counts the tests compare with their
    // minimums.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> gauss(0, 1);
    auto direction = [&]() {
        V3 d{gauss(random), gauss(random), gauss(random)};
        return (1 / Length(d)) * d;
    };
    auto toPoint = [](V3 v) {
        return Point{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    };
    std::vector<std::vector<Point>> fibres;
    // Wandering fibres through the whole box: many cross the folds several times.
    for (int f = 0; f < 250; ++f) {
        V3 p{28 * unit(random) - 14, 28 * unit(random) - 14, 28 * unit(random) - 14};
        V3 d = direction();
        std::vector<Point> line;
        // Gives 20 to 59 points, since unit stays below 1.
        const int n = 20 + static_cast<int>(40 * unit(random));
        for (int i = 0; i < n; ++i) {
            line.push_back(toPoint(p));
            d = (1 / Length(d + 0.3 * direction())) * (d + 0.3 * direction());
            p = p + 0.9 * d;
        }
        fibres.push_back(line);
    }
    // Fibres grazing the surface: within a few tolerances of a triangle, nearly parallel.
    for (int f = 0; f < 250; ++f) {
        const Triangle& t = triangles[static_cast<std::size_t>(unit(random) * triangles.size())];
        const V3 a = ToV3(points[t[0]]), b = ToV3(points[t[1]]), c = ToV3(points[t[2]]);
        double u = unit(random), v = unit(random);
        // Mirrors the half of the unit square that lies outside the triangle back into it, so
        // (0.8, 0.6) becomes (0.2, 0.4) and the weights stay valid.
        if (u + v > 1) {
            u = 1 - u;
            v = 1 - v;
        }
        const V3 n = (1 / Length(Cross(b - a, c - a))) * Cross(b - a, c - a);
        const V3 onSurface = a + u * (b - a) + v * (c - a);
        const double offset = (unit(random) < 0.5 ? -1 : 1) * 0.004 * unit(random);
        V3 along = (1 / Length(b - a)) * (b - a);
        const double tilt = 0.01 * gauss(random);
        // Starts 2 units before the chosen spot; at 0.4 a step the sixth point is level with it
        // and the twelfth is 2.4 units past it. The normal offset stays below 0.004, while the
        // tilt slowly carries the line towards or away from the plane.
        V3 p = onSurface + offset * n + (-2.0) * along;
        std::vector<Point> line;
        for (int i = 0; i < 12; ++i) {
            line.push_back(toPoint(p));
            p = p + 0.4 * along + 0.4 * tilt * n;
        }
        fibres.push_back(line);
    }
    // Through vertices and along edges exactly; repeated points; a single point.
    for (int f = 0; f < 40; ++f) {
        const Point& vertex = points[static_cast<std::size_t>(unit(random) * points.size())];
        const V3 d = direction();
        // The vertex goes in as its stored float value, unrounded by any arithmetic, and twice in
        // a row, which makes a segment of length zero.
        std::vector<Point> line = {toPoint(ToV3(vertex) + (-1.5) * d), toPoint(ToV3(vertex) + (-0.5) * d), vertex,
                                   vertex, toPoint(ToV3(vertex) + 0.5 * d)};
        fibres.push_back(line);
        const Triangle& t = triangles[static_cast<std::size_t>(unit(random) * triangles.size())];
        // Runs exactly along two edges of the triangle, from corner to corner.
        fibres.push_back({points[t[0]], points[t[1]], points[t[2]]});
    }
    // One point makes no segment, so neither walk may report a crossing. In all there are 250 +
    // 250 + 80 + 1 = 581 fibres.
    fibres.push_back({{0, 0, 0}});
    return fibres;
}

class CrossingTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        FoldedSphere(points, triangles);
        // Needs the filled points and triangles, because it indexes both at random.
        fibres = RandomFibres(points, triangles);
        surfaceFile = Write("sphere.vtk", zrn_test::SurfaceText(points, triangles));
        fiberFile = Write("fibres.vtk", zrn_test::FiberTextFromPolylines(fibres));
    }

    // Kept after the files are written, because the brute-force test reads its triangles from here
    // and not from the model.
    std::vector<Point> points;
    std::vector<Triangle> triangles;
    std::vector<std::vector<Point>> fibres;
    std::string surfaceFile, fiberFile;
};

// Every crossing of the model against the plain locator walk; returns the
// number of crossings found.
int ExpectSameAsPlainLocatorWalk(CJointModel& model, const std::string& surfaceFile)
{
    // Read back from the file, so the reference sees the coordinates as the text holds them.
    const vtkSmartPointer<vtkCellLocator> locator =
        zrn_test::PlainCellLocator(ReadCheckedPolyDataOrExit(surfaceFile, false));
    const std::vector<std::array<zrn_test::WalkCrossing, 2>> walks =
        zrn_test::WalkCrossings(locator, model.GetFibers());
    int hits = 0;
    for (int f = 0; f < static_cast<int>(walks.size()); ++f)
        for (int walk = 0; walk < 2; ++walk)
        {
            const CIntersectionType& c =
                walk == 0 ? model.GetFrontIntersectingCellOfFiber(f) : model.GetRearIntersectingCellOfFiber(f);
            const zrn_test::WalkCrossing& expected = walks[f][walk];
            // An expectation and not an assertion, so one run lists every fibre and walk that
            // differs.
            EXPECT_TRUE(zrn_test::SameCrossing(c, expected))
                << "fibre " << f << " walk " << walk << ": found " << c.IsValid() << " cell " << c.GetCellId()
                << ", the walk: found " << expected.found << " cell " << expected.cellId;
            // Counts what the reference found, not the model, and by walk: a crossed fibre adds up
            // to 2.
            hits += expected.found;
        }
    return hits;
}

TEST_F(CrossingTest, AgreesBitForBitWithAPlainLocatorWalk)
{
    CJointModel model(surfaceFile, fiberFile);
    EXPECT_GT(ExpectSameAsPlainLocatorWalk(model, surfaceFile), 300);
}

// Segments within a few tolerances of one triangle's edges, corners and plane,
// where a wrong skip or a wrong shortcut is likeliest: a triangle flat in z = 0
// and a tilted one.
TEST_F(CrossingTest, AgreesAtTheEdgesOfASingleTriangle)
{
    const std::vector<std::vector<Point>> corners = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                                     {{0, 0, 0}, {1, 0, 0.25f}, {0, 1, 0.5f}}};
    // Both signs matter: a negative offset moves the probe towards the centre of the triangle, a
    // positive one outwards, and 0 leaves it exactly on the edge or corner.
    const double offsets[] = {-3e-3, -1.5e-3, -1e-3, -5e-4, -1e-6, 0, 1e-6, 5e-4, 1e-3, 1.5e-3, 3e-3};
    int shape = 0;
    for (const std::vector<Point>& triangle : corners) {
        // The trace turns the number into text here, so the later increment of shape does not
        // alter it.
        SCOPED_TRACE(shape);
        const V3 a = ToV3(triangle[0]), b = ToV3(triangle[1]), c = ToV3(triangle[2]);
        const V3 n = (1 / Length(Cross(b - a, c - a))) * Cross(b - a, c - a);
        const V3 centre = (1.0 / 3) * (a + b + c);
        auto toPoint = [](V3 v) {
            return Point{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
        };
        // 11 offsets, 7 places and 4 directions make 308 segments, each its own two-point fibre.
        std::vector<std::vector<Point>> segments;
        for (double e : offsets) {
            for (V3 at : {0.5 * (a + b), 0.5 * (b + c), 0.5 * (c + a), a, b, c, centre}) {
                // Moved by e in the plane, away from the centre (the centre itself stays).
                V3 away = at - centre;
                const double length = Length(away);
                // The centre has no direction away from itself; the test on length avoids a
                // division by zero there.
                const V3 probe = length > 0 ? at + (e / length) * away : at;
                const V3 along = (1 / Length(b - a)) * (b - a);
                const V3 across = Cross(n, along);
                segments.push_back({toPoint(probe + (-0.25) * n), toPoint(probe + 0.25 * n)});
                // Slants through the plane, from height e to height -e over one unit of length; at
                // e = 0 it lies in the plane.
                segments.push_back({toPoint(probe + e * n + (-0.5) * along), toPoint(probe + (-e) * n + 0.5 * along)});
                segments.push_back({toPoint(probe + e * n + (-0.5) * across), toPoint(probe + e * n + 0.5 * across)});
                // Only 0.002 long, so e decides whether it reaches the plane: from -0.001 it ends
                // at 0.001, from -0.003 it stops at -0.001.
                segments.push_back({toPoint(probe + e * n), toPoint(probe + (e + 2e-3) * n)});
            }
        }
        const std::string name = "triangle" + std::to_string(shape++);
        const std::string surface = Write(name + ".vtk", zrn_test::SurfaceText(triangle, {{0, 1, 2}}));
        CJointModel model(surface, Write(name + ".fibres.vtk", zrn_test::FiberTextFromPolylines(segments)));
        EXPECT_GT(ExpectSameAsPlainLocatorWalk(model, surface), 50);
    }
}

// Which segment of each walk first meets the surface, by a brute-force test of
// every segment against every triangle. Segments that pass within rounding of
// the tolerance, an edge or a vertex are left undecided, and a walk is judged
// only up to its first undecided segment.
TEST_F(CrossingTest, AgreesWithBruteForceOnWhichSegmentsHit)
{
    CJointModel model(surfaceFile, fiberFile);
    enum State { Miss, Hit, Undecided };
    struct SegmentHits {
        State state;
        std::vector<V3> points; // plane crossings of the triangles it may hit
    };
    // Classifies one segment against the whole surface and collects the points where it passes
    // through or close to a triangle.
    auto judge = [&](V3 p1, V3 p2) {
        SegmentHits result{Miss, {}};
        bool undecided = false;
        for (const Triangle& t : triangles) {
            const V3 a = ToV3(points[t[0]]), b = ToV3(points[t[1]]), c = ToV3(points[t[2]]);
            // Far from the segment's box: cannot come within half a unit of it.
            if (std::min({a.x, b.x, c.x}) > std::max(p1.x, p2.x) + 0.5 ||
                std::max({a.x, b.x, c.x}) < std::min(p1.x, p2.x) - 0.5 ||
                std::min({a.y, b.y, c.y}) > std::max(p1.y, p2.y) + 0.5 ||
                std::max({a.y, b.y, c.y}) < std::min(p1.y, p2.y) - 0.5 ||
                std::min({a.z, b.z, c.z}) > std::max(p1.z, p2.z) + 0.5 ||
                std::max({a.z, b.z, c.z}) < std::min(p1.z, p2.z) - 0.5)
                continue;
            const V3 n = Cross(b - a, c - a);
            const double scale = Length(n);
            // Signed distances of the two ends from the triangle's plane; dividing by the length
            // of n puts them in surface units, as the thresholds below need.
            const double d1 = Dot(p1 - a, n) / scale, d2 = Dot(p2 - a, n) / scale;
            if ((d1 > 1e-6 && d2 > 1e-6) || (d1 < -1e-6 && d2 < -1e-6)) continue;
            // The segment is nearly parallel to the plane or ends on it, so rounding could settle
            // the result either way. It matters only when an end is near the triangle.
            if (std::fabs(d1 - d2) < 1e-6 || std::fabs(d1) <= 1e-6 || std::fabs(d2) <= 1e-6) {
                if (InPlaneDistance(p1, a, b, c) < 0.5 || InPlaneDistance(p2, a, b, c) < 0.5) undecided = true;
                continue;
            }
            // Past the two checks above, the ends lie on opposite sides, so the divisor is not
            // zero: d1 = 0.2 and d2 = -0.3 give s = 0.4.
            const double s = d1 / (d1 - d2);
            const V3 x = p1 + s * (p2 - p1);
            const double distance = InPlaneDistance(x, a, b, c);
            if (distance > 0.002) continue;
            result.points.push_back(x);
            // Between 1e-6 and 0.002 outside the triangle the answer depends on the tolerance;
            // closer than that, or inside, is a hit.
            if (distance > 1e-6) undecided = true;
            else if (result.state == Miss) result.state = Hit;
        }
        // Applied after the loop, so one doubtful triangle outweighs clear hits on others.
        if (undecided) result.state = Undecided;
        return result;
    };

    CFibers& set = model.GetFibers();
    int judgedHits = 0, judgedMisses = 0;
    for (int f = 0; f < set.GetNumFibers(); ++f) {
        const std::vector<int>& ids = set.GetFiber(f);
        const int n = static_cast<int>(ids.size());
        std::vector<SegmentHits> segments; // segment k joins points k and k + 1
        // Stays true for a fibre with a single point, which is then expected to have no crossing.
        bool allMiss = true;
        for (int k = 0; k + 1 < n; ++k) {
            const PointCoordType& a = set.GetPointCoords(ids[k]);
            const PointCoordType& b = set.GetPointCoords(ids[k + 1]);
            segments.push_back(judge({a.x, a.y, a.z}, {b.x, b.y, b.z}));
            allMiss = allMiss && segments.back().state == Miss;
        }
        for (int walk = 0; walk < 2; ++walk) {
            const CIntersectionType& c =
                walk == 0 ? model.GetFrontIntersectingCellOfFiber(f) : model.GetRearIntersectingCellOfFiber(f);
            if (allMiss) {
                EXPECT_FALSE(c.IsValid()) << "fibre " << f << " walk " << walk;
                ++judgedMisses;
                continue;
            }
            for (int step = 0; step + 1 < n; ++step) {
                // The rear walk reads the same segments from the end: with 4 points its steps 0,
                // 1, 2 take segments 2, 1, 0.
                const SegmentHits& segment = segments[walk == 0 ? step : n - 2 - step];
                // The model may have stopped at this segment or gone on, so nothing after it can
                // be judged, and the walk adds to neither count.
                if (segment.state == Undecided) break;
                if (segment.state == Miss) continue;
                ASSERT_TRUE(c.IsValid()) << "fibre " << f << " walk " << walk << " step " << step;
                const Vector3D<float> p = c.GetCoord();
                // A segment can pass through several triangles of a fold; the model's point has to
                // match one of these crossings.
                double nearest = 1e30;
                for (const V3& x : segment.points) nearest = std::min(nearest, Length(x - V3{p.x, p.y, p.z}));
                EXPECT_LT(nearest, 1e-4) << "fibre " << f << " walk " << walk << " step " << step;
                ++judgedHits;
                break;
            }
        }
    }
    // Both counts are by walk, so a fibre that misses the surface adds 2 to the misses.
    EXPECT_GT(judgedHits, 200);
    EXPECT_GT(judgedMisses, 100);
}

} // namespace
