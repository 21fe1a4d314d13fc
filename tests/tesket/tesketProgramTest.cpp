// The polydata transform tool run as users run it. Outputs are read back by
// VTK's own legacy reader and, for fibre files, by the fibre model.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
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
#include <vtkSmartPointer.h>

#include "fibers.h"
#include "support/bigEndian.h"
#include "support/fullFileSystem.h"
#include "support/programRun.h"
#include "support/tempDir.h"
#include "tesketOptions.h"

using zrn_test::FileExists;
using zrn_test::ProgramRun;
using zrn_test::ReadFile;

namespace
{

// Runs the program named by TESKET_PROGRAM as a subprocess in a fresh directory for each test,
// then judges it by its exit status, its two streams and the files it leaves. A test writes its
// polydata, matrix and headers first, then calls Run, or Transform when the run must succeed. The
// file writers and ExpectPoints share kPoints, so moved positions are checked against the formula
// in Expected rather than against stored output. Failure tests compare messages and directory
// contents, so a stray file or an extra line of output shows up as a failure.
struct Point
{
    float x, y, z;
};

// A 4 x 4 affine matrix, row-major, as the matrix file holds it.
struct Affine
{
    // The first index is the row; m[i][3] is the translation of axis i. MatrixText writes the
    // bottom row m[3], but Expected does not read it.
    double m[4][4];
};

// With this matrix the header offsets alone move the points. The failure tests use it too, so that
// the matrix gives no reason to refuse the run.
const Affine kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// A rotation by 90 degrees about z, a scale of 2 on z, a translation.
const Affine kGeneral = {{{0, -1, 0, 4.5}, {1, 0, 0, -2}, {0, 0, 2, 0.25}, {0, 0, 0, 1}}};

// What the tool computes for one point, in the precision it computes it.
Point Expected(const Affine& a, const Point& p, const Point& offsetIn, const Point& offsetRef)
{
    // The input origin is taken off before the matrix and the reference origin added after it.
    // With kGeneral, offsets {10, -20, 30.5} and {-1.5, 2, 100}, the point {1, 2, 3} becomes {-9,
    // 22, -27.5}, then {-17.5, -11, -54.75}, then {-19, -9, 45.25}.
    const float moved[3] = {static_cast<float>(double(p.x) - double(offsetIn.x)),
                            static_cast<float>(double(p.y) - double(offsetIn.y)),
                            static_cast<float>(double(p.z) - double(offsetIn.z))};
    // Each stage is rounded to float before the next begins. Carrying doubles through to the end
    // could give a different last bit.
    float out[3];
    // Three rows are enough: the bottom row takes no part and there is no division by a fourth
    // coordinate.
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(a.m[i][0] * moved[0] + a.m[i][1] * moved[1] + a.m[i][2] * moved[2] + a.m[i][3]);
    return {static_cast<float>(double(out[0]) + double(offsetRef.x)),
            static_cast<float>(double(out[1]) + double(offsetRef.y)),
            static_cast<float>(double(out[2]) + double(offsetRef.z))};
}

// std::to_string prints six decimals, so 4.5 becomes "4.500000" and an entry of 1e-7 would become
// zero. Matrices given to this function need entries that six decimals hold exactly; tests of
// extreme values write their text by hand.
std::string MatrixText(const Affine& a)
{
    std::string text;
    // The row is bound by reference because a plain copy would decay to a pointer, which the inner
    // range loop cannot walk.
    for (const auto& row : a.m)
    {
        for (double v : row)
            text += std::to_string(v) + " ";
        text += "\n";
    }
    return text;
}

// The names in dir, sorted.
std::vector<std::string> NamesIn(const std::string& dir)
{
    // The listing is not recursive and includes names that begin with a dot. RunProgram has
    // already removed its two capture files when it returns, so they do not appear here.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Both file writers state a count of 5 in their headers and attribute sections, so adding a point
// means changing them too. The values survive six-decimal text exactly, and the largest magnitude,
// 12, is what the single precision test reckons with.
const std::vector<Point> kPoints = {{1, 2, 3}, {4.5f, -5.25f, 6}, {-7, 8, 9.75f}, {10, 11, 12}, {0.125f, 0, -3}};

// The inherited SetUp makes a new directory before each test, so tests can reuse names such as
// in.vtk and out.vtk without meeting one another's files.
class TesketTest : public zrn_test::TempDirTest
{
  protected:
    // The child changes to dir before it starts the program, so relative arguments resolve there
    // and messages quote them as given. For the same reason TESKET_PROGRAM must not be a path
    // relative to the test's own working directory. No time or size limit applies; tests that need
    // one call RunProgram directly.
    ProgramRun Run(const std::vector<std::string>& args) { return zrn_test::RunProgram(TESKET_PROGRAM, args, dir); }

    void WriteHeader(const std::string& name, const Point& offset)
    {
        // Only the offset varies between headers. Spacing and size are fixed, and Expected takes
        // no account of them.
        Write(name, "ObjectType = Image\nNDims = 3\nOffset = " + std::to_string(offset.x) + " " +
                        std::to_string(offset.y) + " " + std::to_string(offset.z) +
                        "\nElementSpacing = 0.5 0.5 3\nDimSize = 10 20 30\nElementType = MET_SHORT\n");
    }

    // An ASCII surface of two triangles over kPoints with a label scalar, a
    // second scalar array and point normals.
    void WriteSurface(const std::string& name)
    {
        // The points go out as six-decimal text, so what the tool parses equals kPoints exactly.
        std::string text = "# vtk DataFile Version 3.0\nsurface\nASCII\nDATASET POLYDATA\nPOINTS 5 float\n";
        for (const Point& p : kPoints)
            text += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
        // The 8 in "POLYGONS 2 8" counts every integer in the list: two triangles, each with its
        // size and three ids. The int labels and float thickness give the test two named arrays of
        // different types to find again.
        text += "POLYGONS 2 8\n3 0 1 2\n3 2 3 4\nPOINT_DATA 5\n"
                "SCALARS SulciORGyri int 1\nLOOKUP_TABLE default\n-1 1 1 -1 1\n"
                "SCALARS thickness float 1\nLOOKUP_TABLE default\n2.5 2.25 3 1 0.5\n"
                "NORMALS normals float\n1 0 0\n0 1 0\n0 0 1\n1 0 0\n0 1 0\n";
        Write(name, text);
    }

    // A BINARY fibre file as the fibre model writes it: fibres {0, 1, 2} and
    // {3, 4}, byte colours.
    void WriteFibreFile(const std::string& name)
    {
        // Binary legacy files hold their numbers big-endian whatever the machine, hence the
        // conversion helpers for the floats and ids below.
        std::string data = "# vtk DataFile Version 2.0\nall fibers\nBINARY\nDATASET POLYDATA\nPOINTS 5 float\n";
        for (const Point& p : kPoints)
            data += zrn_test::BigEndianFloats({p.x, p.y, p.z});
        // The 7 counts the sizes as well as the ids: 1 + 3 for the first fibre and 1 + 2 for the
        // second.
        data += "\nLINES 2 7\n" + zrn_test::BigEndianInts({3, 0, 1, 2, 2, 3, 4});
        data += "\nPOINT_DATA 5\nCOLOR_SCALARS  pointColor 3\n";
        // Fifteen bytes are three per point, and byte i holds 10 * i + 5. Point j therefore starts
        // at 30 * j + 5 and ends at 30 * j + 25; the largest value, 145, still fits an unsigned
        // byte.
        for (int i = 0; i < 15; ++i)
            data += static_cast<char>(10 * i + 5);
        Write(name, data);
    }

    static vtkSmartPointer<vtkPolyData> ReadWithVtk(const std::string& path)
    {
        vtkNew<vtkPolyDataReader> reader;
        reader->SetFileName(path.c_str());
        // By default the legacy reader keeps one array of each attribute kind. Without these
        // switches the thickness array, which follows the labels, would be missing from the
        // result.
        reader->ReadAllScalarsOn();
        reader->ReadAllNormalsOn();
        reader->ReadAllColorScalarsOn();
        reader->ReadAllFieldsOn();
        reader->Update();
        // A non-fatal check, since a fatal one may stand only in a function that returns void.
        EXPECT_EQ(reader->GetErrorCode(), 0u);
        // The smart pointer takes its own reference, so the data outlives the reader, which is
        // destroyed on return.
        vtkSmartPointer<vtkPolyData> output = reader->GetOutput();
        return output;
    }

    static void ExpectPoints(vtkPolyData* data, const Affine& a, const Point& offsetIn, const Point& offsetRef)
    {
        // A different count ends this helper before GetPoint could be asked for a point that is
        // not there. The calling test still carries on.
        ASSERT_EQ(data->GetNumberOfPoints(), static_cast<vtkIdType>(kPoints.size()));
        for (std::size_t j = 0; j < kPoints.size(); ++j)
        {
            double p[3];
            data->GetPoint(static_cast<vtkIdType>(j), p);
            const Point e = Expected(a, kPoints[j], offsetIn, offsetRef);
            // EXPECT_FLOAT_EQ allows four units in the last place, so the comparison is close but
            // not bit for bit.
            EXPECT_FLOAT_EQ(static_cast<float>(p[0]), e.x) << "point " << j;
            EXPECT_FLOAT_EQ(static_cast<float>(p[1]), e.y) << "point " << j;
            EXPECT_FLOAT_EQ(static_cast<float>(p[2]), e.z) << "point " << j;
        }
    }

    // Runs the tool on in.vtk with the matrix text and two headers; it must succeed quietly.
    void Transform(const std::string& matrixText, const Point& offsetIn, const Point& offsetRef,
                   const std::string& output = "out.vtk")
    {
        // The caller must have written in.vtk already. The matrix and headers are rewritten on
        // each call, so a test can call this repeatedly; with the default name each run replaces
        // the previous output.
        Write("m.mat", matrixText);
        WriteHeader("in.mhd", offsetIn);
        WriteHeader("ref.mhd", offsetRef);
        // The argument order is polydata, matrix, input header, reference header, output. Swapping
        // the headers would reverse the sign of the origin shift.
        const ProgramRun run = Run({"in.vtk", "m.mat", "in.mhd", "ref.mhd", output});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
};

TEST_F(TesketTest, MovesASurfaceAndKeepsItsCellsAndArrays)
{
    WriteSurface("in.vtk");
    const Point offsetIn = {10, -20, 30.5f};
    const Point offsetRef = {-1.5f, 2, 100};
    Transform(MatrixText(kGeneral), offsetIn, offsetRef);

    const std::string file = ReadFile(Path("out.vtk"));
    // 27 is the length of that first line with its newline, so the version must match in full.
    EXPECT_EQ(file.compare(0, 27, "# vtk DataFile Version 4.2\n"), 0);
    EXPECT_NE(file.find("\nBINARY\n"), std::string::npos);
    // The OFFSETS keyword belongs to the newer layout, which stores cells as separate offset and
    // connectivity arrays.
    EXPECT_EQ(file.find("OFFSETS"), std::string::npos) << "not the classic cell layout";
    EXPECT_NE(file.find("POINTS 5 float\n"), std::string::npos);

    vtkSmartPointer<vtkPolyData> out = ReadWithVtk(Path("out.vtk"));
    ExpectPoints(out, kGeneral, offsetIn, offsetRef);
    ASSERT_EQ(out->GetNumberOfPolys(), 2);
    vtkNew<vtkIdList> ids;
    // Cell 1 is the second triangle, {2, 3, 4}; its first and last ids show that the cell order
    // and the point numbering were kept.
    out->GetCellPoints(1, ids);
    ASSERT_EQ(ids->GetNumberOfIds(), 3);
    EXPECT_EQ(ids->GetId(0), 2);
    EXPECT_EQ(ids->GetId(2), 4);

    vtkDataArray* labels = out->GetPointData()->GetArray("SulciORGyri");
    vtkDataArray* thickness = out->GetPointData()->GetArray("thickness");
    ASSERT_NE(labels, nullptr);
    ASSERT_NE(thickness, nullptr);
    // These repeat the values WriteSurface puts in the file, so the two must change together.
    const double expectedLabels[5] = {-1, 1, 1, -1, 1};
    const double expectedThickness[5] = {2.5, 2.25, 3, 1, 0.5};
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ(labels->GetTuple1(j), expectedLabels[j]);
        EXPECT_EQ(thickness->GetTuple1(j), expectedThickness[j]);
    }

    // Normals turn with the matrix: the rotation takes x to y and y to -x.
    vtkDataArray* normals = out->GetPointData()->GetNormals();
    // The expected values have unit length: the scale of 2 on z leaves {0, 0, 1} as it was, so a
    // normal is not simply multiplied by the matrix.
    ASSERT_NE(normals, nullptr);
    const double expectedNormals[5][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    for (int j = 0; j < 5; ++j)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(normals->GetComponent(j, c), expectedNormals[j][c], 1e-6) << "normal " << j;
}

// The output must be readable by the code that consumes fibre files, not just by VTK: same fibres,
// same point ids and unchanged colours, with only the positions moved.
TEST_F(TesketTest, AMovedFibreFileReadsBackThroughTheFibreModel)
{
    WriteFibreFile("in.vtk");
    const Point offsetIn = {1, 2, 3};
    const Point offsetRef = {0.5f, -0.5f, 8};
    Transform(MatrixText(kGeneral), offsetIn, offsetRef);

    ZRN::CFibers fibers(Path("out.vtk"));
    ASSERT_EQ(fibers.GetNumFibers(), 2);
    ASSERT_EQ(fibers.GetNumPoints(), 5);
    EXPECT_EQ(fibers.GetFiber(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fibers.GetFiber(1), (std::vector<int>{3, 4}));
    for (int j = 0; j < 5; ++j)
    {
        const Point e = Expected(kGeneral, kPoints[j], offsetIn, offsetRef);
        const ZRN::Vector3D<float>& p = fibers.GetPointCoords(j);
        EXPECT_FLOAT_EQ(p.x, e.x) << "point " << j;
        EXPECT_FLOAT_EQ(p.y, e.y) << "point " << j;
        EXPECT_FLOAT_EQ(p.z, e.z) << "point " << j;
        const ZRN::Vector3D<unsigned char>& colour = fibers.GetPointColorBinary(j);
        // For the last point, j = 4, this expects 125 here and 145 below, matching bytes 12 and 14
        // of the colours written.
        EXPECT_EQ(colour.x, 30 * j + 5);
        EXPECT_EQ(colour.z, 30 * j + 25);
    }
}

TEST_F(TesketTest, IdentityMovesByTheDifferenceOfTheOrigins)
{
    WriteSurface("in.vtk");
    // The cases are no offsets, equal offsets that must cancel, and different ones. In the last
    // the shift is {-5, -1.5, 10}, taking {1, 2, 3} to {-4, 0.5, 13}.
    const struct
    {
        Point offsetIn, offsetRef;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{12.5f, -3, 7}, {12.5f, -3, 7}},
        {{1, 2, 3}, {-4, 0.5f, 13}},
    };
    for (const auto& c : cases)
    {
        Transform(MatrixText(kIdentity), c.offsetIn, c.offsetRef);
        vtkSmartPointer<vtkPolyData> out = ReadWithVtk(Path("out.vtk"));
        ExpectPoints(out, kIdentity, c.offsetIn, c.offsetRef);
        for (std::size_t j = 0; j < kPoints.size(); ++j)
        {
            double p[3];
            out->GetPoint(static_cast<vtkIdType>(j), p);
            // This second check does not go through Expected, so a mistake shared by the tool and
            // that function would still show. The wider tolerance covers the different order of
            // rounding.
            EXPECT_NEAR(p[0], kPoints[j].x + (c.offsetRef.x - c.offsetIn.x), 1e-4);
            EXPECT_NEAR(p[2], kPoints[j].z + (c.offsetRef.z - c.offsetIn.z), 1e-4);
        }
    }
}

TEST_F(TesketTest, OnlyTheTopFourRowsAndLeftFourColumnsCount)
{
    WriteSurface("in.vtk");
    const Point offsetIn = {3, 4, 5};
    const Point offsetRef = {-6, 7, 8};
    // The reference output gets its own name because the later runs overwrite out.vtk.
    Transform(MatrixText(kGeneral), offsetIn, offsetRef, "base.vtk");
    const std::string base = ReadFile(Path("base.vtk"));

    // Extra columns and rows, and an empty line, change nothing.
    Transform("0 -1 0 4.5 99\n1 0 0 -2 99\n\n0 0 2 0.25 99\n0 0 0 1 99\n5 5 5 5 5\n", offsetIn, offsetRef);
    // Comparing whole files covers the cells, arrays and normals as well as the points.
    EXPECT_EQ(ReadFile(Path("out.vtk")), base);

    // Nor does the bottom row change the points (the normals are VTK's to
    // transform with the whole matrix).
    Affine perspective = kGeneral;
    // These entries would matter if the tool divided by a fourth coordinate: {1, 2, 3} less
    // offsetIn is {-2, -2, -2}, which gives -1 + 4 + 7 = 10, a tenfold change.
    perspective.m[3][0] = 0.5;
    perspective.m[3][1] = -2;
    perspective.m[3][3] = 7;
    Transform(MatrixText(perspective), offsetIn, offsetRef);
    ExpectPoints(ReadWithVtk(Path("out.vtk")), kGeneral, offsetIn, offsetRef);
}

TEST_F(TesketTest, AMatrixThatIsNotFourByFourStopsBeforeAnythingElseIsRead)
{
    // Both headers are valid, so the matrix and the absent polydata are the sole reasons for a run
    // to stop.
    WriteHeader("in.mhd", {0, 0, 0});
    WriteHeader("ref.mhd", {0, 0, 0});
    ASSERT_EQ(mkdir(Path("dir.mat").c_str(), 0755), 0);
    const auto notFourByFour = [](const std::string& name, const std::string& size) {
        return "The matrix file " + name + " holds a " + size + " matrix, not the 4 x 4 affine matrix needed\n";
    };
    // A row shorter than the first is refused while reading, with its line number. Rows that agree
    // with one another but make the wrong shape, such as 4 x 3, get as far as the size message.
    // Blank lines make no rows.
    const struct
    {
        const char* name;
        const char* text; // null: no file, or the directory made above
        std::string err;  // one line: the reader's when it cannot read the file
    } cases[] = {
        {"missing.mat", nullptr, "Could not open matrix file missing.mat\n"},
        {"dir.mat", nullptr, "Could not open matrix file dir.mat: not a regular file\n"},
        {"empty.mat", "", notFourByFour("empty.mat", "0 x 0")},
        {"blank.mat", "\n  \n\n", notFourByFour("blank.mat", "0 x 0")},
        {"rows3.mat", "1 0 0 0\n0 1 0 0\n0 0 1 0\n", notFourByFour("rows3.mat", "3 x 4")},
        {"cols3.mat", "1 0 0\n0 1 0\n0 0 1\n0 0 0\n", notFourByFour("cols3.mat", "4 x 3")},
        {"word.mat", "1 0 0 0\n0 1 0 0\n0 0 one 0\n0 0 0 1\n",
         "Not a number in matrix file word.mat, line 3: \"one\"\n"},
        {"nan.mat", "1 0 0 0\n0 1 0 0\n0 0 nan 0\n0 0 0 1\n",
         "Not a number in matrix file nan.mat, line 3: \"nan\"\n"},
        {"ragged.mat", "1 0 0 0\n0 1 0\n0 0 1 0\n0 0 0 1\n",
         "Row of 3 values, fewer than the 4 of the first row, in matrix file ragged.mat, line 2\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr)
            Write(c.name, c.text);
        // The input polydata does not exist: the matrix is checked first.
        const ProgramRun run = Run({"nothere.vtk", c.name, "in.mhd", "ref.mhd", "out.vtk"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The match is exact, so a complaint about nothere.vtk, before or after the matrix
        // message, would fail the test.
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(FileExists(Path("out.vtk")));
    }
}

TEST_F(TesketTest, ReadAndWriteFailuresEndWithStatusOne)
{
    WriteSurface("in.vtk");
    Write("m.mat", MatrixText(kIdentity));
    WriteHeader("in.mhd", {0, 0, 0});
    Write("noOffset.mhd", "ObjectType = Image\nElementSpacing = 1 1 1\nDimSize = 2 2 2\n");
    // 120 bytes end inside the second point line, after "4.500000 -5.250000 6", while the header
    // still promises five points.
    Write("truncated.vtk", ReadFile(Path("in.vtk")).substr(0, 120));
    const struct
    {
        std::vector<std::string> args;
        // Searched for rather than matched whole, so other lines may accompany it on the error
        // stream.
        std::string message; // a line the error stream must hold
        std::string output;
    } cases[] = {
        {{"missing.vtk", "m.mat", "in.mhd", "in.mhd", "out.vtk"}, "Can not read polydata file missing.vtk", "out.vtk"},
        {{"truncated.vtk", "m.mat", "in.mhd", "in.mhd", "out.vtk"}, "Can not read polydata file truncated.vtk",
         "out.vtk"},
        {{"in.vtk", "m.mat", "noOffset.mhd", "in.mhd", "out.vtk"}, "noOffset.mhd", "out.vtk"},
        {{"in.vtk", "m.mat", "in.mhd", "missing.mhd", "out.vtk"}, "missing.mhd", "out.vtk"},
        {{"in.vtk", "m.mat", "in.mhd", "in.mhd", "no/such/dir/out.vtk"},
         "Can not write polydata file no/such/dir/out.vtk\n", "no/such/dir/out.vtk"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args[0] + " " + c.args[2] + " " + c.args[3] + " " + c.args[4]);
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(FileExists(Path(c.output)));
    }
}

// An output that opens but cannot take its bytes: a link to /dev/full stays
// a link; a file cut short by a disk that fills after 100 bytes, or on a full
// file system, is not left behind.
TEST_F(TesketTest, AnOutputThatCannotTakeItsBytesIsNotLeftBehind)
{
    WriteSurface("in.vtk");
    Write("m.mat", MatrixText(kIdentity));
    WriteHeader("in.mhd", {0, 0, 0});
    const std::string failed = "Can not write polydata file ";
    // Opening /dev/full succeeds and writing to it fails for lack of space, so the error appears
    // only once bytes are written out.
    zrn_test::LinkFile("/dev/full", Path("out.vtk"), zrn_test::LinkKind::Symbolic);
    ProgramRun run = Run({"in.vtk", "m.mat", "in.mhd", "in.mhd", "out.vtk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, failed + "out.vtk\n");
    EXPECT_EQ(zrn_test::LinkTarget(Path("out.vtk")), "/dev/full");

    // The link has to go first, or the next run would write to /dev/full again instead of creating
    // a file.
    std::remove(Path("out.vtk").c_str());
    // {0, 100} means no time limit and at most 100 bytes per file. The limit also binds the files
    // that capture the streams; the 36-byte message fits.
    run = zrn_test::RunProgram(TESKET_PROGRAM, {"in.vtk", "m.mat", "in.mhd", "in.mhd", "out.vtk"}, dir, {0, 100});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, failed + "out.vtk\n");
    EXPECT_FALSE(FileExists(Path("out.vtk")));

    const zrn_test::FullFileSystem full(Path("full"));
    // Without the mount, "full" is an ordinary directory with room to write, and the run would
    // succeed. The checks above have been made by then. When mounted, it is unmounted as the test
    // body ends, before TearDown removes the tree.
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    run = Run({"in.vtk", "m.mat", "in.mhd", "in.mhd", "full/out.vtk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, failed + "full/out.vtk\n");
    EXPECT_EQ(full.Files(), std::vector<std::string>{});
}

// An output that is the matrix or a header, under another spelling or
// through a link, is refused before anything is read; the input stays as it
// was. An existing output that is no input is replaced.
TEST_F(TesketTest, AnOutputThatIsAnInputIsRefused)
{
    WriteSurface("in.vtk");
    Write("m.mat", MatrixText(kIdentity));
    WriteHeader("in.mhd", {0, 0, 0});
    WriteHeader("ref.mhd", {1, 2, 3});
    const struct
    {
        std::string output;
        std::string input;
        std::optional<zrn_test::LinkKind> link; // none: the output names the input
    } cases[] = {
        {"./m.mat", "m.mat", std::nullopt},
        {"out.vtk", "m.mat", zrn_test::LinkKind::Symbolic},
        {"out.vtk", "in.mhd", zrn_test::LinkKind::Hard},
        {"./ref.mhd", "ref.mhd", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.output + " over " + c.input);
        if (c.link)
            Link(c.input, c.output, *c.link);
        // Taken just before the run, so the later comparison shows that the refusal came without
        // touching the input.
        const std::string before = ReadFile(Path(c.input));
        const ProgramRun run = Run({"in.vtk", "m.mat", "in.mhd", "ref.mhd", c.output});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "the output " + c.output + " is the same file as the input " + c.input +
                               ", which it would overwrite\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFile(Path(c.input)), before);
        // Two cases use the name out.vtk; making the second link would throw while the first is
        // still there.
        if (c.link)
            std::remove(Path(c.output).c_str());
    }

    Write("out.vtk", "old\n");
    Transform(MatrixText(kIdentity), {0, 0, 0}, {1, 2, 3});
    ExpectPoints(ReadWithVtk(Path("out.vtk")), kIdentity, {0, 0, 0}, {1, 2, 3});
}

// An output that names the input polydata updates it: the moved polydata,
// byte for byte what a fresh output gets, replaces the file (through a link,
// the file the link names) with its permission bits, and nothing else is left.
TEST_F(TesketTest, AnOutputThatIsTheInputPolydataUpdatesItInPlace)
{
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    WriteSurface("fresh.vtk");
    Write("m.mat", MatrixText(kGeneral));
    WriteHeader("in.mhd", {1, -2, 0.5f});
    WriteHeader("ref.mhd", {-4, 0, 2});
    // A run to a separate file supplies the bytes that each in-place update must reproduce.
    ASSERT_EQ(Run({"fresh.vtk", "m.mat", "in.mhd", "ref.mhd", "expected.vtk"}).status, 0);
    const std::string expected = ReadFile(Path("expected.vtk"));
    // The cases pair the same name, another spelling of it, and a link used as input, as output or
    // as both.
    const struct
    {
        const char* file; // where the surface is
        const char* link; // nullptr: none; else a link to d/a.vtk
        const char* input;
        const char* output;
    } cases[] = {
        {"a.vtk", nullptr, "a.vtk", "a.vtk"},
        {"a.vtk", nullptr, "a.vtk", "./a.vtk"},
        {"d/a.vtk", "link.vtk", "link.vtk", "link.vtk"},
        {"d/a.vtk", "link.vtk", "d/a.vtk", "link.vtk"},
        {"d/a.vtk", "link.vtk", "link.vtk", "d/../d/a.vtk"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.input) + " to " + c.output);
        // Clears what the previous case left: an old link would make Link throw, and an old a.vtk
        // would upset the directory listing below. Names that do not exist are passed over.
        for (const char* name : {"a.vtk", "d/a.vtk", "link.vtk"})
            std::remove(Path(name).c_str());
        WriteSurface(c.file);
        // 0604 is an unusual mode, so a replacement created with ordinary default permissions
        // would not match it by accident.
        ASSERT_EQ(chmod(Path(c.file).c_str(), 0604), 0);
        if (c.link)
            Link("d/a.vtk", c.link, zrn_test::LinkKind::Symbolic);
        const ProgramRun run = Run({c.input, "m.mat", "in.mhd", "ref.mhd", c.output});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadFile(Path(c.file)), expected);
        struct stat info;
        // lstat does not follow links, so a file replaced by a link would be noticed.
        ASSERT_EQ(lstat(Path(c.file).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0604u);
        if (c.link)
        {
            EXPECT_EQ(zrn_test::LinkTarget(Path(c.link)), "d/a.vtk");
        }
        // Both directories are listed, since a leftover working file could lie beside the link or
        // beside the file it names.
        EXPECT_EQ(NamesIn(Path("d")), c.link ? std::vector<std::string>{"a.vtk"} : std::vector<std::string>{});
        std::vector<std::string> names = {"d", "expected.vtk", "fresh.vtk", "in.mhd", "m.mat", "ref.mhd"};
        names.push_back(c.link ? "link.vtk" : "a.vtk");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(NamesIn(dir), names);
    }
    // Relies on the last case having a link, which is what leaves the surface at d/a.vtk.
    ExpectPoints(ReadWithVtk(Path("d/a.vtk")), kGeneral, {1, -2, 0.5f}, {-4, 0, 2});
}

// An update that cannot be written (a disk that fills after 100 bytes, a full
// file system) leaves the input as it was and no new file.
TEST_F(TesketTest, AFailedInPlaceUpdateKeepsTheInput)
{
    WriteSurface("in.vtk");
    Write("m.mat", MatrixText(kIdentity));
    WriteHeader("in.mhd", {0, 0, 0});
    const std::string surface = ReadFile(Path("in.vtk"));
    // The surface is longer than 100 bytes, so the write must fail part way, while the 35-byte
    // message still fits under the same limit.
    ProgramRun run = zrn_test::RunProgram(TESKET_PROGRAM, {"in.vtk", "m.mat", "in.mhd", "in.mhd", "in.vtk"}, dir,
                                          {0, 100});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Can not write polydata file in.vtk\n");
    EXPECT_EQ(ReadFile(Path("in.vtk")), surface);
    EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"in.mhd", "in.vtk", "m.mat"}));

    // Made after the listing above, which would otherwise include "full". The surface is stored
    // before the filler takes the remaining space.
    const zrn_test::FullFileSystem full(Path("full"), {{"in.vtk", surface}});
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    run = Run({"full/in.vtk", "m.mat", "in.mhd", "in.mhd", "full/in.vtk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Can not write polydata file full/in.vtk\n");
    EXPECT_EQ(full.Files(), std::vector<std::string>{"in.vtk"});
    EXPECT_EQ(ReadFile(full.Path("in.vtk")), surface);
}

// The points are single precision: an entry of the matrix beyond it, or a
// product of finite entries and points beyond it, is refused before anything
// is written. Entries outside the 4 x 4 block are never used.
TEST_F(TesketTest, ValuesBeyondSinglePrecisionAreRefused)
{
    WriteSurface("in.vtk");
    WriteHeader("in.mhd", {0, 0, 0});
    const std::string beyond = "The matrix file m.mat holds a value beyond single precision\n";
    const std::string moved = "The matrix file m.mat moves a point of in.vtk beyond single precision\n";
    // A float ends near 3.4e38. A scale of 1e38 takes 4.5 to 4.5e38, which is too large, while a
    // translation of 3e38 stays within range. A bottom row entry of 1e39 is refused although that
    // row does not move points.
    const struct
    {
        const char* what;
        const char* matrix;
        std::string err; // empty: the run succeeds
    } cases[] = {
        {"a translation of 1e39", "1 0 0 1e39\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", beyond},
        {"a rotation entry of -1e39", "1 0 0 0\n0 1 -1e39 0\n0 0 1 0\n0 0 0 1\n", beyond},
        {"a bottom row entry of 1e39", "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 1e39 1\n", beyond},
        {"a scale of 1e38 on points up to 12", "1e38 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", moved},
        {"a translation of 3e38, still finite", "1 0 0 3e38\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", ""},
        {"1e39 in a fifth column", "1 0 0 0 1e39\n0 1 0 0 0\n0 0 1 0 0\n0 0 0 1 0\n", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes the output of an earlier case, so that the existence check speaks for this run
        // alone.
        std::remove(Path("out.vtk").c_str());
        Write("m.mat", c.matrix);
        const ProgramRun run = Run({"in.vtk", "m.mat", "in.mhd", "in.mhd", "out.vtk"});
        EXPECT_EQ(run.status, c.err.empty() ? 0 : 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(FileExists(Path("out.vtk")), c.err.empty());
    }

    // Vectors move with the matrix too: points up to 12 stay finite under a
    // scale of 1e37, a vector of 100 does not.
    Write("vectors.vtk", ReadFile(Path("in.vtk")) + "VECTORS velocity float\n100 0 0\n1 0 0\n1 0 0\n1 0 0\n1 0 0\n");
    // 12 * 1e37 is 1.2e38, within range; 100 * 1e37 is 1e39, beyond it. The refusal uses the same
    // wording as for a point.
    Write("m.mat", "1e37 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
    std::remove(Path("out.vtk").c_str());
    const ProgramRun run = Run({"vectors.vtk", "m.mat", "in.mhd", "in.mhd", "out.vtk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "The matrix file m.mat moves a point of vectors.vtk beyond single precision\n");
    EXPECT_FALSE(FileExists(Path("out.vtk")));
    // The same matrix succeeds on the surface without vectors, which shows that the vector array
    // caused the refusal.
    const ProgramRun plain = Run({"in.vtk", "m.mat", "in.mhd", "in.mhd", "out.vtk"});
    EXPECT_EQ(plain.status, 0) << plain.err;
}

// Inputs the tool reads itself that are FIFOs or devices are refused without
// blocking (a time limit turns a blocked run into a failure).
TEST_F(TesketTest, InputsThatAreNotRegularFilesAreRefused)
{
    WriteSurface("in.vtk");
    Write("m.mat", MatrixText(kIdentity));
    WriteHeader("in.mhd", {0, 0, 0});
    // Nothing opens the other end, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    const struct
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"in.vtk", "fifo", "in.mhd", "in.mhd", "out.vtk"}, "Could not open matrix file fifo: not a regular file\n"},
        {{"in.vtk", "/dev/zero", "in.mhd", "in.mhd", "out.vtk"},
         "Could not open matrix file /dev/zero: not a regular file\n"},
        {{"in.vtk", "m.mat", "fifo", "in.mhd", "out.vtk"}, "Error while opening file :fifo\n"},
        {{"in.vtk", "m.mat", "in.mhd", "/dev/zero", "out.vtk"}, "Error while opening file :/dev/zero\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[3]);
        // {20, -1} sets a limit of 20 seconds and no file size limit; a run that is still going
        // then is killed and reported through timedOut.
        const ProgramRun run = zrn_test::RunProgram(TESKET_PROGRAM, c.args, dir, {20, -1});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(FileExists(Path("out.vtk")));
    }
}

TEST_F(TesketTest, ArgumentCountsAndOptions)
{
    // Taken from the tool's own parser, so a reworded usage text needs no change here.
    const std::string usage = TesketParser().usage_text();
    // None of the named files exists, so these errors must come before any file is opened. Asking
    // for help also ends with status 1 and prints on the error stream.
    const struct
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, usage},
        {{"-h"}, usage},
        {{"in.vtk", "m.mat", "in.mhd", "ref.mhd"}, usage},
        {{"in.vtk", "m.mat", "in.mhd", "ref.mhd", "out.vtk", "-h"}, usage},
        {{"in.vtk", "m.mat", "in.mhd", "ref.mhd", "out.vtk", "extra"}, usage},
        // The options are read before the count is tested.
        {{"in.vtk", "m.mat", "in.mhd", "-x"}, "-x: Option doesn't exist!\n"},
        {{"in.vtk", "m.mat", "in.mhd", "--help"}, "--help: Missing non-optional argument!\n"},
    };
    for (const auto& c : cases)
    {
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(FileExists(Path("out.vtk")));
    }
}

} // namespace
