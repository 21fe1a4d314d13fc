#include "jointModel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <unordered_map>

#include <vtkCell.h>
#include <vtkCellLocator.h>
#include <vtkCellType.h>
#include <vtkTriangle.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "ColorSchemeRGB.h"
#include "fibers.h"
#include "legacyPolyData.h"
#include "triSurface.h"
#include "velmorCommon.h"

namespace ZRN
{

namespace
{

const double kCrossingTolerance = 0.001;
// Largest surface voxel mask accepted (voxels of short).
const std::uint64_t kMaxMaskVoxels = std::uint64_t(1) << 27;

[[noreturn]] void ExitWithError(const std::string& line)
{
    std::cerr << line << std::endl;
    std::exit(1);
}

void RequireFiberId(int fiberId, int numFibers)
{
    if (fiberId < 0 || fiberId >= numFibers) {
        std::cerr << "Invalid fiber id: " << fiberId << std::endl;
        std::exit(1);
    }
}

void RequireUsableVoxelSize(const std::string& fileName, float dx, float dy, float dz)
{
    for (float d : {dx, dy, dz}) {
        if (!(std::isfinite(d) && d > 0.0f)) {
            std::cerr << "Invalid voxel size in volume file " << fileName << ": " << dx << " " << dy << " " << dz
                      << std::endl;
            std::exit(1);
        }
    }
}

// Grid counts usable as cube keys: none 0, their product within 64 bits.
const Vector3D<unsigned long>& CheckedGridSize(const CIndexer& indexer)
{
    const Vector3D<unsigned long>& size = indexer.GetSize();
    std::uint64_t product = 1;
    bool usable = size.x > 0 && size.y > 0 && size.z > 0;
    for (unsigned long count : {size.x, size.y, size.z})
        if (usable && __builtin_mul_overflow(product, static_cast<std::uint64_t>(count), &product)) usable = false;
    if (!usable) {
        std::cerr << "Invalid grid size: " << size.x << " " << size.y << " " << size.z << std::endl;
        std::exit(1);
    }
    return size;
}

// Truncation toward zero of a double into int; values beyond int (and NaN)
// become INT_MIN, which lies outside every volume.
int TruncateToInt(double value)
{
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0)) return INT_MIN;
    return static_cast<int>(value);
}

struct CCubeEntry {
    std::uint64_t key;
    int id;
    bool operator<(const CCubeEntry& oth) const { return key < oth.key || (key == oth.key && id < oth.id); }
    bool operator==(const CCubeEntry& oth) const { return key == oth.key && id == oth.id; }
};

// Screens the segments of the crossing walks. Every hit the cell locator
// reports is a point of the segment within the tolerance of the cell hit, for
// which that cell's own line intersection answered yes. So a segment proved
// farther than that from every cell is a miss, and a segment near exactly one
// triangle can only hit that triangle, with the point the triangle's own
// intersection gives; every other segment is left to the locator.
class CSegmentScreen
{
  public:
    void Build(vtkPolyData* surface, double tolerance)
    {
        const vtkIdType numCells = surface->GetNumberOfCells();
        if (numCells < 1) return;
        double bounds[6];
        surface->GetBounds(bounds);
        double scale = 1;
        for (double b : bounds) scale = std::max(scale, std::fabs(b));
        // Twice the tolerance, plus far more than the rounding of either computation.
        reach = 2.0 * tolerance + 1e-7 * scale;
        boundsMargin = 1e-9 * scale;

        shapes.resize(static_cast<std::size_t>(numCells));
        boxes.resize(static_cast<std::size_t>(numCells));
        double meanExtent = 0;
        for (vtkIdType c = 0; c < numCells; ++c) {
            CCellShape& shape = shapes[c];
            vtkIdType npts;
            const vtkIdType* ids;
            shape.triangle = surface->GetCellType(c) == VTK_TRIANGLE;
            if (shape.triangle) {
                surface->GetCellPoints(c, npts, ids);
                for (int i = 0; i < 3; ++i) surface->GetPoint(ids[i], shape.corner[i]);
                for (int a = 0; a < 3; ++a) {
                    shape.bounds[2 * a] = std::min({shape.corner[0][a], shape.corner[1][a], shape.corner[2][a]});
                    shape.bounds[2 * a + 1] = std::max({shape.corner[0][a], shape.corner[1][a], shape.corner[2][a]});
                }
            } else {
                surface->GetCellBounds(c, shape.bounds);
            }
            for (int a = 0; a < 3; ++a) {
                meanExtent += (shape.bounds[2 * a + 1] - shape.bounds[2 * a]) / (3.0 * numCells);
                // Single-precision copy of the box, rounded outward, for the first test.
                boxes[c][2 * a] = std::nextafter(static_cast<float>(shape.bounds[2 * a] - reach), -INFINITY);
                boxes[c][2 * a + 1] = std::nextafter(static_cast<float>(shape.bounds[2 * a + 1] + reach), INFINITY);
            }
            if (!shape.triangle) continue;
            double e1[3], e2[3];
            for (int a = 0; a < 3; ++a) {
                e1[a] = shape.corner[1][a] - shape.corner[0][a];
                e2[a] = shape.corner[2][a] - shape.corner[0][a];
            }
            double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // A degenerate triangle is left to the locator whenever a segment nears its box.
            if (!(length > 1e-12 * scale * scale)) {
                shape.triangle = false;
                continue;
            }
            for (int a = 0; a < 3; ++a) shape.normal[a] = n[a] / length;
        }

        double extent[3];
        double volume = 1;
        for (int a = 0; a < 3; ++a) {
            origin[a] = bounds[2 * a] - reach;
            extent[a] = bounds[2 * a + 1] - bounds[2 * a] + 2 * reach;
            volume *= extent[a];
        }
        cellSize = std::max(2 * meanExtent, std::cbrt(volume / 8.0e6));
        for (int a = 0; a < 3; ++a) cellSize = std::max(cellSize, extent[a] / 1024.0);
        if (!(cellSize > 0)) cellSize = 1;
        for (int a = 0; a < 3; ++a) counts[a] = static_cast<long>(extent[a] / cellSize) + 1;
        const std::size_t numBins = static_cast<std::size_t>(counts[0] * counts[1] * counts[2]);

        // Cell ids by bin (each cell in every bin its enlarged box reaches).
        binStarts.assign(numBins + 1, 0);
        std::size_t references = 0;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                for (std::size_t b = 0; b < numBins; ++b) binStarts[b + 1] += binStarts[b];
                binEntries.resize(binStarts[numBins]);
            }
            std::vector<std::uint32_t> fill;
            if (pass == 1) fill.assign(binStarts.begin(), binStarts.end() - 1);
            for (vtkIdType c = 0; c < numCells; ++c) {
                long low[3], high[3];
                for (int a = 0; a < 3; ++a) {
                    low[a] = BinOf(boxes[c][2 * a], a);
                    high[a] = BinOf(boxes[c][2 * a + 1], a);
                }
                for (long z = low[2]; z <= high[2]; ++z)
                    for (long y = low[1]; y <= high[1]; ++y)
                        for (long x = low[0]; x <= high[0]; ++x) {
                            const std::size_t bin = Flat(x, y, z);
                            if (pass == 0) {
                                ++binStarts[bin + 1];
                                // The bins index ids with 32 bits: beyond that the locator decides alone.
                                if (++references >= UINT32_MAX) return;
                            } else {
                                binEntries[fill[bin]++] = CBinEntry{boxes[c], static_cast<int>(c)};
                            }
                        }
            }
        }
        occupied.assign((numBins + 63) / 64, 0);
        for (std::size_t b = 0; b < numBins; ++b)
            if (binStarts[b] != binStarts[b + 1]) occupied[b / 64] |= std::uint64_t(1) << (b % 64);
        std::vector<std::array<float, 6>>().swap(boxes); // the bin entries hold the copies
        visited.assign(shapes.size(), 0);
        built = true;
    }

    // The cells the segment may come near: 0, 1 (its id in onlyCell, a
    // triangle) or 2 for anything else the locator must settle.
    int Candidates(const double p1[3], const double p2[3], int& onlyCell)
    {
        onlyCell = -1;
        if (!built) return 2;
        for (int a = 0; a < 3; ++a)
            if (!std::isfinite(p1[a]) || !std::isfinite(p2[a])) return 2;
        long low[3], high[3];
        double segmentBounds[6];
        for (int a = 0; a < 3; ++a) {
            segmentBounds[2 * a] = std::min(p1[a], p2[a]);
            segmentBounds[2 * a + 1] = std::max(p1[a], p2[a]);
            const double first = std::floor((segmentBounds[2 * a] - reach - origin[a]) / cellSize);
            const double last = std::floor((segmentBounds[2 * a + 1] + reach - origin[a]) / cellSize);
            if (last < 0 || first >= static_cast<double>(counts[a])) return 0;
            low[a] = first < 0 ? 0 : static_cast<long>(first);
            high[a] = last >= static_cast<double>(counts[a]) ? counts[a] - 1 : static_cast<long>(last);
        }
        if ((high[0] - low[0] + 1) * (high[1] - low[1] + 1) * (high[2] - low[2] + 1) > 64) return 2;
        if (++round == 0) {
            std::fill(visited.begin(), visited.end(), 0);
            round = 1;
        }
        int found = 0;
        for (long z = low[2]; z <= high[2]; ++z)
            for (long y = low[1]; y <= high[1]; ++y)
                for (long x = low[0]; x <= high[0]; ++x) {
                    const std::size_t bin = Flat(x, y, z);
                    if (!(occupied[bin / 64] >> (bin % 64) & 1)) continue;
                    for (std::size_t i = binStarts[bin]; i < binStarts[bin + 1]; ++i) {
                        const CBinEntry& entry = binEntries[i];
                        // The box test first: a cell it rules out is ruled out in every bin.
                        if (!BoxMayMeet(entry.box, segmentBounds)) continue;
                        const int c = entry.cell;
                        if (visited[c] == round) continue;
                        visited[c] = round;
                        if (!MayComeNear(c, p1, p2)) continue;
                        if (++found > 1 || !shapes[c].triangle) return 2;
                        onlyCell = c;
                    }
                }
        return found;
    }

    // Sets the three points to the corners of a triangle cell.
    void LoadTriangle(int cell, vtkPoints* points) const
    {
        for (int i = 0; i < 3; ++i) points->SetPoint(i, shapes[cell].corner[i]);
    }

    // The bin of a point, clamped to the grid; 0 before the screen is built.
    std::size_t BinKey(double x, double y, double z) const
    {
        if (!built) return 0;
        return Flat(BinOf(x, 0), BinOf(y, 1), BinOf(z, 2));
    }

    // The locator tests a cell only when the segment meets the cell's bounds:
    // a hit point clearly inside them settles that test whatever its rounding.
    bool WellInsideBounds(int cell, const double x[3]) const
    {
        const double* b = shapes[cell].bounds;
        for (int a = 0; a < 3; ++a)
            if (!(x[a] > b[2 * a] + boundsMargin && x[a] < b[2 * a + 1] - boundsMargin)) return false;
        return true;
    }

  private:
    struct CCellShape {
        double bounds[6];
        bool triangle = false;
        double corner[3][3];
        double normal[3];
    };

    // False when the segment's bounds miss the cell's enlarged box.
    static bool BoxMayMeet(const std::array<float, 6>& box, const double segmentBounds[6])
    {
        for (int a = 0; a < 3; ++a)
            if (segmentBounds[2 * a] > box[2 * a + 1] || segmentBounds[2 * a + 1] < box[2 * a]) return false;
        return true;
    }

    // For a cell whose box the segment meets: false only when every point of
    // the segment is farther than reach from the cell.
    bool MayComeNear(int c, const double p1[3], const double p2[3]) const
    {
        const CCellShape& shape = shapes[c];
        if (!shape.triangle) return true;
        const double* a0 = shape.corner[0];
        const double* n = shape.normal;
        const double d1 = n[0] * (p1[0] - a0[0]) + n[1] * (p1[1] - a0[1]) + n[2] * (p1[2] - a0[2]);
        const double d2 = n[0] * (p2[0] - a0[0]) + n[1] * (p2[1] - a0[1]) + n[2] * (p2[2] - a0[2]);
        if ((d1 > reach && d2 > reach) || (d1 < -reach && d2 < -reach)) return false;

        // The part of the segment within reach of the plane: parameters [s0, s1].
        double s0 = 0, s1 = 1;
        const double slope = d2 - d1;
        if (slope != 0) {
            double sa = (-reach - d1) / slope, sb = (reach - d1) / slope;
            if (sa > sb) std::swap(sa, sb);
            s0 = std::max(0.0, sa);
            s1 = std::min(1.0, sb);
            if (s0 > s1) return false;
        }
        double middle[3], length2 = 0;
        const double sm = 0.5 * (s0 + s1);
        for (int a = 0; a < 3; ++a) {
            const double d = p2[a] - p1[a];
            middle[a] = p1[a] + sm * d;
            length2 += d * d;
        }
        const double halfLength = 0.5 * (s1 - s0) * std::sqrt(length2);
        // Every point of that part projects within halfLength of the middle's projection.
        const double dm = d1 + sm * slope;
        double projected[3];
        for (int a = 0; a < 3; ++a) projected[a] = middle[a] - dm * n[a];
        return InPlaneDistance(shape, projected) - halfLength <= reach;
    }

    // Distance from a point of the triangle's plane to the triangle.
    static double InPlaneDistance(const CCellShape& shape, const double q[3])
    {
        const double* a = shape.corner[0];
        const double* b = shape.corner[1];
        const double* c = shape.corner[2];
        const double* n = shape.normal;
        auto side = [&](const double* from, const double* to) {
            const double e[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
            const double w[3] = {q[0] - from[0], q[1] - from[1], q[2] - from[2]};
            return n[0] * (e[1] * w[2] - e[2] * w[1]) + n[1] * (e[2] * w[0] - e[0] * w[2]) +
                   n[2] * (e[0] * w[1] - e[1] * w[0]);
        };
        if (side(a, b) >= 0 && side(b, c) >= 0 && side(c, a) >= 0) return 0;
        return std::min({PointSegmentDistance(q, a, b), PointSegmentDistance(q, b, c), PointSegmentDistance(q, c, a)});
    }

    static double PointSegmentDistance(const double q[3], const double* a, const double* b)
    {
        double ab[3], aq[3], ab2 = 0, dot = 0;
        for (int i = 0; i < 3; ++i) {
            ab[i] = b[i] - a[i];
            aq[i] = q[i] - a[i];
            ab2 += ab[i] * ab[i];
            dot += ab[i] * aq[i];
        }
        const double t = ab2 > 0 ? std::max(0.0, std::min(1.0, dot / ab2)) : 0.0;
        double d2 = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = aq[i] - t * ab[i];
            d2 += d * d;
        }
        return std::sqrt(d2);
    }

    long BinOf(double coordinate, int axis) const
    {
        const double bin = std::floor((coordinate - origin[axis]) / cellSize);
        if (!(bin > 0)) return 0;
        if (bin >= static_cast<double>(counts[axis])) return counts[axis] - 1;
        return static_cast<long>(bin);
    }
    std::size_t Flat(long x, long y, long z) const
    {
        return static_cast<std::size_t>(x + counts[0] * (y + counts[1] * z));
    }

    bool built = false;
    double origin[3] = {0, 0, 0};
    double cellSize = 1;
    double reach = 0;
    double boundsMargin = 0;
    long counts[3] = {0, 0, 0};
    std::vector<std::array<float, 6>> boxes; // enlarged by reach
    std::vector<CCellShape> shapes;
    std::vector<std::uint32_t> binStarts;
    // A cell filed in a bin, with a copy of its box so that the first test
    // reads the bin's entries in order.
    struct CBinEntry {
        std::array<float, 6> box;
        int cell;
    };
    std::vector<CBinEntry> binEntries;
    std::vector<std::uint64_t> occupied; // one bit per bin that holds any cell
    std::vector<unsigned> visited;
    unsigned round = 0;
};

} // namespace

// Ids filed under grid cubes, only for cubes that hold any: the cube keys
// (x + sx * (y + sy * z) for the counts of the grid it was built with)
// ascending, each cube's ids ascending in one run of `ids`.
class CCubeTable
{
  public:
    bool built = false;

    // Empties the table and takes the grid counts that KeyOf uses from now on.
    void Reset(const Vector3D<unsigned long>& gridSize)
    {
        built = false;
        size = gridSize;
        keys.clear();
        starts.clear();
        ids.clear();
        sets.clear();
    }

    // Files the entries (they are consumed), which arrive in ascending id
    // order, by cube key with each cube's ids ascending; with unique, an id is
    // filed once per cube.
    void Build(std::vector<CCubeEntry>& entries, bool unique)
    {
        if (BuildByCounting(entries, unique)) return;
        std::sort(entries.begin(), entries.end());
        if (unique) entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        ids.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i == 0 || entries[i].key != entries[i - 1].key) {
                keys.push_back(entries[i].key);
                starts.push_back(ids.size());
            }
            ids.push_back(entries[i].id);
        }
        starts.push_back(ids.size());
        std::vector<CCubeEntry>().swap(entries);
        built = true;
    }

    // A stable placement by key, for grids of not many more cubes than
    // entries: entries in ascending id order stay in that order within a cube,
    // as the sort of Build gives them.
    bool BuildByCounting(std::vector<CCubeEntry>& entries, bool unique)
    {
        const std::uint64_t numCubes = static_cast<std::uint64_t>(size.x) * size.y * size.z;
        if (numCubes > 4 * static_cast<std::uint64_t>(std::max<std::size_t>(entries.size(), 1 << 16))) return false;
        std::vector<std::size_t> cubeStarts(static_cast<std::size_t>(numCubes) + 1, 0);
        for (const CCubeEntry& entry : entries) {
            if (entry.key >= numCubes) return false;
            ++cubeStarts[entry.key + 1];
        }
        for (std::size_t k = 0; k < numCubes; ++k) cubeStarts[k + 1] += cubeStarts[k];
        std::vector<int> placed(entries.size());
        for (const CCubeEntry& entry : entries) placed[cubeStarts[entry.key]++] = entry.id;
        std::vector<CCubeEntry>().swap(entries);
        // Each start has moved to the end of its cube.
        ids.reserve(placed.size());
        std::size_t begin = 0;
        for (std::size_t k = 0; k < numCubes; ++k) {
            const std::size_t end = cubeStarts[k];
            if (begin == end) continue;
            keys.push_back(k);
            starts.push_back(ids.size());
            for (std::size_t i = begin; i < end; ++i)
                if (!unique || i == begin || placed[i] != placed[i - 1]) ids.push_back(placed[i]);
            begin = end;
        }
        starts.push_back(ids.size());
        built = true;
        return true;
    }

    bool KeyOf(const Vector3D<unsigned long>& grid, std::uint64_t& key) const
    {
        if (grid.x >= size.x || grid.y >= size.y || grid.z >= size.z) return false;
        key = grid.x + size.x * (grid.y + static_cast<std::uint64_t>(size.y) * grid.z);
        return true;
    }

    // The ids of a cube as [begin, end); empty for a cube holding none, one
    // outside the grid, or before the table is built.
    void Find(const Vector3D<unsigned long>& grid, const int*& begin, const int*& end) const
    {
        begin = end = nullptr;
        std::uint64_t key;
        if (!built || !KeyOf(grid, key)) return;
        auto found = std::lower_bound(keys.begin(), keys.end(), key);
        if (found == keys.end() || *found != key) return;
        const std::size_t slot = static_cast<std::size_t>(found - keys.begin());
        begin = ids.data() + starts[slot];
        end = ids.data() + starts[slot + 1];
    }

    // The ids of a cube as a set that stays valid until the table is rebuilt.
    const std::set<int>& SetOf(const Vector3D<unsigned long>& grid)
    {
        static const std::set<int> kEmpty;
        const int* begin;
        const int* end;
        Find(grid, begin, end);
        if (begin == end) return kEmpty;
        std::uint64_t key = 0;
        KeyOf(grid, key);
        auto known = sets.find(key);
        if (known == sets.end()) known = sets.emplace(key, std::set<int>(begin, end)).first;
        return known->second;
    }

  private:
    Vector3D<unsigned long> size;
    std::vector<std::uint64_t> keys;
    std::vector<std::size_t> starts;
    std::vector<int> ids;
    std::unordered_map<std::uint64_t, std::set<int>> sets;
};

// One voxel of an axis that a cube search examines: its index in the
// segmentation grid and in the BOLD grid.
struct CAxisVoxel {
    long long seg;
    int bold;
};

class CJointModelPrivacy
{
  public:
    // The surface file is read once: the surface model, its normals, the text
    // scan and the cell locator all come from this one read.
    CJointModelPrivacy(const std::string& surfaceFile, const std::string& fibersFile)
        : CJointModelPrivacy(surfaceFile, fibersFile, ReadCheckedPolyDataFileOrExit(surfaceFile, false))
    {
    }
    CJointModelPrivacy(CTriSurface& surfaceToCopy, CFibers& fibersToCopy)
        : surface(surfaceToCopy), fibers(fibersToCopy)
    {
    }

    std::string surfaceName;
    std::string fibersName;
    std::string boldsName;
    std::string dtiSegName;
    CTriSurface surface;
    CFibers fibers;
    NEWIMAGE::volume4D<float> bolds;
    NEWIMAGE::volume<float> dtiSeg;
    std::vector<std::vector<float>> vertexTimeSeries;
    CCubeTable fibersInsideCubics;
    std::vector<float> foldingPattern;
    Vector3D<float> offSet;
    int numSurfacePoints = 0;
    int numSurfaceGyriPoints = 0;
    int numSurfaceSulciPoints = 0;
    int numSurfaceCells = 0;
    int numFibers = 0;
    int numTimeSeries = 0;
    int numSamples = 0;
    int vol2Del = 0;
    int numClusters = 0;
    int timeSeriesStart = 0;
    int timeSeriesEnd = 0;
    float xdimfMRI = 0, ydimfMRI = 0, zdimfMRI = 0;
    float xdimDti = 0, ydimDti = 0, zdimDti = 0;
    Mode mode = ALL;
    float correlThresh = 0;
    bool needSampling = false;
    float sigma = 0;
    int smoothRange = 0;
    std::vector<CIntersectionType> fiberIntersectionCellFront;
    std::vector<CIntersectionType> fiberIntersectionCellRear;
    std::vector<std::vector<int>> cellIntersectingFibers;
    vtkSmartPointer<vtkPolyData> surfaceData;
    vtkSmartPointer<vtkCellLocator> locator;
    // The surface file's bytes, held only during construction.
    std::string surfaceFileBytes;
    CIndexer indexer;
    NEWIMAGE::volume<short> SurfVolX;
    std::vector<std::vector<Vector3D<unsigned long>>> grids4EachFiber;
    CCubeTable fibersInEdgeGrids;
    CCubeTable verticesInEdgeGrids;
    bool isDoneFiberSurfIntersection = false;
    bool isDoneIntersectingFibers4EachCell = false;
    bool isDoneCalculateFibersInsideCubic = false;
    bool isDoneFindSurfaceVolumeIntersection = false;
    bool isDoneBuildFiberEdgeIndiceWIndexer = false;

    // Scratch of the bundle queries, kept to spare allocations per query.
    std::list<int> ringScratch;
    // Scratch of the voxel searches of the BOLD mapping, one per axis.
    std::vector<CAxisVoxel> axisScratch[3];
    std::vector<int> cellScratch;
    std::vector<int> bundleScratch;
    std::vector<const int*> cubeScratch;
    std::vector<unsigned> fiberMarks;
    unsigned markRound = 0;

    // Starts a new round of fibre marks; a fibre is marked in this round when
    // its entry equals markRound.
    void NewMarkRound()
    {
        if (fiberMarks.size() != static_cast<std::size_t>(numFibers)) fiberMarks.assign(numFibers, 0);
        if (++markRound == 0) {
            std::fill(fiberMarks.begin(), fiberMarks.end(), 0);
            markRound = 1;
        }
    }

  private:
    CJointModelPrivacy(const std::string& surfaceFile, const std::string& fibersFile, CPolyDataFile surfaceRead)
        : surface(surfaceFile, surfaceRead.polyData), fibers(fibersFile), surfaceData(surfaceRead.polyData),
          surfaceFileBytes(std::move(surfaceRead.bytes))
    {
    }
};

// ---------------------------------------------------------------- construction

CJointModel::CJointModel(std::string surfaceName, std::string fibersName)
    : data(new CJointModelPrivacy(surfaceName, fibersName))
{
    data->surfaceName = surfaceName;
    data->fibersName = fibersName;
    InitData(surfaceName);
}

CJointModel::CJointModel(std::string surfaceName, std::string fibersName, std::string boldsName,
                         std::string dtiGMName)
    : data(new CJointModelPrivacy(surfaceName, fibersName))
{
    data->surfaceName = surfaceName;
    data->fibersName = fibersName;
    InitData(surfaceName);
    ReadVolumes(boldsName, dtiGMName);
}

CJointModel::CJointModel(CTriSurface& surface, CFibers& fibers) : data(new CJointModelPrivacy(surface, fibers))
{
    InitData(data->surface.GetFileName());
}

CJointModel::CJointModel(CTriSurface& surface, CFibers& fibers, NEWIMAGE::volume4D<float>& bolds,
                         NEWIMAGE::volume<float>& dtiGM)
    : data(new CJointModelPrivacy(surface, fibers))
{
    data->bolds = bolds;
    data->dtiSeg = dtiGM;
    CenteringBolds();
    SetVolumeGeometry();
    InitData(data->surface.GetFileName());
}

CJointModel::~CJointModel() { delete data; }

void CJointModel::InitData(std::string surfaceName)
{
    CTriSurface& surface = data->surface;
    surface.BuildNeighbors();
    surface.NeedPointsLabel(true);
    surface.NeedPointsColor(true);

    data->numFibers = data->fibers.GetNumFibers();
    data->numSurfacePoints = surface.GetNumOfPoints();
    data->numSurfaceCells = surface.GetNumOfCells();

    data->numSamples = 20000;
    data->vol2Del = 0;
    data->numClusters = 0;
    data->correlThresh = 0.3f;
    data->mode = ALL;
    data->needSampling = true;
    data->sigma = 4.0f;
    data->smoothRange = 3;

    data->fiberIntersectionCellFront.assign(data->numFibers, CIntersectionType());
    data->fiberIntersectionCellRear.assign(data->numFibers, CIntersectionType());
    data->cellIntersectingFibers.assign(data->numSurfaceCells, std::vector<int>());
    data->vertexTimeSeries.assign(data->numSurfacePoints, std::vector<float>());
    data->foldingPattern.assign(data->numSurfacePoints, 0.0f);

    // The file constructors have read the surface file already; the object
    // constructors read it here, after the scan as ever.
    const bool fileRead = data->surfaceData != nullptr;
    if (fileRead)
        surface.ReadPointDataScalar("SulciORGyri", -1, data->surfaceFileBytes);
    else
        surface.ReadPointDataScalar("SulciORGyri", -1);
    std::string().swap(data->surfaceFileBytes);
    if (data->numSurfacePoints > 0) data->foldingPattern = surface.GetPointDataScalar("SulciORGyri");
    data->numSurfaceGyriPoints =
        static_cast<int>(std::count(data->foldingPattern.begin(), data->foldingPattern.end(), -1.0f));
    data->numSurfaceSulciPoints = data->numSurfacePoints - data->numSurfaceGyriPoints;

    if (!fileRead) {
        data->surfaceData = ReadCheckedPolyDataOrExit(surfaceName, false);
        if (data->surfaceData->GetNumberOfPoints() != data->numSurfacePoints ||
            data->surfaceData->GetNumberOfCells() != data->numSurfaceCells)
            ExitWithError("Surface file " + surfaceName + " no longer matches the surface read from it");
    }
    surface.NeedPointsNormal(true, data->surfaceData);

    BuildCellLocator();
    FindFiberSurfIntersections();
    FindFibersOnCells();
}

void CJointModel::BuildCellLocator()
{
    data->locator = vtkSmartPointer<vtkCellLocator>::New();
    if (data->numSurfaceCells == 0) return;
    data->locator->SetDataSet(data->surfaceData);
    data->locator->CacheCellBoundsOn();
    data->locator->AutomaticOn();
    data->locator->BuildLocator();
}

void CJointModel::ReadVolumes(std::string boldsName, std::string dtiGMName)
{
    data->boldsName = boldsName;
    data->dtiSegName = dtiGMName;
    NEWIMAGE::read_volume(data->dtiSeg, dtiGMName);
    RequireUsableVoxelSize(dtiGMName, data->dtiSeg.xdim(), data->dtiSeg.ydim(), data->dtiSeg.zdim());
    NEWIMAGE::read_volume4D(data->bolds, boldsName);
    RequireUsableVoxelSize(boldsName, data->bolds.xdim(), data->bolds.ydim(), data->bolds.zdim());
    CenteringBolds();
    SetVolumeGeometry();
}

void CJointModel::SetVolumeGeometry()
{
    data->xdimDti = data->dtiSeg.xdim();
    data->ydimDti = data->dtiSeg.ydim();
    data->zdimDti = data->dtiSeg.zdim();
    data->numTimeSeries = data->bolds.tsize();
    data->timeSeriesStart = 0;
    data->timeSeriesEnd = data->numTimeSeries;
    data->xdimfMRI = data->bolds.xdim();
    data->ydimfMRI = data->bolds.ydim();
    data->zdimfMRI = data->bolds.zdim();
}

void CJointModel::CenteringBolds()
{
    NEWIMAGE::volume4D<float>& bolds = data->bolds;
    const int frames = bolds.tsize();
    for (int z = 0; z < bolds.zsize(); ++z) {
        for (int y = 0; y < bolds.ysize(); ++y) {
            for (int x = 0; x < bolds.xsize(); ++x) {
                if (bolds(x, y, z, 0) == 0) continue;
                float sum = 0;
                for (int t = 0; t < frames; ++t) sum += bolds(x, y, z, t);
                const float mean = sum / frames;
                for (int t = 0; t < frames; ++t) bolds(x, y, z, t) -= mean;
            }
        }
    }
}

void CJointModel::GetImageCoordDti(Vector3D<float>& phisicalCoord, Vector3D<int>& imageCoord)
{
    const float qx = (phisicalCoord.x - data->offSet.x) / data->xdimDti;
    const float qy = (phisicalCoord.y - data->offSet.y) / data->ydimDti;
    const float qz = (phisicalCoord.z - data->offSet.z) / data->zdimDti;
    imageCoord.x = TruncateToInt(static_cast<double>(qx) + 0.5);
    imageCoord.y = TruncateToInt(static_cast<double>(qy) + 0.5);
    imageCoord.z = TruncateToInt(static_cast<double>(qz) + 0.5);
}

// ---------------------------------------------------------------- crossings

void CJointModel::FindFiberSurfIntersections()
{
    if (data->isDoneFiberSurfIntersection) return;
    if (data->numSurfaceCells == 0) {
        data->isDoneFiberSurfIntersection = true;
        return;
    }
    CSegmentScreen screen;
    screen.Build(data->surfaceData, kCrossingTolerance);
    vtkCellLocator* locator = data->locator;
    CFibers& fibers = data->fibers;

    // The one triangle a segment may hit, from the screen's copy of its corners
    // (the same doubles the polydata's cell would hold).
    vtkSmartPointer<vtkTriangle> triangle = vtkSmartPointer<vtkTriangle>::New();
    double p1[3], p2[3], x[3], pcoords[3], t;
    int subId;
    vtkIdType cellId;
    auto crosses = [&](int fromPoint, int toPoint, CIntersectionType& crossing) {
        const PointCoordType& a = fibers.GetPointCoords(fromPoint);
        const PointCoordType& b = fibers.GetPointCoords(toPoint);
        p1[0] = a.x;
        p1[1] = a.y;
        p1[2] = a.z;
        p2[0] = b.x;
        p2[1] = b.y;
        p2[2] = b.z;
        int onlyCell;
        const int candidates = screen.Candidates(p1, p2, onlyCell);
        if (candidates == 0) return false;
        bool hit = false;
        if (candidates == 1) {
            screen.LoadTriangle(onlyCell, triangle->GetPoints());
            hit = triangle->IntersectWithLine(p1, p2, kCrossingTolerance, t, x, pcoords, subId) != 0 &&
                  screen.WellInsideBounds(onlyCell, x);
            cellId = onlyCell;
        }
        if (!hit && !locator->IntersectWithLine(p1, p2, kCrossingTolerance, t, x, pcoords, subId, cellId))
            return false;
        crossing.isValid = true;
        crossing.cellId = static_cast<int>(cellId);
        for (int a3 = 0; a3 < 3; ++a3) crossing.coord[a3] = static_cast<float>(x[a3]);
        return true;
    };

    // Each walk's result is its own, so the walks run in the order of the
    // screen bin of their first point: neighbouring walks then read the same
    // parts of the screen.
    std::vector<std::pair<std::size_t, int>> walks;
    walks.reserve(static_cast<std::size_t>(data->numFibers));
    for (int rear = 0; rear < 2; ++rear) {
        walks.clear();
        for (int f = 0; f < data->numFibers; ++f) {
            const std::vector<int>& fiber = fibers.GetFiber(f);
            if (fiber.size() < 2) continue;
            const PointCoordType& start = fibers.GetPointCoords(rear ? fiber.back() : fiber.front());
            walks.emplace_back(screen.BinKey(start.x, start.y, start.z), f);
        }
        std::sort(walks.begin(), walks.end());
        for (const std::pair<std::size_t, int>& walk : walks) {
            const int f = walk.second;
            const std::vector<int>& fiber = fibers.GetFiber(f);
            const long n = static_cast<long>(fiber.size());
            if (!rear) {
                for (long k = 0; k + 1 < n; ++k)
                    if (crosses(fiber[k], fiber[k + 1], data->fiberIntersectionCellFront[f])) break;
            } else {
                for (long k = n - 1; k - 1 >= 0; --k)
                    if (crosses(fiber[k], fiber[k - 1], data->fiberIntersectionCellRear[f])) break;
            }
        }
    }
    data->isDoneFiberSurfIntersection = true;
}

void CJointModel::FindFibersOnCells()
{
    if (data->isDoneIntersectingFibers4EachCell) return;
    FindFiberSurfIntersections();
    for (int f = 0; f < data->numFibers; ++f) {
        const CIntersectionType& front = data->fiberIntersectionCellFront[f];
        const CIntersectionType& rear = data->fiberIntersectionCellRear[f];
        if (front.isValid) data->cellIntersectingFibers[front.cellId].push_back(f);
        if (rear.isValid) data->cellIntersectingFibers[rear.cellId].push_back(f);
    }
    data->isDoneIntersectingFibers4EachCell = true;
}

namespace
{

void WriteIntersectionPoints(const std::vector<int>& fiberIds, const std::vector<CIntersectionType>& front,
                             const std::vector<CIntersectionType>& rear, const std::string& fileName)
{
    std::ofstream out(fileName.c_str(), std::ios::out | std::ios::trunc);
    if (!out) ExitWithError("Can not create file :" + fileName);
    long count = 0;
    for (int f : fiberIds) count += (front[f].IsValid() ? 1 : 0) + (rear[f].IsValid() ? 1 : 0);
    out << "# vtk DataFile Version 2.0\n"
        << "Brain surface \n"
        << "ASCII\n"
        << "DATASET POLYDATA\n"
        << "POINTS " << count << " FLOAT\n";
    for (int f : fiberIds) {
        for (const CIntersectionType* crossing : {&front[f], &rear[f]}) {
            if (!crossing->IsValid()) continue;
            const Vector3D<float> p = crossing->GetCoord();
            out << p.x << " " << p.y << " " << p.z << "\n";
        }
    }
    out << "VERTICES " << count << " " << 2 * count << "\n";
    for (long i = 0; i < count; ++i) out << "1 " << i << "\n";
    CloseWriteStrmOrExit(out, fileName);
}

} // namespace

void CJointModel::SaveALLIntersectionPoints(std::string fileName)
{
    FindFiberSurfIntersections();
    std::vector<int> all(data->numFibers);
    for (int f = 0; f < data->numFibers; ++f) all[f] = f;
    WriteIntersectionPoints(all, data->fiberIntersectionCellFront, data->fiberIntersectionCellRear, fileName);
}

void CJointModel::SavePartialIntersectionPoints(const std::vector<int>& fidList, std::string fileName)
{
    FindFiberSurfIntersections();
    for (int f : fidList) RequireFiberId(f, data->numFibers);
    WriteIntersectionPoints(fidList, data->fiberIntersectionCellFront, data->fiberIntersectionCellRear, fileName);
}

void CJointModel::SavePartialIntersectionPoints(const std::set<int>& fidList, std::string fileName)
{
    SavePartialIntersectionPoints(std::vector<int>(fidList.begin(), fidList.end()), fileName);
}

std::vector<CIntersectionType>& CJointModel::GetFrontIntersectingCellOfFibers()
{
    FindFiberSurfIntersections();
    return data->fiberIntersectionCellFront;
}

std::vector<CIntersectionType>& CJointModel::GetRearIntersectingCellOfFibers()
{
    FindFiberSurfIntersections();
    return data->fiberIntersectionCellRear;
}

std::vector<std::vector<int>>& CJointModel::GetIntersectingFibersOfCells()
{
    FindFibersOnCells();
    return data->cellIntersectingFibers;
}

CIntersectionType& CJointModel::GetFrontIntersectingCellOfFiber(int fiberId)
{
    FindFiberSurfIntersections();
    RequireFiberId(fiberId, data->numFibers);
    return data->fiberIntersectionCellFront[fiberId];
}

CIntersectionType& CJointModel::GetRearIntersectingCellOfFiber(int fiberId)
{
    FindFiberSurfIntersections();
    RequireFiberId(fiberId, data->numFibers);
    return data->fiberIntersectionCellRear[fiberId];
}

std::vector<int>& CJointModel::GetIntersectingFibersOfCell(int cellId)
{
    FindFibersOnCells();
    if (cellId < 0 || cellId >= data->numSurfaceCells) {
        std::cerr << "Invalid cell id: " << cellId << std::endl;
        std::exit(1);
    }
    return data->cellIntersectingFibers[cellId];
}

// ---------------------------------------------------------------- plain accessors

CTriSurface& CJointModel::GetSurface() { return data->surface; }
CFibers& CJointModel::GetFibers() { return data->fibers; }
std::vector<float>& CJointModel::GetFoldingPattern() { return data->foldingPattern; }
NEWIMAGE::volume4D<float>& CJointModel::GetBOLDs() { return data->bolds; }
NEWIMAGE::volume<float>& CJointModel::GetGM() { return data->dtiSeg; }
int CJointModel::GetNumSurfacePoints() const { return data->numSurfacePoints; }
int CJointModel::GetNumSurfaceCells() const { return data->numSurfaceCells; }
int CJointModel::GetNumTimeSeries() const { return data->numTimeSeries; }
int CJointModel::GetNumFibers() const { return data->numFibers; }

int CJointModel::GetNumSurfaceGyriPoints() const
{
    if (data->numSurfaceGyriPoints == 0)
        data->numSurfaceGyriPoints =
            static_cast<int>(std::count(data->foldingPattern.begin(), data->foldingPattern.end(), -1.0f));
    return data->numSurfaceGyriPoints;
}

int CJointModel::GetNumSurfaceSulciPoints() const
{
    if (data->numSurfaceSulciPoints == data->numSurfacePoints)
        data->numSurfaceSulciPoints = data->numSurfacePoints - GetNumSurfaceGyriPoints();
    return data->numSurfaceSulciPoints;
}

Vector3D<float>& CJointModel::GetOffSet() { return data->offSet; }
void CJointModel::SetOffSet(Vector3D<float>& offSet) { data->offSet = offSet; }
void CJointModel::SetOffSet(float x, float y, float z) { data->offSet = Vector3D<float>(x, y, z); }
void CJointModel::CalculateFiberDensity(std::vector<float>&, int) {}

// ---------------------------------------------------------------- grid cubes

void CJointModel::SetIndexer(CIndexer indexer)
{
    if (data->indexer.IsInitialized())
        std::cout << "warning: indexer was reset!, please recall relavant functions, "
                     "e.g.,CalculateFibersInsideCubic,FindSurfaceVolumeIntersection,BuildFiberEdgeIndiceWIndexer"
                  << std::endl;
    data->indexer = indexer;
    data->offSet = indexer.GetOffset();
    data->isDoneCalculateFibersInsideCubic = false;
    data->isDoneFindSurfaceVolumeIntersection = false;
    data->isDoneBuildFiberEdgeIndiceWIndexer = false;
}

CIndexer& CJointModel::GetIndexer() { return data->indexer; }

void CJointModel::CalculateFibersInsideCubics()
{
    if (data->isDoneCalculateFibersInsideCubic) return;
    std::cout << "calulating the fibers inside cubics...";
    const CIndexer& indexer = data->indexer;
    const Vector3D<unsigned long>& size = CheckedGridSize(indexer);
    const Vector3D<float>& origin = indexer.GetOffset();
    CCubeTable& table = data->fibersInsideCubics;
    table.Reset(size);

    // (cube, fibre) pairs, sorted once; a run of points in one cube gives one pair.
    std::vector<CCubeEntry> entries;
    CFibers& fibers = data->fibers;
    for (int f = 0; f < data->numFibers; ++f) {
        bool havePrevious = false;
        std::uint64_t previous = 0;
        for (int pointId : fibers.GetFiber(f)) {
            const PointCoordType& p = fibers.GetPointCoords(pointId);
            if (p.x < origin.x || p.y < origin.y || p.z < origin.z) continue;
            std::uint64_t key = 0;
            table.KeyOf(indexer.GetIndex(p), key);
            if (havePrevious && key == previous) continue;
            entries.push_back(CCubeEntry{key, f});
            previous = key;
            havePrevious = true;
        }
    }
    table.Build(entries, true);
    std::cout << "done." << std::endl;
    data->isDoneCalculateFibersInsideCubic = true;
}

const std::set<int>& CJointModel::GetFibersInsideCubicByCenterCoord(const Vector3D<float>& coord)
{
    CalculateFibersInsideCubics();
    return data->fibersInsideCubics.SetOf(data->indexer.GetIndex(coord));
}

const std::set<int>& CJointModel::GetFibersInsideCubicByIndexGrid(const Vector3D<unsigned long>& grid)
{
    return data->fibersInsideCubics.SetOf(grid);
}

const std::set<int>& CJointModel::GetFibersInsideCubeFront(int fiberId)
{
    RequireFiberId(fiberId, data->numFibers);
    return data->fibersInsideCubics.SetOf(data->fiberIntersectionCellFront[fiberId].index);
}

void CJointModel::IndexingIntersectionsOnCell()
{
    for (int f = 0; f < data->numFibers; ++f) {
        CIntersectionType& front = data->fiberIntersectionCellFront[f];
        CIntersectionType& rear = data->fiberIntersectionCellRear[f];
        front.index = data->indexer.GetIndex(front.coord);
        rear.index = data->indexer.GetIndex(rear.coord);
    }
}

// ---------------------------------------------------------------- bundles

void CJointModel::GetFibersBySidNeighborhood(int vertexId, int ring, std::set<int>& results)
{
    std::vector<int>& bundle = data->bundleScratch;
    bundle.clear();
    GetFibersBySidNeighborhood(vertexId, ring, bundle);
    std::sort(bundle.begin(), bundle.end());
    results.insert(bundle.begin(), bundle.end());
}

void CJointModel::GetFibersBySidNeighborhood(int vertexId, int ring, std::vector<int>& results)
{
    std::vector<int>& cells = data->cellScratch;
    cells.clear();
    data->surface.GetNeighboringCellsOfPoint(vertexId, cells, ring);
    data->NewMarkRound();
    for (int cell : cells) {
        for (int f : data->cellIntersectingFibers[cell]) {
            if (data->fiberMarks[f] == data->markRound) continue;
            data->fiberMarks[f] = data->markRound;
            results.push_back(f);
        }
    }
}

namespace
{

// Hands addFibers(begin, end) the fibres filed in the grid cube of every
// vertex of rings 1 to `ring` around vertexId, in ring order.
template <class AddFibers>
void ForEachRingCube(CJointModelPrivacy& data, int vertexId, int ring, AddFibers addFibers)
{
    std::list<int>& ringVertices = data.ringScratch;
    ringVertices.clear();
    data.surface.GetNeighboringPointsOfPoint(vertexId, ringVertices, ring);
    for (int v : ringVertices) {
        const int* begin;
        const int* end;
        data.fibersInsideCubics.Find(data.indexer.GetIndex(data.surface.GetPointCoords(v)), begin, end);
        addFibers(begin, end);
    }
}

void RequireIndexer(const CIndexer& indexer)
{
    if (!indexer.IsInitialized()) {
        std::cout << "please specify indexer, i will quit" << std::endl;
        std::exit(1);
    }
}

} // namespace

void CJointModel::GetHalvernFibersBySidNeighborhood(int vertexId, int ring, std::set<int>& results)
{
    RequireIndexer(data->indexer);
    CalculateFibersInsideCubics();
    // A cube met again through another ring vertex adds nothing: a cube's
    // fibres are one run of the table, known by its start.
    std::vector<const int*>& cubesSeen = data->cubeScratch;
    cubesSeen.clear();
    std::vector<int>& bundle = data->bundleScratch;
    bundle.clear();
    data->NewMarkRound();
    ForEachRingCube(*data, vertexId, ring, [&](const int* begin, const int* end) {
        if (begin == end || std::find(cubesSeen.begin(), cubesSeen.end(), begin) != cubesSeen.end()) return;
        cubesSeen.push_back(begin);
        for (const int* f = begin; f != end; ++f) {
            if (data->fiberMarks[*f] == data->markRound) continue;
            data->fiberMarks[*f] = data->markRound;
            bundle.push_back(*f);
        }
    });
    std::sort(bundle.begin(), bundle.end());
    results.insert(bundle.begin(), bundle.end());
}

void CJointModel::GetHalvernFibersBySidNeighborhood(int vertexId, int ring, std::vector<int>& results)
{
    RequireIndexer(data->indexer);
    CalculateFibersInsideCubics();
    ForEachRingCube(*data, vertexId, ring,
                    [&](const int* begin, const int* end) { results.insert(results.end(), begin, end); });
}

void CJointModel::GetFibersByVerticeList(std::list<int>& vertices, std::vector<int>& result)
{
    for (int v : vertices) {
        if (v < 0 || v >= data->numSurfacePoints) {
            std::cout << "Invalid pointid :" << v << std::endl;
            std::exit(1);
        }
    }
    std::vector<int> cells;
    data->surface.GetNeighboringCellsOfPoints(vertices, cells);
    for (int cell : cells) {
        const std::vector<int>& fibers = data->cellIntersectingFibers[cell];
        result.insert(result.end(), fibers.begin(), fibers.end());
    }
}

void CJointModel::SaveFibersInsideCubic(Vector3D<unsigned long>& grid, std::string fileName)
{
    CalculateFibersInsideCubics();
    const int* begin;
    const int* end;
    data->fibersInsideCubics.Find(grid, begin, end);
    std::cout << "fiber size inside cubic for index " << grid.x << " " << grid.y << " " << grid.z << " :"
              << (end - begin) << std::endl;
    data->fibers.SaveFibers(std::vector<int>(begin, end), fileName);
}

void CJointModel::GetUnIntersectedFibers(std::string fileName)
{
    std::list<int> fiberIds;
    for (int f = 0; f < data->numFibers; ++f)
        if (!data->fiberIntersectionCellFront[f].isValid || !data->fiberIntersectionCellRear[f].isValid)
            fiberIds.push_back(f);
    data->fibers.SaveFibers(fiberIds, fileName, false);
}

// ---------------------------------------------------------------- surface mask and cube paths

void CJointModel::FindSurfaceVolumeIntersection()
{
    if (data->isDoneFindSurfaceVolumeIntersection) return;
    const CIndexer& indexer = data->indexer;
    const Vector3D<unsigned long>& size = CheckedGridSize(indexer);
    if (size.x > static_cast<unsigned long>(INT_MAX) || size.y > static_cast<unsigned long>(INT_MAX) ||
        size.z > static_cast<unsigned long>(INT_MAX) ||
        static_cast<std::uint64_t>(size.x) * size.y * size.z > kMaxMaskVoxels) {
        std::cerr << "Grid too large for the surface mask: " << size.x << " " << size.y << " " << size.z
                  << std::endl;
        std::exit(1);
    }
    NEWIMAGE::volume<short>& mask = data->SurfVolX;
    mask.reinitialize(static_cast<int>(size.x), static_cast<int>(size.y), static_cast<int>(size.z));
    const Vector3D<float>& dims = indexer.GetDims();
    mask.setdims(dims.x, dims.y, dims.z);
    mask.setDisplayMaximumMinimum(1, 0);
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        const Vector3D<unsigned long> g = indexer.GetIndex(data->surface.GetPointCoords(v));
        mask(static_cast<int>(g.x), static_cast<int>(g.y), static_cast<int>(g.z)) = 1;
    }
    const std::vector<short>& voxels = mask.raw();
    const long count = static_cast<long>(voxels.size()) - std::count(voxels.begin(), voxels.end(), short(0));
    std::cout << "number of intersection voxels: " << count << std::endl;
    data->isDoneFindSurfaceVolumeIntersection = true;
}

bool CJointModel::IsAIntersectionGrid(Vector3D<unsigned long>& grid)
{
    FindSurfaceVolumeIntersection();
    const NEWIMAGE::volume<short>& mask = data->SurfVolX;
    if (grid.x >= static_cast<unsigned long>(mask.xsize()) || grid.y >= static_cast<unsigned long>(mask.ysize()) ||
        grid.z >= static_cast<unsigned long>(mask.zsize()))
        return false;
    return mask(static_cast<int>(grid.x), static_cast<int>(grid.y), static_cast<int>(grid.z)) != 0;
}

void CJointModel::BuildFiberEdgeIndiceWIndexer()
{
    if (data->isDoneBuildFiberEdgeIndiceWIndexer) return;
    if (!data->indexer.IsInitialized()) {
        std::cout << "Please set the indexer first!" << std::endl;
        std::exit(1);
    }
    FindSurfaceVolumeIntersection();
    const CIndexer& indexer = data->indexer;
    const Vector3D<unsigned long>& size = CheckedGridSize(indexer);
    const NEWIMAGE::volume<short>& mask = data->SurfVolX;
    data->grids4EachFiber.clear();
    data->grids4EachFiber.reserve(data->numFibers);
    data->fibersInEdgeGrids.Reset(size);
    data->verticesInEdgeGrids.Reset(size);

    std::vector<CCubeEntry> fiberEntries;
    CFibers& fibers = data->fibers;
    for (int f = 0; f < data->numFibers; ++f) {
        std::vector<Vector3D<unsigned long>> path;
        Vector3D<unsigned long> previous(0, 0, 0);
        for (int pointId : fibers.GetFiber(f)) {
            const Vector3D<unsigned long> g = indexer.GetIndex(fibers.GetPointCoords(pointId));
            if (g != previous) {
                path.push_back(g);
                previous = g;
            }
            if (mask(static_cast<int>(g.x), static_cast<int>(g.y), static_cast<int>(g.z)) != 0) {
                std::uint64_t key = 0;
                data->fibersInEdgeGrids.KeyOf(g, key);
                fiberEntries.push_back(CCubeEntry{key, f});
            }
        }
        data->grids4EachFiber.push_back(std::move(path));
    }
    data->fibersInEdgeGrids.Build(fiberEntries, true);

    std::vector<CCubeEntry> vertexEntries;
    vertexEntries.reserve(data->numSurfacePoints);
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        std::uint64_t key = 0;
        data->verticesInEdgeGrids.KeyOf(indexer.GetIndex(data->surface.GetPointCoords(v)), key);
        vertexEntries.push_back(CCubeEntry{key, v});
    }
    data->verticesInEdgeGrids.Build(vertexEntries, false);
    data->isDoneBuildFiberEdgeIndiceWIndexer = true;
}

int CJointModel::SaveVolSurfX(std::string fileName) { return NEWIMAGE::save_volume(data->SurfVolX, fileName); }

// ---------------------------------------------------------------- fibres inside a label volume

void CJointModel::GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& results)
{
    std::list<int> all;
    for (int f = 0; f < data->numFibers; ++f) all.push_back(f);
    GetFibersInsideROI(roi, all, results);
}

void CJointModel::GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& results, int label)
{
    std::list<int> all;
    for (int f = 0; f < data->numFibers; ++f) all.push_back(f);
    GetFibersInsideROI(roi, all, results, label);
}

void CJointModel::GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& candidates,
                                     std::list<int>& results)
{
    data->xdimDti = roi.xdim();
    data->ydimDti = roi.ydim();
    data->zdimDti = roi.zdim();
    const NEWIMAGE::volume<float>& labels = roi;
    Vector3D<int> voxel;
    for (int f : candidates) {
        for (int pointId : data->fibers.GetFiber(f)) {
            Vector3D<float> p = data->fibers.GetPointCoords(pointId);
            GetImageCoordDti(p, voxel);
            if (labels(voxel.x, voxel.y, voxel.z) != 0) {
                results.push_back(f);
                break;
            }
        }
    }
}

void CJointModel::GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& candidates,
                                     std::list<int>& results, int label)
{
    data->xdimDti = roi.xdim();
    data->ydimDti = roi.ydim();
    data->zdimDti = roi.zdim();
    const NEWIMAGE::volume<float>& labels = roi;
    const float wanted = static_cast<float>(label);
    Vector3D<int> voxel;
    for (int f : candidates) {
        for (int pointId : data->fibers.GetFiber(f)) {
            Vector3D<float> p = data->fibers.GetPointCoords(pointId);
            GetImageCoordDti(p, voxel);
            if (labels(voxel.x, voxel.y, voxel.z) == wanted) {
                results.push_back(f);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- BOLD mapping

namespace
{

// What a voxel search accepts: grey matter with a BOLD signal, a BOLD signal
// alone (frame 0), or a signal in frame 0, 1 or 3.
enum class CVoxelRule { GreyMatterSignal, Signal, EarlyFrameSignal };

void RequireVertexId(int vertexId, int numPoints)
{
    if (vertexId < 0 || vertexId >= numPoints) {
        std::cerr << "Invalid vertex id: " << vertexId << std::endl
                  << "Should be within range 0~" << numPoints << std::endl;
        std::exit(1);
    }
}

// The searches step between the two grids by their voxel sizes.
void RequireMappableVolumes(const NEWIMAGE::volume4D<float>& bolds, const NEWIMAGE::volume<float>& seg)
{
    for (float d : {bolds.xdim(), bolds.ydim(), bolds.zdim(), seg.xdim(), seg.ydim(), seg.zdim()}) {
        if (!(std::isfinite(d) && d > 0.0f)) {
            std::cerr << "Invalid voxel sizes for the BOLD mapping: " << seg.xdim() << " " << seg.ydim() << " "
                      << seg.zdim() << " (segmentation), " << bolds.xdim() << " " << bolds.ydim() << " "
                      << bolds.zdim() << " (BOLD)" << std::endl;
            std::exit(1);
        }
    }
}

// BOLD voxel index of segmentation voxel index i along one axis: i times the
// segmentation voxel size over the BOLD voxel size (single precision), plus
// 0.5, truncated toward zero. Non-decreasing in i for positive sizes.
long long BoldIndexOf(long long i, float segDim, float boldDim)
{
    const float q = static_cast<float>(static_cast<float>(i) * segDim) / boldDim;
    const double v = static_cast<double>(q) + 0.5;
    if (!(v > -9.0e18)) return LLONG_MIN;
    if (v >= 9.0e18) return LLONG_MAX;
    return static_cast<long long>(v);
}

// The voxels along one axis of the cube [centre - halfWidth, centre + halfWidth]
// that the rule can accept, in increasing order. Voxels outside the grids read
// 0 and are left out; where only the BOLD grid counts, voxels sharing a BOLD
// index answer alike, so only the first of each is kept. The work is bounded by
// the grid sizes, whatever the half-width.
void AxisVoxels(long long centre, int halfWidth, int segSize, int boldSize, float segDim, float boldDim,
                bool needSegmentation, std::vector<CAxisVoxel>& out)
{
    out.clear();
    if (halfWidth < 0) return;
    long long low = centre - halfWidth;
    long long high = centre + halfWidth;
    if (needSegmentation) {
        low = std::max(low, 0LL);
        high = std::min(high, static_cast<long long>(segSize) - 1);
        for (long long i = low; i <= high; ++i) {
            const long long b = BoldIndexOf(i, segDim, boldDim);
            if (b >= 0 && b < boldSize) out.push_back(CAxisVoxel{i, static_cast<int>(b)});
        }
        return;
    }
    long long i = low;
    while (i <= high) {
        const long long b = BoldIndexOf(i, segDim, boldDim);
        if (b >= boldSize) return;
        if (b >= 0) out.push_back(CAxisVoxel{i, static_cast<int>(b)});
        // The first index beyond i with the next BOLD index inside the grid.
        const long long wanted = std::max(b + 1, 0LL);
        if (BoldIndexOf(high, segDim, boldDim) < wanted) return;
        long long below = i, reached = high;
        while (reached - below > 1) {
            const long long middle = below + (reached - below) / 2;
            if (BoldIndexOf(middle, segDim, boldDim) >= wanted)
                reached = middle;
            else
                below = middle;
        }
        i = reached;
    }
}

} // namespace

// Examines the cube of half-width nbrSize around segmentation voxel centre,
// z outermost, then y, then x, each upward; the first voxel the rule accepts
// has its series copied into timeSeries. Returns whether one was accepted.
static bool SearchVoxelCube(CJointModelPrivacy& d, const Vector3D<int>& centre, int nbrSize, CVoxelRule rule,
                            std::vector<float>& timeSeries)
{
    const NEWIMAGE::volume4D<float>& bolds = d.bolds;
    const NEWIMAGE::volume<float>& seg = d.dtiSeg;
    const bool needSegmentation = rule == CVoxelRule::GreyMatterSignal;
    std::vector<CAxisVoxel>& xs = d.axisScratch[0];
    std::vector<CAxisVoxel>& ys = d.axisScratch[1];
    std::vector<CAxisVoxel>& zs = d.axisScratch[2];
    AxisVoxels(centre.x, nbrSize, seg.xsize(), bolds.xsize(), seg.xdim(), bolds.xdim(), needSegmentation, xs);
    AxisVoxels(centre.y, nbrSize, seg.ysize(), bolds.ysize(), seg.ydim(), bolds.ydim(), needSegmentation, ys);
    AxisVoxels(centre.z, nbrSize, seg.zsize(), bolds.zsize(), seg.zdim(), bolds.zdim(), needSegmentation, zs);
    for (const CAxisVoxel& z : zs) {
        for (const CAxisVoxel& y : ys) {
            for (const CAxisVoxel& x : xs) {
                bool accepted;
                if (rule == CVoxelRule::GreyMatterSignal)
                    accepted = seg(static_cast<int>(x.seg), static_cast<int>(y.seg), static_cast<int>(z.seg)) != 0 &&
                               bolds(x.bold, y.bold, z.bold, 0) != 0;
                else if (rule == CVoxelRule::Signal)
                    accepted = bolds(x.bold, y.bold, z.bold, 0) != 0;
                else
                    accepted = bolds(x.bold, y.bold, z.bold, 0) != 0 || bolds(x.bold, y.bold, z.bold, 1) != 0 ||
                               bolds(x.bold, y.bold, z.bold, 3) != 0;
                if (!accepted) continue;
                // Frames beyond the series read 0.
                for (std::size_t t = 0; t < timeSeries.size(); ++t)
                    timeSeries[t] = bolds(x.bold, y.bold, z.bold, d.vol2Del + static_cast<int>(t));
                return true;
            }
        }
    }
    return false;
}

void CJointModel::WarpingBoldsOnSurface()
{
    RequireMappableVolumes(data->bolds, data->dtiSeg);
    FindFibersOnCells();
    CTriSurface& surface = data->surface;
    const std::size_t length = static_cast<std::size_t>(data->numTimeSeries - data->vol2Del);
    float fiberVertices = 0, failedFiberVertices = 0, normalVertices = 0, failedNormalVertices = 0;
    float failures = 0;
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        std::vector<float>& series = data->vertexTimeSeries[v];
        series.resize(length, 0.0f);
        const std::list<int>& cells = surface.GetNeighboringCellsOfPoint(v);
        if (cells.empty()) {
            std::cerr << "Warning: isolated vertex found, id: " << v << std::endl;
            continue;
        }
        const Vector3D<float> position = surface.GetPointCoords(v);
        float nearest = 10000;
        int chosenFiber = -1;
        for (int cell : cells) {
            for (int f : data->cellIntersectingFibers[cell]) {
                const CIntersectionType& front = data->fiberIntersectionCellFront[f];
                const CIntersectionType& crossing = front.isValid ? front : data->fiberIntersectionCellRear[f];
                const float distance = AbsDistanceVector3D(position, crossing.GetCoord());
                if (distance < nearest) {
                    nearest = distance;
                    chosenFiber = f;
                }
            }
        }
        int found;
        if (chosenFiber < 0) {
            normalVertices += 1;
            found = GetGMBoldsByNormal(v, 0, series, 1.0f, 15);
            if (found == -1) found = GetGMBoldsByNormal(v, 1, series, 1.0f, 15);
            if (found == -1) failedNormalVertices += 1;
        } else {
            fiberVertices += 1;
            found = GetGMBoldsByFiber(v, chosenFiber, series, 0, 15);
            if (found == -1) found = GetGMBoldsByFiber(v, chosenFiber, series, 1, 15);
            if (found == -1) failedFiberVertices += 1;
        }
        if (found == -1) failures += 1;
    }
    std::cout << "BadFiberWarping: " << failedFiberVertices / fiberVertices << std::endl;
    std::cout << "BadNormalWarping: " << failedNormalVertices / normalVertices << std::endl;
    std::cout << "WarpingFailure: " << failures / static_cast<float>(data->numSurfacePoints) << std::endl;
}

namespace
{

// The end of a fibre nearer a vertex (the tail on a tie): the fibre's point
// ids walked from that end are ids[step(k)].
bool WalkFromNearerEnd(CFibers& fibers, int fiberId, const Vector3D<float>& vertex, const std::vector<int>*& ids,
                       bool& fromTail)
{
    ids = &fibers.GetFiber(fiberId);
    if (ids->empty()) return false;
    const float headDistance = AbsDistanceVector3D(vertex, fibers.GetPointCoords(ids->front()));
    const float tailDistance = AbsDistanceVector3D(vertex, fibers.GetPointCoords(ids->back()));
    fromTail = !(tailDistance > headDistance);
    return true;
}

int PointFromEnd(const std::vector<int>& ids, bool fromTail, long k)
{
    return fromTail ? ids[ids.size() - 1 - static_cast<std::size_t>(k)] : ids[static_cast<std::size_t>(k)];
}

} // namespace

int CJointModel::GetGMBoldsByFiber(int pointId, int fiberId, std::vector<float>& timeSeries, int nbrSize,
                                   int firstPointsNum)
{
    const Vector3D<float> position = data->surface.GetPointCoords(pointId);
    const std::vector<int>* ids;
    bool fromTail;
    if (!WalkFromNearerEnd(data->fibers, fiberId, position, ids, fromTail)) return -1;
    const long count = static_cast<long>(ids->size());
    Vector3D<int> voxel;
    for (long k = 0; k < firstPointsNum && k < count; ++k) {
        Vector3D<float> probe = data->fibers.GetPointCoords(PointFromEnd(*ids, fromTail, k));
        GetImageCoordDti(probe, voxel);
        if (SearchVoxelCube(*data, voxel, nbrSize, CVoxelRule::GreyMatterSignal, timeSeries)) return 1;
    }
    return -1;
}

int CJointModel::GetGMBoldsByNormal(int pointId, int nbrSize, std::vector<float>& timeSeries, float searchStep,
                                    int maxStep)
{
    const Vector3D<float> position = data->surface.GetPointCoords(pointId);
    const Vector3D<float> normal = data->surface.GetPointNormal(pointId);
    Vector3D<int> voxel;
    for (int k = 1; k <= maxStep; ++k) {
        const float along = static_cast<float>(k) * searchStep;
        Vector3D<float> probe(position.x + along * normal.x, position.y + along * normal.y,
                              position.z + along * normal.z);
        GetImageCoordDti(probe, voxel);
        if (SearchVoxelCube(*data, voxel, nbrSize, CVoxelRule::GreyMatterSignal, timeSeries)) return 1;
    }
    return -1;
}

int CJointModel::GetBolds4Failures(int pointId, std::vector<float>& timeSeries, int nbrSize, int fiberId,
                                   int firstPointsNum)
{
    RequireMappableVolumes(data->bolds, data->dtiSeg);
    RequireVertexId(pointId, data->numSurfacePoints);
    if (fiberId != -1) RequireFiberId(fiberId, data->numFibers);
    const Vector3D<float> position = data->surface.GetPointCoords(pointId);
    Vector3D<int> voxel;
    auto probe = [&](Vector3D<float> point, int halfWidth, CVoxelRule rule) {
        GetImageCoordDti(point, voxel);
        return SearchVoxelCube(*data, voxel, halfWidth, rule, timeSeries);
    };

    if (fiberId == -1) {
        const Vector3D<float> normal = data->surface.GetPointNormal(pointId);
        for (int halfWidth : {0, nbrSize}) {
            for (int k = 1; k <= firstPointsNum; ++k) {
                const float along = static_cast<float>(k) * 1.0f;
                if (probe(Vector3D<float>(position.x + along * normal.x, position.y + along * normal.y,
                                          position.z + along * normal.z),
                          halfWidth, CVoxelRule::Signal))
                    return 1;
            }
        }
    } else {
        const std::vector<int>* ids;
        bool fromTail;
        if (WalkFromNearerEnd(data->fibers, fiberId, position, ids, fromTail)) {
            const long count = static_cast<long>(ids->size());
            for (int halfWidth : {0, nbrSize}) {
                // The chosen end, then the points 5, 6, ... counted from it.
                long at = 0;
                for (long counter = 4; counter < firstPointsNum;) {
                    if (probe(data->fibers.GetPointCoords(PointFromEnd(*ids, fromTail, at)), halfWidth,
                              CVoxelRule::Signal))
                        return 1;
                    ++counter;
                    if (counter >= count) break;
                    at = counter;
                }
            }
        }
    }
    return probe(position, nbrSize, CVoxelRule::EarlyFrameSignal) ? 1 : -1;
}

float CJointModel::GetGaussianKenerlValue(float x, float sigma)
{
    const float square = x * x;
    return static_cast<float>(
        std::exp(-static_cast<double>(square) / (2.0 * static_cast<double>(sigma) * static_cast<double>(sigma))));
}

void CJointModel::GeometricSmoothing()
{
    const std::vector<std::vector<float>> unsmoothed = data->vertexTimeSeries;
    std::list<int>& ring = data->ringScratch;
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        if (v % 2000 == 0) std::cout << "smoothing..." << v << std::endl;
        ring.clear();
        if (data->smoothRange >= 1) data->surface.GetNeighboringPointsOfPoint(v, ring, data->smoothRange);
        std::vector<float>& series = data->vertexTimeSeries[v];
        const Vector3D<float> position = data->surface.GetPointCoords(v);
        float weightSum = 1;
        for (int n : ring) {
            const float g = GetGaussianKenerlValue(DistanceVector3D(position, data->surface.GetPointCoords(n)),
                                                   data->sigma);
            weightSum += g;
            const std::vector<float>& other = unsmoothed[n];
            const std::size_t common = std::min(series.size(), other.size());
            for (std::size_t t = 0; t < common; ++t) series[t] += g * other[t];
        }
        const float scale = 1 / weightSum;
        for (float& value : series) value *= scale;
    }
}

int CJointModel::GetVolume2Del() { return data->vol2Del; }

void CJointModel::SetVolume2Del(int vol2del)
{
    if (vol2del < 0 || vol2del > data->numTimeSeries) {
        std::cerr << "Invalid number to ignore: " << vol2del << std::endl;
        std::exit(1);
    }
    data->vol2Del = vol2del;
}

float CJointModel::GetAbsCorrelThresh() { return data->correlThresh; }

void CJointModel::SetAbsCorrelThresh(float thresh)
{
    if (!(thresh >= 0.0f && thresh <= 1.0f)) {
        std::cerr << "Invalid correlation threshold: " << thresh << std::endl;
        std::exit(1);
    }
    data->correlThresh = thresh;
}

int CJointModel::GetNumSamples() { return data->numSamples; }

void CJointModel::SetNumSamples(int num)
{
    if (num > data->numSurfacePoints) {
        std::cerr << "warning: too large sample number." << std::endl
                  << "we will use all the surface points" << std::endl;
        num = data->numSurfacePoints - 1000;
    }
    if (data->mode == GYRI && data->numSurfaceGyriPoints < num) {
        std::cout << "we have only " << data->numSurfaceGyriPoints << " gyral vertices" << std::endl
                  << "all gyral vertices are selected as samples" << std::endl;
        num = data->numSurfaceGyriPoints;
        data->needSampling = false;
    }
    if (data->mode == SULCI && data->numSurfaceSulciPoints < num) {
        std::cout << "we have only " << data->numSurfaceSulciPoints << " sulcal vertices" << std::endl
                  << "all sulcal vertices are selected as samples" << std::endl;
        num = data->numSurfaceSulciPoints;
        data->needSampling = false;
    }
    data->numSamples = num;
}

// Always checked (not only in debug builds): a bad window is a caller's fault.
void CJointModel::SetTimePointRange4SimCalc(int start, int end)
{
    const struct {
        bool holds;
        const char* text;
    } conditions[] = {{start < end, "start<end"},
                      {start >= 0, "start>=0"},
                      {end <= data->numTimeSeries, "end<=data->numTimeSeries"}};
    for (const auto& condition : conditions) {
        if (!condition.holds) {
            std::cerr << "Assertion failed: " << condition.text << std::endl;
            std::exit(1);
        }
    }
    data->timeSeriesStart = start;
    data->timeSeriesEnd = end;
}

float CJointModel::GetBoldDimX() { return data->xdimfMRI; }
float CJointModel::GetBoldDimY() { return data->ydimfMRI; }
float CJointModel::GetBoldDimZ() { return data->zdimfMRI; }
int CJointModel::GetSmoothingRange() { return data->smoothRange; }
void CJointModel::SetSmoothingRange(int range) { data->smoothRange = range; }
float CJointModel::GetSmoothingSigma() { return data->sigma; }
void CJointModel::SetSmoothingSigma(float sigma) { data->sigma = sigma; }

std::vector<float>& CJointModel::GetVertexTimeSeris(int vertexId) const
{
    RequireVertexId(vertexId, data->numSurfacePoints);
    return data->vertexTimeSeries[vertexId];
}

// ---------------------------------------------------------------- functional clustering

namespace
{

const unsigned int kNoCentre = 4294967295u;

float SeriesCorrelation(const CJointModelPrivacy& d, int a, int b)
{
    return AbsCoorelOfTwoCenteredSeries(d.vertexTimeSeries[a], d.vertexTimeSeries[b], d.timeSeriesStart,
                                        d.timeSeriesEnd);
}

void RequireCentres(const std::vector<unsigned int>& centres, std::size_t first, int numPoints)
{
    for (std::size_t k = first; k < centres.size(); ++k)
        if (centres[k] >= static_cast<unsigned int>(numPoints)) {
            std::cerr << "Invalid cluster centre: " << centres[k] << std::endl;
            std::exit(1);
        }
}

} // namespace

void CJointModel::SetMode(int m)
{
    if (m == 1) {
        data->mode = SULCI;
        std::cout << "Find network on sulci vertices" << std::endl;
    } else if (m == -1) {
        data->mode = GYRI;
        std::cout << "Find network on gyri vertices" << std::endl;
    } else {
        data->mode = ALL;
        std::cout << "Find network on whole surface vertices" << std::endl;
    }
}

bool CJointModel::IsVertexRightMode(int pointId) const
{
    if (data->mode == GYRI) return data->foldingPattern[pointId] == -1.0f;
    if (data->mode == SULCI) return data->foldingPattern[pointId] == 1.0f;
    return true;
}

void CJointModel::MakeUpMisClassification(std::string fileName)
{
    std::vector<float>& folding = data->surface.GetPointDataScalar("SulciORGyri");
    std::vector<int> cellIds;
    std::ifstream in(fileName.c_str());
    int id;
    while (in >> id) cellIds.push_back(id);
    // Checked before any vertex changes.
    for (int cell : cellIds)
        if (cell < 0 || cell >= data->numSurfaceCells) {
            std::cerr << "Invalid triangle id in " << fileName << ": " << cell << std::endl;
            std::exit(1);
        }
    for (int cell : cellIds) {
        const CellType& corners = data->surface.GetCell(cell);
        for (int v : {corners.x, corners.y, corners.z}) {
            if (v >= 0 && static_cast<std::size_t>(v) < folding.size()) folding[v] = -1.0f;
            data->foldingPattern[v] = -1.0f;
        }
    }
    const std::vector<float>& pattern = data->foldingPattern;
    data->numSurfaceGyriPoints = static_cast<int>(std::count(pattern.begin(), pattern.end(), -1.0f));
    data->numSurfaceSulciPoints = static_cast<int>(std::count(pattern.begin(), pattern.end(), 1.0f));
}

void CJointModel::GetCorrelation(std::list<int>& v1, std::list<int>& v2, std::list<float>& corr,
                                 std::vector<unsigned int>& index2SurfaceId)
{
    const int numPoints = data->numSurfacePoints;
    int classSize = 0;
    for (int v = 0; v < numPoints; ++v)
        if (IsVertexRightMode(v)) ++classSize;
    const int wanted = data->numSamples;
    // The random draw could not complete, or the full class is not the sample.
    if (wanted < 0 || wanted > classSize || (!data->needSampling && wanted != classSize)) {
        std::cerr << "Can not select " << wanted << " samples among the " << classSize
                  << " vertices of the chosen class" << std::endl;
        std::exit(1);
    }

    std::vector<int> selection;
    selection.reserve(static_cast<std::size_t>(wanted));
    if (data->needSampling) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        std::vector<char> chosen(static_cast<std::size_t>(numPoints), 0);
        while (static_cast<int>(selection.size()) < wanted) {
            const int v = std::rand() % numPoints;
            if (chosen[v] || !IsVertexRightMode(v)) continue;
            chosen[v] = 1;
            selection.push_back(v);
        }
    } else {
        for (int v = 0; v < numPoints; ++v)
            if (IsVertexRightMode(v)) selection.push_back(v);
    }

    std::vector<int> compactId(static_cast<std::size_t>(numPoints), -1);
    int nextId = 0;
    auto compact = [&](int v) {
        if (compactId[v] < 0) {
            compactId[v] = nextId++;
            index2SurfaceId.push_back(static_cast<unsigned int>(v));
        }
        return compactId[v];
    };
    for (int i = 0; i < wanted; ++i) {
        if (i % 1000 == 0) std::cout << i << " " << corr.size() << std::endl;
        for (int j = i + 1; j < wanted; ++j) {
            const float r = SeriesCorrelation(*data, selection[i], selection[j]);
            if (!(r > data->correlThresh)) continue;
            const int first = compact(selection[i]);
            const int second = compact(selection[j]);
            v1.push_back(first);
            v2.push_back(second);
            corr.push_back(r);
        }
    }
}

void CJointModel::ClassifyUnselectedVertices(std::vector<unsigned int>& clusterIndexMapSurfacePointID,
                                             std::vector<unsigned int>& centersId)
{
    std::cout << centersId << std::endl;
    if (centersId.empty()) {
        std::cerr << "No cluster centres to classify the vertices by" << std::endl;
        std::exit(1);
    }
    RequireCentres(centersId, 0, data->numSurfacePoints);
    std::vector<char> selected(static_cast<std::size_t>(data->numSurfacePoints), 0);
    for (unsigned int v : clusterIndexMapSurfacePointID)
        if (v < selected.size()) selected[v] = 1;
    CTriSurface& surface = data->surface;
    std::vector<float> scores(centersId.size());
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        if (selected[v] || !IsVertexRightMode(v)) continue;
        for (std::size_t c = 0; c < centersId.size(); ++c)
            scores[c] = SeriesCorrelation(*data, v, static_cast<int>(centersId[c]));
        float best;
        int index;
        findMaxValueAndIndex(scores, best, index);
        surface.SetPointLabel(v, static_cast<int>(centersId[index]));
    }
}

void CJointModel::ReLabelClusters(int tobeKill, int dst)
{
    std::vector<int>& labels = data->surface.GetAllPointLabel();
    long changed = 0;
    for (int& label : labels)
        if (label == tobeKill) {
            label = dst;
            ++changed;
        }
    std::cout << changed << " vertices with label " << tobeKill << " were replaced by " << dst << std::endl;
}

void CJointModel::MergeCluters(std::vector<unsigned int>& centersId, std::vector<unsigned int>& newCenterIds,
                               float simThreshold)
{
    RequireCentres(centersId, 0, data->numSurfacePoints);
    const std::size_t count = centersId.size();
    // The centres' series do not change while merging: small sets keep their correlations.
    const std::size_t kMaxCached = 2048;
    std::vector<float> cached;
    if (count <= kMaxCached) {
        cached.assign(count * count, 0.0f);
        for (std::size_t a = 0; a < count; ++a)
            for (std::size_t b = a + 1; b < count; ++b)
                cached[a * count + b] =
                    SeriesCorrelation(*data, static_cast<int>(centersId[a]), static_cast<int>(centersId[b]));
    }
    auto correlation = [&](std::size_t a, std::size_t b) {
        if (!cached.empty()) return cached[a * count + b];
        return SeriesCorrelation(*data, static_cast<int>(centersId[a]), static_cast<int>(centersId[b]));
    };

    std::vector<char> merged(count, 0);
    std::vector<std::pair<std::size_t, std::size_t>> merges; // (merged, absorbing), in merge order
    while (true) {
        float best = -100;
        std::size_t bestOuter = count, bestInner = count;
        for (std::size_t outer = 0; outer < count; ++outer) {
            if (merged[outer]) continue;
            for (std::size_t inner = outer + 1; inner < count; ++inner) {
                if (merged[inner]) continue;
                const float r = correlation(outer, inner);
                if (r > best) {
                    best = r;
                    bestOuter = outer;
                    bestInner = inner;
                }
            }
        }
        // With no pair left (or none above -100) nothing can merge, whatever the threshold.
        if (bestInner == count || !(best > simThreshold)) break;
        merged[bestInner] = 1;
        merges.push_back({bestInner, bestOuter});
        std::cout << "merge " << centersId[bestInner] << " to " << centersId[bestOuter] << " (Correl=" << best << ")"
                  << std::endl;
    }

    newCenterIds.push_back(kNoCentre);
    std::map<int, int> newLabelOf; // centre vertex id -> new label, by increasing id
    int numClusters = 0;
    for (std::size_t c = 0; c < count; ++c) {
        if (merged[c]) continue;
        ++numClusters;
        newCenterIds.push_back(centersId[c]);
        newLabelOf.emplace(static_cast<int>(centersId[c]), numClusters);
    }
    data->numClusters = numClusters;
    std::cout << "number of clusters after merging: " << numClusters << std::endl;

    for (const auto& merge : merges)
        ReLabelClusters(static_cast<int>(centersId[merge.first]), static_cast<int>(centersId[merge.second]));
    for (const auto& merge : merges) centersId[merge.first] = kNoCentre;

    // One simultaneous mapping from centre ids to new labels.
    std::vector<int>& labels = data->surface.GetAllPointLabel();
    std::map<int, long> replaced;
    for (int& label : labels) {
        auto found = newLabelOf.find(label);
        if (found == newLabelOf.end()) continue;
        ++replaced[found->first];
        label = found->second;
    }
    for (const auto& entry : newLabelOf)
        std::cout << replaced[entry.first] << " vertices with label " << entry.first << " were replaced by "
                  << entry.second << std::endl;

    std::cout << "New cluster Ids: " << std::endl << newCenterIds << std::endl;
}

void CJointModel::SmoothingByVoting(int iterN)
{
    CTriSurface& surface = data->surface;
    std::vector<int>& labels = surface.GetAllPointLabel();
    const int numClusters = data->numClusters;
    std::vector<int> votes(static_cast<std::size_t>(numClusters) + 1);
    std::list<int>& ring = data->ringScratch;
    for (int pass = 1; pass <= iterN; ++pass) {
        std::cout << "Smoothing iteration # :" << pass << std::endl;
        const std::vector<int> previous = labels;
        for (int v = 0; v < data->numSurfacePoints; ++v) {
            if (!IsVertexRightMode(v)) continue;
            ring.clear();
            if (data->smoothRange >= 1) surface.GetNeighboringPointsOfPoint(v, ring, data->smoothRange);
            std::fill(votes.begin(), votes.end(), 0);
            for (int n : ring) {
                const int label = previous[n];
                // Labels outside 0 .. numClusters do not vote.
                if (label < 0 || label > numClusters || !IsVertexRightMode(n)) continue;
                ++votes[label];
            }
            // No vote at all leaves every counter 0, and label 0 wins.
            int most, winner;
            findMaxValueAndIndex(votes, most, winner);
            labels[v] = winner;
        }
    }
}

void CJointModel::PruneSmallClusters(std::vector<unsigned int>& centersId, int sizeThresh)
{
    if (centersId.size() != static_cast<std::size_t>(data->numClusters) + 1) {
        std::cerr << "Cluster centre list of " << centersId.size() << " entries for " << data->numClusters
                  << " clusters" << std::endl;
        std::exit(1);
    }
    RequireCentres(centersId, 1, data->numSurfacePoints);
    std::vector<int>& labels = data->surface.GetAllPointLabel();
    const std::size_t numLabels = centersId.size();
    std::vector<int> sizes(numLabels, 0);
    for (int label : labels)
        if (label >= 0 && static_cast<std::size_t>(label) < numLabels) ++sizes[label];
    std::cout << "clusterID   clusterSize" << std::endl;
    for (std::size_t k = 1; k < numLabels; ++k) std::cout << k << " " << sizes[k] << std::endl;

    // Mark in increasing size (lowest label first among equals) while at most
    // sizeThresh; every label is marked at most once, so any threshold ends.
    std::vector<char> marked(numLabels, 0);
    std::vector<int> pruned;
    while (true) {
        std::size_t smallest = 0;
        for (std::size_t k = 1; k < numLabels; ++k)
            if (!marked[k] && (smallest == 0 || sizes[k] < sizes[smallest])) smallest = k;
        if (smallest == 0 || sizes[smallest] > sizeThresh) break;
        std::cout << "cluster " << smallest << " will be pruned, size: " << sizes[smallest] << std::endl;
        marked[smallest] = 1;
        pruned.push_back(static_cast<int>(smallest));
    }
    std::sort(pruned.begin(), pruned.end());

    std::vector<float> scores(numLabels);
    for (int label : pruned) {
        for (int v = 0; v < data->numSurfacePoints; ++v) {
            if (labels[v] != label) continue;
            scores[0] = -100;
            for (std::size_t k = 1; k < numLabels; ++k)
                scores[k] = marked[k] ? -100.0f : SeriesCorrelation(*data, v, static_cast<int>(centersId[k]));
            float best;
            int index;
            findMaxValueAndIndex(scores, best, index);
            labels[v] = index;
        }
    }
}

void CJointModel::RemoveSmallIsolatedRegion(int sizeThresh)
{
    // Here the threshold compares unsigned: a negative one exceeds every region.
    data->surface.RemoveSmallIsolatedLabeledRegion(sizeThresh < 0 ? INT_MAX : sizeThresh);
}

void CJointModel::AssignColor2Cluster(Vector3D<float>& color, int clusterlabel)
{
    CTriSurface& surface = data->surface;
    for (int v = 0; v < data->numSurfacePoints; ++v)
        if (surface.GetPointLabel(v) == clusterlabel) surface.SetPointColor(v, color);
}

void CJointModel::SetBackGroundColor(Vector3D<float>& color) { AssignColor2Cluster(color, 0); }

void CJointModel::ColoringTopClusters(int num)
{
    CColorSchemeRGB colors;
    const unsigned int maxColors = colors.GetMaxNumOfColors();
    if (static_cast<unsigned int>(num) > maxColors) {
        std::cerr << "Warning: support maximum clusters : " << maxColors << std::endl
                  << "I will select only the top  " << maxColors << " clusters." << std::endl;
        num = static_cast<int>(maxColors);
    }
    const int numClusters = data->numClusters;
    if (numClusters < num) {
        std::cerr << "Not enough clusters. I will select all of the clusters; " << std::endl;
        num = numClusters;
    }

    std::vector<int> sizes(static_cast<std::size_t>(numClusters) + 1, 0);
    for (int label : data->surface.GetAllPointLabel())
        if (label >= 0 && label <= numClusters) ++sizes[label];
    sizes[0] = 0;

    const char* prefix = data->mode == GYRI ? "gyri" : data->mode == SULCI ? "sulci" : "all";
    const std::string sizeFile = std::string(prefix) + "ClusterSize.txt";
    std::ofstream out(sizeFile.c_str(), std::ios::out | std::ios::trunc);
    if (out) {
        for (int k = 1; k <= numClusters; ++k)
            if (sizes[k] != 0) out << k << " " << sizes[k] << "\n";
        out.close();
        if (!out) DiscardFailedOutput(sizeFile);
    }
    if (!out) std::cerr << "Warning: can not write the cluster size file " << sizeFile << std::endl;

    for (int i = 0; i < num; ++i) {
        int largest, label;
        findMaxValueAndIndex(sizes, largest, label);
        Vector3D<float> color = colors.GetColorByIndex(i);
        AssignColor2Cluster(color, label);
        sizes[label] = -1;
    }
}

} // namespace ZRN
