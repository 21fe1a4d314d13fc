/*
 * Computes a closed, folded surface and fibre curves below it from nothing but the parameters. The
 * generator's constructor tiles a unit sphere, folds it radially, then derives adjacency,
 * landmarks, patches and patch-to-patch tracts, and keeps them in one shared block that later
 * calls only read. A subject is that block sent through its own smooth deformation, with fibres
 * drawn along the tracts and passed through the same map. Each part restarts its own random stream
 * from the seed, so results do not depend on the order of calls. Separately, point bounds are
 * gathered over any number of point lists and turned into a voxel grid.
 */
#include "sampleData.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace ZRN
{
namespace Samples
{

namespace
{

const double kPi = 3.14159265358979323846;

// Brain shape: an ellipsoid of these semi-axes around this centre, folded radially.
const double kSemiAxes[3] = {67.0, 78.5, 58.5};
const double kCentre[3] = {0.0, -17.0, 12.0};

// Folding: a sum of plane waves on the unit sphere, shaped by tanh into gyral
// crowns (outward) and sulcal fundi (inward); relative to the semi-axes.
const int kFoldWaves = 24;
const double kFoldFrequency = 18.0; // radians per unit of direction: gyral period ~25 units
const double kFoldAmplitude = 0.075;
const double kFoldGain = 1.6;
// Shifts the wave sum before tanh, so a vertex counts as gyral from a sum of -0.15 upward and
// crowns cover slightly more than half of the folds.
const double kFoldBias = 0.15;
// The groove between the hemispheres along the top midline.
const double kFissureDepth = 0.12;
const double kFissureWidth = 0.07;

// Connectivity: the surface is a mosaic of patches (random seeds grown over the
// mesh, about a bundle's width apart); the fibres of a patch run to two partner
// patches. A vertex's bundle therefore changes within a ring or two, the same
// way on every subject.
const double kPatchSpacing = 14.0; // world units between patch seeds
const double kMeanRadius = 66.0;   // of the brain, world units
const double kFirstPartnerShare = 0.65;
const double kPartnerMinAngle = 40.0 * kPi / 180.0;
const double kPartnerMaxAngle = 140.0 * kPi / 180.0;
// Fibre ends: most lie just beyond the surface along the ray from the centre, some short of it.
const double kShortEndShare = 0.1;
const double kBeyondMin = 0.5, kBeyondMax = 1.5;
const double kShortMin = 1.0, kShortMax = 5.0;
const double kDepthMin = 0.45, kDepthMax = 0.65; // control-point radius of the interior arc
const double kFiberNoise[2] = {0.5, 0.25};        // per-component sd of the two bending modes

struct V3
{
    double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(V3 a) { return std::sqrt(Dot(a, a)); }
// Needs a non-zero vector. MakeSubject passes points of the folded surface, which stay far from
// the centre.
inline V3 Normalized(V3 a) { return (1.0 / Length(a)) * a; }
// Stretches without moving to the centre, so it also suits directions and lengths; ToWorld is for
// positions.
inline V3 Scaled(V3 a) { return {a.x * kSemiAxes[0], a.y * kSemiAxes[1], a.z * kSemiAxes[2]}; }
inline V3 ToWorld(V3 unit) { return V3{kCentre[0], kCentre[1], kCentre[2]} + Scaled(unit); }

// splitmix64: small, fast and the same on every platform.
class SplitMix64
{
public:
    explicit SplitMix64(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The shift keeps the top 53 bits, as many as a double holds exactly, so the largest result is
    // just below 1 and is not rounded up to it.
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; } // [0, 1)
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    // Gives 0 to n - 1 for a positive n: with n = 4, a draw of 0.99 becomes 3.96 and is cut to 3.
    int Below(int n) { return static_cast<int>(Uniform() * n); }
    // Box-Muller with the cosine half only, so each call uses exactly two draws and keeps no spare
    // value. Taking 1 - Uniform() keeps zero out of the logarithm.
    double Normal()
    {
        const double u1 = 1.0 - Uniform(); // (0, 1]
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    }
    V3 Direction()
    {
        for (;;) {
            // Three equal normals have no preferred direction, so the scaled vector is uniform on
            // the sphere. Braced initialisers run left to right, which fixes which draw goes to x,
            // y and z; plain function arguments would leave that order open and could change the
            // output between compilers.
            V3 v{Normal(), Normal(), Normal()};
            const double len = Length(v);
            if (len > 1e-6)
                return (1.0 / len) * v;
        }
    }

private:
    std::uint64_t state;
};

// Independent streams for the parts of a set, derived from the seed.
enum StreamId : std::uint64_t
{
    kFoldingStream = 1,
    kLandmarkStream = 2,
    kConnectivityStream = 3,
    kJitterStream = 4,
    // Subjects 0 to 10 use ids 100 to 110 here and 200 to 210 for fibres, so the two ranges do not
    // meet.
    kDeformationStream = 100, // + subject
    kFiberStream = 200        // + subject
};

// Passing the seed and id through the generator before using the result as a state keeps
// neighbouring ids from giving related sequences. Since each part has its own stream, adding a
// draw to one part leaves the numbers of the others unchanged.
SplitMix64 Stream(std::uint64_t seed, std::uint64_t id)
{
    SplitMix64 mixer(seed ^ (id * 0xD1B54A32D192ED03ull));
    mixer.Next();
    return SplitMix64(mixer.Next());
}

// Rises from 0 to 1 with flat ends; the edges must differ. For edges -0.1 and 0.5, x = 0.2 gives t
// = 0.5 and the result 0.5.
double Smoothstep(double edge0, double edge1, double x)
{
    const double t = std::min(1.0, std::max(0.0, (x - edge0) / (edge1 - edge0)));
    return t * t * (3.0 - 2.0 * t);
}

// A smooth map of space close to the identity: affine part plus three long waves.
struct Deformation
{
    double m[3][3];
    V3 shift;
    V3 waveAmplitude[3];
    V3 waveVector[3];
    double wavePhase[3];

    // The waves are evaluated at the offset from the centre before any movement, so their order
    // does not affect the shape of the map.
    V3 Apply(V3 p) const
    {
        const V3 c{kCentre[0], kCentre[1], kCentre[2]};
        const V3 d = p - c;
        V3 q{m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z, m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
             m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z};
        q = c + shift + q;
        for (int k = 0; k < 3; ++k)
            q = q + std::sin(Dot(waveVector[k], d) + wavePhase[k]) * waveAmplitude[k];
        return q;
    }
};

// The ranges keep the map one-to-one: the affine part strays from the identity by at most 0.06,
// and each wave's slope is at most about 4.33 * 2 pi / 150 = 0.18, so together they stay below 1.
// Wider ranges or shorter waves could fold space over itself and turn triangles inside out.
Deformation MakeDeformation(std::uint64_t seed, int subject)
{
    SplitMix64 rng = Stream(seed, kDeformationStream + static_cast<std::uint64_t>(subject));
    Deformation def;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            def.m[i][j] = i == j ? 1.0 : 0.0;
    for (int i = 0; i < 3; ++i) {
        def.m[i][i] += rng.Uniform(-0.03, 0.03);
        for (int j = i + 1; j < 3; ++j) {
            // One value serves both mirrored entries, so the matrix stays symmetric and stretches
            // or shears without adding a turn.
            const double e = rng.Uniform(-0.015, 0.015);
            def.m[i][j] += e;
            def.m[j][i] += e;
        }
    }
    def.shift = {rng.Uniform(-4.0, 4.0), rng.Uniform(-4.0, 4.0), rng.Uniform(-4.0, 4.0)};
    for (int k = 0; k < 3; ++k) {
        def.waveAmplitude[k] = {rng.Uniform(-2.5, 2.5), rng.Uniform(-2.5, 2.5), rng.Uniform(-2.5, 2.5)};
        const double wavelength = rng.Uniform(150.0, 250.0);
        def.waveVector[k] = (2.0 * kPi / wavelength) * rng.Direction();
        def.wavePhase[k] = rng.Uniform(0.0, 2.0 * kPi);
    }
    return def;
}

Point ToPoint(V3 v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Unit sphere tiled by latitude rings: exactly numVertices vertices (two poles
// and the rings, whose counts follow sin(colatitude)), neighbouring rings
// zipped by angle, every triangle facing outward.
void BuildSphere(int numVertices, std::vector<V3>& dirs, std::vector<Triangle>& triangles)
{
    // Side of an equilateral triangle mesh in which each vertex owns 4 pi / n of the sphere, that
    // is, side squared times root 3 over 2. For 10000 vertices it is about 0.0381, pi divided by
    // it is 82.5, and 81 rings result.
    const double spacing = std::sqrt(8.0 * kPi / (std::sqrt(3.0) * numVertices));
    const int rings = std::max(1, static_cast<int>(std::lround(kPi / spacing)) - 1);
    std::vector<double> share(rings);
    double total = 0.0;
    for (int k = 0; k < rings; ++k) {
        share[k] = std::sin((k + 1) * kPi / (rings + 1));
        total += share[k];
    }
    const int ringVertices = numVertices - 2;
    std::vector<int> count(rings);
    std::vector<double> remainder(rings);
    int assigned = 0;
    for (int k = 0; k < rings; ++k) {
        // Cutting to whole numbers loses less than one vertex per ring. The shortfall then goes to
        // the rings with the largest remainders, so the counts add up to numVertices - 2 exactly.
        const double target = ringVertices * share[k] / total;
        count[k] = static_cast<int>(target);
        remainder[k] = target - count[k];
        assigned += count[k];
    }
    std::vector<int> order(rings);
    std::iota(order.begin(), order.end(), 0);
    // Stable, because rings mirrored about the equator have nearly equal remainders and ties must
    // fall the same way on every platform.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return remainder[a] > remainder[b]; });
    for (int i = 0; assigned < ringVertices; i = (i + 1) % rings, ++assigned)
        ++count[order[i]];

    std::vector<int> first(rings);
    dirs.clear();
    dirs.reserve(numVertices);
    dirs.push_back({0.0, 0.0, 1.0});
    // Odd rings are turned by half a step, which puts their vertices between those of the rings
    // beside them and avoids long, thin triangles.
    auto angle = [&](int ring, int j) { return 2.0 * kPi * (j + 0.5 * (ring & 1)) / count[ring]; };
    for (int k = 0; k < rings; ++k) {
        first[k] = static_cast<int>(dirs.size());
        const double theta = (k + 1) * kPi / (rings + 1);
        for (int j = 0; j < count[k]; ++j) {
            const double phi = angle(k, j);
            dirs.push_back({std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)});
        }
    }
    const int south = static_cast<int>(dirs.size());
    dirs.push_back({0.0, 0.0, -1.0});

    triangles.clear();
    // A closed sphere mesh of V vertices has 2V - 4 triangles. The zipped bands use each ring's
    // edges once from either side, and the pole fans supply the two outer sides.
    triangles.reserve(2 * static_cast<size_t>(numVertices) - 4);
    for (int j = 0; j < count[0]; ++j)
        triangles.push_back({0, first[0] + j, first[0] + (j + 1) % count[0]});
    for (int k = 0; k + 1 < rings; ++k) {
        const int mu = count[k], ml = count[k + 1];
        const double alpha0 = angle(k, 0);
        // Inverts angle() to find the lower vertex closest to the upper ring's first one. Rounding
        // may give -1 or ml, so the index is wrapped into the ring.
        int j0 = static_cast<int>(std::lround(alpha0 / (2.0 * kPi) * ml - 0.5 * ((k + 1) & 1))) % ml;
        if (j0 < 0)
            j0 += ml;
        // Brings the lower start within half a turn of the upper one, since wrapping the index may
        // have moved its angle by a full turn and the zip compares the angles directly.
        double beta0 = angle(k + 1, j0);
        while (beta0 >= alpha0 + kPi)
            beta0 -= 2.0 * kPi;
        while (beta0 < alpha0 - kPi)
            beta0 += 2.0 * kPi;
        auto upper = [&](int i) { return first[k] + i % mu; };
        auto lower = [&](int t) { return first[k + 1] + (j0 + t) % ml; };
        int i = 0, t = 0;
        // Advances whichever ring has the nearer next vertex, one triangle per step, until both
        // have gone round once: rings of 4 and 6 vertices give 10 triangles. When one ring is used
        // up, the other takes the remaining steps. Both kinds of triangle list upper, then lower,
        // then the new vertex, which keeps them facing outward.
        while (i < mu || t < ml) {
            const double nextUpper = alpha0 + 2.0 * kPi * (i + 1) / mu;
            const double nextLower = beta0 + 2.0 * kPi * (t + 1) / ml;
            if (t < ml && (i == mu || nextLower <= nextUpper)) {
                triangles.push_back({upper(i), lower(t), lower(t + 1)});
                ++t;
            } else {
                triangles.push_back({upper(i), lower(t), upper(i + 1)});
                ++i;
            }
        }
    }
    // Seen from below, the angle runs the other way, so this fan lists its ring vertices in
    // reverse to face outward as well.
    const int last = rings - 1;
    for (int j = 0; j < count[last]; ++j)
        triangles.push_back({south, first[last] + (j + 1) % count[last], first[last] + j});
}

// Fibonacci lattice: n nearly evenly spread directions.
V3 FibonacciDirection(int i, int n)
{
    // Equal steps in z cut a sphere into bands of equal area, and the half-step offset keeps
    // points off the poles: for n = 358 the first z is 1 - 1/358 = 0.997. Turning by the golden
    // angle each time keeps successive points from lining up.
    const double z = 1.0 - (2.0 * i + 1.0) / n;
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    const double phi = i * kPi * (3.0 - std::sqrt(5.0));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

// Rotation matrix of a random unit quaternion.
void RandomRotation(SplitMix64& rng, double rot[3][3])
{
    double q[4];
    double len = 0.0;
    // Four normals give a uniform direction in four dimensions and so an unbiased rotation. A
    // length near zero is redrawn because the division below would be meaningless.
    do {
        len = 0.0;
        for (double& c : q) {
            c = rng.Normal();
            len += c * c;
        }
    } while (len < 1e-12);
    len = std::sqrt(len);
    const double w = q[0] / len, x = q[1] / len, y = q[2] / len, z = q[3] / len;
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rot[i][j] = r[i][j];
}

} // namespace

std::string CheckParams(const Params& params)
{
    // The lower limit also protects the constructor: it must find 358 distinct landmark vertices
    // and about 322 distinct patch seeds, and its searches rely on enough vertices being free.
    if (params.vertices < kMinVertices || params.vertices > kMaxVertices)
        return "the vertex count must be from " + std::to_string(kMinVertices) + " to " +
               std::to_string(kMaxVertices) + ", not " + std::to_string(params.vertices);
    if (params.fibers < kMinFibers || params.fibers > kMaxFibers)
        return "the fibre count must be from " + std::to_string(kMinFibers) + " to " + std::to_string(kMaxFibers) +
               ", not " + std::to_string(params.fibers);
    return std::string();
}

// Filled by the constructor and read-only afterwards. The per-vertex arrays share one vertex
// index, which is also the index used by triangles, landmarks and every subject's output.
struct CSampleGenerator::Shared
{
    Params params;
    std::vector<V3> dirs;           // per vertex, its direction on the unit sphere
    std::vector<V3> unitPositions;  // per vertex, the folded surface before scaling
    std::vector<Triangle> triangles;
    std::vector<float> sulciOrGyri;
    std::vector<std::vector<int>> neighbours;        // ascending
    std::vector<std::vector<int>> vertexTriangles;   // ascending
    std::vector<int> roiVertices;
    std::vector<int> patch;                          // per vertex, its patch
    std::vector<std::vector<int>> patchVertices;     // per patch, ascending
    struct Tract
    {
        int target; // patch
        double depth;
    };
    std::vector<std::array<Tract, 2>> tracts; // per patch, where its fibres run and how deep

    struct Folding
    {
        V3 dir[kFoldWaves];
        double frequency[kFoldWaves];
        double phase[kFoldWaves];
    } folding;

    double FoldDisplacement(V3 u) const
    {
        double s = 0.0;
        for (int k = 0; k < kFoldWaves; ++k)
            s += std::cos(folding.frequency[k] * Dot(folding.dir[k], u) + folding.phase[k]);
        // Each cosine has a mean square of one half, so this factor, about 0.29 for 24 waves,
        // brings the sum to unit variance whatever the wave count. The gain and bias are tuned to
        // that scale, and tanh then holds the result within 0.075 either way.
        s *= std::sqrt(2.0 / kFoldWaves);
        return kFoldAmplitude * std::tanh(kFoldGain * (s + kFoldBias));
    }
    // Deepest at u.x = 0 and down to 1/e of that at 0.07 to either side. The smoothstep removes it
    // below z = -0.1 and lets it reach full depth from z = 0.5.
    static double Fissure(V3 u)
    {
        const double across = u.x / kFissureWidth;
        return -kFissureDepth * std::exp(-across * across) * Smoothstep(-0.1, 0.5, u.z);
    }

    // A point of the folded unit-space surface in a triangle around vertex v, near v.
    V3 SurfacePointNear(int v, SplitMix64& rng) const
    {
        const std::vector<int>& around = vertexTriangles[v];
        const Triangle& tri = triangles[around[rng.Below(static_cast<int>(around.size()))]];
        // The square root spreads points evenly over the triangle; without it they would crowd
        // towards its first corner.
        const double r1 = std::sqrt(rng.Uniform()), r2 = rng.Uniform();
        double w[3] = {1.0 - r1, r1 * (1.0 - r2), r1 * r2};
        V3 p{0.0, 0.0, 0.0};
        for (int i = 0; i < 3; ++i) {
            // Moves the point halfway towards v. The weights still add up to 1 and v holds at
            // least half: an even 1/3 each becomes 2/3 for v and 1/6 for each other corner.
            const double weight = 0.5 * w[i] + (tri[i] == v ? 0.5 : 0.0);
            p = p + weight * unitPositions[tri[i]];
        }
        return p;
    }
};

CSampleGenerator::CSampleGenerator(const Params& params) : data(nullptr)
{
    // Checked before the allocation, because the destructor does not run when a constructor
    // throws.
    const std::string problem = CheckParams(params);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    data = new Shared;
    Shared& d = *data;
    d.params = params;
    const int n = params.vertices;
    BuildSphere(n, d.dirs, d.triangles);

    SplitMix64 foldRng = Stream(params.seed, kFoldingStream);
    for (int k = 0; k < kFoldWaves; ++k) {
        d.folding.dir[k] = foldRng.Direction();
        d.folding.frequency[k] = kFoldFrequency * foldRng.Uniform(0.8, 1.2);
        d.folding.phase[k] = foldRng.Uniform(0.0, 2.0 * kPi);
    }
    d.unitPositions.resize(n);
    d.sulciOrGyri.resize(n);
    for (int v = 0; v < n; ++v) {
        const double fold = d.FoldDisplacement(d.dirs[v]);
        // A vertex moves only along its own ray, and its radius stays at or above 1 - 0.075 - 0.12
        // = 0.805, so the folded surface does not cross itself.
        d.unitPositions[v] = (1.0 + fold + Shared::Fissure(d.dirs[v])) * d.dirs[v];
        // Judged by the wave folding alone; the groove between the hemispheres does not change a
        // vertex's label.
        d.sulciOrGyri[v] = fold >= 0.0 ? -1.0f : 1.0f;
    }

    d.neighbours.assign(n, {});
    d.vertexTriangles.assign(n, {});
    // Visiting triangles in index order leaves each vertexTriangles list ascending without a sort.
    // Neighbours arrive twice, once from each triangle on a shared edge, so they are sorted and
    // reduced afterwards. The fixed order matters because random draws pick from these lists by
    // position.
    for (size_t t = 0; t < d.triangles.size(); ++t) {
        const Triangle& tri = d.triangles[t];
        for (int i = 0; i < 3; ++i) {
            d.vertexTriangles[tri[i]].push_back(static_cast<int>(t));
            d.neighbours[tri[i]].push_back(tri[(i + 1) % 3]);
            d.neighbours[tri[i]].push_back(tri[(i + 2) % 3]);
        }
    }
    for (std::vector<int>& list : d.neighbours) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }

    // Landmarks: the vertices nearest a rotated Fibonacci lattice, all distinct.
    SplitMix64 landmarkRng = Stream(params.seed, kLandmarkStream);
    double rot[3][3];
    RandomRotation(landmarkRng, rot);
    std::vector<char> taken(n, 0);
    for (int i = 0; i < kROIs; ++i) {
        const V3 f = FibonacciDirection(i, kROIs);
        const V3 g{rot[0][0] * f.x + rot[0][1] * f.y + rot[0][2] * f.z,
                   rot[1][0] * f.x + rot[1][1] * f.y + rot[1][2] * f.z,
                   rot[2][0] * f.x + rot[2][1] * f.y + rot[2][2] * f.z};
        int best = -1;
        // Lies below any dot product of unit vectors, so the first free vertex is accepted. The
        // strict comparison keeps the lowest index on a tie.
        double bestDot = -2.0;
        for (int v = 0; v < n; ++v) {
            const double dot = Dot(d.dirs[v], g);
            if (!taken[v] && dot > bestDot) {
                bestDot = dot;
                best = v;
            }
        }
        taken[best] = 1;
        d.roiVertices.push_back(best);
    }

    // Patches: random seed vertices grown breadth-first over the mesh.
    const double seedAngle = kPatchSpacing / kMeanRadius;
    // The same area rule as for the sphere's vertices, solved for the count: 14 / 66 is about
    // 0.212 radians, which gives 322 patches.
    const int numPatches = std::max(2, static_cast<int>(std::lround(8.0 * kPi / (std::sqrt(3.0) * seedAngle * seedAngle))));
    SplitMix64 connectRng = Stream(params.seed, kConnectivityStream);
    d.patch.assign(n, -1);
    std::vector<int> queue;
    queue.reserve(n);
    std::vector<V3> patchCentre;
    while (static_cast<int>(patchCentre.size()) < numPatches) {
        const int v = connectRng.Below(n);
        // A vertex that already seeds a patch is drawn again, so every patch owns at least its
        // seed. MakeSubject relies on this when it picks an end vertex from a patch.
        if (d.patch[v] >= 0)
            continue;
        d.patch[v] = static_cast<int>(patchCentre.size());
        patchCentre.push_back(d.dirs[v]);
        queue.push_back(v);
    }
    // All seeds are queued before growth starts, so the patches widen together, ring by ring, and
    // a vertex joins the patch that reaches it first. The queue grows during the loop, hence the
    // size test on every pass. The mesh is connected, so no vertex keeps -1, which would be a bad
    // index below.
    for (size_t head = 0; head < queue.size(); ++head)
        for (int w : d.neighbours[queue[head]])
            if (d.patch[w] < 0) {
                d.patch[w] = d.patch[queue[head]];
                queue.push_back(w);
            }
    d.patchVertices.assign(numPatches, {});
    for (int v = 0; v < n; ++v)
        d.patchVertices[d.patch[v]].push_back(v);

    d.tracts.resize(numPatches);
    for (int i = 0; i < numPatches; ++i) {
        for (int p = 0; p < 2; ++p) {
            // Redraws until the partner is another patch, differs from the first partner and lies
            // 40 to 140 degrees away, a band holding about three quarters of the sphere.
            // Partnership is one-way: the target may send its own fibres elsewhere.
            for (;;) {
                const int q = connectRng.Below(numPatches);
                // Rounding can push the dot product slightly past 1, where acos would return NaN.
                const double dot = std::max(-1.0, std::min(1.0, Dot(patchCentre[i], patchCentre[q])));
                const double angle = std::acos(dot);
                if (q != i && (p == 0 || q != d.tracts[i][0].target) && angle >= kPartnerMinAngle &&
                    angle <= kPartnerMaxAngle) {
                    d.tracts[i][p].target = q;
                    d.tracts[i][p].depth = connectRng.Uniform(kDepthMin, kDepthMax);
                    break;
                }
            }
        }
    }
}

CSampleGenerator::~CSampleGenerator() { delete data; }

const Params& CSampleGenerator::GetParams() const { return data->params; }
int CSampleGenerator::GetNumVertices() const { return data->params.vertices; }
const std::vector<Triangle>& CSampleGenerator::GetTriangles() const { return data->triangles; }
const std::vector<int>& CSampleGenerator::TrueROIVertices() const { return data->roiVertices; }

// Restarts its stream on each call, so repeated calls agree. About half of the entries keep the
// true vertex and the others take a random direct neighbour.
std::vector<std::vector<int>> CSampleGenerator::ModelROIMatrix() const
{
    SplitMix64 rng = Stream(data->params.seed, kJitterStream);
    std::vector<std::vector<int>> matrix(kROIs, std::vector<int>(kModelSubjects));
    for (int i = 0; i < kROIs; ++i) {
        const int v = data->roiVertices[i];
        const std::vector<int>& ring = data->neighbours[v];
        for (int s = 0; s < kModelSubjects; ++s)
            matrix[i][s] = rng.Uniform() < 0.5 ? v : ring[rng.Below(static_cast<int>(ring.size()))];
    }
    return matrix;
}

Subject CSampleGenerator::MakeSurface(int subject) const
{
    const Shared& d = *data;
    const Deformation def = MakeDeformation(d.params.seed, subject);
    Subject out;
    out.vertices.resize(d.unitPositions.size());
    // Folding is already in the unit positions; scaling to the ellipsoid comes next and the
    // subject's deformation last, the same order the fibres follow.
    for (size_t v = 0; v < d.unitPositions.size(); ++v)
        out.vertices[v] = ToPoint(def.Apply(ToWorld(d.unitPositions[v])));
    out.triangles = d.triangles;
    out.sulciOrGyri = d.sulciOrGyri;
    return out;
}

Subject CSampleGenerator::MakeSubject(int subject) const
{
    const Shared& d = *data;
    Subject out = MakeSurface(subject);
    // Rebuilt from the same seed and subject, so it equals the map MakeSurface used and the fibres
    // fit the surface.
    const Deformation def = MakeDeformation(d.params.seed, subject);
    SplitMix64 rng = Stream(d.params.seed, kFiberStream + static_cast<std::uint64_t>(subject));
    const int numFibers = d.params.fibers;
    out.fiberStarts.reserve(numFibers + 1);
    out.fiberPoints.reserve(static_cast<size_t>(numFibers) * 110);
    out.fiberColors.reserve(static_cast<size_t>(numFibers) * 110);
    out.fiberStarts.push_back(0);

    std::vector<V3> fine, path;
    std::vector<double> fineLength, fineParam;
    for (int f = 0; f < numFibers; ++f) {
        // Drawn over vertices, not patches, so larger patches start more fibres.
        const int startVertex = rng.Below(d.params.vertices);
        const Shared::Tract& tract = d.tracts[d.patch[startVertex]][rng.Uniform() < kFirstPartnerShare ? 0 : 1];
        const std::vector<int>& endPatch = d.patchVertices[tract.target];
        const int endVertex = endPatch[rng.Below(static_cast<int>(endPatch.size()))];

        V3 control[4];
        const int endVertices[2] = {startVertex, endVertex};
        for (int e = 0; e < 2; ++e) {
            const V3 onSurface = d.SurfacePointNear(endVertices[e], rng);
            const V3 ray = Normalized(onSurface);
            const double beyond = rng.Uniform() < kShortEndShare ? -rng.Uniform(kShortMin, kShortMax)
                                                                 : rng.Uniform(kBeyondMin, kBeyondMax);
            // The offset is meant in world units but added in unit space, so it is divided by the
            // stretch along the ray. Along x the stretch is 67: an offset of 1.34 becomes 0.02 and
            // scales back to 1.34. A negative offset ends the fibre inside the surface.
            control[e == 0 ? 0 : 3] = onSurface + (beyond / Length(Scaled(ray))) * ray;
            // Placed on the same ray as the end point, so the curve leaves the surface along that
            // ray before bending through the interior.
            control[e == 0 ? 1 : 2] = tract.depth * ray;
        }
        V3 bend[2];
        for (int m = 0; m < 2; ++m)
            bend[m] = V3{rng.Normal(), rng.Normal(), rng.Normal()};

        // The cubic arc in world units, sampled finely, then resampled at ~1-unit steps.
        auto arc = [&](double t) {
            const double s = 1.0 - t;
            return ToWorld((s * s * s) * control[0] + (3.0 * s * s * t) * control[1] +
                           (3.0 * s * t * t) * control[2] + (t * t * t) * control[3]);
        };
        double estimate = 0.0;
        V3 previous = arc(0.0);
        for (int k = 1; k <= 16; ++k) {
            const V3 p = arc(k / 16.0);
            estimate += Length(p - previous);
            previous = p;
        }
        // The 16 chords slightly underestimate the length, which is enough to choose fine steps of
        // about half a unit: an estimate of 80.3 gives 162 steps.
        const int fineSteps = std::max(16, 2 * static_cast<int>(std::ceil(estimate)));
        fine.resize(fineSteps + 1);
        fineLength.resize(fineSteps + 1);
        fineParam.resize(fineSteps + 1);
        for (int k = 0; k <= fineSteps; ++k) {
            fineParam[k] = static_cast<double>(k) / fineSteps;
            fine[k] = arc(fineParam[k]);
            fineLength[k] = k == 0 ? 0.0 : fineLength[k - 1] + Length(fine[k] - fine[k - 1]);
        }
        const double length = fineLength.back();
        // A length of 80.3 gives 81 points, 80 steps of about 1.004 units. The minimum of 2 also
        // keeps the divisor numPoints - 1 above zero.
        const int numPoints = std::max(2, static_cast<int>(std::lround(length)) + 1);
        path.resize(numPoints);
        int seg = 0;
        for (int j = 0; j < numPoints; ++j) {
            const double target = length * j / (numPoints - 1);
            // Targets only increase, so seg moves forward and the whole resampling is one pass.
            // The bound keeps seg + 1 a valid index for the last target.
            while (seg + 1 < fineSteps && fineLength[seg + 1] < target)
                ++seg;
            const double span = fineLength[seg + 1] - fineLength[seg];
            const double w = span > 0.0 ? std::min(1.0, std::max(0.0, (target - fineLength[seg]) / span)) : 0.0;
            const double t = fineParam[seg] + w * (fineParam[seg + 1] - fineParam[seg]);
            V3 p = fine[seg] + w * (fine[seg + 1] - fine[seg]);
            // Two bending modes that vanish at the ends: one bow, one S (both peak at 1).
            const double bow = 4.0 * t * (1.0 - t);
            // The factor is the inverse of the cubic's highest value, about 0.0962 at t = 0.211.
            // Since both modes are zero at t = 0 and 1, the noise leaves the chosen end points in
            // place.
            const double ess = 10.392 * t * (1.0 - t) * (1.0 - 2.0 * t);
            p = p + (kFiberNoise[0] * bow) * bend[0] + (kFiberNoise[1] * ess) * bend[1];
            path[j] = def.Apply(p);
        }
        for (int j = 0; j < numPoints; ++j) {
            // Uses the points on both sides, or the single neighbour at an end. The absolute value
            // makes the colour independent of running direction: (3, -4, 0) has length 5 and gives
            // 153, 204, 0. Coinciding points leave it black.
            const V3 dir = path[std::min(j + 1, numPoints - 1)] - path[std::max(j - 1, 0)];
            const double len = Length(dir);
            Color c{0, 0, 0};
            if (len > 0.0) {
                c = {static_cast<unsigned char>(std::fabs(dir.x) / len * 255.0),
                     static_cast<unsigned char>(std::fabs(dir.y) / len * 255.0),
                     static_cast<unsigned char>(std::fabs(dir.z) / len * 255.0)};
            }
            out.fiberPoints.push_back(ToPoint(path[j]));
            out.fiberColors.push_back(c);
        }
        out.fiberStarts.push_back(static_cast<int>(out.fiberPoints.size()));
    }
    return out;
}

void CBounds::Add(const std::vector<Point>& points)
{
    for (const Point& p : points) {
        for (int a = 0; a < 3; ++a) {
            // The first point sets both bounds on every axis; otherwise the zero-initialised
            // limits would pull the origin into the box.
            if (empty || p[a] < low[a])
                low[a] = p[a];
            if (empty || p[a] > high[a])
                high[a] = p[a];
        }
        // Cleared only after all three axes are set, since each axis of the first point needs the
        // flag.
        empty = false;
    }
}

Grid CBounds::MakeGrid(float margin) const
{
    Grid grid;
    for (int a = 0; a < 3; ++a) {
        // Starts on a whole unit at or below the margin, then rounds the cell count up so the far
        // margin is covered. With bounds -71.3 to 70.2 and margin 5, the offset is -77, the extent
        // 152.2 and the size 61 cells.
        grid.offset[a] = std::floor(low[a] - margin);
        grid.size[a] =
            static_cast<unsigned long>(std::ceil((high[a] + margin - grid.offset[a]) / grid.spacing[a]));
        // A flat extent with no margin would give zero cells, so each axis keeps at least one.
        if (grid.size[a] == 0)
            grid.size[a] = 1;
    }
    return grid;
}

} // namespace Samples
} // namespace ZRN
