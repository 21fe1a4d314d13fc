// The joint model's construction: reading the surface, fibres and volumes, the cell locator, and its accessors.

#include "jointModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include <vtkCellLocator.h>
#include <vtkSmartPointer.h>

#include "jointModelPrivacy.h"
#include "velmorCommon.h"

namespace ZRN
{

namespace
{
// Exits unless all three sizes are finite and above zero. The test is written as a negated "is
// good", so NaN fails it too. The DTI sizes later serve as divisors in GetImageCoordDti.
void RequireUsableVoxelSize(const std::string& fileName, float dx, float dy, float dz)
{
    for (float d : {dx, dy, dz}) {
        if (!(std::isfinite(d) && d > 0.0f))
            ExitWithMessage(std::cerr, "Invalid voxel size in volume file ", fileName, ": ", dx, " ", dy, " ", dz);
    }
}

// Truncation toward zero of a double into int; values beyond int (and NaN)
// become INT_MIN, which lies outside every volume.
int TruncateToInt(double value)
{
    // Casting a double that doesn't fit in int is undefined, so the range is tested first. Both
    // limits are exclusive and exact in double: 2147483647.9 still truncates to INT_MAX, while
    // 2147483648.0 gives INT_MIN. NaN fails both comparisons and takes the same way out.
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0)) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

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
    // InitData touches none of the fields that the volume steps fill, so volumes may be loaded
    // after it, as here, or before it, as in the constructor that takes volume objects.
    ReadVolumes(boldsName, dtiGMName);
}

CJointModel::CJointModel(CTriSurface& surface, CFibers& fibers) : data(new CJointModelPrivacy(surface, fibers))
{
    // The surface object alone is not enough: InitData reads from the file it names, which must
    // still hold the same numbers of points and cells.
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

    // These counts are taken once. They size the arrays below and bound the id checks of the
    // accessors, so the fibres and the surface must not change size afterwards.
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

    // Sized before the crossing walks, which write by fibre index. A fibre end that meets no cell
    // keeps its default entry.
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
    // Swapping with an empty temporary gives the buffer's memory back at once, which clear() would
    // not promise.
    std::string().swap(data->surfaceFileBytes);
    if (data->numSurfacePoints > 0) data->foldingPattern = surface.GetPointDataScalar("SulciORGyri");
    // Only an exact -1 counts as gyrus and every other value falls to the sulci: -1, -1, 0, 1
    // gives two of each.
    data->numSurfaceGyriPoints =
        static_cast<int>(std::count(data->foldingPattern.begin(), data->foldingPattern.end(), -1.0f));
    data->numSurfaceSulciPoints = data->numSurfacePoints - data->numSurfaceGyriPoints;

    if (!fileRead) {
        data->surfaceData = ReadCheckedPolyDataOrExit(surfaceName, false);
        // The locator reports cell ids of this polydata, and they index lists sized from the
        // surface object, so the two must agree in their counts.
        if (data->surfaceData->GetNumberOfPoints() != data->numSurfacePoints ||
            data->surfaceData->GetNumberOfCells() != data->numSurfaceCells)
            ExitWithMessage(std::cerr, "Surface file ", surfaceName, " no longer matches the surface read from it");
    }
    surface.NeedPointsNormal(true, data->surfaceData);

    // The locator must exist before the walks, which query it. The two calls after it set their
    // done flags, so the getters that call them again return at once.
    BuildCellLocator();
    FindFiberSurfIntersections();
    FindFibersOnCells();
}

void CJointModel::BuildCellLocator()
{
    data->locator = vtkSmartPointer<vtkCellLocator>::New();
    // With no cells the locator stays unbuilt. FindFiberSurfIntersections returns early in that
    // case and never queries it.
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
    // Checked right after each read, so a bad file ends the run before its values are used.
    RequireUsableVoxelSize(dtiGMName, data->dtiSeg.xdim(), data->dtiSeg.ydim(), data->dtiSeg.zdim());
    NEWIMAGE::read_volume4D(data->bolds, boldsName);
    RequireUsableVoxelSize(boldsName, data->bolds.xdim(), data->bolds.ydim(), data->bolds.zdim());
    CenteringBolds();
    SetVolumeGeometry();
}

// Copies the sizes out of both volumes, so it must run after they are set. The time window starts
// as the whole series: 200 frames give start 0 and end 200, one past the last frame index.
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
                // The first frame alone decides: a zero there leaves the voxel's whole series as
                // it is.
                if (bolds(x, y, z, 0) == 0) continue;
                float sum = 0;
                for (int t = 0; t < frames; ++t) sum += bolds(x, y, z, t);
                // The sum is complete before any frame is overwritten, since the centring works in
                // place. A series 2, 4, 6 has mean 4 and becomes -2, 0, 2.
                const float mean = sum / frames;
                for (int t = 0; t < frames; ++t) bolds(x, y, z, t) -= mean;
            }
        }
    }
}

// Turns a physical position into a voxel index by removing the offset, dividing by the voxel size
// and rounding. It needs the sizes from SetVolumeGeometry. The result is not checked against the
// volume's extent, so callers must do that before indexing.
void CJointModel::GetImageCoordDti(Vector3D<float>& phisicalCoord, Vector3D<int>& imageCoord)
{
    const float qx = (phisicalCoord.x - data->offSet.x) / data->xdimDti;
    const float qy = (phisicalCoord.y - data->offSet.y) / data->ydimDti;
    const float qz = (phisicalCoord.z - data->offSet.z) / data->zdimDti;
    // Position 13 with offset 10 and size 2 gives 1.5, then 2.0, so index 2. The half is added in
    // double because in float the value just below 0.5 would round up to 1.0 and land in the next
    // voxel.
    imageCoord.x = TruncateToInt(static_cast<double>(qx) + 0.5);
    imageCoord.y = TruncateToInt(static_cast<double>(qy) + 0.5);
    imageCoord.z = TruncateToInt(static_cast<double>(qz) + 0.5);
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
    // Zero doubles as "not counted yet", so a surface without gyri is recounted on each call. The
    // method can be const because it writes through the data pointer.
    if (data->numSurfaceGyriPoints == 0)
        data->numSurfaceGyriPoints =
            static_cast<int>(std::count(data->foldingPattern.begin(), data->foldingPattern.end(), -1.0f));
    return data->numSurfaceGyriPoints;
}

int CJointModel::GetNumSurfaceSulciPoints() const
{
    // Sulci equal to all points means the gyri count was zero when this was derived, so it is
    // worked out again: with 100 points and 40 gyri found now, it becomes 60.
    if (data->numSurfaceSulciPoints == data->numSurfacePoints)
        data->numSurfaceSulciPoints = data->numSurfacePoints - GetNumSurfaceGyriPoints();
    return data->numSurfaceSulciPoints;
}

// Returns a live reference: writing to it shifts all later results of GetImageCoordDti, just as
// SetOffSet does.
Vector3D<float>& CJointModel::GetOffSet() { return data->offSet; }
void CJointModel::SetOffSet(Vector3D<float>& offSet) { data->offSet = offSet; }
void CJointModel::SetOffSet(float x, float y, float z) { data->offSet = Vector3D<float>(x, y, z); }
void CJointModel::CalculateFiberDensity(std::vector<float>&, int) {}

} // namespace ZRN
