// Every prefix of a small valid file ends as a result, never a crash: the
// fibre reader's check and the legacy-file check run on every cut in this
// process (neither hands anything to VTK; a crash there is caught by the
// sanitizer build and the fuzzers). A cut the legacy check lets through goes
// on to VTK's reader in a child process, through the checked loader and the
// surface model: VTK may crash on what it is handed.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkUnsignedCharArray.h>

#include "fibers.h"
#include "legacyPolyData.h"
#include "modelsTestSupport.h"
#include "support/bigEndian.h"
#include "support/caseNames.h"
#include "support/childRun.h"
#include "support/tempDir.h"
#include "triSurface.h"

using zrn_test::BigEndianFloats;
using zrn_test::BigEndianInt64s;
using zrn_test::BigEndianInts;
using zrn_test::ChildResult;
using zrn_test::ReadFile;
using zrn_test::RunInChild;
using zrn_test::TempDir;
using zrn_test::WriteFile;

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
        colours->InsertNextTuple3(10 * i, 200, 255 - i);
        scalars->InsertNextValue(i % 2 ? 1.0f : -1.0f);
    }
    polyData->GetPointData()->SetScalars(colours);
    polyData->GetPointData()->AddArray(scalars);
    const std::string path = dir.Path("written.vtk");
    zrn_test::WriteWithVtk(polyData, path, binary, classic);
    return ReadFile(path);
}

// Every prefix of content, written in turn to one file, goes to check: it
// passes or names the problem, and the whole file passes. Each cut that
// passes goes on to passed.
void SweepCuts(const std::string& content, bool (*check)(const std::string& fileName, std::string& problem),
               const std::function<void(std::size_t length, const std::string& path)>& passed)
{
    TempDir dir;
    const std::string path = dir.Path("cut.vtk");
    for (std::size_t length = 0; length <= content.size(); ++length)
    {
        WriteFile(path, content.substr(0, length));
        std::string problem;
        const bool good = check(path, problem);
        if (length == content.size())
        {
            ASSERT_TRUE(good) << "the whole file must pass: " << problem;
        }
        if (!good)
        {
            EXPECT_FALSE(problem.empty()) << "cut at " << length << " of " << content.size();
            continue;
        }
        passed(length, path);
    }
}

// The fibre reader on every cut; what it reads holds only ids of its points.
void SweepFibreReader(const std::string& content)
{
    SweepCuts(content, ZRN::CheckFiberFile, [](std::size_t length, const std::string& path) {
        ZRN::CFibers fibers(path);
        for (int f = 0; f < fibers.GetNumFibers(); ++f)
            for (int id : fibers.GetFiber(f))
                ASSERT_TRUE(id >= 0 && id < fibers.GetNumPoints()) << "cut at " << length << ": point id " << id;
    });
}

// The legacy check on every cut; each cut it lets through is handed to read
// in a child, which ends with status 0 or 1, never with a signal, and with 0
// on the whole file.
void SweepCheckedReader(const std::string& content, const std::function<void(const std::string&)>& read)
{
    SweepCuts(content, ZRN::CheckLegacyPolyDataFile, [&](std::size_t length, const std::string& path) {
        const ChildResult child = RunInChild([&] { read(path); });
        ASSERT_TRUE(child.exited) << "cut at " << length << " of " << content.size() << ": signal " << child.signal
                                  << "\n" << child.err;
        ASSERT_TRUE(child.exitCode == 0 || child.exitCode == 1) << "cut at " << length << ": status " << child.exitCode
                                                                << "\n" << child.err;
        if (length == content.size())
        {
            EXPECT_EQ(child.exitCode, 0) << "the whole file must read\n" << child.err;
        }
    });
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
    SweepFibreReader(OwnFibreFile(true));
}

TEST(TruncationSweep, FibreReaderBinary)
{
    SweepFibreReader(OwnFibreFile(false));
}

TEST(TruncationSweep, FibreReaderVtkBinary)
{
    TempDir dir;
    SweepFibreReader(VtkWritten(dir, true, true, false));
}

TEST(TruncationSweep, FibreReaderVtkAscii)
{
    TempDir dir;
    SweepFibreReader(VtkWritten(dir, true, false, false));
}

TEST(TruncationSweep, CheckedLoaderOnFibreFiles)
{
    SweepCheckedReader(OwnFibreFile(true), ReadChecked);
    SweepCheckedReader(OwnFibreFile(false), ReadChecked);
}

// Empty cell blocks of every kind around a triangle, which no VTK writer
// leaves: some cuts end right after an empty block's header.
std::string WithEmptyCellBlocks(bool classic)
{
    std::string text = std::string("# vtk DataFile Version ") + (classic ? "4.2" : "5.1") +
                       "\nempty blocks\nBINARY\nDATASET POLYDATA\nPOINTS 3 float\n" +
                       BigEndianFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + "\nVERTICES 0 0\nLINES 0 0\n";
    text += classic ? "POLYGONS 1 4\n" + BigEndianInts({3, 0, 1, 2})
                    : "POLYGONS 2 3\nOFFSETS vtktypeint64\n" + BigEndianInt64s({0, 3}) +
                          "\nCONNECTIVITY vtktypeint64\n" + BigEndianInt64s({0, 1, 2});
    return text + "\nTRIANGLE_STRIPS 0 0\n";
}

TEST(TruncationSweep, CheckedLoaderOnEmptyCellBlocks)
{
    SweepCheckedReader(WithEmptyCellBlocks(true), ReadChecked);
    SweepCheckedReader(WithEmptyCellBlocks(false), ReadChecked);
}

class TruncatedVtkFile : public ::testing::TestWithParam<zrn_test::WriterLayout>
{
};

TEST_P(TruncatedVtkFile, CheckedLoader)
{
    TempDir dir;
    SweepCheckedReader(VtkWritten(dir, false, GetParam().binary, GetParam().classic), ReadChecked);
}

TEST_P(TruncatedVtkFile, Surface)
{
    TempDir dir;
    SweepCheckedReader(VtkWritten(dir, false, GetParam().binary, GetParam().classic), ReadSurface);
}

INSTANTIATE_TEST_SUITE_P(TruncationSweep, TruncatedVtkFile, ::testing::ValuesIn(zrn_test::kWriterLayouts),
                         zrn_test::CaseName());

} // namespace
