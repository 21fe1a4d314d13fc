// Writing sample subjects through the library's own models: a scratch legacy
// file written by VTK is loaded by CTriSurface or CFibers, which then save the
// subject in their own layouts.

#include "sampleData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>
#include <vtkUnsignedCharArray.h>

#include "fibers.h"
#include "triSurface.h"
#include "velmorCommon.h"

namespace ZRN
{
namespace Samples
{

namespace
{

// Copies the points into one packed x, y, z float array. The result owns its data, so the caller
// may release the source vector afterwards.
vtkNew<vtkPoints> MakePoints(const std::vector<Point>& points)
{
    vtkNew<vtkFloatArray> coords;
    coords->SetNumberOfComponents(3);
    coords->SetNumberOfTuples(static_cast<vtkIdType>(points.size()));
    float* out = coords->GetPointer(0);
    for (const Point& p : points) {
        *out++ = p[0];
        *out++ = p[1];
        *out++ = p[2];
    }
    vtkNew<vtkPoints> result;
    result->SetData(coords);
    return result;
}

void WriteScratch(vtkPolyData* polyData, const std::string& fileName)
{
    vtkNew<vtkPolyDataWriter> writer;
    writer->SetFileName(fileName.c_str());
    writer->SetInputData(polyData);
    writer->SetFileTypeToBinary();
    // The 4.2 layout stores each cell as its point count followed by its ids, such as 3 4 5 6 for
    // triangle (4, 5, 6), instead of separate offset and connectivity arrays.
    writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
    // Write returns 1 on success; otherwise the partial scratch file is removed before the error
    // is reported.
    if (writer->Write() != 1) {
        std::remove(fileName.c_str());
        ExitWithMessage(std::cerr, "Can not create file :", fileName);
    }
}

// "a.vtk" becomes "a.vtk.part", in the same directory as the output.
std::string ScratchName(const std::string& fileName) { return fileName + ".part"; }

std::string Join(const std::string& directory, const std::string& name)
{
    return (std::filesystem::path(directory) / name).string();
}

std::string SubjectName(const char* prefix, int subject)
{
    return std::string(prefix) + std::to_string(subject) + ".vtk";
}

} // namespace

void WriteSurfaceFile(const Subject& subject, const std::string& fileName)
{
    const std::string scratch = ScratchName(fileName);
    {
        // The inner block frees the VTK objects before the scratch file is loaded, so the mesh is
        // not held in both forms at once.
        vtkNew<vtkCellArray> polys;
        polys->AllocateExact(static_cast<vtkIdType>(subject.triangles.size()),
                             3 * static_cast<vtkIdType>(subject.triangles.size()));
        for (const Triangle& t : subject.triangles) {
            const vtkIdType ids[3] = {t[0], t[1], t[2]};
            polys->InsertNextCell(3, ids);
        }
        vtkNew<vtkPolyData> polyData;
        polyData->SetPoints(MakePoints(subject.vertices));
        polyData->SetPolys(polys);
        WriteScratch(polyData, scratch);
    }
    CTriSurface surface(scratch);
    // The subject is const, so the scalars are handed over as a copy.
    std::vector<float> folding = subject.sulciOrGyri;
    surface.AddPointDataScalar(folding, "SulciORGyri");
    surface.SaveAs(fileName);
    std::remove(scratch.c_str());
}

// Consumes the subject's fibres: afterwards its three fibre vectors are empty and NumFibers
// returns 0. Anything needed from them must be read before the call.
void WriteFiberFile(Subject& subject, const std::string& fileName)
{
    const std::string scratch = ScratchName(fileName);
    {
        const int numFibers = subject.NumFibers();
        vtkNew<vtkIdTypeArray> offsets, connectivity;
        // One offset more than there are fibres, the last being the total point count. Fibres of 3
        // and 2 points give 0, 3, 5, so fibre 1 is points 3 and 4.
        offsets->SetNumberOfTuples(numFibers + 1);
        for (int f = 0; f <= numFibers; ++f)
            offsets->SetValue(f, subject.fiberStarts[f]);
        connectivity->SetNumberOfTuples(static_cast<vtkIdType>(subject.fiberPoints.size()));
        // Points are already stored fibre after fibre, so the connectivity is simply 0, 1, 2 and
        // so on.
        for (vtkIdType i = 0; i < connectivity->GetNumberOfTuples(); ++i)
            connectivity->SetValue(i, i);
        vtkNew<vtkCellArray> lines;
        lines->SetData(offsets, connectivity);

        vtkNew<vtkUnsignedCharArray> colors;
        colors->SetName("pointColor");
        colors->SetNumberOfComponents(3);
        // Colours are point data, so there must be exactly as many as fibre points.
        colors->SetNumberOfTuples(static_cast<vtkIdType>(subject.fiberColors.size()));
        unsigned char* out = colors->GetPointer(0);
        for (const Color& c : subject.fiberColors) {
            *out++ = c[0];
            *out++ = c[1];
            *out++ = c[2];
        }

        vtkNew<vtkPolyData> polyData;
        polyData->SetPoints(MakePoints(subject.fiberPoints));
        polyData->SetLines(lines);
        polyData->GetPointData()->SetScalars(colors);
        // Swapping with an empty temporary gives the memory back, which clear() need not do. The
        // VTK arrays hold copies by now, and releasing the vectors here lowers the peak before the
        // file is written and loaded again.
        std::vector<Point>().swap(subject.fiberPoints);
        std::vector<Color>().swap(subject.fiberColors);
        std::vector<int>().swap(subject.fiberStarts);
        WriteScratch(polyData, scratch);
    }
    CFibers fibers(scratch);
    fibers.SaveAllFibers(fileName, false);
    std::remove(scratch.c_str());
}

void WriteGridHeader(const Grid& grid, const std::string& fileName)
{
    std::fstream strm;
    OpenWriteStrmAscii(strm, fileName);
    strm << "ObjectType = Image\n"
         << "NDims = 3\n"
         << "Offset = " << grid.offset[0] << " " << grid.offset[1] << " " << grid.offset[2] << "\n"
         << "ElementSpacing = " << grid.spacing[0] << " " << grid.spacing[1] << " " << grid.spacing[2] << "\n"
         << "DimSize = " << grid.size[0] << " " << grid.size[1] << " " << grid.size[2] << "\n"
         << "ElementType = MET_UCHAR\n";
    CloseWriteStrmOrExit(strm, fileName);
}

SampleSetFiles SampleSetFileNames(const std::string& directory)
{
    SampleSetFiles files;
    files.directory = directory;
    // Entry s of both lists belongs to subject s, which keeps each surface paired with its fibres.
    for (int s = 0; s < kSubjects; ++s) {
        files.surfaces.push_back(Join(directory, SubjectName("surf.sub", s)));
        files.fibers.push_back(Join(directory, SubjectName("fiber.sub", s)));
    }
    files.surfaceList = Join(directory, "surfaces.list");
    files.fiberList = Join(directory, "fibers.list");
    files.roiMatrix = Join(directory, "final.358.mat");
    files.gridHeader = Join(directory, "grid.mhd");
    files.trueROIs = Join(directory, "true.sub" + std::to_string(kNewSubject) + ".mat");
    return files;
}

SampleSetFiles WriteSampleSet(const Params& params, const std::string& directory, std::ostream& log)
{
    // Built first, so unusable parameters throw before any directory or file is created.
    const CSampleGenerator generator(params);
    const SampleSetFiles files = SampleSetFileNames(directory);
    std::filesystem::create_directories(directory);

    CBounds bounds;
    // Only one subject is in memory at a time; the bounds keep growing across all of them.
    for (int s = 0; s < kSubjects; ++s) {
        Subject subject = generator.MakeSubject(s);
        // Bounds and point count are taken before WriteFiberFile empties the fibre vectors.
        bounds.Add(subject.vertices);
        bounds.Add(subject.fiberPoints);
        const size_t numPoints = subject.fiberPoints.size();
        WriteSurfaceFile(subject, files.surfaces[s]);
        WriteFiberFile(subject, files.fibers[s]);
        log << (s == kNewSubject ? "new subject " : "model ") << s << ": "
            << std::filesystem::path(files.surfaces[s]).filename().string() << " (" << params.vertices
            << " vertices), " << std::filesystem::path(files.fibers[s]).filename().string() << " ("
            << params.fibers << " fibres, " << numPoints << " points)" << std::endl;
    }

    std::vector<std::vector<int>> roiMatrix = generator.ModelROIMatrix();
    SaveIntMatrix(files.roiMatrix, roiMatrix);
    std::vector<std::vector<int>> trueROIs;
    // Each vertex becomes a row of its own, so the file is a single column with one row per
    // landmark.
    for (int v : generator.TrueROIVertices())
        trueROIs.push_back({v});
    SaveIntMatrix(files.trueROIs, trueROIs);

    // The grid can only be made after the loop, when the bounds cover every subject. The margin of
    // 5 is in the units of the coordinates.
    const Grid grid = bounds.MakeGrid(5.0f);
    WriteGridHeader(grid, files.gridHeader);

    // The lists hold bare file names without the directory, so they still match when the whole set
    // is moved.
    std::vector<std::string> surfaceNames, fiberNames;
    for (int s = 0; s < kSubjects; ++s) {
        surfaceNames.push_back(std::filesystem::path(files.surfaces[s]).filename().string());
        fiberNames.push_back(std::filesystem::path(files.fibers[s]).filename().string());
    }
    // Both lists follow subject order: entry j goes with column j of the ROI matrix, and the new
    // subject comes after the last column.
    SaveNameList(files.surfaceList, surfaceNames);
    SaveNameList(files.fiberList, fiberNames);

    log << "landmarks: " << std::filesystem::path(files.roiMatrix).filename().string() << " (" << kROIs
        << " x " << kModelSubjects << "), " << std::filesystem::path(files.trueROIs).filename().string()
        << "; grid: " << std::filesystem::path(files.gridHeader).filename().string() << " (" << grid.size[0]
        << " x " << grid.size[1] << " x " << grid.size[2] << " cells of " << grid.spacing[0] << "); lists: "
        << std::filesystem::path(files.surfaceList).filename().string() << ", "
        << std::filesystem::path(files.fiberList).filename().string() << std::endl;
    return files;
}

} // namespace Samples
} // namespace ZRN
