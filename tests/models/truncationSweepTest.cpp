// Every prefix of a small valid file, read in a child process, ends with
// status 0 or 1 and never with a signal: the fibre reader, the checked
// loader (with VTK reading what the check lets through) and the surface.

#include <gtest/gtest.h>

#include <sstream>

#include <vtkCellArray.h>
#include <vtkDataWriter.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>
#include <vtkUnsignedCharArray.h>

#include "fibers.h"
#include "legacyPolyData.h"
#include "modelsTestSupport.h"
#include "triSurface.h"

using ZrnTest::ChildResult;
using ZrnTest::ReadFile;
using ZrnTest::RunInChild;
using ZrnTest::TempDir;
using ZrnTest::WriteFile;

namespace
{

// A small polydata: 5 points, two lines or two triangles, colours and a
// scalar array.
std::string VtkWritten(const TempDir& dir, bool lines, bool binary, bool classic)
{
    vtkNew<vtkPolyData> polyData;
    vtkNew<vtkPoints> points;
    const double coordinates[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5}, {2, 0, 1}};
    for (const auto& p : coordinates)
        points->InsertNextPoint(p);
    polyData->SetPoints(points);
    vtkNew<vtkCellArray> cells;
    // The lines {0, 1, 2} and {3, 4} use each of the five points once. The triangles {0, 1, 2} and
    // {2, 1, 3} share the edge from 1 to 2 and leave point 4 in no cell.
    const vtkIdType first[] = {0, 1, 2}, second[] = {2, 1, 3}, third[] = {3, 4};
    cells->InsertNextCell(3, first);
    if (lines)
        cells->InsertNextCell(2, third);
    else
        cells->InsertNextCell(3, second);
    if (lines)
        polyData->SetLines(cells);
    else
        polyData->SetPolys(cells);
    vtkNew<vtkUnsignedCharArray> colours;
    colours->SetName("pointColor");
    colours->SetNumberOfComponents(3);
    vtkNew<vtkFloatArray> scalars;
    scalars->SetName("SulciORGyri");
    for (int i = 0; i < 5; ++i)
    {
        // i stops at 4, so the tuples run from (0, 200, 255) to (40, 200, 251) and fit in unsigned
        // char.
        colours->InsertNextTuple3(10 * i, 200, 255 - i);
        scalars->InsertNextValue(i % 2 ? 1.0f : -1.0f);
    }
    polyData->GetPointData()->SetScalars(colours);
    polyData->GetPointData()->AddArray(scalars);
    const std::string path = dir.Path("written.vtk");
    vtkNew<vtkPolyDataWriter> writer;
    writer->SetInputData(polyData);
    writer->SetFileName(path.c_str());
    if (binary)
        writer->SetFileTypeToBinary();
    if (classic)
        writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
    writer->Write();
    return ReadFile(path);
}

// Cuts content at every byte offset and runs read on each prefix in a child.
void Sweep(const std::string& content, const std::function<void(const std::string&)>& read)
{
    TempDir dir;
    const std::string path = dir.Path("cut.vtk");
    int succeeded = 0;
    // The bound is inclusive, so the empty file and the whole one are both tried: n bytes take n +
    // 1 children.
    for (std::size_t length = 0; length <= content.size(); ++length)
    {
        WriteFile(path, content.substr(0, length));
        // The read runs in a child because a crash or an exit inside it would otherwise end the
        // whole test program.
        const ChildResult child = RunInChild([&] { read(path); });
        // ASSERT leaves only Sweep at the first bad prefix; the calling test goes on, so a second
        // Sweep in it still runs.
        ASSERT_TRUE(child.exited) << "cut at " << length << " of " << content.size() << ": signal " << child.signal
                                  << "\n" << child.err;
        ASSERT_TRUE(child.exitCode == 0 || child.exitCode == 1) << "cut at " << length << ": status " << child.exitCode
                                                                << "\n" << child.err;
        succeeded += child.exitCode == 0;
        // A shorter prefix may be read or refused, for instance when only the final newline is
        // gone; the complete file is the one length with a fixed outcome.
        if (length == content.size())
        {
            EXPECT_EQ(child.exitCode, 0) << "the whole file must read\n" << child.err;
        }
    }
    EXPECT_GT(succeeded, 0);
}

void ReadFibers(const std::string& path)
{
    ZRN::CFibers fibers(path);
    // Use what was read: every id names a point.
    for (int f = 0; f < fibers.GetNumFibers(); ++f)
        for (int id : fibers.GetFiber(f))
            fibers.GetPointCoords(id);
}

// The non-fatal loader, then VTK's cells walked and the fibre reader on top.
void ReadChecked(const std::string& path)
{
    std::string problem;
    vtkSmartPointer<vtkPolyData> polyData = ZRN::ReadCheckedPolyData(path, problem, true);
    // The sweep takes status 1 as a refusal. Returning here instead would let a refused file count
    // as one that was read.
    if (!polyData)
        std::exit(1);
    vtkNew<vtkIdList> ids;
    for (vtkIdType c = 0; c < polyData->GetNumberOfCells(); ++c)
    {
        // The ids are checked before GetCell, which fetches the point coordinates by them. abort
        // raises a signal, so an id outside 0 to GetNumberOfPoints() - 1 fails the sweep, where
        // exit(1) would pass as a refusal.
        polyData->GetCellPoints(c, ids);
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
            if (ids->GetId(k) < 0 || ids->GetId(k) >= polyData->GetNumberOfPoints())
                std::abort();
        // The bounds are thrown away; asking for them makes VTK go through the coordinates of the
        // cell's points.
        polyData->GetCell(c)->GetBounds();
    }
}

void ReadSurface(const std::string& path)
{
    ZRN::CTriSurface surface(path);
    surface.BuildNeighbors();
    // The name has to match the scalar array that VtkWritten stores, or the whole file would not
    // offer it.
    surface.ReadPointDataScalar("SulciORGyri", -1);
    surface.NeedPointsNormal(true);
}

std::string OwnFibreFile(bool ascii)
{
    TempDir dir;
    const std::string text = "# vtk DataFile Version 2.0\nall fibers\nASCII\nDATASET POLYDATA\nPOINTS 5 float\n"
                             "0 0 0\n1 0 0\n3 0 0\n0 2.5 -1\n0 0 1\nLINES 2 7\n3 0 1 2 \n2 3 4 \nPOINT_DATA 5\n"
                             "COLOR_SCALARS  pointColor 3\n1 0 0\n0 1 0\n0 0 1\n0.5 0.5 0.5\n0.2 0.4 0.6\n";
    WriteFile(dir.Path("in.vtk"), text);
    if (ascii)
        return text;
    // The other form is CFibers' own output, made by loading the text and saving it again. This
    // runs in the test process, before Sweep starts a child.
    ZRN::CFibers fibers(dir.Path("in.vtk"));
    fibers.SaveAllFibers(dir.Path("out.vtk"), false);
    return ReadFile(dir.Path("out.vtk"));
}

TEST(TruncationSweep, FibreReaderAscii)
{
    Sweep(OwnFibreFile(true), ReadFibers);
}

TEST(TruncationSweep, FibreReaderBinary)
{
    Sweep(OwnFibreFile(false), ReadFibers);
}

TEST(TruncationSweep, FibreReaderVtkBinary)
{
    TempDir dir;
    Sweep(VtkWritten(dir, true, true, false), ReadFibers);
}

TEST(TruncationSweep, FibreReaderVtkAscii)
{
    TempDir dir;
    Sweep(VtkWritten(dir, true, false, false), ReadFibers);
}

TEST(TruncationSweep, CheckedLoaderOnFibreFiles)
{
    Sweep(OwnFibreFile(true), ReadChecked);
    Sweep(OwnFibreFile(false), ReadChecked);
}

struct Layout
{
    // Becomes the end of the test's name, so it must be unique among the layouts and hold only
    // letters, digits and underscores.
    const char* name;
    bool binary;
    bool classic;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Layout's namespace;
// otherwise failures show the parameter as raw bytes.
void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

class TruncatedVtkFile : public ::testing::TestWithParam<Layout>
{
};

TEST_P(TruncatedVtkFile, CheckedLoader)
{
    TempDir dir;
    Sweep(VtkWritten(dir, false, GetParam().binary, GetParam().classic), ReadChecked);
}

TEST_P(TruncatedVtkFile, Surface)
{
    TempDir dir;
    Sweep(VtkWritten(dir, false, GetParam().binary, GetParam().classic), ReadSurface);
}

// Four layouts times two tests give eight cases, with names such as
// TruncationSweep/TruncatedVtkFile.Surface/Binary42.
INSTANTIATE_TEST_SUITE_P(TruncationSweep, TruncatedVtkFile,
                         ::testing::Values(Layout{"Ascii51", false, false}, Layout{"Binary51", true, false},
                                           Layout{"Ascii42", false, true}, Layout{"Binary42", true, true}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

} // namespace
