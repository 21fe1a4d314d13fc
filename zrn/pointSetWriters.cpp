// Point sets written as legacy polydata files: one vertex or one sphere per point.

#include "velmorCommon.h"

#include <limits>

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>

#include "legacyFormat.h"

namespace ZRN
{

// -------------------------------------------------------- point-set writers

namespace
{

// Points, cells and optional per-point colours (at least one per point) of
// one legacy polydata file.
struct PointSetFile
{
    const char* cellKeyword; // "VERTICES" or "POLYGONS"
    bool blankAfterLastId;   // polygon lines end with a blank, vertex lines do not
    const std::vector<Vector3D<float>>* points;
    std::vector<long long> cellSizes;
    std::vector<long long> cellIds; // the ids of all cells, one after the other
    const std::vector<Vector3D<float>>* colors; // null: no colour block
};

void RequireColorPerPoint(std::size_t colorCount, std::size_t pointCount)
{
    if (colorCount < pointCount)
        ExitWithMessage(std::cerr, "number of colors (", colorCount, ") is less than number of points (",
                        pointCount, ")!");
}

void WritePointSetFile(const std::string& fileName, const PointSetFile& set)
{
    std::cout << "write all objects in one vtk file: " << fileName << std::endl;
    std::fstream strm;
    OpenWriteStrmAscii(strm, fileName);
    {
        CLegacyWriter file(strm);
        const std::vector<Vector3D<float>>& points = *set.points;
        WritePolyDataHeader(file, "3.0", "vtk output", false, points.size(), "FLOAT");
        WriteTextTriples(file, points);

        std::size_t totalSize = 0;
        for (long long n : set.cellSizes)
            totalSize += static_cast<std::size_t>(n) + 1;
        WriteCountsLine(file, set.cellKeyword, set.cellSizes.size(), totalSize);
        std::size_t next = 0;
        for (long long n : set.cellSizes)
        {
            WriteTextCell(file, n, set.cellIds.data() + next, set.blankAfterLastId);
            next += static_cast<std::size_t>(n);
        }

        if (set.colors)
        {
            WriteSectionHeader(file, "POINT_DATA", points.size());
            file << "COLOR_SCALARS PointColor  3 \n";
            WriteTextTriples(file, set.colors->data(), points.size());
        }
    }
    CloseWriteStrmOrExit(strm, fileName);
}

// Vertex cell i holds point i; one line "1 i" per point.
void WriteVertices(std::vector<Vector3D<float>>& points, const std::vector<Vector3D<float>>* colors,
                   const std::string& fileName)
{
    PointSetFile set;
    set.cellKeyword = "VERTICES";
    set.blankAfterLastId = false;
    set.points = &points;
    set.cellSizes.assign(points.size(), 1);
    set.cellIds.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        set.cellIds[i] = static_cast<long long>(i);
    set.colors = colors;
    WritePointSetFile(fileName, set);
}

// The resolution truncated toward zero; values beyond the int range are
// clamped to it (the sphere source clamps further) and NaN gives 0.
int SphereResolution(float resolution)
{
    if (std::isnan(resolution))
        return 0;
    if (resolution >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (resolution <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(resolution);
}

void WriteSpheres(std::vector<Vector3D<float>>& centers, const std::vector<Vector3D<float>>* colors,
                  const std::string& fileName, float radius, float resolution)
{
    const int sphereResolution = SphereResolution(resolution);
    std::vector<Vector3D<float>> points, pointColors;
    PointSetFile set;
    set.cellKeyword = "POLYGONS";
    set.blankAfterLastId = true;
    set.points = &points;
    set.colors = colors ? &pointColors : nullptr;
    for (std::size_t i = 0; i < centers.size(); ++i)
    {
        vtkNew<vtkSphereSource> sphere;
        sphere->SetThetaResolution(sphereResolution);
        sphere->SetPhiResolution(sphereResolution);
        sphere->SetCenter(centers[i].x, centers[i].y, centers[i].z);
        sphere->SetRadius(radius);
        sphere->Update();
        vtkPolyData* output = sphere->GetOutput();

        // Every sphere has the same point count, so the ids of sphere i start
        // after the points of the spheres before it.
        const long long shift = static_cast<long long>(points.size());
        const vtkIdType pointCount = output->GetNumberOfPoints();
        for (vtkIdType p = 0; p < pointCount; ++p)
        {
            double x[3];
            output->GetPoint(p, x);
            points.emplace_back(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]));
            if (colors)
                pointColors.push_back((*colors)[i]);
        }
        auto cells = vtk::TakeSmartPointer(output->GetPolys()->NewIterator());
        for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell())
        {
            vtkIdType size;
            const vtkIdType* ids;
            cells->GetCurrentCell(size, ids);
            set.cellSizes.push_back(size);
            for (vtkIdType k = 0; k < size; ++k)
                set.cellIds.push_back(ids[k] + shift);
        }
    }
    WritePointSetFile(fileName, set);
}

} // namespace

void VisualizePointsUsingVerticeByVTK(std::vector<Vector3D<float>>& allInOnePoints, std::string fileName)
{
    WriteVertices(allInOnePoints, nullptr, fileName);
}

void VisualizePointsUsingVerticeByVTKWithColors(std::vector<Vector3D<float>>& allInOnePoints,
                                                std::vector<Vector3D<float>>& allPointColors, std::string fileName)
{
    RequireColorPerPoint(allPointColors.size(), allInOnePoints.size());
    WriteVertices(allInOnePoints, &allPointColors, fileName);
}

void VisualizePointsUsingSphereByVTK(std::vector<Vector3D<float>>& roiCenters, std::string fileName, float radius,
                                     float resolution)
{
    WriteSpheres(roiCenters, nullptr, fileName, radius, resolution);
}

void VisualizePointsUsingSphereByVTKWithColors(std::vector<Vector3D<float>>& roiCenters,
                                               std::vector<Vector3D<float>>& allPointColors, std::string fileName,
                                               float radius, float resolution)
{
    RequireColorPerPoint(allPointColors.size(), roiCenters.size());
    WriteSpheres(roiCenters, &allPointColors, fileName, radius, resolution);
}

} // namespace ZRN
