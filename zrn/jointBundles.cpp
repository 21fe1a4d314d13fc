// Grid-cube indexes of the joint model (fibre cubes, surface mask, cube paths) and the fibre bundles they answer.

#include "jointModel.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <list>
#include <set>
#include <utility>

#include "jointModelPrivacy.h"
#include "velmorCommon.h"

namespace ZRN
{

namespace
{

// Largest surface voxel mask accepted (voxels of short).
const std::uint64_t kMaxMaskVoxels = std::uint64_t(1) << 27;

// Grid counts usable as cube keys: none 0, their product within 64 bits.
const Vector3D<unsigned long>& CheckedGridSize(const CIndexer& indexer)
{
    const Vector3D<unsigned long>& size = indexer.GetSize();
    std::uint64_t product = 1;
    // Zero counts are tested ahead of the product, because a zero factor makes the product 0,
    // which the overflow test alone would accept.
    bool usable = size.x > 0 && size.y > 0 && size.z > 0;
    // The product is computed for its overflow flag and then dropped. Counts of 4194304, 2097152
    // and 2097152 multiply to 2 to the power 64 and are refused, while halving any one of them
    // gives a product that fits.
    for (unsigned long count : {size.x, size.y, size.z})
        if (usable && __builtin_mul_overflow(product, static_cast<std::uint64_t>(count), &product)) usable = false;
    if (!usable) ExitWithMessage(std::cerr, "Invalid grid size: ", size.x, " ", size.y, " ", size.z);
    return size;
}

} // namespace

// ---------------------------------------------------------------- grid cubes

void CJointModel::SetIndexer(CIndexer indexer)
{
    // Replacing an indexer that is already set is allowed and gives just this warning. What was
    // built on the old grid is not rebuilt here.
    if (data->indexer.IsInitialized())
        std::cout << "warning: indexer was reset!, please recall relavant functions, "
                     "e.g.,CalculateFibersInsideCubic,FindSurfaceVolumeIntersection,BuildFiberEdgeIndiceWIndexer"
                  << std::endl;
    data->indexer = indexer;
    data->offSet = indexer.GetOffset();
    // Clearing the three flags makes the next run of each builder start again, since each returns
    // early while its flag is set. The cube indexes stored by IndexingIntersectionsOnCell have no
    // such flag, so they keep the old grid's values until that method is called again.
    data->isDoneCalculateFibersInsideCubic = false;
    data->isDoneFindSurfaceVolumeIntersection = false;
    data->isDoneBuildFiberEdgeIndiceWIndexer = false;
}

// The reference is writable, but a change made through it leaves the done flags set, and the
// tables would then be searched with keys of a different grid. Use SetIndexer to change grids.
CIndexer& CJointModel::GetIndexer() { return data->indexer; }

// Builds the cube-to-fibre table once per indexer. Later calls return at the flag, so the query
// methods can call this on entry at almost no cost.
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
            // Cube indexes are unsigned, so a point below the origin on any axis has no cube and
            // is left out. With origin.x at 10, a point at x 9.5 is skipped. The skip leaves
            // previous alone, so a fibre that dips out and comes back to the same cube adds no
            // second pair.
            if (p.x < origin.x || p.y < origin.y || p.z < origin.z) continue;
            std::uint64_t key = 0;
            table.KeyOf(indexer.GetIndex(p), key);
            // Compares with the last cube of this fibre, not with all it has visited. Keys 7, 7,
            // 9, 7 leave the pairs for 7, 9, 7, and the second 7 is passed on to Build.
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

// Takes any coordinate inside the cube, since it goes through GetIndex. It builds the table first
// if needed, unlike the two lookups below.
const std::set<int>& CJointModel::GetFibersInsideCubicByCenterCoord(const Vector3D<float>& coord)
{
    CalculateFibersInsideCubics();
    return data->fibersInsideCubics.SetOf(data->indexer.GetIndex(coord));
}

// Reads the table as it stands, so CalculateFibersInsideCubics must have run since the last
// SetIndexer.
const std::set<int>& CJointModel::GetFibersInsideCubicByIndexGrid(const Vector3D<unsigned long>& grid)
{
    return data->fibersInsideCubics.SetOf(grid);
}

// Looks up the cube stored with the fibre's front intersection instead of computing it from the
// coordinate. Both IndexingIntersectionsOnCell and CalculateFibersInsideCubics must have run for
// the current grid.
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
    // This scratch vector is handed to the overload below as its output, so that overload must
    // keep its own working data elsewhere. It uses cellScratch for that reason.
    std::vector<int>& bundle = data->bundleScratch;
    bundle.clear();
    GetFibersBySidNeighborhood(vertexId, ring, bundle);
    // The set would come out the same without the sort, but inserting ids in ascending order is
    // cheaper for a tree.
    std::sort(bundle.begin(), bundle.end());
    results.insert(bundle.begin(), bundle.end());
}

// Appends the fibres that meet the cells around the vertex, in the order the cells list them.
// Repeats are filtered within this call, not against ids that results already held.
void CJointModel::GetFibersBySidNeighborhood(int vertexId, int ring, std::vector<int>& results)
{
    std::vector<int>& cells = data->cellScratch;
    cells.clear();
    data->surface.GetNeighboringCellsOfPoint(vertexId, cells, ring);
    // A fibre counts as taken when its mark equals markRound. Starting a new round makes the marks
    // of earlier queries stale without wiping the whole array. Two queries must not overlap, as
    // they would share one round counter.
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

// Checked before any ring query, because both the table and the vertex lookups turn coordinates
// into cubes through the indexer.
void RequireIndexer(const CIndexer& indexer)
{
    if (!indexer.IsInitialized()) ExitWithMessage(std::cout, "please specify indexer, i will quit");
}

} // namespace

void CJointModel::GetHalvernFibersBySidNeighborhood(int vertexId, int ring, std::set<int>& results)
{
    RequireIndexer(data->indexer);
    CalculateFibersInsideCubics();
    // A cube met again through another ring vertex adds nothing: a cube's
    // fibres are one run of the table, known by its start.
    std::vector<const int*>& cubesSeen = data->cubeScratch;
    // The list and the marks cover different repeats: cubesSeen drops a whole cube met again,
    // while the marks drop a fibre that runs through several cubes. The linear search fits the few
    // distinct cubes that a small ring touches.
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

// Unlike the set version, this one keeps repeats: a cube's fibres are appended again for each ring
// vertex that lies in it. Two vertices in a cube holding fibres 3 and 8 append 3, 8, 3, 8, where
// the set version gives 3 and 8 once. Callers that need distinct ids must filter them.
void CJointModel::GetHalvernFibersBySidNeighborhood(int vertexId, int ring, std::vector<int>& results)
{
    RequireIndexer(data->indexer);
    CalculateFibersInsideCubics();
    ForEachRingCube(*data, vertexId, ring,
                    [&](const int* begin, const int* end) { results.insert(results.end(), begin, end); });
}

void CJointModel::GetFibersByVerticeList(std::list<int>& vertices, std::vector<int>& result)
{
    // The whole list is checked before result is touched or the surface is queried.
    for (int v : vertices) {
        if (v < 0 || v >= data->numSurfacePoints) ExitWithMessage(std::cout, "Invalid pointid :", v);
    }
    std::vector<int> cells;
    data->surface.GetNeighboringCellsOfPoints(vertices, cells);
    // No filtering here: a fibre is appended once for each listing in the cells found, so one that
    // meets two of them shows up twice.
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
    // The run is copied into a vector below because Find gives a pair of pointers into the table.
    // Equal pointers mean an empty cube, which is reported as size 0 and saved as an empty
    // selection.
    data->fibersInsideCubics.Find(grid, begin, end);
    std::cout << "fiber size inside cubic for index " << grid.x << " " << grid.y << " " << grid.z << " :"
              << (end - begin) << std::endl;
    data->fibers.SaveFibers(std::vector<int>(begin, end), fileName);
}

// A fibre is saved when either end lacks a valid intersection, so those that reach the surface at
// one end alone are included.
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
    // The axis limits keep the casts to int below exact. The 64-bit product cannot wrap, as
    // CheckedGridSize has already refused such grids. A 512 by 512 by 512 grid has exactly 2 to
    // the power 27 voxels and still passes.
    if (size.x > static_cast<unsigned long>(INT_MAX) || size.y > static_cast<unsigned long>(INT_MAX) ||
        size.z > static_cast<unsigned long>(INT_MAX) ||
        static_cast<std::uint64_t>(size.x) * size.y * size.z > kMaxMaskVoxels)
        ExitWithMessage(std::cerr, "Grid too large for the surface mask: ", size.x, " ", size.y, " ", size.z);
    NEWIMAGE::volume<short>& mask = data->SurfVolX;
    mask.reinitialize(static_cast<int>(size.x), static_cast<int>(size.y), static_cast<int>(size.z));
    const Vector3D<float>& dims = indexer.GetDims();
    mask.setdims(dims.x, dims.y, dims.z);
    mask.setDisplayMaximumMinimum(1, 0);
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        const Vector3D<unsigned long> g = indexer.GetIndex(data->surface.GetPointCoords(v));
        // Vertices that share a voxel set the same 1 again, so the count printed below is of
        // voxels and not of vertices.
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
    // The indexes are unsigned, so the upper bounds are enough. A grid position outside the mask
    // is answered with false instead of being read.
    if (grid.x >= static_cast<unsigned long>(mask.xsize()) || grid.y >= static_cast<unsigned long>(mask.ysize()) ||
        grid.z >= static_cast<unsigned long>(mask.zsize()))
        return false;
    return mask(static_cast<int>(grid.x), static_cast<int>(grid.y), static_cast<int>(grid.z)) != 0;
}

void CJointModel::BuildFiberEdgeIndiceWIndexer()
{
    if (data->isDoneBuildFiberEdgeIndiceWIndexer) return;
    if (!data->indexer.IsInitialized()) ExitWithMessage(std::cout, "Please set the indexer first!");
    // The mask has to exist before the fibre loop, which consults it for each point to decide what
    // goes into the edge table.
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
            // Joins neighbouring points of one cube but keeps later returns, so the path stays a
            // true sequence. Cubes A, A, B, A give A, B, A.
            if (g != previous) {
                path.push_back(g);
                previous = g;
            }
            // Tested for each point and not just on a change of cube, so a fibre can file the same
            // pair several times. The entries go to Build in that form.
            if (mask(static_cast<int>(g.x), static_cast<int>(g.y), static_cast<int>(g.z)) != 0) {
                std::uint64_t key = 0;
                data->fibersInEdgeGrids.KeyOf(g, key);
                fiberEntries.push_back(CCubeEntry{key, f});
            }
        }
        // Pushed for each fibre, even with an empty path, so that position f in grids4EachFiber
        // belongs to fibre f.
        data->grids4EachFiber.push_back(std::move(path));
    }
    data->fibersInEdgeGrids.Build(fiberEntries, true);

    // Each vertex lies in one cube and gives one entry, so these pairs are distinct from the
    // start, unlike the fibre pairs above.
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

// Writes the mask as it is and does not build it, so FindSurfaceVolumeIntersection must come
// first. The return value is the one from save_volume.
int CJointModel::SaveVolSurfX(std::string fileName) { return NEWIMAGE::save_volume(data->SurfVolX, fileName); }

// ---------------------------------------------------------------- fibres inside a label volume

void CJointModel::GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& results)
{
    // The full candidate list runs upwards from 0, so the ids added to results are in ascending
    // order.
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
    // The voxel sizes of roi replace those held by the model and stay there after the call. Code
    // that reads these fields later sees the volume passed in last.
    data->xdimDti = roi.xdim();
    data->ydimDti = roi.ydim();
    data->zdimDti = roi.zdim();
    const NEWIMAGE::volume<float>& labels = roi;
    Vector3D<int> voxel;
    for (int f : candidates) {
        for (int pointId : data->fibers.GetFiber(f)) {
            Vector3D<float> p = data->fibers.GetPointCoords(pointId);
            GetImageCoordDti(p, voxel);
            // Any value other than 0 counts as inside, negative ones included. One such point is
            // enough, and the break keeps a fibre from being added once per point.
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
    // The comparison below is exact. Whole labels up to 16777216 have an exact float form, so
    // label 3 matches a voxel of 3.0 but not one of 2.9998, as an interpolated volume might hold.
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

} // namespace ZRN
