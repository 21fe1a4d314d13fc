#ifndef ZRN_JOINTMODELPRIVACY_H
#define ZRN_JOINTMODELPRIVACY_H

// The private record of the joint model and the helpers its sources share.

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <vtkCellLocator.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "fibers.h"
#include "jointModel.h"
#include "legacyPolyData.h"
#include "triSurface.h"
#include "velmorCommon.h"

namespace ZRN
{

inline void RequireFiberId(int fiberId, int numFibers)
{
    if (fiberId < 0 || fiberId >= numFibers) ExitWithMessage(std::cerr, "Invalid fiber id: ", fiberId);
}

struct CCubeEntry {
    std::uint64_t key;
    int id;
    bool operator<(const CCubeEntry& oth) const { return key < oth.key || (key == oth.key && id < oth.id); }
    bool operator==(const CCubeEntry& oth) const { return key == oth.key && id == oth.id; }
};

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

    // Ring vertices of the bundle queries (clearing a list frees its nodes:
    // only the container itself is kept between queries).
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

} // namespace ZRN

#endif
