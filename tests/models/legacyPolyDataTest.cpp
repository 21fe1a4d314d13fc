// The checked legacy polydata loader: files written by VTK itself pass in
// every layout, damaged and hostile files are refused with a description
// before VTK sees them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>
#include <sstream>

#include <vtkBitArray.h>
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkCellData.h>
#include <vtkCharArray.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkIntArray.h>
#include <vtkLongArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkStringArray.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnsignedShortArray.h>

#include "legacyFormat.h"
#include "legacyPolyData.h"
#include "modelsTestSupport.h"
#include "support/bigEndian.h"
#include "support/caseNames.h"
#include "support/childRun.h"
#include "support/tempDir.h"

using zrn_test::BigEndianFloats;
using zrn_test::BigEndianInt64s;
using zrn_test::BigEndianInts;
using zrn_test::ChildResult;
using zrn_test::RunInChild;
using zrn_test::TempDir;
using zrn_test::WriteFile;

namespace
{

// Ends right after the DATASET line, so a case appends its blocks directly. Version 4.2 selects
// the classic cell layout, where a cell is its size followed by its ids.
const char* kAsciiHeader = "# vtk DataFile Version 4.2\ntitle\nASCII\nDATASET POLYDATA\n";
// Version 5.1 selects the other cell layout: an OFFSETS array and a CONNECTIVITY array. The first
// number of a cell header then counts offsets, which is one more than the cells.
const char* kAscii51Header = "# vtk DataFile Version 5.1\ntitle\nASCII\nDATASET POLYDATA\n";
// Valid point ids are 0 to 3. The block holds no cells, so the cell count of a case comes from the
// text appended after it.
const char* kFourPoints = "POINTS 4 float\n0 0 0 1 0 0 0 1 0 1 1 0\n";

// Fills an array with 0 and 1 in turn, values that even a vtkBitArray can hold, so one template
// serves the bit, character, integer and floating types. For point or cell data `tuples` has to
// equal the number of points or cells.
template <class ArrayType>
void AddArray(vtkFieldData* data, const char* name, int components, int tuples)
{
    vtkNew<ArrayType> array;
    array->SetName(name);
    array->SetNumberOfComponents(components);
    array->SetNumberOfTuples(tuples);
    // The index runs over single values, not tuples: 6 tuples of 2 components need 12 values.
    for (int i = 0; i < tuples * components; ++i)
        array->SetVariantValue(i, vtkVariant(i % 2));
    // The field data takes its own reference, so the array outlives the vtkNew that goes out of
    // scope here.
    data->AddArray(array);
}

// Each string tests another part of the encoding: a blank, no characters at all, a long run, and
// UTF-8 bytes beside a percent sign. The percent sign matters because ASCII files use it for
// escapes such as %20 and %25. The round trip compares against this table, so its length of 4 is
// repeated there.
const std::string kStrings[] = {"left hemisphere", "", std::string(70, 'x'), "caf\xc3\xa9 %"};

// Six points, a vertex, a line, two polygons and a strip, with one array of
// each attribute kind and several field array types.
vtkSmartPointer<vtkPolyData> RichPolyData()
{
    // The counts built here are the ones AcceptsAndReadsEveryArray expects: 6 points, 5 cells, 10
    // point arrays, 3 cell arrays and 2 field arrays. An array added or removed here needs the
    // matching change there.
    auto polyData = vtkSmartPointer<vtkPolyData>::New();
    vtkNew<vtkPoints> points;
    for (int i = 0; i < 6; ++i)
        points->InsertNextPoint(i, i * 0.5, -i);
    polyData->SetPoints(points);
    vtkNew<vtkCellArray> verts, lines, polys, strips;
    // The ids stay within 0 to 5, the range of the six points; quad uses the last one, 5.
    const vtkIdType vert[] = {0}, line[] = {0, 1, 2}, tri[] = {0, 1, 2}, quad[] = {2, 3, 4, 5}, strip[] = {1, 2, 3, 4};
    verts->InsertNextCell(1, vert);
    lines->InsertNextCell(3, line);
    polys->InsertNextCell(3, tri);
    polys->InsertNextCell(4, quad);
    strips->InsertNextCell(4, strip);
    // vtkPolyData numbers its cells by kind: vertices, lines, polygons, strips. The cell data
    // tuples below therefore belong to the vertex (0), the line (1), the two polygons (2 and 3)
    // and the strip (4).
    polyData->SetVerts(verts);
    polyData->SetLines(lines);
    polyData->SetPolys(polys);
    polyData->SetStrips(strips);

    vtkPointData* pd = polyData->GetPointData();
    vtkNew<vtkFloatArray> scalars;
    scalars->SetName("s");
    for (int i = 0; i < 6; ++i)
        scalars->InsertNextValue(i * 1.5f);
    // An array set as an attribute is written under its own keyword, here SCALARS. Those added
    // with AddArray further down go into a FIELD block, so both forms of point data occur in one
    // file.
    pd->SetScalars(scalars);
    vtkNew<vtkDoubleArray> vectors;
    vectors->SetName("v");
    vectors->SetNumberOfComponents(3);
    for (int i = 0; i < 6; ++i)
        vectors->InsertNextTuple3(i, -i, 0.25);
    pd->SetVectors(vectors);
    vtkNew<vtkFloatArray> normals;
    normals->SetName("n");
    normals->SetNumberOfComponents(3);
    for (int i = 0; i < 6; ++i)
        normals->InsertNextTuple3(0, 0, 1);
    // A named component makes the writer add a METADATA block with COMPONENT_NAMES after the
    // array. The round trip checks that this name comes back.
    normals->SetComponentName(0, "nx");
    double range[2];
    // Component -1 asks for the range of the vector lengths, which VTK caches in the array's
    // information as L2_NORM_RANGE. All six normals are (0, 0, 1), so the range is 1 to 1. Without
    // this call the file would lack that INFORMATION entry.
    normals->GetRange(range, -1); // leaves an information key the writer saves
    pd->SetNormals(normals);
    vtkNew<vtkFloatArray> tcoords;
    tcoords->SetName("t");
    tcoords->SetNumberOfComponents(2);
    for (int i = 0; i < 6; ++i)
        tcoords->InsertNextTuple2(0.1 * i, 0.2);
    pd->SetTCoords(tcoords);
    vtkNew<vtkFloatArray> tensors;
    // Differs from the texture coordinates "t" only in case, so the two stay separate arrays only
    // while names are compared exactly.
    tensors->SetName("T");
    tensors->SetNumberOfComponents(9);
    // Nine values per point, 0 to 8, make 54 values in all.
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 9; ++k)
            tensors->InsertNextValue(k);
    pd->SetTensors(tensors);
    AddArray<vtkUnsignedShortArray>(pd, "us", 1, 6);
    // Two components, so this FIELD array has more values than tuples, unlike its neighbours.
    AddArray<vtkLongArray>(pd, "l", 2, 6);
    AddArray<vtkIdTypeArray>(pd, "id", 1, 6);
    AddArray<vtkBitArray>(pd, "bits", 1, 6);
    AddArray<vtkCharArray>(pd, "c", 1, 6);

    vtkCellData* cd = polyData->GetCellData();
    vtkNew<vtkUnsignedCharArray> colors;
    colors->SetName("rgba");
    // VTK writes unsigned char scalars as COLOR_SCALARS: raw bytes in BINARY, fractions of 255 in
    // ASCII. This array is thus what brings that keyword into the file.
    colors->SetNumberOfComponents(4);
    for (int i = 0; i < 5; ++i)
        colors->InsertNextTuple4(10 * i, 20, 30, 255);
    cd->SetScalars(colors);
    AddArray<vtkIntArray>(cd, "ci", 1, 5);
    // Field data belongs to the whole data set, so its arrays need not match the points or cells:
    // this one has 2 tuples, and the strings below have 4.
    AddArray<vtkDoubleArray>(polyData->GetFieldData(), "fd", 1, 2);
    // Strings with blanks, an empty one and one long enough for a 2-byte
    // length in BINARY.
    vtkNew<vtkStringArray> names;
    names->SetName("names");
    for (const std::string& name : kStrings)
        names->InsertNextValue(name);
    polyData->GetFieldData()->AddArray(names);
    vtkNew<vtkStringArray> cellNames;
    cellNames->SetName("cellNames");
    // One string per cell, five in all, so a string array is also present where the tuple count
    // must match.
    for (int i = 0; i < 5; ++i)
        cellNames->InsertNextValue("cell " + std::to_string(i));
    cd->AddArray(cellNames);
    return polyData;
}

// Adds nothing to the gtest base. It exists so that the tests below run once for each entry of
// kWriterLayouts.
class CheckVtkWritten : public ::testing::TestWithParam<zrn_test::WriterLayout>
{
};

// Lets VTK write the rich data set in one layout, then expects the check to pass and the checked
// reader to return all of it. Because VTK produces the input, a check that is stricter than the
// real format shows up here as a refusal.
TEST_P(CheckVtkWritten, AcceptsAndReadsEveryArray)
{
    TempDir dir;
    const std::string path = dir.Path("rich.vtk");
    ASSERT_TRUE(zrn_test::WriteWithVtk(RichPolyData(), path, GetParam()));

    std::string problem;
    // A refusal is only recorded, not fatal, so the read below still runs and shows whether it
    // fails with the same description.
    EXPECT_TRUE(ZRN::CheckLegacyPolyDataFile(path, problem)) << problem;
    vtkSmartPointer<vtkPolyData> read = ZRN::ReadCheckedPolyData(path, problem, true);
    // Has to end the test on failure, since everything below dereferences `read`.
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->GetNumberOfPoints(), 6);
    // One vertex, one line, two polygons and one strip.
    EXPECT_EQ(read->GetNumberOfCells(), 5);
    EXPECT_EQ(read->GetNumberOfPolys(), 2);
    // Five attributes (s, v, n, t, T) and five FIELD arrays (us, l, id, bits, c).
    EXPECT_EQ(read->GetPointData()->GetNumberOfArrays(), 10);
    EXPECT_EQ(read->GetCellData()->GetNumberOfArrays(), 3);
    EXPECT_EQ(read->GetFieldData()->GetNumberOfArrays(), 2);
    auto* names = vtkStringArray::SafeDownCast(read->GetFieldData()->GetAbstractArray("names"));
    ASSERT_TRUE(names);
    // Fatal on a mismatch, because the loop reads indexes 0 to 3 and GetValue does no range check.
    ASSERT_EQ(names->GetNumberOfValues(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(names->GetValue(i), kStrings[i]);
    // The name travels in the METADATA block, so this fails if that block is skipped or is
    // attached to the wrong array.
    EXPECT_STREQ(read->GetPointData()->GetNormals()->GetComponentName(0), "nx");
}

// Line cells of no and of one point id: VTK's reader takes them, and so do
// the fibre model and what the programs do with such files (draw them, move
// their points). Cell access by id (GetCell, GetCellPoints) fails on them in
// VTK: the surface model refuses them itself, before any.
TEST_P(CheckVtkWritten, LinesOfNoneAndOnePointId)
{
    vtkNew<vtkPolyData> polyData;
    vtkNew<vtkPoints> points;
    for (int i = 0; i < 4; ++i)
        points->InsertNextPoint(i, 0, 0);
    polyData->SetPoints(points);
    vtkNew<vtkCellArray> lines;
    const vtkIdType one[] = {3}, three[] = {0, 1, 2};
    // With a size of 0 no id is read from the pointer. The three lines have 0, 1 and 3 ids, and
    // the second one refers to point 3.
    lines->InsertNextCell(0, one);
    lines->InsertNextCell(1, one);
    lines->InsertNextCell(3, three);
    polyData->SetLines(lines);
    TempDir dir;
    const std::string path = dir.Path("short.vtk");
    ASSERT_TRUE(zrn_test::WriteWithVtk(polyData, path, GetParam()));

    // VTK works on these cells in a child process, so a crash there fails this test without ending
    // the test program. The child's status tells the outcomes apart: 0 for success, 2 when nothing
    // was loaded, 3 when the sizes or the moved points are wrong.
    const ChildResult vtk = RunInChild([&] {
        std::string problem;
        vtkSmartPointer<vtkPolyData> read = ZRN::ReadCheckedPolyData(path, problem, true);
        if (!read)
            std::exit(2);
        std::vector<vtkIdType> sizes;
        // Walks the cell array itself, not cells by id, which is the access that fails on such
        // lines. NewIterator hands over a reference, and TakeSmartPointer adopts it without adding
        // a second one, so nothing leaks.
        auto cell = vtk::TakeSmartPointer(read->GetLines()->NewIterator());
        for (cell->GoToFirstCell(); !cell->IsDoneWithTraversal(); cell->GoToNextCell())
            sizes.push_back(cell->GetCurrentCell()->GetNumberOfIds());
        vtkNew<vtkTransform> transform;
        transform->Translate(1, 2, 3);
        vtkNew<vtkTransformPolyDataFilter> filter;
        filter->SetInputData(read);
        filter->SetTransform(transform);
        filter->Update();
        // Point 3 starts at x = 3 and moves by 1, so x = 4 shows that the filter ran. The count of
        // 3 shows that it dropped neither short line.
        const bool moved = filter->GetOutput()->GetNumberOfCells() == 3 && filter->GetOutput()->GetPoint(3)[0] == 4;
        std::exit(sizes == std::vector<vtkIdType>{0, 1, 3} && moved ? 0 : 3);
    });
    EXPECT_TRUE(vtk.exited);
    EXPECT_EQ(vtk.exitCode, 0);

    // The fibre model runs in this process, since it is expected to accept the file. The line
    // without ids must stay as an empty list and not vanish, or the later fibres would shift to
    // other indexes.
    ZRN::CFibers fibers(path);
    EXPECT_EQ(zrn_test::FibersOf(fibers), (std::vector<std::vector<int>>{{}, {3}, {0, 1, 2}}));

    // The child never calls exit itself: the status 1 and the message come from loading the
    // surface. Cell 0 is the line without ids, so it is the first one named.
    const ChildResult surface = RunInChild([&] { ZRN::CTriSurface loaded(path); });
    EXPECT_EQ(surface.exitCode, 1);
    EXPECT_EQ(surface.err, "Surface file " + path + ": cell 0 has 0 point ids, a triangle needs 3\n");
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, CheckVtkWritten, ::testing::ValuesIn(zrn_test::kWriterLayouts),
                         zrn_test::CaseName());

// One text file and the verdict expected for it. `name` becomes part of the test name.
struct TextCase
{
    const char* name;
    std::string content;
    // Only a part of the description, searched for with find, so a case fixes the wording that
    // matters and leaves the rest free.
    const char* problem; // empty: the file must pass
    // The counts are compared only for files that pass. Refused cases carry 0 in both.
    long long points;
    long long cells;
};

// Declares 1000 points but gives 312 lines of three numbers, 936 values in all. The expected
// message names 312, so the check has to report whole points found and not single values.
std::string TruncatedPoints()
{
    std::ostringstream text;
    text << kAsciiHeader << "POINTS 1000 float\n";
    for (int i = 0; i < 312; ++i)
        text << i << " 0 0\n";
    return text.str();
}

// Refused files come first, accepted ones after them. Most cases change one thing in an otherwise
// valid file, so the expected message can come from that change alone. The accepted ones are also
// read by VTK, which keeps the check from refusing unusual files that are still valid.
std::vector<TextCase> TextCases()
{
    // Copied into strings so that + joins them with literals; two plain character pointers can not
    // be added.
    const std::string h = kAsciiHeader, h51 = kAscii51Header, p = kFourPoints;
    return {
        {"EmptyFile", "", "empty file", 0, 0},
        {"NotLegacy", "hello\n", "not a legacy VTK file", 0, 0},
        {"NoTitle", "# vtk DataFile Version 4.2", "header truncated", 0, 0},
        {"BadFileType", "# vtk DataFile Version 4.2\nt\nUTF8\nDATASET POLYDATA\n", "must be ASCII or BINARY", 0, 0},
        {"OtherDataset", "# vtk DataFile Version 4.2\nt\nASCII\nDATASET STRUCTURED_POINTS\n", "not POLYDATA", 0, 0},
        {"PointsTruncated", TruncatedPoints(), "POINTS block truncated: declared 1000 points, file holds 312", 0, 0},
        {"NegativePoints", h + "POINTS -1 float\n", "bad number of points '-1'", 0, 0},
        {"HugePoints", h + "POINTS 3000000000 float\n0 0 0\n", "does not fit in int", 0, 0},
        {"NanCoordinate", h + "POINTS 1 float\n0 nan 0\n", "POINTS: bad value 'nan'", 0, 0},
        {"FloatOverflow", h + "POINTS 1 float\n0 1e39 0\n", "POINTS: bad value '1e39'", 0, 0},
        {"GluedNumbers", h + "POINTS 1 float\n0 1-2\n", "POINTS: bad value '1-2'", 0, 0},
        {"IntegerPoints", h + "POINTS 1 int\n0 1 2\n", "unsupported data type 'int'", 0, 0},
        {"PolygonOfTwo", h + p + "POLYGONS 1 3\n2 0 1\n", "has 2 point ids, at least 3 needed", 0, 0},
        {"LineOfNegativeSize", h + p + "LINES 1 2\n-1 0\n", "has -1 point ids, at least 0 needed", 0, 0},
        {"IdOutOfRange", h + p + "POLYGONS 1 4\n3 0 1 7\n", "point id 7 out of range: the file has 4 points", 0, 0},
        {"NegativeId", h + p + "POLYGONS 1 4\n3 0 -1 2\n", "negative point id -1", 0, 0},
        {"CellPastSize", h + p + "POLYGONS 2 7\n3 0 1 2\n3 1 2\n", "runs past the declared size", 0, 0},
        {"FewerCells", h + p + "POLYGONS 3 8\n3 0 1 2\n3 1 2 3\n", "declared 3 cells, size 8 holds 2", 0, 0},
        {"NoCellsButIds", h + p + "POLYGONS 0 4\n3 0 1 2\n", "more cells than the declared 0", 0, 0},
        {"NoCellsHugeSize", h + p + "POLYGONS 0 1255555555\n",
         "POLYGONS block truncated: declared 1255555555 values, file holds 0", 0, 0},
        {"CellsTruncated", h + p + "POLYGONS 2 8\n3 0 1 2\n3 1\n", "POLYGONS block truncated", 0, 0},
        {"IdsBeforePoints", h + "POLYGONS 1 4\n3 0 1 2\n", "no POINTS block", 0, 0},
        {"SecondPoints", h + p + p, "second POINTS block", 0, 0},
        {"UnknownKeyword", h + p + "POLYLINES 1 3\n2 0 1\n", "unknown keyword 'POLYLINES'", 0, 0},
        {"LongWord", h + p + "POINT_DATA 4\nSCALARS " + std::string(300, 'n') + " float\n", "more than 255", 0, 0},
        {"Offsets51NotZero", h51 + p + "POLYGONS 2 3\nOFFSETS vtktypeint64\n1 3\nCONNECTIVITY vtktypeint64\n0 1 2\n",
         "first offset is 1", 0, 0},
        {"Offsets51Short", h51 + p + "POLYGONS 3 5\nOFFSETS vtktypeint64\n0 3 5\nCONNECTIVITY vtktypeint64\n0 1 2 3 0\n",
         "cell 1 has 2 point ids, at least 3 needed", 0, 0},
        {"Offsets51Beyond", h51 + p + "POLYGONS 2 3\nOFFSETS vtktypeint64\n0 4\nCONNECTIVITY vtktypeint64\n0 1 2\n",
         "beyond the declared connectivity size 3", 0, 0},
        {"Offsets51LastShort", h51 + p + "LINES 2 4\nOFFSETS vtktypeint64\n0 3\nCONNECTIVITY vtktypeint64\n0 1 2 3\n",
         "last offset 3 differs", 0, 0},
        {"Offsets51MixedTypes", h51 + p + "LINES 2 2\nOFFSETS int\n0 2\nCONNECTIVITY vtktypeint64\n0 1\n",
         "different data types", 0, 0},
        {"Offsets51FloatType", h51 + p + "LINES 2 2\nOFFSETS float\n0 2\nCONNECTIVITY float\n0 1\n",
         "unsupported data type 'float'", 0, 0},
        {"Offsets51Missing", h51 + p + "LINES 2 2\n2 0 1\n", "expected OFFSETS", 0, 0},
        {"Offsets51MinimumOffset",
         h51 + p + "POLYGONS 3 6\nOFFSETS vtktypeint64\n0 3 -9223372036854775808\nCONNECTIVITY vtktypeint64\n",
         "POLYGONS: cell 1 has -9223372036854775811 point ids, at least 3 needed", 0, 0},
        {"PointDataCount", h + p + "POINT_DATA 5\n", "POINT_DATA 5 does not match the 4 points", 0, 0},
        {"CellDataCount", h + p + "POLYGONS 1 4\n3 0 1 2\nPOINT_DATA 4\nCELL_DATA 2\n",
         "CELL_DATA 2 does not match the 1 cells", 0, 0},
        {"SecondPointData", h + p + "POINT_DATA 4\nPOINT_DATA 4\n", "second POINT_DATA", 0, 0},
        {"ScalarsTruncated", h + p + "POINT_DATA 4\nSCALARS s float\nLOOKUP_TABLE default\n1 2\n",
         "SCALARS s block truncated: declared 4 tuples, file holds 2", 0, 0},
        {"ScalarsNoTable", h + p + "POINT_DATA 4\nSCALARS s float\n1 2 3 4\n", "expected LOOKUP_TABLE", 0, 0},
        {"ColorsTruncated", h + p + "POINT_DATA 4\nCOLOR_SCALARS c 3\n0 0 0 1 1 1\n",
         "COLOR_SCALARS c block truncated: declared 4 tuples, file holds 2", 0, 0},
        {"UnsignedNegative", h + p + "POINT_DATA 4\nSCALARS s unsigned_char\nLOOKUP_TABLE default\n1 -2 3 4\n",
         "bad value '-2'", 0, 0},
        {"StringScalars", h + p + "POINT_DATA 4\nSCALARS s string\nLOOKUP_TABLE default\na\nb\nc\nd\n",
         "unsupported data type 'string'", 0, 0},
        {"StringFieldTruncated", h + p + "POINT_DATA 4\nFIELD f 1\nnames 1 4 string\na b c d\n",
         "FIELD f array names block truncated: declared 4 tuples, file holds 1", 0, 0},
        {"StringFieldBadEscape", h + p + "POINT_DATA 4\nFIELD f 1\nnames 1 4 string\na\nb%2\nc\nd\n",
         "bad escape in string 2", 0, 0},
        {"Offsets51Int32Word", h51 + p + "LINES 2 2\nOFFSETS vtktypeint32\n0 2\nCONNECTIVITY vtktypeint32\n0 1\n",
         "unsupported data type 'vtktypeint32'", 0, 0},
        {"Offsets51Unsigned", h51 + p + "LINES 2 2\nOFFSETS unsigned_int\n0 2\nCONNECTIVITY unsigned_int\n0 1\n",
         "unsupported data type 'unsigned_int'", 0, 0},
        {"FieldTuples", h + p + "POINT_DATA 4\nFIELD f 1\nx 1 3 float\n1 2 3\n", "3 tuples, 4 expected", 0, 0},
        {"TextureDimension", h + p + "POINT_DATA 4\nTEXTURE_COORDINATES t 4 float\n", "outside 1..3", 0, 0},
        {"UnknownAttribute", h + p + "POINT_DATA 4\nWEIGHTS w float\n", "unknown POINT_DATA keyword 'WEIGHTS'", 0, 0},
        {"MetadataUnknownKey",
         h + p + "POINT_DATA 4\nSCALARS s float\nLOOKUP_TABLE default\n1 2 3 4\nMETADATA\nINFORMATION 1\n"
                 "NAME FOO LOCATION vtkDataArray\nDATA 1\n\n",
         "unsupported information key 'vtkDataArray::FOO'", 0, 0},
        {"MetadataMalformedRange",
         h + p + "POINT_DATA 4\nSCALARS s float\nLOOKUP_TABLE default\n1 2 3 4\nMETADATA\nINFORMATION 1\n"
                 "NAME L2_NORM_RANGE LOCATION vtkDataArray\nDATA 2000000000 1 1\n\n",
         "bad L2_NORM_RANGE entry", 0, 0},
        {"MetadataShortNames",
         h + p + "POINT_DATA 4\nVECTORS v float\n0 0 0 0 0 0 0 0 0 0 0 0\nMETADATA\nCOMPONENT_NAMES\na\nb\n"
                 "SCALARS s float\nLOOKUP_TABLE default\n1 2 3 4\n",
         "unsupported line 'LOOKUP_TABLE default'", 0, 0},
        // Files VTK reads completely:
        {"EmptyPolyData", h, "", 0, 0},
        {"OnlyPoints", h + p, "", 4, 0},
        {"EmptyLines", h + p + "LINES 0 0\nPOLYGONS 1 4\n3 0 1 2\n", "", 4, 1},
        {"EmptyLines51", h51 + p + "LINES 0 1255555555\nPOLYGONS 2 3\nOFFSETS vtktypeint64\n0 3\n"
                                   "CONNECTIVITY vtktypeint64\n0 1 2\n", "", 4, 1},
        {"KeywordAfterData", h + "POINTS 3 float\n0 0 0 1 0 0 0 1 0 POLYGONS 1 4\n3 0 1 2\n", "", 3, 1},
        {"UnderflowIsZero", h + "POINTS 1 float\n1e-50 +2 -0.\n", "", 1, 0},
        {"MetadataAfterArray",
         h + p + "POINT_DATA 4\nSCALARS s float 1\nLOOKUP_TABLE default\n1 2 3 4 \n\nMETADATA\nCOMPONENT_NAMES\n\n"
                 "INFORMATION 1\nNAME L2_NORM_RANGE LOCATION vtkDataArray\nDATA 2 1 4 \n\nVECTORS v float\n"
                 "0 0 0 0 0 0 0 0 0 0 0 0\n",
         "", 4, 0},
        {"Offsets51Int32", h51 + p + "LINES 3 5\nOFFSETS int\n0 3 5\nCONNECTIVITY int\n0 1 2 3 0\n", "", 4, 2},
        {"Offsets51Long", h51 + p + "LINES 2 2\nOFFSETS long\n0 2\nCONNECTIVITY long\n0 1\n", "", 4, 1},
        {"Offsets51IdType", h51 + p + "LINES 2 2\nOFFSETS vtkidtype\n0 2\nCONNECTIVITY vtkidtype\n0 1\n", "", 4, 1},
        {"LinesOfNoneAndOne", h + p + "LINES 3 7\n0\n1 3\n3 0 1 2\n", "", 4, 3},
        {"Lines51OfNoneAndOne",
         h51 + p + "LINES 4 4\nOFFSETS vtktypeint64\n0 0 1 4\nCONNECTIVITY vtktypeint64\n3 0 1 2\n", "", 4, 3},
        {"StringField", h + p + "POINT_DATA 4\nFIELD f 1\nnames 1 4 string\nleft%20hemisphere\n\nc%25\n" +
                            std::string(300, 'd') + "\n", "", 4, 0},
        {"LookupTableBlock",
         h + p + "POINT_DATA 4\nSCALARS s float\nLOOKUP_TABLE lut\n0 1 0 1\nLOOKUP_TABLE lut 2\n0 0 0 1 1 1 1 1\n", "", 4,
         0},
    };
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type.
// Failures then show the case name and not a dump of the bytes.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class CheckTextFile : public ::testing::TestWithParam<TextCase>
{
};

// Takes one of two paths: a case with a problem ends after the description is compared, a case
// without one goes on to VTK's reader.
TEST_P(CheckTextFile, AcceptsOrNamesTheProblem)
{
    const TextCase& c = GetParam();
    std::string problem;
    // The size is passed along with the pointer, so the end of the text is given by the count, not
    // by a terminating zero.
    const bool good = ZRN::CheckLegacyPolyDataBuffer(c.content.data(), c.content.size(), problem);
    // The first character decides: an empty string starts with the terminating zero, which means
    // that the file must pass.
    if (*c.problem)
    {
        EXPECT_FALSE(good);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << "problem: " << problem;
        // A refused text is never handed to VTK's reader.
        return;
    }
    ASSERT_TRUE(good) << problem;
    // VTK's own reader delivers what the check counted.
    TempDir dir;
    // The buffer check above needs no file, the reader does, so the same bytes are written out
    // only now.
    WriteFile(dir.Path("f.vtk"), c.content);
    vtkSmartPointer<vtkPolyData> read = ZRN::ReadCheckedPolyData(dir.Path("f.vtk"), problem, true);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->GetNumberOfPoints(), c.points);
    EXPECT_EQ(read->GetNumberOfCells(), c.cells);
}

// gtest builds the list before it runs the tests. Names have to be unique and consist of letters,
// digits and underscores, or gtest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Cases, CheckTextFile, ::testing::ValuesIn(TextCases()),
                         zrn_test::CaseName());

// The version goes in unchanged, so VersionLayout can pass odd text: " +5.+1" leaves two blanks
// after the word Version.
std::string BinaryHeader(const char* version)
{
    return std::string("# vtk DataFile Version ") + version + "\ntitle\nBINARY\nDATASET POLYDATA\n";
}

// The BINARY counterpart of the text cases. It covers both ways a block can fail: too few bytes
// for the declared count, and complete bytes that hold a bad value.
TEST(CheckBinaryFile, CountsBytesAndChecksValues)
{
    // Nine floats, three points, so the valid ids are 0 to 2. That is why id 3 is out of range
    // below, although it is valid in the text cases with four points.
    const std::string points = "POINTS 3 float\n" + BigEndianFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + "\n";
    // Stops after the cell header, and each case appends its own ids. The declared size 4 is one
    // triangle: its length 3 and three ids.
    const std::string classic = BinaryHeader("4.2") + points + "POLYGONS 1 4\n";
    // The offsets 0 and 3 are already complete, so a case adds only the three connectivity values
    // and varies the ids alone.
    const std::string offsets = BinaryHeader("5.1") + points + "POLYGONS 2 3\nOFFSETS vtktypeint64\n" +
                                BigEndianInt64s({0, 3}) + "\nCONNECTIVITY vtktypeint64\n";
    struct
    {
        std::string content;
        const char* problem;
    } cases[] = {
        {classic + BigEndianInts({3, 0, 1, 2}) + "\n", ""},
        {offsets + BigEndianInt64s({0, 1, 2}) + "\n", ""},
        {BinaryHeader("4.2") + "POINTS 3 float\n" + BigEndianFloats({0, 0, 0, 1}),
         "POINTS block truncated: declared 3 points, file holds 1"},
        {BinaryHeader("4.2") + "POINTS 1 float\n" + BigEndianFloats({0, std::numeric_limits<float>::infinity(), 0}),
         "coordinate 2 of 3 is not finite"},
        {BinaryHeader("4.2") + "POINTS 1 float junk\n" + BigEndianFloats({0, 0, 0}), "unexpected text 'junk'"},
        {BinaryHeader("4.2") + "POINTS 1 float\n" + BigEndianFloats({std::numeric_limits<float>::quiet_NaN(), 0, 0}),
         "coordinate 1 of 3 is not finite"},
        {BinaryHeader("4.2") + points + "LINES 2 3\n" + BigEndianInts({0, 1, 2}) + "\n", ""},
        {classic + BigEndianInts({3, 0, 1, 3}) + "\n", "point id 3 out of range"},
        {classic + BigEndianInts({2, 0, 1, 2}) + "\n", "has 2 point ids"},
        {classic + BigEndianInts({3, 0}), "POLYGONS block truncated: declared 4 values, file holds 2"},
        // VTK reads the declared size even for 0 cells (and allocates it first).
        {BinaryHeader("4.2") + points + "POLYGONS 0 1255555555\n", "declared 1255555555 values, file holds 0"},
        // and the rest of the header line, where a block VTK skips could hide.
        {BinaryHeader("4.2") + points + "POLYGONS 0 0 LINES 1 3\n" + BigEndianInts({2, 0, 1}) + "\n",
         "POLYGONS: unexpected text 'LINES 1 3' before the binary data"},
        {offsets + BigEndianInt64s({0, 1, 5}) + "\n", "point id 5 out of range"},
        {offsets + BigEndianInt64s({0, -1, 2}) + "\n", "negative point id -1"},
        {offsets + BigEndianInt64s({0, 1}), "CONNECTIVITY block truncated"},
    };
    for (const auto& c : cases)
    {
        std::string problem;
        // Binary contents are full of zero bytes, so the length must come from size(); counting to
        // the first zero would cut the file short.
        const bool good = ZRN::CheckLegacyPolyDataBuffer(c.content.data(), c.content.size(), problem);
        // `!*c.problem` is true for an empty description, so this one comparison covers the
        // accepted and the refused cases. The checks do not stop the loop, so one failing case
        // does not hide the others.
        EXPECT_EQ(good, !*c.problem) << problem;
        if (*c.problem)
        {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << "problem: " << problem;
        }
    }
}

// VTK's own reader on `path`, in a child: status 0 when it reads polydata
// that `expected` accepts, 2 when not.
ChildResult ReadByVtkInChild(const std::string& path, const std::function<bool(vtkPolyData*)>& expected)
{
    // The predicate runs inside the child, because the data it looks at exists only there. The
    // parent learns the outcome from the exit status alone.
    return RunInChild([&] {
        // The plain VTK reader with no check before it: the tests need VTK's own behaviour to
        // compare with, even on files that the check refuses.
        vtkNew<vtkPolyDataReader> reader;
        reader->SetFileName(path.c_str());
        reader->Update();
        std::exit(expected(reader->GetOutput()) ? 0 : 2);
    });
}

// A file that ends with the header of an empty cell block (or that header and
// a line end), for every cell keyword and layout. VTK reads the line end after
// a classic-layout BINARY cell header even when no ids follow; in a file that
// ends before it, that read fails and VTK reads on from the file it closed.
struct CellHeaderEnding
{
    std::string name;
    std::string content;
    long long points;
    // Compared as a whole, unlike the problem of a TextCase, so a change to this message has to be
    // repeated here.
    std::string problem; // empty: the file must pass
};

void PrintTo(const CellHeaderEnding& c, std::ostream* out)
{
    *out << c.name;
}

// Builds every combination: for each layout two point counts, four keywords and nine endings,
// which is 72 files per layout. The expected problem follows from the layout and the last byte and
// is not listed by hand.
std::vector<CellHeaderEnding> CellHeaderEndings()
{
    const char* keywords[] = {"VERTICES", "LINES", "POLYGONS", "TRIANGLE_STRIPS"};
    // All endings declare 0 cells and size 0. They differ in what stands between, or after, the
    // two numbers, since that decides whether a reader still finds a line end.
    const struct
    {
        const char* name;
        const char* text;
    } endings[] = {{"AtEnd", " 0 0"},
                   {"SpaceAtEnd", " 0 0 "},
                   {"TabAtEnd", " 0 0\t"},
                   {"CarriageReturnAtEnd", " 0 0\r"},
                   {"SizeOnNextLine", " 0\n0"},
                   {"SizeAndSpaceOnNextLine", " 0\n0 "},
                   {"LineFeed", " 0 0\n"},
                   {"CarriageReturnLineFeed", " 0 0\r\n"},
                   {"SizeOnNextLineLineFeed", " 0\n0\n"}};
    std::vector<CellHeaderEnding> cases;
    for (const zrn_test::WriterLayout& layout : zrn_test::kWriterLayouts)
        for (const long long points : {3, 0})
        {
            // With 0 points the POINTS line is followed directly by the cell header, so the ending
            // is also tested where no data precedes it.
            std::string header = std::string("# vtk DataFile Version ") + (layout.classic ? "4.2" : "5.1") +
                                 "\ntitle\n" +
                                 (layout.binary ? "BINARY" : "ASCII") + "\nDATASET POLYDATA\nPOINTS " +
                                 std::to_string(points) + " float\n";
            if (points > 0)
                header += layout.binary ? BigEndianFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + "\n" : "0 0 0 1 0 0 0 1 0\n";
            for (const char* keyword : keywords)
                for (const auto& ending : endings)
                {
                    const std::string content = header + keyword + ending.text;
                    // Only BINARY with the classic layout needs the line feed. A lone carriage
                    // return does not count as one, while "\r\n" passes because its last byte is
                    // the line feed.
                    const bool endsInHeader = layout.binary && layout.classic && content.back() != '\n';
                    // The point count goes into the name too, as "_NoPoints_", or the two variants
                    // would give the same test name twice.
                    cases.push_back({std::string(layout.name) + (points ? "_" : "_NoPoints_") + keyword + "_" +
                                         ending.name,
                                     content, points,
                                     endsInHeader ? std::string(keyword) +
                                                        ": the file ends without a line break after the header"
                                                  : ""});
                }
        }
    return cases;
}

class CellHeaderAtEnd : public ::testing::TestWithParam<CellHeaderEnding>
{
};

// The check refuses exactly the files VTK's own reader fails on.
TEST_P(CellHeaderAtEnd, CheckAgreesWithVtk)
{
    const CellHeaderEnding& c = GetParam();
    TempDir dir;
    const std::string path = dir.Path("f.vtk");
    WriteFile(path, c.content);
    // Comparing the number of points, and not just that an output exists, notices a reader that
    // gave up and returned empty data. For the files without points only the way the child ends
    // can tell.
    const ChildResult vtk =
        ReadByVtkInChild(path, [&](vtkPolyData* read) { return read->GetNumberOfPoints() == c.points; });
    // Both parts are needed: a child ended by a signal has no meaningful exit status.
    const bool vtkReads = vtk.exited && vtk.exitCode == 0;
    std::string problem;
    const bool good = ZRN::CheckLegacyPolyDataFile(path, problem);
    if (!c.problem.empty())
    {
        EXPECT_FALSE(good);
        EXPECT_EQ(problem, c.problem);
        // Guards against refusing too much: should VTK read such a file, the refusal would no
        // longer be justified.
        EXPECT_FALSE(vtkReads) << "VTK reads the refused file";
        return;
    }
    ASSERT_TRUE(good) << problem;
    EXPECT_TRUE(vtkReads) << "VTK fails on the accepted file: status " << vtk.exitCode << ", signal " << vtk.signal;
    vtkSmartPointer<vtkPolyData> read = ZRN::ReadCheckedPolyData(path, problem, true);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->GetNumberOfPoints(), c.points);
    EXPECT_EQ(read->GetNumberOfCells(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, CellHeaderAtEnd, ::testing::ValuesIn(CellHeaderEndings()),
                         zrn_test::CaseName());

// The cell layout VTK uses follows the major version as sscanf "%d.%d" reads
// it (0 when it does not match): each version line with a one-triangle file
// in either layout, the check accepting exactly the one VTK reads.
struct VersionCase
{
    const char* name;
    const char* version;
    // True when this version line makes VTK expect OFFSETS and CONNECTIVITY, false for the classic
    // layout.
    bool offsetsLayout;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class VersionLayout : public ::testing::TestWithParam<VersionCase>
{
};

// Writes the same triangle in both layouts under one version line. The check must accept exactly
// one of the two files, and VTK must read that one and not the other.
TEST_P(VersionLayout, CheckAgreesWithVtk)
{
    const VersionCase& c = GetParam();
    const std::string points = "POINTS 3 float\n" + BigEndianFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + "\n";
    const std::string classic = "POLYGONS 1 4\n" + BigEndianInts({3, 0, 1, 2}) + "\n";
    const std::string offsets = "POLYGONS 2 3\nOFFSETS vtktypeint64\n" + BigEndianInt64s({0, 3}) +
                                "\nCONNECTIVITY vtktypeint64\n" + BigEndianInt64s({0, 1, 2}) + "\n";
    // The directory is created inside the loop, so the second file never meets leftovers of the
    // first.
    for (const bool offsetsFile : {false, true})
    {
        TempDir dir;
        const std::string path = dir.Path("f.vtk");
        WriteFile(path, BinaryHeader(c.version) + points + (offsetsFile ? offsets : classic));
        const ChildResult vtk =
            ReadByVtkInChild(path, [](vtkPolyData* read) { return read->GetNumberOfCells() == 1; });
        std::string problem;
        const bool good = ZRN::CheckLegacyPolyDataFile(path, problem);
        // For "4.2" offsetsLayout is false: the classic file gives false == false and must pass,
        // the offsets file gives true == false and must be refused.
        EXPECT_EQ(good, offsetsFile == c.offsetsLayout) << (offsetsFile ? "offsets" : "classic") << ": " << problem;
        // Compared with `good`, not with the table, so a disagreement between the check and VTK
        // shows even when the table itself is mistaken.
        EXPECT_EQ(vtk.exited && vtk.exitCode == 0, good) << (offsetsFile ? "offsets" : "classic");
    }
}

// Large numbers keep only their low 32 bits: 4294967301 is 2^32 + 5 and becomes 5, -4294967291 is
// 5 - 2^32 and also becomes 5, 2147483648 becomes the lowest int. Numbers beyond 64 bits first
// saturate: the largest 64-bit value has low bits of -1, the smallest has 0. "5" and "5 .1" match
// only one of the two numbers, so they count as no match and fall back to the classic layout.
INSTANTIATE_TEST_SUITE_P(
    VersionLines, VersionLayout,
    ::testing::Values(VersionCase{"Classic42", "4.2", false}, VersionCase{"Offsets51", "5.1", true},
                      VersionCase{"LeadingZero", "05.1", true}, VersionCase{"SpaceAndSign", " +5.+1", true},
                      VersionCase{"NoMinor", "5", false}, VersionCase{"SpaceBeforeDot", "5 .1", false},
                      VersionCase{"NotANumber", "x5.1", false},
                      VersionCase{"WrapsToOne", "4294967297.2", false},
                      VersionCase{"WrapsToFive", "4294967301.1", true},
                      VersionCase{"NegativeWrapsToFive", "-4294967291.2", true},
                      VersionCase{"WrapsToIntMin", "2147483648.1", false},
                      VersionCase{"SaturatesToMinusOne", "99999999999999999999.2", false},
                      VersionCase{"SaturatesToZero", "-99999999999999999999.2", false}),
    zrn_test::CaseName());

// Covers what happens before any content is parsed (missing, special and non-regular files) and
// the form of the loader that ends the program.
TEST(CheckedLoader, FileProblemsAndTheFatalForm)
{
    TempDir dir;
    std::string problem;
    EXPECT_FALSE(ZRN::CheckLegacyPolyDataFile(dir.Path("missing.vtk"), problem));
    EXPECT_EQ(problem, "cannot open the file (No such file or directory)");
    // An empty name leaves the directory itself, which exists, so the message differs from that of
    // a missing file.
    EXPECT_FALSE(ZRN::CheckLegacyPolyDataFile(dir.Path(""), problem));
    EXPECT_EQ(problem, "not a regular file");
    // A FIFO without a writer and an endless device are refused at once; the
    // alarm ends a child that blocks.
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    for (const std::string& special : {dir.Path("fifo"), std::string("/dev/zero")})
    {
        // Run in a child because a blocked call could not be given up in this process. SIGALRM
        // ends the child after 5 seconds, and `exited` is then false.
        const ChildResult child = RunInChild([&] {
            ::alarm(5);
            std::string why;
            // The order matters: && evaluates from left to right, so `why` is compared before
            // ReadCheckedPolyData gets it and may write to it.
            std::exit(!ZRN::CheckLegacyPolyDataFile(special, why) && why == "not a regular file" &&
                              !ZRN::ReadCheckedPolyData(special, why, false)
                          ? 0
                          : 2);
        });
        EXPECT_TRUE(child.exited) << special;
        EXPECT_EQ(child.exitCode, 0) << special;
    }
    // A file that can not be opened gives a null pointer, not an empty data set.
    EXPECT_FALSE(ZRN::ReadCheckedPolyData(dir.Path("missing.vtk"), problem, false));

    // Declares two points and holds one, which gives the message expected below.
    WriteFile(dir.Path("bad.vtk"), std::string(kAsciiHeader) + "POINTS 2 float\n0 0 0\n");
    // Needs a child because this form ends the process when the file is refused.
    const zrn_test::ChildResult child =
        zrn_test::RunInChild([&] { ZRN::ReadCheckedPolyDataOrExit(dir.Path("bad.vtk"), false); });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 1);
    // The complete error output: the path, the same description the check returns, and one line
    // end.
    EXPECT_EQ(child.err, "Can not read polydata file " + dir.Path("bad.vtk") +
                             ": POINTS block truncated: declared 2 points, file holds 1\n");
    // Standard output has to stay empty, so a program that writes its results there does not mix
    // them with the error.
    EXPECT_EQ(child.out, "");
}

// The shared text grammar of the legacy readers, judged by the C++ stream it
// stands in for: every number of a text reads (or fails) as operator>> has it.
struct ExtractionCase
{
    const char* name;
    const char* text;
};

class ExtractionLikeStreams : public ::testing::TestWithParam<ExtractionCase>
{
};

// Reads the same text with a stream and with the cursor, number by number, until the stream fails.
// Both must succeed and fail at the same number and deliver the same bits.
template <class T>
void ExpectExtractionLikeStream(const std::string& text)
{
    std::istringstream stream(text);
    ZRN::CLegacyTextCursor cursor{text.data(), text.size()};
    // The bound only keeps the loop finite. The texts hold far fewer than 20 numbers, so the loop
    // ends through the failure at the end of the text or at a bad number.
    for (int k = 0; k < 20; ++k)
    {
        // Starts from 7 and not from 0, so an extraction that reports success without storing
        // anything does not pass as a zero.
        T fromStream = T(7), fromCursor = T(7);
        const bool streamRead = static_cast<bool>(stream >> fromStream);
        ASSERT_EQ(cursor.Extract(fromCursor), streamRead) << "number " << k;
        // A failed stream stays failed, so nothing after this point could be compared. The values
        // of the failed extraction are not compared either.
        if (!streamRead)
            return;
        // Compares bits, since == takes -0 and 0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&fromStream, &fromCursor, sizeof(T)), 0) << "number " << k;
    }
}

// The same text gives different sequences for the two types. "1 -2 3.5\n+4" holds four floats, but
// as int it gives 1, -2 and 3 and then fails at ".5".
TEST_P(ExtractionLikeStreams, FloatsAndInts)
{
    ExpectExtractionLikeStream<float>(GetParam().text);
    ExpectExtractionLikeStream<int>(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ExtractionLikeStreams,
    ::testing::Values(ExtractionCase{"Plain", "1 -2 3.5\n+4"}, ExtractionCase{"Forms", "+.5 1.e5 -0 007 1E5 .5e-1"},
                      ExtractionCase{"FloatOverflow", "1 3.4028236e38 2"},
                      ExtractionCase{"FloatUnderflow", "1e-50 7e-46 1.4e-45 1e-39"},
                      ExtractionCase{"DoubleOverflow", "1e400"}, ExtractionCase{"IntLimits", "2147483647 -2147483648"},
                      ExtractionCase{"IntOverflow", "2147483648"}, ExtractionCase{"ExponentWithoutDigits", "1e+ 2"},
                      ExtractionCase{"SignAlone", "- 5"}, ExtractionCase{"Point", ". 5"},
                      ExtractionCase{"Glued", "12abc 0x10 1.2.3 1.5E-3e4"}, ExtractionCase{"Words", "nan inf e5"},
                      ExtractionCase{"AllWhiteSpace", "\t\n\v\f\r 5"}, ExtractionCase{"Empty", ""}),
    zrn_test::CaseName());

// The shared writer's numbers, judged by a default-formatted stream.
TEST(LegacyWriter, NumbersAsADefaultStreamWritesThem)
{
    // A default stream writes six significant digits, so these values test rounding and the change
    // to exponents: 1234567 becomes 1.23457e+06. 65.53125 is exact in binary and lies halfway
    // between two results; it rounds to the even digit, 65.5312.
    const float floats[] = {0.0f, -0.0f, 1.0f, 0.1f, 123456.7f, 1234567.0f, 1e-7f, -3.4028235e38f, 1.4e-45f,
                            0.333333343f, 65.53125f};
    // The fractions of 255 are the form in which ASCII files store colours. 999999.5 rounds up to
    // a seventh digit and so has to switch to 1e+06.
    const double doubles[] = {1 / 255.0, 254 / 255.0, 1e300, -2.5e-300, 100000.0, 999999.5};
    const long long integers[] = {0, -1, 2147483647, -9223372036854775807LL};
    std::ostringstream expected;
    std::ostringstream written;
    {
        // The writer lives in its own block, so it is destroyed before the string is read.
        // Anything it puts out no later than in its destructor is then included.
        ZRN::CLegacyWriter writer(written);
        // A generic lambda hands every value on in its own type, so a float reaches Number as a
        // float and is not widened to double first.
        auto both = [&](auto value) {
            expected << value << ' ';
            writer.Number(value) << ' ';
        };
        for (float v : floats)
            both(v);
        for (double v : doubles)
            both(v);
        for (long long v : integers)
            both(v);
    }
    EXPECT_EQ(written.str(), expected.str());
}

// Big-endian words written by the shared writer read back through the shared
// loaders, and stand in the file in network order.
TEST(LegacyWriter, BigEndianWordsRoundTrip)
{
    const float points[3] = {1.0f, -2.5f, 3.25e-3f};
    std::ostringstream written;
    {
        // Destroyed before the bytes are taken, as in the test above.
        ZRN::CLegacyWriter writer(written);
        writer.BigEndian32(points, 3);
        // The cast keeps the bits of -7, as FF FF FF F9, so the signed loader must return -7 from
        // the unsigned word.
        writer.BigEndian32(static_cast<std::uint32_t>(-7));
    }
    const std::string bytes = written.str();
    // Three floats and one integer of 4 bytes each. Fatal on a mismatch, because the loads below
    // read up to byte 15.
    ASSERT_EQ(bytes.size(), 16u);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // Exact equality is right here: the values are only reordered as bytes, never rounded.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ZRN::LoadBigEndianFloat(b + 4 * i), points[i]);
    EXPECT_EQ(ZRN::LoadBigEndianInt32(b + 12), -7);
    // The round trip alone would also succeed if writer and loader shared a wrong byte order.
    // Comparing with the bytes of an independent test helper rules that out.
    EXPECT_EQ(bytes.substr(0, 12), BigEndianFloats({1.0f, -2.5f, 3.25e-3f}));
}

} // namespace
