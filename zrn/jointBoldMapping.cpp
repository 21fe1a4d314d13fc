// BOLD series mapped onto the surface vertices of the joint model, and their smoothing and sampling.

#include "jointModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <list>

#include "jointModelPrivacy.h"
#include "velmorCommon.h"

namespace ZRN
{

// ---------------------------------------------------------------- BOLD mapping

namespace
{

// What a voxel search accepts: grey matter with a BOLD signal, a BOLD signal
// alone (frame 0), or a signal in frame 0, 1 or 3.
enum class CVoxelRule { GreyMatterSignal, Signal, EarlyFrameSignal };

void RequireVertexId(int vertexId, int numPoints)
{
    if (vertexId < 0 || vertexId >= numPoints) {
        std::cerr << "Invalid vertex id: " << vertexId << std::endl;
        ExitWithMessage(std::cerr, "Should be within range 0~", numPoints);
    }
}

// The searches step between the two grids by their voxel sizes.
void RequireMappableVolumes(const NEWIMAGE::volume4D<float>& bolds, const NEWIMAGE::volume<float>& seg)
{
    // BoldIndexOf divides by the BOLD size, and AxisVoxels relies on its result being
    // non-decreasing, which holds only for positive sizes.
    for (float d : {bolds.xdim(), bolds.ydim(), bolds.zdim(), seg.xdim(), seg.ydim(), seg.zdim()}) {
        if (!(std::isfinite(d) && d > 0.0f))
            ExitWithMessage(std::cerr, "Invalid voxel sizes for the BOLD mapping: ", seg.xdim(), " ", seg.ydim(), " ",
                            seg.zdim(), " (segmentation), ", bolds.xdim(), " ", bolds.ydim(), " ", bolds.zdim(),
                            " (BOLD)");
    }
}

// BOLD voxel index of segmentation voxel index i along one axis: i times the
// segmentation voxel size over the BOLD voxel size (single precision), plus
// 0.5, truncated toward zero. Non-decreasing in i for positive sizes.
long long BoldIndexOf(long long i, float segDim, float boldDim)
{
    // With segmentation voxels of 1 and BOLD voxels of 3, index 4 gives 1.33 + 0.5 and so 1, while
    // index 5 gives 1.67 + 0.5 and so 2. Truncation toward zero also sends small negative indices
    // to 0: -4 gives -0.83.
    const float q = static_cast<float>(static_cast<float>(i) * segDim) / boldDim;
    const double v = static_cast<double>(q) + 0.5;
    // Casting a double outside the range of long long is undefined, so such values saturate, which
    // keeps the results in order.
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
    // Each segmentation voxel has its own label, so those sharing a BOLD index must all stay in
    // the list here.
    if (needSegmentation) {
        low = std::max(low, 0LL);
        high = std::min(high, static_cast<long long>(segSize) - 1);
        for (long long i = low; i <= high; ++i) {
            const long long b = BoldIndexOf(i, segDim, boldDim);
            if (b >= 0 && b < boldSize) out.push_back(CAxisVoxel{i, static_cast<int>(b)});
        }
        return;
    }
    // Jumps from one BOLD index to the next by bisection instead of visiting each voxel. With
    // sizes 1 and 3, the range 0..8 and at least 4 BOLD voxels, voxels 0, 2, 5 and 8 are kept, for
    // BOLD indices 0, 1, 2 and 3.
    long long i = low;
    while (i <= high) {
        const long long b = BoldIndexOf(i, segDim, boldDim);
        if (b >= boldSize) return;
        if (b >= 0) out.push_back(CAxisVoxel{i, static_cast<int>(b)});
        // The first index beyond i with the next BOLD index inside the grid.
        const long long wanted = std::max(b + 1, 0LL);
        // Besides ending the walk when the range holds no further BOLD index, this sets up the
        // bisection: below maps under wanted, reached maps to wanted or more, and each halving
        // keeps that.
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
    // Buffers kept in the model and refilled by each call, so two searches on one model must not
    // overlap in time.
    std::vector<CAxisVoxel>& xs = d.axisScratch[0];
    std::vector<CAxisVoxel>& ys = d.axisScratch[1];
    std::vector<CAxisVoxel>& zs = d.axisScratch[2];
    AxisVoxels(centre.x, nbrSize, seg.xsize(), bolds.xsize(), seg.xdim(), bolds.xdim(), needSegmentation, xs);
    AxisVoxels(centre.y, nbrSize, seg.ysize(), bolds.ysize(), seg.ydim(), bolds.ydim(), needSegmentation, ys);
    AxisVoxels(centre.z, nbrSize, seg.zsize(), bolds.zsize(), seg.zdim(), bolds.zdim(), needSegmentation, zs);
    // This order decides which voxel wins: the first accepted, not the one closest to the centre.
    // With half-width 1 the lowest corner is tried before the centre itself.
    for (const CAxisVoxel& z : zs) {
        for (const CAxisVoxel& y : ys) {
            for (const CAxisVoxel& x : xs) {
                bool accepted;
                // Only this rule may read seg. For the others the lists keep voxels by their BOLD
                // index alone, and x.seg can lie outside the segmentation.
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
                // The copy starts at frame vol2Del and fills the length the caller chose; when no
                // voxel is accepted, timeSeries is left as it was.
                return true;
            }
        }
    }
    return false;
}

// Gives each vertex a grey matter series in one of two ways: along the closest fibre that crosses
// one of its cells, or along its normal when there is none. Each way first tests single voxels at
// up to 15 points and widens to cubes of 3 voxels a side only if all of them fail. The failure
// rates are printed at the end.
void CJointModel::WarpingBoldsOnSurface()
{
    RequireMappableVolumes(data->bolds, data->dtiSeg);
    FindFibersOnCells();
    CTriSurface& surface = data->surface;
    // The dropped frames shorten the series: 200 frames with vol2Del 5 leave 195. SetVolume2Del
    // keeps the difference from going negative.
    const std::size_t length = static_cast<std::size_t>(data->numTimeSeries - data->vol2Del);
    float fiberVertices = 0, failedFiberVertices = 0, normalVertices = 0, failedNormalVertices = 0;
    float failures = 0;
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        std::vector<float>& series = data->vertexTimeSeries[v];
        // Only new elements are set to 0, so a vertex for which nothing is found keeps zeros or
        // what its series already held.
        series.resize(length, 0.0f);
        const std::list<int>& cells = surface.GetNeighboringCellsOfPoint(v);
        if (cells.empty()) {
            std::cerr << "Warning: isolated vertex found, id: " << v << std::endl;
            // Leaves the vertex out of the failure counts, though it is still part of the
            // numSurfacePoints that the last ratio divides by.
            continue;
        }
        const Vector3D<float> position = surface.GetPointCoords(v);
        // A crossing at 10000 or more is never chosen; a vertex with no closer one is handled by
        // its normal.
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
    // front() and back() need a non-empty list. fromTail stays unset here, so callers must not use
    // it after false.
    if (ids->empty()) return false;
    const float headDistance = AbsDistanceVector3D(vertex, fibers.GetPointCoords(ids->front()));
    const float tailDistance = AbsDistanceVector3D(vertex, fibers.GetPointCoords(ids->back()));
    fromTail = !(tailDistance > headDistance);
    return true;
}

int PointFromEnd(const std::vector<int>& ids, bool fromTail, long k)
{
    // k counts from 0 and must be below the size: of 5 ids walked from the tail, k = 0 is ids[4]
    // and k = 2 is ids[2].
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
        // Multiplied afresh for each step, so rounding does not build up along the normal.
        const float along = static_cast<float>(k) * searchStep;
        Vector3D<float> probe(position.x + along * normal.x, position.y + along * normal.y,
                              position.z + along * normal.z);
        GetImageCoordDti(probe, voxel);
        if (SearchVoxelCube(*data, voxel, nbrSize, CVoxelRule::GreyMatterSignal, timeSeries)) return 1;
    }
    return -1;
}

// Looks for a series under weaker rules than the mapping above: a BOLD signal is enough and grey
// matter is not required. It walks the normal when fiberId is -1 and the fibre otherwise, then
// falls back on a cube around the vertex itself. Returns 1 once timeSeries is filled, -1 when
// everything failed.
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
        // The whole line is tried with single voxels before any wider cube, so an exact hit far
        // along wins over a loose one close by.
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
                // With firstPointsNum 7 on a long fibre, positions 0, 5 and 6 are probed; with 4
                // or less, none is.
                for (long counter = 4; counter < firstPointsNum;) {
                    if (probe(data->fibers.GetPointCoords(PointFromEnd(*ids, fromTail, at)), halfWidth,
                              CVoxelRule::Signal))
                        return 1;
                    ++counter;
                    // The next position has to exist: a fibre of 5 points ends after its first
                    // probe, and the wider pass still follows.
                    if (counter >= count) break;
                    at = counter;
                }
            }
        }
    }
    // Reached also when the fibre has no points. Frames 1 and 3 count here too, so a voxel that is
    // 0 in frame 0 can still be taken.
    return probe(position, nbrSize, CVoxelRule::EarlyFrameSignal) ? 1 : -1;
}

float CJointModel::GetGaussianKenerlValue(float x, float sigma)
{
    // Not normalised: distance 0 gives 1 and a distance equal to sigma gives exp(-0.5), about
    // 0.61. GeometricSmoothing divides by the sum of the weights instead.
    const float square = x * x;
    return static_cast<float>(
        std::exp(-static_cast<double>(square) / (2.0 * static_cast<double>(sigma) * static_cast<double>(sigma))));
}

void CJointModel::GeometricSmoothing()
{
    // Neighbours are read from this copy, since vertices with lower ids have already been
    // overwritten; without it the result would depend on the order of the vertices.
    const std::vector<std::vector<float>> unsmoothed = data->vertexTimeSeries;
    std::list<int>& ring = data->ringScratch;
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        if (v % 2000 == 0) std::cout << "smoothing..." << v << std::endl;
        ring.clear();
        // A range below 1 leaves the ring empty; the weight sum stays 1 and the series unchanged.
        if (data->smoothRange >= 1) data->surface.GetNeighboringPointsOfPoint(v, ring, data->smoothRange);
        std::vector<float>& series = data->vertexTimeSeries[v];
        const Vector3D<float> position = data->surface.GetPointCoords(v);
        // The vertex's own series enters with weight 1. A value of 4 with one neighbour of 10 at
        // weight 0.5 becomes (4 + 5) / 1.5 = 6.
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
    // A value equal to numTimeSeries is allowed and leaves series of length 0. Series already
    // mapped are not touched; the new value counts from the next search on.
    if (vol2del < 0 || vol2del > data->numTimeSeries)
        ExitWithMessage(std::cerr, "Invalid number to ignore: ", vol2del);
    data->vol2Del = vol2del;
}

float CJointModel::GetAbsCorrelThresh() { return data->correlThresh; }

void CJointModel::SetAbsCorrelThresh(float thresh)
{
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!(thresh >= 0.0f && thresh <= 1.0f))
        ExitWithMessage(std::cerr, "Invalid correlation threshold: ", thresh);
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
    RequirePrecondition(start < end, "start<end");
    RequirePrecondition(start >= 0, "start>=0");
    RequirePrecondition(end <= data->numTimeSeries, "end<=data->numTimeSeries");
    data->timeSeriesStart = start;
    data->timeSeriesEnd = end;
}

float CJointModel::GetBoldDimX() { return data->xdimfMRI; }
float CJointModel::GetBoldDimY() { return data->ydimfMRI; }
float CJointModel::GetBoldDimZ() { return data->zdimfMRI; }
int CJointModel::GetSmoothingRange() { return data->smoothRange; }
void CJointModel::SetSmoothingRange(int range) { data->smoothRange = range; }
float CJointModel::GetSmoothingSigma() { return data->sigma; }
// Enters the kernel squared, so its sign has no effect.
void CJointModel::SetSmoothingSigma(float sigma) { data->sigma = sigma; }

std::vector<float>& CJointModel::GetVertexTimeSeris(int vertexId) const
{
    RequireVertexId(vertexId, data->numSurfacePoints);
    // A writable reference into the model: changes made through it are seen by later smoothing,
    // even though the method is const.
    return data->vertexTimeSeries[vertexId];
}

} // namespace ZRN
