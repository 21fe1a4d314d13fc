/*
 * Checks the writers that turn point lists into VTK legacy files, as vertices or as spheres, with
 * or without colours. Small files are compared byte for byte; larger ones are read back with VTK's
 * reader and compared with the input or with a sphere built directly by VTK. The remaining tests
 * cover the line printed on standard output and the two ways a call can end the process: too few
 * colours and an output file that cannot be opened.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkSphereSource.h>

#include "support/streams.h"
#include "support/tempDir.h"
#include "velmorCommon.h"

using zrn_test::Exactly;
using zrn_test::OnlyErrorStream;

using namespace ZRN;

namespace
{

typedef std::vector<Vector3D<float>> Points;

const std::string kHeader = "# vtk DataFile Version 3.0\nvtk output\nASCII\nDATASET POLYDATA\n";
// The double blank and the blank before the line end are part of the exact text compared below.
const std::string kColorHeader = "COLOR_SCALARS PointColor  3 \n";

class PointSetWriters : public zrn_test::TempDirTest
{
protected:
    // The file as VTK's own legacy reader sees it.
    vtkSmartPointer<vtkPolyData> ReadWithVtk(const std::string& name)
    {
        vtkNew<vtkPolyDataReader> reader;
        reader->SetFileName(name.c_str());
        // Keeps the colour arrays of the file, so that the tests can look one up by the name
        // PointColor.
        reader->ReadAllColorScalarsOn();
        reader->Update();
        EXPECT_EQ(reader->GetErrorCode(), 0u);
        // The smart pointer takes its own reference, so the data outlives the reader, which is
        // released when this function returns.
        vtkSmartPointer<vtkPolyData> data = reader->GetOutput();
        return data;
    }
};
using PointSetWritersDeathTest = PointSetWriters;

// Copies the ids into a vector of its own, so results from different cells or data sets can be
// kept, changed and compared side by side.
std::vector<vtkIdType> CellIds(vtkCellArray* cells, vtkIdType cell)
{
    vtkNew<vtkIdList> ids;
    cells->GetCellAtId(cell, ids);
    std::vector<vtkIdType> result;
    for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
        result.push_back(ids->GetId(k));
    return result;
}

TEST_F(PointSetWriters, VerticesAreWrittenExactly)
{
    Points points = {{0, 0, 0}, {1, 2, 3}};
    Points colors = {{1, 0, 0}, {0, 1, 0}};
    // "VERTICES 2 4" announces two cells stored in four numbers: each cell is its id count, 1,
    // followed by the point id.
    const std::string body = kHeader + "POINTS 2 FLOAT\n0 0 0\n1 2 3\nVERTICES 2 4\n1 0\n1 1\n";

    VisualizePointsUsingVerticeByVTK(points, Path("plain.vtk"));
    EXPECT_EQ(Read(Path("plain.vtk")), body);

    VisualizePointsUsingVerticeByVTKWithColors(points, colors, Path("colored.vtk"));
    // Colours only add a section at the end; everything before it is the same as in the plain
    // file.
    EXPECT_EQ(Read(Path("colored.vtk")), body + "POINT_DATA 2\n" + kColorHeader + "1 0 0\n0 1 0\n");
}

TEST_F(PointSetWriters, EmptyPointListsGiveTheHeadersOnly)
{
    // Even with no points, each section header is written with zero counts, and the coloured
    // variants still name their colour array. Spheres announce POLYGONS where the vertex writers
    // announce VERTICES.
    Points none;
    VisualizePointsUsingVerticeByVTK(none, Path("a.vtk"));
    EXPECT_EQ(Read(Path("a.vtk")), kHeader + "POINTS 0 FLOAT\nVERTICES 0 0\n");
    VisualizePointsUsingVerticeByVTKWithColors(none, none, Path("b.vtk"));
    EXPECT_EQ(Read(Path("b.vtk")), kHeader + "POINTS 0 FLOAT\nVERTICES 0 0\nPOINT_DATA 0\n" + kColorHeader);
    VisualizePointsUsingSphereByVTK(none, Path("c.vtk"), 1, 8);
    EXPECT_EQ(Read(Path("c.vtk")), kHeader + "POINTS 0 FLOAT\nPOLYGONS 0 0\n");
    VisualizePointsUsingSphereByVTKWithColors(none, none, Path("d.vtk"), 1, 8);
    EXPECT_EQ(Read(Path("d.vtk")), kHeader + "POINTS 0 FLOAT\nPOLYGONS 0 0\nPOINT_DATA 0\n" + kColorHeader);
}

TEST_F(PointSetWriters, VtkReadsColoredVertices)
{
    Points points = {{-1.5f, 2.25f, 100}, {0.1f, 0.2f, 0.3f}, {7, 8, 9}};
    // More colours than points are allowed. The extra one must not reach the file, which is why
    // three tuples are expected below.
    Points colors = {{1, 0, 0}, {0, 0.5f, 1}, {0.2f, 0.4f, 0.6f}, {1, 1, 1}}; // one spare colour
    VisualizePointsUsingVerticeByVTKWithColors(points, colors, Path("v.vtk"));

    vtkSmartPointer<vtkPolyData> data = ReadWithVtk(Path("v.vtk"));
    ASSERT_EQ(data->GetNumberOfPoints(), 3);
    ASSERT_EQ(data->GetNumberOfVerts(), 3);
    vtkDataArray* read = data->GetPointData()->GetScalars("PointColor");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetNumberOfComponents(), 3);
    ASSERT_EQ(read->GetNumberOfTuples(), 3);
    for (vtkIdType i = 0; i < 3; ++i)
    {
        double p[3];
        data->GetPoint(i, p);
        // The coordinates have passed through decimal text, so they are compared to within a few
        // float steps rather than exactly.
        EXPECT_FLOAT_EQ(p[0], points[i].x);
        EXPECT_FLOAT_EQ(p[1], points[i].y);
        EXPECT_FLOAT_EQ(p[2], points[i].z);
        EXPECT_EQ(CellIds(data->GetVerts(), i), std::vector<vtkIdType>{i});
        // VTK keeps ASCII colours as bytes.
        EXPECT_NEAR(read->GetComponent(i, 0), 255 * colors[i].x, 0.5);
        // Half a unit allows for rounding to a byte: 0.5 becomes 127.5, which can be stored as 127
        // or 128.
        EXPECT_NEAR(read->GetComponent(i, 1), 255 * colors[i].y, 0.5);
        EXPECT_NEAR(read->GetComponent(i, 2), 255 * colors[i].z, 0.5);
    }
}

TEST_F(PointSetWriters, SpheresFollowOneAnotherWithShiftedIds)
{
    Points centers = {{0, 0, 0}, {10, -20, 30}};
    Points colors = {{1, 0, 0}, {0, 1, 0}};
    VisualizePointsUsingSphereByVTKWithColors(centers, colors, Path("s.vtk"), 2.5f, 8.9f);

    // Resolution 8.9 is used as 8.
    vtkNew<vtkSphereSource> reference;
    // A sphere around the origin from the same VTK source. Its points and cells come in the order
    // the writer should repeat for each centre, so the comparison can go index by index.
    reference->SetThetaResolution(8);
    reference->SetPhiResolution(8);
    reference->SetRadius(2.5);
    reference->Update();
    vtkPolyData* one = reference->GetOutput();
    // At resolution 8 this is 50 points, two poles and six rings of eight, and 96 triangles.
    const vtkIdType P = one->GetNumberOfPoints(), C = one->GetNumberOfPolys();

    vtkSmartPointer<vtkPolyData> data = ReadWithVtk(Path("s.vtk"));
    ASSERT_EQ(data->GetNumberOfPoints(), 2 * P);
    ASSERT_EQ(data->GetNumberOfPolys(), 2 * C);
    vtkDataArray* read = data->GetPointData()->GetScalars("PointColor");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetNumberOfTuples(), 2 * P);

    for (int s = 0; s < 2; ++s)
    {
        for (vtkIdType p = 0; p < P; ++p)
        {
            double expected[3], got[3];
            one->GetPoint(p, expected);
            // Sphere s owns the points from s * P up to (s + 1) * P - 1, moved by its centre.
            data->GetPoint(s * P + p, got);
            EXPECT_NEAR(got[0], expected[0] + centers[s].x, 1e-4);
            EXPECT_NEAR(got[1], expected[1] + centers[s].y, 1e-4);
            EXPECT_NEAR(got[2], expected[2] + centers[s].z, 1e-4);
            // Each point of a sphere repeats the colour of its centre. Components of 0 and 1
            // become exactly 0 and 255, so no tolerance is needed.
            EXPECT_EQ(read->GetComponent(s * P + p, 0), 255 * colors[s].x);
            EXPECT_EQ(read->GetComponent(s * P + p, 1), 255 * colors[s].y);
        }
        for (vtkIdType c = 0; c < C; ++c)
        {
            std::vector<vtkIdType> expected = CellIds(one->GetPolys(), c);
            // Ids count through the whole file, so those of the second sphere start at P: its
            // point 0 is 50. Without the shift its cells would join points of the first sphere.
            for (vtkIdType& id : expected)
                id += s * P;
            EXPECT_EQ(CellIds(data->GetPolys(), s * C + c), expected);
        }
    }

    // The cell header counts every id plus one per cell; lines end with a blank.
    vtkIdType idTotal = 0;
    // A triangle takes four numbers, its id count and three ids, so 96 triangles give 384 and the
    // header of two spheres reads "POLYGONS 192 768".
    for (vtkIdType c = 0; c < C; ++c)
        idTotal += static_cast<vtkIdType>(CellIds(one->GetPolys(), c).size()) + 1;
    const std::string text = Read(Path("s.vtk"));
    EXPECT_NE(text.find("\nPOLYGONS " + std::to_string(2 * C) + " " + std::to_string(2 * idTotal) + "\n"),
              std::string::npos);
    // The leading line end ties the match to the start of a line, so the tail of a longer number
    // cannot match by chance.
    std::string firstCell = "\n3 ";
    for (vtkIdType id : CellIds(one->GetPolys(), 0))
        firstCell += std::to_string(id) + " ";
    EXPECT_NE(text.find(firstCell + "\n"), std::string::npos);
}

TEST_F(PointSetWriters, ResolutionOutsideTheSourceRangeIsClampedByIt)
{
    Points centers = {{1, 2, 3}};
    // Resolution 3 is the lowest that VTK's sphere source accepts, so its output is the reference
    // for everything below.
    VisualizePointsUsingSphereByVTK(centers, Path("three.vtk"), 1, 3);
    const std::string three = Read(Path("three.vtk"));
    // NaN and -1e30 go further than a small negative value: C++ leaves converting them directly to
    // an int undefined. Each round overwrites the same file.
    for (float resolution : {0.0f, -5.0f, std::nanf(""), -1e30f})
    {
        VisualizePointsUsingSphereByVTK(centers, Path("odd.vtk"), 1, resolution);
        EXPECT_EQ(Read(Path("odd.vtk")), three) << resolution;
    }
}

TEST_F(PointSetWriters, EveryCallAnnouncesItsFileOnce)
{
    Points points = {{1, 1, 1}};
    Points colors = {{0, 0, 1}};
    const std::string name = Path("x.vtk");
    const std::string expected = "write all objects in one vtk file: " + name + "\n";
    // Each call gets a capture of its own, so a line printed twice or left out is tied to one
    // writer. A capture has to be fetched before the next one starts, since GoogleTest allows only
    // one at a time.
    testing::internal::CaptureStdout();
    VisualizePointsUsingVerticeByVTK(points, name);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    testing::internal::CaptureStdout();
    VisualizePointsUsingVerticeByVTKWithColors(points, colors, name);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    testing::internal::CaptureStdout();
    VisualizePointsUsingSphereByVTK(points, name, 1, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    testing::internal::CaptureStdout();
    VisualizePointsUsingSphereByVTKWithColors(points, colors, name, 1, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(PointSetWritersDeathTest, TooFewColorsAreRefusedBeforeAnythingIsWritten)
{
    Points points = {{0, 0, 0}, {1, 1, 1}};
    Points oneColor = {{1, 0, 0}};
    const std::string name = Path("never.vtk");
    // Both coloured writers must give the same text, with the number of colours first and the
    // number of points second.
    const std::string message = Exactly("number of colors (1) is less than number of points (2)!\n");
    EXPECT_EXIT({ OnlyErrorStream(); VisualizePointsUsingVerticeByVTKWithColors(points, oneColor, name); },
                ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT({ OnlyErrorStream(); VisualizePointsUsingSphereByVTKWithColors(points, oneColor, name, 1, 8); },
                ::testing::ExitedWithCode(1), message);
    // The child processes work on the same file system, so a file they had created before refusing
    // would be visible here.
    EXPECT_FALSE(std::ifstream(name).good());
}

TEST_F(PointSetWritersDeathTest, UnopenableOutputEndsTheProcess)
{
    Points points = {{0, 0, 0}};
    // The directories in this path do not exist, and the writer is expected to fail rather than
    // create them.
    const std::string name = Path("no/such/dir.vtk");
    EXPECT_EXIT({ OnlyErrorStream(); VisualizePointsUsingSphereByVTK(points, name, 1, 8); },
                ::testing::ExitedWithCode(1), Exactly("Error while opening file :" + name + "\n"));
}

} // namespace
