// The crossing walk of the joint model: where fibre ends cross the surface, its segment screen, the fibres per cell.

#include "jointModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <utility>

#include <vtkCellLocator.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTriangle.h>

#include "jointModelPrivacy.h"
#include "legacyFormat.h"
#include "velmorCommon.h"

namespace ZRN
{

namespace
{

const double kCrossingTolerance = 0.001;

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
    std::ofstream out;
    OpenCreateOrExit(out, fileName);
    std::size_t count = 0;
    for (int f : fiberIds) count += (front[f].IsValid() ? 1 : 0) + (rear[f].IsValid() ? 1 : 0);
    {
        CLegacyWriter file(out);
        WritePolyDataHeader(file, "2.0", "Brain surface ", false, count, "FLOAT");
        for (int f : fiberIds) {
            for (const CIntersectionType* crossing : {&front[f], &rear[f]}) {
                if (crossing->IsValid()) file.Triple(crossing->GetCoord());
            }
        }
        WriteCountsLine(file, "VERTICES", count, 2 * count);
        for (std::size_t i = 0; i < count; ++i) WriteTextCell(file, 1, &i, false);
    }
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
    if (cellId < 0 || cellId >= data->numSurfaceCells) ExitWithMessage(std::cerr, "Invalid cell id: ", cellId);
    return data->cellIntersectingFibers[cellId];
}

} // namespace ZRN
