// The fibre model: golden bytes of the writers, VTK's own reader as the
// judge of every file written, files written by VTK in both cell layouts,
// the number scanner against stream extraction, and hostile files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <vtkCellArray.h>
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
#include "support/childRun.h"
#include "support/tempDir.h"

using ZRN::CFibers;
using ZRN::PointCoordType;
using zrn_test::BigEndianFloats;
using zrn_test::BigEndianInt64s;
using zrn_test::BigEndianInts;
using zrn_test::ChildResult;
using zrn_test::FibersOf;
using zrn_test::ReadFile;
using zrn_test::RunInChild;
using zrn_test::TempDir;
using zrn_test::WriteFile;

namespace
{

// Nearly every test here feeds one small set, five points in two fibres, through CFibers and
// compares what comes out. The set exists as text, as bytes and as a VTK object, so a file can be
// checked byte for byte, through VTK's reader, or by loading it again. Files live in a directory
// owned by the test. Inputs that make the reader end the process are loaded in a child, whose exit
// code and streams are then checked.
const std::string kHeaderAscii = "# vtk DataFile Version 2.0\nall fibers\nASCII\nDATASET POLYDATA\n";
const std::string kHeaderBinary = "# vtk DataFile Version 2.0\nall fibers\nBINARY\nDATASET POLYDATA\n";
// The version from which cell blocks hold OFFSETS and CONNECTIVITY.
const std::string kHeaderAscii5 = "# vtk DataFile Version 5.1\nall fibers\nASCII\nDATASET POLYDATA\n";
const std::string kHeaderBinary5 = "# vtk DataFile Version 5.1\nall fibers\nBINARY\nDATASET POLYDATA\n";
// Fibre 0 runs along x at 0, 1 and 3, so its spacings are 1 and 2. That gives length 3 and the
// mean spacing 1.5 expected from GetResolution.
const std::string kPointsText = "POINTS 5 float\n0 0 0\n1 0 0\n3 0 0\n0 2.5 -1\n0 0 1\n";
// The second number counts every integer in the block, sizes included: (1 + 3) + (1 + 2) = 7. The
// space after the last id of each row belongs to the writer's format, and the byte comparisons
// fail without it.
const std::string kLinesText = "LINES 2 7\n3 0 1 2 \n2 3 4 \n";
// The two spaces after COLOR_SCALARS are also what the writer puts out, so they must stay for the
// golden comparisons.
const std::string kColoursText =
    "POINT_DATA 5\nCOLOR_SCALARS  pointColor 3\n1 0 0\n0 1 0\n0 0 1\n0.5 0.5 0.5\n0.2 0.4 0.6\n";
// Two fibres, [0 1 2] and [3 4], with float colours.
const std::string kAsciiSet = kHeaderAscii + kPointsText + kLinesText + kColoursText;

// The same points as kPointsText, flattened to three values per point. Both must change together,
// since tests read one form and expect the other.
const std::vector<float> kCoordinates = {0, 0, 0, 1, 0, 0, 3, 0, 0, 0, 2.5f, -1, 0, 0, 1};
const std::string kBytes = std::string("\xff\0\0\0\xff\0\0\0\xff\x7f\x7f\x7f\x33\x66\x99", 15);

// Builds the BINARY twin of kAsciiSet. Keywords stay text while the numbers are big-endian, as the
// legacy VTK format asks, and a newline closes the points and the lines. An empty colourBlock
// gives a set without colours.
std::string BinarySet(const std::string& colourBlock)
{
    return kHeaderBinary + "POINTS 5 float\n" + BigEndianFloats(kCoordinates) + "\nLINES 2 7\n" +
           BigEndianInts({3, 0, 1, 2, 2, 3, 4}) + "\n" + colourBlock;
}

// Must stay below kBytes: constants at namespace scope in one source file are initialised from top
// to bottom, so an earlier place would append a string not yet built. No newline follows the last
// byte, and the writer's output has none either.
const std::string kBinaryColourBlock = "POINT_DATA 5\nCOLOR_SCALARS  pointColor 3\n" + kBytes;

// Write returns the full path of the file it made, so its result can go straight into the CFibers
// constructor.
class FibersTest : public zrn_test::TempDirTest
{
};

// What VTK's legacy reader makes of a file we wrote.
struct VtkView
{
    std::vector<float> coordinates;
    std::vector<std::vector<int>> lines;
    // Flat, three values per point, so value 14 is the blue of point 4. Text colours arrive here
    // as bytes too.
    std::vector<double> colours; // the "pointColor" array, as VTK stores it
};

// Loads a file through VTK and flattens it into plain vectors. It uses EXPECT and not ASSERT
// because gtest's fatal assertions only work in functions returning void. A refused file therefore
// marks the test as failed and still yields an empty view, so callers check sizes before they
// index.
VtkView ReadWithVtk(const std::string& path)
{
    std::string problem;
    vtkSmartPointer<vtkPolyData> read = ZRN::ReadCheckedPolyData(path, problem, true);
    EXPECT_TRUE(read) << problem;
    VtkView view;
    if (!read)
        return view;
    for (vtkIdType i = 0; i < read->GetNumberOfPoints(); ++i)
        for (int k = 0; k < 3; ++k)
            view.coordinates.push_back(static_cast<float>(read->GetPoint(i)[k]));
    vtkNew<vtkIdList> ids;
    // The files hold no cells but lines, so cell c is fibre c and the order of the file is kept.
    for (vtkIdType c = 0; c < read->GetNumberOfCells(); ++c)
    {
        read->GetCellPoints(c, ids);
        std::vector<int> line;
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
            line.push_back(static_cast<int>(ids->GetId(k)));
        view.lines.push_back(line);
    }
    // GetArray returns null when no array has this name, which leaves colours empty. Value i
    // belongs to tuple i / 3 and component i % 3: value 14 is component 2 of tuple 4.
    if (vtkDataArray* colours = read->GetPointData()->GetArray("pointColor"))
        for (vtkIdType i = 0; i < colours->GetNumberOfValues(); ++i)
            view.colours.push_back(colours->GetComponent(i / 3, static_cast<int>(i % 3)));
    return view;
}

TEST_F(FibersTest, ReadsTheAsciiSet)
{
    CFibers fibers(Write("set.vtk", kAsciiSet));
    EXPECT_EQ(fibers.GetNumPoints(), 5);
    EXPECT_EQ(FibersOf(fibers), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(fibers.GetPointCoords(3), PointCoordType(0, 2.5f, -1));
    EXPECT_EQ(fibers.GetPointColorAscii(4), PointCoordType(0.2f, 0.4f, 0.6f));
    // Bytes are the truncated colour times 255.
    EXPECT_EQ(fibers.GetPointColorBinary(3), ZRN::Vector3D<unsigned char>(127, 127, 127));
    // As floats, 0.2, 0.4 and 0.6 lie slightly above their decimal values, so the products do not
    // fall below 51, 102 and 153 and truncation keeps them whole.
    EXPECT_EQ(fibers.GetPointColorBinary(4), ZRN::Vector3D<unsigned char>(51, 102, 153));
    EXPECT_FLOAT_EQ(fibers.GetResolution(), 1.5f);
    EXPECT_FLOAT_EQ(fibers.GetFiberLength(0), 3.0f);
    EXPECT_EQ(fibers.GetFiberSize(1), 2);
    EXPECT_EQ(fibers.GetFiberName(), Path("set.vtk"));
}

TEST_F(FibersTest, GoldenBytesOfEveryWriter)
{
    CFibers ascii(Write("set.vtk", kAsciiSet));
    ascii.SaveAllFibers(Path("all.txt.vtk"), true);
    // Text in, text out gives back the input unchanged, so kAsciiSet serves both as the input and
    // as the golden file.
    EXPECT_EQ(ReadFile(Path("all.txt.vtk")), kAsciiSet);
    ascii.SaveAllFibers(Path("all.bin.vtk"), false);
    EXPECT_EQ(ReadFile(Path("all.bin.vtk")), BinarySet(kBinaryColourBlock));

    // Points are copied fibre by fibre in the order of the list and numbered afresh. Fibre 1 comes
    // first, so its old points 3 and 4 become 0 and 1, and fibre 0 gets 2, 3 and 4. The colours
    // move with their points.
    std::list<int> reversed{1, 0};
    ascii.SaveFibers(reversed, Path("sub.txt.vtk"), true);
    EXPECT_EQ(ReadFile(Path("sub.txt.vtk")),
              kHeaderAscii + "POINTS 5 float\n0 2.5 -1\n0 0 1\n0 0 0\n1 0 0\n3 0 0\nLINES 2 7\n2 0 1 \n3 2 3 4 \n" +
                  "POINT_DATA 5\nCOLOR_SCALARS  pointColor 3\n0.5 0.5 0.5\n0.2 0.4 0.6\n1 0 0\n0 1 0\n0 0 1\n");

    // An empty selection still writes each keyword with count 0 and the newline that ends each
    // block, so the file stays readable.
    std::list<int> none;
    ascii.SaveFibers(none, Path("empty.vtk"), false);
    EXPECT_EQ(ReadFile(Path("empty.vtk")),
              kHeaderBinary + "POINTS 0 float\n\nLINES 0 0\n\nPOINT_DATA 0\nCOLOR_SCALARS  pointColor 3\n");

    // A BINARY source writes its bytes as colours / 255 in ASCII.
    CFibers binary(Write("set.bin.vtk", BinarySet(kBinaryColourBlock)));
    // The 0.5 of the text set does not come back: it was stored as byte 127, and 127 / 255 prints
    // as 0.498039 in six digits.
    binary.SaveAllFibers(Path("from.bin.vtk"), true);
    EXPECT_EQ(ReadFile(Path("from.bin.vtk")),
              kHeaderAscii + kPointsText + kLinesText +
                  "POINT_DATA 5\nCOLOR_SCALARS  pointColor 3\n1 0 0\n0 1 0\n0 0 1\n0.498039 0.498039 0.498039\n"
                  "0.2 0.4 0.6\n");
    // A repeated fibre is written again with its own copies of the points and does not share them.
    // That makes 2 + 3 + 2 = 7 points, and 7 ids plus 3 sizes make the 10 of the LINES keyword.
    const std::vector<int> repeated{1, 0, 1};
    binary.SaveFibers(repeated, Path("repeated.vtk"));
    // Fibre 0 owns the first nine colour bytes and fibre 1 the last six, so cutting kBytes at 9
    // and joining the parts as 1, 0, 1 gives the expected colours.
    EXPECT_EQ(ReadFile(Path("repeated.vtk")),
              kHeaderBinary + "POINTS 7 float\n" +
                  BigEndianFloats({0, 2.5f, -1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 3, 0, 0, 0, 2.5f, -1, 0, 0, 1}) +
                  "\nLINES 3 10\n" + BigEndianInts({2, 0, 1, 3, 2, 3, 4, 2, 5, 6}) +
                  "\nPOINT_DATA 7\nCOLOR_SCALARS  pointColor 3\n" + kBytes.substr(9) + kBytes.substr(0, 9) + kBytes.substr(9));
}

TEST_F(FibersTest, VtkReadsEveryFileWeWrite)
{
    CFibers ascii(Write("set.vtk", kAsciiSet));
    ascii.SaveAllFibers(Path("a.vtk"), true);
    ascii.SaveAllFibers(Path("b.vtk"), false);
    // Naming both fibres in a set, which iterates in ascending order, leaves the numbering
    // unchanged. The bundle can so be held to the same expectations as the full binary file.
    std::set<int> both{0, 1};
    ascii.SaveFibers(both, Path("bundle.vtk"));
    const std::set<int> none;
    ascii.SaveFibers(none, Path("empty.vtk"));

    const VtkView textView = ReadWithVtk(Path("a.vtk"));
    EXPECT_EQ(textView.coordinates, kCoordinates);
    EXPECT_EQ(textView.lines, (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}}));
    ASSERT_EQ(textView.colours.size(), 15u);
    EXPECT_EQ(textView.colours[14], 153); // VTK turns text colours into bytes
    for (const char* name : {"b.vtk", "bundle.vtk"})
    {
        const VtkView view = ReadWithVtk(Path(name));
        EXPECT_EQ(view.coordinates, kCoordinates) << name;
        EXPECT_EQ(view.lines, (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}})) << name;
        ASSERT_EQ(view.colours.size(), 15u) << name;
        // The cast matters where char is signed: byte 0xff would otherwise compare as -1 against
        // VTK's 255.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(view.colours[i], static_cast<unsigned char>(kBytes[i])) << name << " colour " << i;
    }
    // An empty view is also what ReadWithVtk returns for a refused file. Its own check on the
    // reader's result is what shows that this file was really accepted.
    const VtkView empty = ReadWithVtk(Path("empty.vtk"));
    EXPECT_TRUE(empty.coordinates.empty());
    EXPECT_TRUE(empty.lines.empty());
}

TEST_F(FibersTest, RoundTrips)
{
    CFibers ascii(Write("set.vtk", kAsciiSet));
    ascii.SaveAllFibers(Path("b.vtk"), false);
    CFibers binary(Path("b.vtk"));
    EXPECT_EQ(FibersOf(binary), FibersOf(ascii));
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(binary.GetPointCoords(i), ascii.GetPointCoords(i));
        // One side computes the byte from a float and the other read it from the file, so this
        // ties the accessor's conversion to the writer's.
        EXPECT_EQ(binary.GetPointColorBinary(i), ascii.GetPointColorBinary(i));
        const ZRN::Vector3D<unsigned char>& b = binary.GetPointColorBinary(i);
        // In a binary set the float colour is derived from the byte: point 3 gives 127 / 255,
        // about 0.498, and not the 0.5 of the text source.
        EXPECT_EQ(binary.GetPointColorAscii(i), PointCoordType(static_cast<float>(b.x / 255.0),
                                                               static_cast<float>(b.y / 255.0),
                                                               static_cast<float>(b.z / 255.0)));
    }
    // The rounding to bytes happens once, at the first binary save. From then on bytes are read
    // and written as they are, so a second save must match the first exactly.
    binary.SaveAllFibers(Path("b2.vtk"), false);
    EXPECT_EQ(ReadFile(Path("b2.vtk")), ReadFile(Path("b.vtk")));
}

// Builds the shared set through VTK's own classes, so that the reader also meets files that the
// library's writers did not make. storage32 sets the width of the cell ids that VTK holds.
vtkSmartPointer<vtkPolyData> VtkFiberSet(bool storage32)
{
    auto polyData = vtkSmartPointer<vtkPolyData>::New();
    vtkNew<vtkPoints> points;
    for (std::size_t i = 0; i < kCoordinates.size(); i += 3)
        points->InsertNextPoint(kCoordinates[i], kCoordinates[i + 1], kCoordinates[i + 2]);
    polyData->SetPoints(points);
    vtkNew<vtkCellArray> lines;
    // This has to come before the first cell is inserted, because switching the storage erases the
    // cells already held.
    if (storage32)
        lines->Use32BitStorage();
    const vtkIdType first[] = {0, 1, 2}, second[] = {3, 4};
    lines->InsertNextCell(3, first);
    lines->InsertNextCell(2, second);
    polyData->SetLines(lines);
    vtkNew<vtkUnsignedCharArray> colours;
    colours->SetName("pointColor");
    colours->SetNumberOfComponents(3);
    // InsertNextTuple3 takes doubles, so the bytes are made unsigned first. A signed char would
    // hand over -1 in place of 255.
    for (int i = 0; i < 5; ++i)
        colours->InsertNextTuple3(static_cast<unsigned char>(kBytes[3 * i]),
                                  static_cast<unsigned char>(kBytes[3 * i + 1]),
                                  static_cast<unsigned char>(kBytes[3 * i + 2]));
    // Unsigned char scalars are what VTK's legacy writer puts out as COLOR_SCALARS, the block
    // CFibers takes its colours from.
    polyData->GetPointData()->SetScalars(colours);
    return polyData;
}

TEST_F(FibersTest, ReadsFilesWrittenByVtkInBothLayouts)
{
    struct
    {
        const char* name;
        // classic selects the older layout with a size before each fibre (the names ending in 42);
        // the others hold OFFSETS and CONNECTIVITY. storage32 changes the integer width in the
        // binary file.
        bool binary, classic, storage32;
    } variants[] = {{"ascii51", false, false, false}, {"binary51", true, false, false},
                    {"binary51int", true, false, true}, {"ascii42", false, true, false},
                    {"binary42", true, true, false}};
    for (const auto& v : variants)
    {
        const std::string path = Path(std::string(v.name) + ".vtk");
        ASSERT_TRUE(zrn_test::WriteWithVtk(VtkFiberSet(v.storage32), path, v.binary, v.classic));
        CFibers fibers(path);
        EXPECT_EQ(FibersOf(fibers), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}})) << v.name;
        ASSERT_EQ(fibers.GetNumPoints(), 5) << v.name;
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(fibers.GetPointCoords(i), PointCoordType(kCoordinates[3 * i], kCoordinates[3 * i + 1],
                                                                kCoordinates[3 * i + 2]))
                << v.name;
            const PointCoordType& c = fibers.GetPointColorAscii(i);
            // The tolerance allows for colours printed as decimals: rounding to six digits shifts
            // a value by up to 0.0000005.
            EXPECT_NEAR(c.z, static_cast<unsigned char>(kBytes[3 * i + 2]) / 255.0, 1e-6) << v.name;
            // Exact bytes are only asked of the binary files. In text, 127 / 255 printed as
            // 0.498039 and multiplied by 255 gives 126.99995, which truncates to 126.
            if (v.binary)
            {
                EXPECT_EQ(fibers.GetPointColorBinary(i).z, static_cast<unsigned char>(kBytes[3 * i + 2])) << v.name;
            }
        }
    }
}

// VTK saves an empty set as "POINTS 0 float" and no cell block at all; a
// missing POINTS or LINES keyword leaves that count at 0.
TEST_F(FibersTest, MissingKeywordsLeaveCountsAtZero)
{
    for (const zrn_test::WriterLayout& layout : zrn_test::kWriterLayouts)
    {
        const std::string path = Path(std::string("empty") + layout.name + ".vtk");
        vtkNew<vtkPolyData> empty;
        ASSERT_TRUE(zrn_test::WriteWithVtk(empty, path, layout));
        // Guards the premise of the test: the file must really have the form described above, or
        // the zero counts below would show nothing about it.
        ASSERT_NE(ReadFile(path).find("POINTS 0 float"), std::string::npos);
        CFibers fibers(path);
        EXPECT_EQ(fibers.GetNumPoints(), 0) << layout.name;
        EXPECT_EQ(fibers.GetNumFibers(), 0) << layout.name;
    }
    CFibers noLines(Write("nolines.vtk", kHeaderAscii + kPointsText));
    EXPECT_EQ(noLines.GetNumPoints(), 5);
    EXPECT_EQ(noLines.GetNumFibers(), 0);
    CFibers nothing(Write("nothing.vtk", kHeaderBinary));
    EXPECT_EQ(nothing.GetNumPoints(), 0);
    EXPECT_EQ(nothing.GetNumFibers(), 0);
}

TEST_F(FibersTest, LayoutVariantsOfTheFormat)
{
    // Any third line without "ASCII" or "ascii" selects the BINARY reader.
    for (const char* type : {"binary", "BINARY", "whatever"})
    {
        std::string content = BinarySet(kBinaryColourBlock);
        // The first BINARY in the content is the third header line, so the replacement changes
        // only the type word and leaves the data blocks as they are.
        content.replace(content.find("BINARY"), 6, type);
        CFibers fibers(Write("typed.vtk", content));
        EXPECT_EQ(fibers.GetPointColorBinary(4).z, 0x99) << type;
    }
    // Several coordinates per line, as VTK writes them.
    CFibers packed(Write("packed.vtk", kHeaderAscii + "POINTS 5 float\n0 0 0 1 0 0 3 0 0\n0 2.5 -1 0 0 1\n" +
                                           kLinesText + kColoursText));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(packed.GetPointCoords(i), PointCoordType(kCoordinates[3 * i], kCoordinates[3 * i + 1],
                                                            kCoordinates[3 * i + 2]));
    // A CELL_DATA block before the colours is skipped.
    CFibers cellData(Write("cells.vtk", BinarySet("CELL_DATA 2\nCOLOR_SCALARS c 3\nabcdef\n" + kBinaryColourBlock)));
    // The skipped block holds 2 cells of 3 bytes, the six letters. A reader that took the first
    // COLOR_SCALARS it met would return 'a' (0x61) here.
    EXPECT_EQ(cellData.GetPointColorBinary(0).x, 0xff);
    // The 5.1 layout in ASCII.
    CFibers offsets(Write("offsets.vtk", kHeaderAscii5 + kPointsText +
                                             "LINES 3 5\nOFFSETS vtktypeint64\n0 3 5\nCONNECTIVITY vtktypeint64\n"
                                             "0 1 2 3 4\n" + kColoursText));
    // The first number after LINES counts offsets, one more than there are fibres. Fibre k takes
    // the ids from offset k up to, but not including, offset k + 1: offsets 0 3 5 give ids 0 to 2
    // and 3 to 4.
    EXPECT_EQ(FibersOf(offsets), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(offsets.GetPointColorBinary(4), ZRN::Vector3D<unsigned char>(51, 102, 153));
    // The cell array type words VTK reads, by the width they have in BINARY.
    const std::string binaryPoints = kHeaderBinary5 + "POINTS 5 float\n" + BigEndianFloats(kCoordinates) + "\n";
    // Here the three offsets take 12 bytes, against 24 for the type word long below. A wrong width
    // would make the reader look for CONNECTIVITY in the wrong place.
    CFibers idType(Write("idtype.vtk", binaryPoints + "LINES 3 5\nOFFSETS vtkidtype\n" + BigEndianInts({0, 3, 5}) +
                                           "\nCONNECTIVITY vtkidtype\n" + BigEndianInts({0, 1, 2, 3, 4}) + "\n"));
    EXPECT_EQ(FibersOf(idType), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}}));
    CFibers wide(Write("long.vtk", binaryPoints + "LINES 3 5\nOFFSETS long\n" + BigEndianInt64s({0, 3, 5}) +
                                       "\nCONNECTIVITY long\n" + BigEndianInt64s({0, 1, 2, 3, 4}) + "\n"));
    EXPECT_EQ(FibersOf(wide), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}}));
    // A point data block of another kind leaves the colours zero.
    CFibers scalars(Write("scalars.vtk", kHeaderAscii + kPointsText + kLinesText +
                                             "POINT_DATA 5\nSCALARS fa float\nLOOKUP_TABLE default\n1 2 3 4 5\n"));
    EXPECT_EQ(scalars.GetPointColorBinary(0), ZRN::Vector3D<unsigned char>());
    // BINARY double coordinates are kept as floats.
    std::string doubles;
    // Writes the bytes of each double from last to first, which gives the big-endian order of the
    // format on a little-endian host.
    for (double v : {0.1, -2.5, 1e30})
        for (int k = 7; k >= 0; --k)
            doubles += static_cast<char>(reinterpret_cast<const unsigned char*>(&v)[k]);
    CFibers wideCoordinates(Write("double.vtk", kHeaderBinary + "POINTS 1 double\n" + doubles + "\n"));
    EXPECT_EQ(wideCoordinates.GetPointCoords(0), PointCoordType(0.1f, -2.5f, 1e30f));
}

TEST_F(FibersTest, MissingColourBlocks)
{
    CFibers ascii(Write("plain.vtk", kHeaderAscii + kPointsText + kLinesText));
    EXPECT_EQ(ascii.GetPointColorAscii(0), PointCoordType());
    ascii.SaveAllFibers(Path("plain.txt.vtk"), true);
    // A text set without colours is saved as text without a POINT_DATA block. The binary writer
    // below does write one, filled with 15 zero bytes.
    EXPECT_EQ(ReadFile(Path("plain.txt.vtk")), kHeaderAscii + kPointsText + kLinesText);
    ascii.SaveAllFibers(Path("plain.bin.vtk"), false);
    EXPECT_EQ(ReadFile(Path("plain.bin.vtk")),
              BinarySet("POINT_DATA 5\nCOLOR_SCALARS  pointColor 3\n" + std::string(15, '\0')));

    CFibers binary(Write("plain.bin2.vtk", BinarySet("")));
    EXPECT_EQ(binary.GetPointColorBinary(0), ZRN::Vector3D<unsigned char>());
    // A binary source behaves differently from a text one: with no colours in the file, the text
    // output still has a colour block, all zeros.
    binary.SaveAllFibers(Path("zeros.txt.vtk"), true);
    EXPECT_EQ(ReadFile(Path("zeros.txt.vtk")),
              kHeaderAscii + kPointsText + kLinesText + "POINT_DATA 5\nCOLOR_SCALARS  pointColor 3\n" +
                  "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n");
}

TEST_F(FibersTest, ColourBytesFromFloats)
{
    // Colours above 1 in red are taken as bytes already.
    CFibers bytes(Write("bytes.vtk", kHeaderAscii + kPointsText + kLinesText +
                                         "POINT_DATA 5\nCOLOR_SCALARS  pointColor 3\n200 300 0.5\n0 0 0\n0 0 0\n"
                                         "0 0 0\n0 0 0\n"));
    bytes.SaveAllFibers(Path("b.vtk"), false);
    // Red is 200, above 1, so no component of this point is scaled, not even the 0.5 in blue. Each
    // is truncated to its low 8 bits: 300 - 256 = 44, and 0.5 becomes 0.
    EXPECT_EQ(CFibers(Path("b.vtk")).GetPointColorBinary(0), ZRN::Vector3D<unsigned char>(200, 44, 0));

    // Otherwise times 255, truncated, low 8 bits; non-finite gives 0.
    CFibers scaled(Write("scaled.vtk", kAsciiSet));
    const float inf = std::numeric_limits<float>::infinity();
    struct
    {
        float value;
        // Worked through: -1.5 * 255 = -382.5 truncates to -382, and adding 512 gives 130. 2 * 255
        // = 510, less 256, is 254. For 1e10 the product is a multiple of 256, so its low byte is
        // 0.
        unsigned char byte;
    } cases[] = {{std::nanf(""), 0}, {inf, 0}, {-inf, 0}, {-1.5f, 130}, {2.0f, 254}, {1e10f, 0}, {0.5f, 127},
                 {-0.001f, 0}, {1.0f, 255}};
    for (const auto& c : cases)
    {
        // Red stays 0 so that the scaling branch is taken; 2.0 in red would mark the colour as
        // bytes already. The accessor returns a reference, so the loaded set is changed in place,
        // and each round overwrites the same file.
        scaled.GetPointColorAscii(0) = PointCoordType(0, c.value, c.value);
        scaled.SaveAllFibers(Path("s.vtk"), false);
        EXPECT_EQ(CFibers(Path("s.vtk")).GetPointColorBinary(0).y, c.byte) << c.value;
    }
}

TEST_F(FibersTest, SubsetsKeepTheOrderTheyAreGiven)
{
    // Five fibres; fibre f has f + 1 points.
    std::ostringstream text;
    // 1 + 2 + 3 + 4 + 5 = 15 points, and with the five sizes 20 integers in LINES. The x of each
    // point is its id, so a saved file shows which point it was copied from.
    text << kHeaderAscii << "POINTS 15 float\n";
    for (int i = 0; i < 15; ++i)
        text << i << " 0 0\n";
    text << "LINES 5 20\n";
    // next runs on across the fibres, so no point is shared. Fibre 1 starts at point 1 and fibre 4
    // at point 10, the x values looked for below.
    for (int f = 0, next = 0; f < 5; ++f)
    {
        text << f + 1 << " ";
        for (int k = 0; k <= f; ++k)
            text << next++ << " ";
        text << "\n";
    }
    CFibers fibers(Write("five.vtk", text.str()));
    // The set iterates as 1, 4 whatever the order in the braces, so fibre 1 is written first. The
    // vector below keeps 4, 1, 4 with its duplicate, giving 5 + 2 + 5 = 12 points.
    std::set<int> set{4, 1};
    fibers.SaveFibers(set, Path("set.vtk"));
    CFibers fromSet(Path("set.vtk"));
    EXPECT_EQ(FibersOf(fromSet), (std::vector<std::vector<int>>{{0, 1}, {2, 3, 4, 5, 6}}));
    EXPECT_EQ(fromSet.GetPointCoords(0).x, 1.0f); // fibre 1 first
    const std::vector<int> vector{4, 1, 4};
    fibers.SaveFibers(vector, Path("vector.vtk"));
    CFibers fromVector(Path("vector.vtk"));
    EXPECT_EQ(fromVector.GetNumFibers(), 3);
    EXPECT_EQ(fromVector.GetNumPoints(), 12);
    EXPECT_EQ(fromVector.GetPointCoords(0).x, 10.0f); // fibre 4 first
}

TEST_F(FibersTest, LabelledSaveWithoutLabels)
{
    CFibers fibers(Write("set.vtk", kAsciiSet));
    // The child is used to capture the progress text. The file it writes lands in the test's
    // directory, where the parent can read it afterwards.
    const ChildResult child = RunInChild([&] { fibers.SaveFibersWithLabel(Path("l.vtk"), 3); });
    EXPECT_EQ(child.out, "Saving fibers labeled with 3...done.\n");
    // With no labels loaded no fibre matches, so LINES is empty, yet all points and colours are
    // still written. The blank lines are part of the exact output.
    EXPECT_EQ(ReadFile(Path("l.vtk")), kHeaderAscii + kPointsText + "LINES 0 0\n\n\n" + kColoursText);
}

TEST_F(FibersTest, CopiesAndByteOrder)
{
    CFibers original(Write("set.vtk", kAsciiSet));
    CFibers copy(original);
    // Starts as an empty set, so the assignment has to bring over the points, fibres and counts
    // and cannot pass by leaving old state in place.
    CFibers assigned(Write("other.vtk", kHeaderAscii + "POINTS 0 float\nLINES 0 0\n"));
    assigned = original;
    PointCoordType moved(7, 7, 7);
    copy.SetPointCoords(0, moved);
    // The two copies are changed in different parts, a coordinate in one and a fibre's id list in
    // the other. A copy that shared either with the original would show in the checks that follow.
    assigned.GetFiber(0).push_back(4);
    EXPECT_EQ(original.GetPointCoords(0), PointCoordType());
    EXPECT_EQ(original.GetFiberSize(0), 3);
    EXPECT_EQ(assigned.GetNumPoints(), 5);

    copy.SwapEndians();
    float swapped;
    const float seven = 7.0f;
    unsigned char bytes[4];
    std::memcpy(bytes, &seven, 4);
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
    std::memcpy(&swapped, bytes, 4);
    // Compares bits, not values: reversed bytes may form any float pattern, and a NaN would not
    // even equal itself.
    EXPECT_EQ(std::memcmp(&copy.GetPointCoords(0).x, &swapped, 4), 0);
    // Ids are swapped as 4-byte integers: 3 is 00 00 00 03, which reversed reads 03 00 00 00, or 3
    // << 24.
    EXPECT_EQ(copy.GetFiber(1)[0], 3 << 24);
    copy.SwapEndians();
    EXPECT_EQ(copy.GetPointCoords(0), moved);

    // One point in fibre 0: no spacing, resolution 0.
    CFibers single(Write("single.vtk", kHeaderAscii + kPointsText + "LINES 2 5\n1 0\n2 1 2\n"));
    // Fibre 1 does have two points with a spacing, so the 0 shows that the resolution is taken
    // from fibre 0 alone.
    EXPECT_EQ(single.GetResolution(), 0.0f);
}

// Coordinates as text: the reader takes exactly what stream extraction takes.
TEST_F(FibersTest, NumbersReadAsStreamExtractionReadsThem)
{
    const char* accepted[] = {"1.5e3 +2 -0", ".5 5. 1e-50", "1E+2 007 -1.25e-3", "3.4028235e38 1e-45 0.1"};
    for (const char* coordinates : accepted)
    {
        std::istringstream stream(coordinates);
        float x, y, z;
        // The stream must accept the text first, as x, y and z are the reference values for the
        // comparison below.
        ASSERT_TRUE(stream >> x >> y >> z) << coordinates;
        CFibers fibers(Write("n.vtk", kHeaderAscii + "POINTS 1 float\n" + coordinates + "\nLINES 0 0\n"));
        const PointCoordType& p = fibers.GetPointCoords(0);
        // Comparing bits also tells -0 from 0, which == would treat as equal. The results are
        // joined with |, so the sum is 0 only if all three coordinates match.
        EXPECT_EQ(std::memcmp(&p.x, &x, 4) | std::memcmp(&p.y, &y, 4) | std::memcmp(&p.z, &z, 4), 0) << coordinates;
    }
    const char* refused[] = {"1e39 0 0", "nan 0 0", "inf 0 0", "0x10 0 0", "1e 0 0", ". 0 0", "- 0 0"};
    for (const char* coordinates : refused)
    {
        std::istringstream stream(coordinates);
        float x, y, z;
        EXPECT_FALSE(stream >> x >> y >> z) << coordinates;
        const std::string path = Write("bad.vtk", kHeaderAscii + "POINTS 1 float\n" + coordinates + "\nLINES 0 0\n");
        // The constructor ends the process on a bad file, so it runs in a child and the test goes
        // on with the next text.
        const ChildResult child = RunInChild([&] { CFibers fibers(path); });
        EXPECT_EQ(child.exitCode, 1) << coordinates;
        EXPECT_NE(child.err.find("POINTS: bad value"), std::string::npos) << child.err;
    }
    // Each whitespace-separated word is one number or none, where stream
    // extraction would split it.
    for (const char* coordinates : {"1-2 3", "4.5.5 6"})
    {
        // Stream extraction would find three numbers in each text: 1, -2, 3 and 4.5, .5, 6. Taken
        // as words there are only two, and the first is no number.
        const std::string path = Write("bad.vtk", kHeaderAscii + "POINTS 1 float\n" + coordinates + "\nLINES 0 0\n");
        const ChildResult child = RunInChild([&] { CFibers fibers(path); });
        EXPECT_EQ(child.exitCode, 1) << coordinates;
        EXPECT_NE(child.err.find("POINTS: bad value"), std::string::npos) << child.err;
    }
    // A file far larger than the reader's buffer: numbers cut at every refill.
    std::ostringstream text;
    const int count = 120000;
    text << kHeaderAscii << "POINTS " << count << " float\n";
    for (int i = 0; i < count; ++i)
        text << (i * 0.731 - 4000) << " " << i << " " << -1.0 / (i + 1) << "\n";
    text << "LINES 0 0\n";
    CFibers large(Write("large.vtk", text.str()));
    // Skips the header and the POINTS line: the first "float" ends that line, and 6 is the length
    // of the word with its newline. Expected values come from the printed text, not from the
    // formulas, since printing rounds them.
    std::istringstream stream(text.str().substr(text.str().find("float\n") + 6));
    for (int i = 0; i < count; ++i)
    {
        PointCoordType expected;
        stream >> expected.x >> expected.y >> expected.z;
        // ASSERT stops at the first mismatch; a reader that slipped by one value would otherwise
        // report nearly every point.
        ASSERT_EQ(large.GetPointCoords(i), expected) << "point " << i;
    }
}

TEST_F(FibersTest, HostileFilesEndWithAMessage)
{
    const std::string binaryPoints = kHeaderBinary + "POINTS 5 float\n" + BigEndianFloats(kCoordinates) + "\n";
    struct
    {
        const char* name;
        std::string content;
        const char* err; // expected in the error stream; empty: the output stream holds the byte-order message
    } cases[] = {
        {"negative count", kHeaderAscii + "POINTS -5 float\n", "bad number of points '-5'"},
        {"huge count", kHeaderAscii + "POINTS 1000000000 float\n0 0 0\n",
         "POINTS block truncated: declared 1000000000 points, file holds 1"},
        {"bad number", kHeaderAscii + "POINTS 1 float\n0 x 0\n", "POINTS: bad value 'x' (value 2 of 3)"},
        {"nan", kHeaderAscii + "POINTS 1 float\n0 nan 0\n", "POINTS: bad value 'nan' (value 2 of 3)"},
        {"binary nan", kHeaderBinary + "POINTS 2 float\n" +
                           BigEndianFloats({0, 0, 0, 1, std::numeric_limits<float>::quiet_NaN(), 0}),
         "POINTS: coordinate 5 of 6 is not finite"},
        {"binary infinity", kHeaderBinary + "POINTS 1 float\n" +
                                BigEndianFloats({0, 0, -std::numeric_limits<float>::infinity()}),
         "POINTS: coordinate 3 of 3 is not finite"},
        {"int32 word", kHeaderAscii5 + kPointsText + "LINES 2 2\nOFFSETS vtktypeint32\n0 2\n",
         "LINES OFFSETS: unsupported data type 'vtktypeint32'"},
        {"truncated points", kHeaderAscii + "POINTS 5 float\n0 0 0\n1 0", "POINTS block truncated: declared 5 points"},
        {"truncated lines", kHeaderAscii + kPointsText + "LINES 2 7\n3 0 1 2\n",
         "LINES block truncated: declared 7 values, file holds 4"},
        {"negative size", kHeaderAscii + kPointsText + "LINES 1 2\n-1 0\n", "LINES: cell 0 has -1 point ids, at least 0 needed"},
        {"id out of range", kHeaderAscii + kPointsText + "LINES 2 7\n3 0 1 2\n2 3 9\n",
         "point id 9 out of range: the file has 5 points"},
        {"negative id", kHeaderAscii + kPointsText + "LINES 1 3\n2 -1 0\n", "LINES: negative point id -1"},
        {"truncated colours", kAsciiSet.substr(0, kAsciiSet.size() - 8), "COLOR_SCALARS pointColor block truncated: declared 5 tuples, file holds 4"},
        {"bad offsets", kHeaderAscii5 + kPointsText + "LINES 3 5\nOFFSETS vtktypeint64\n0 4 3\nCONNECTIVITY vtktypeint64\n",
         "LINES: cell 1 has -1 point ids, at least 0 needed"},
        {"offsets past the ids", kHeaderAscii5 + kPointsText +
                                     "LINES 2 2\nOFFSETS vtktypeint64\n0 3\nCONNECTIVITY vtktypeint64\n0 1\n",
         "LINES: offset 3 beyond the declared connectivity size 2"},
        {"truncated binary points", kHeaderBinary + "POINTS 5 float\n" + std::string(24, '\0'),
         "POINTS block truncated: declared 5 points, file holds 2"},
        // A whole block whose first count is out of the bounds of a fibre.
        {"size 10000000", binaryPoints + "LINES 1 3\n" + BigEndianInts({10000000, 0, 0}),
         "LINES: cell 0 runs past the declared size 3"},
        {"size 10000001", binaryPoints + "LINES 1 3\n" + BigEndianInts({10000001, 0, 0}), ""},
        {"size -1", binaryPoints + "LINES 1 3\n" + BigEndianInts({-1, 0, 0}), ""},
        {"binary id out of range", binaryPoints + "LINES 1 3\n" + BigEndianInts({2, 0, 5}),
         "point id 5 out of range: the file has 5 points"},
        {"binary 64-bit id out of range",
         kHeaderBinary5 + "POINTS 5 float\n" + BigEndianFloats(kCoordinates) + "\nLINES 2 2\nOFFSETS vtktypeint64\n" +
             BigEndianInt64s({0, 2}) + "\nCONNECTIVITY vtktypeint64\n" + BigEndianInt64s({0, 1LL << 40}),
         "point id 1099511627776 out of range: the file has 5 points"},
        {"truncated binary colours", BinarySet(kBinaryColourBlock.substr(0, kBinaryColourBlock.size() - 1)),
         "COLOR_SCALARS pointColor block truncated: declared 5 tuples, file holds 4"},
    };
    // Each case overwrites the same file. The 64-bit id 1 << 40 has only zeros in its low 32 bits,
    // so a reader that narrowed it to int before the range check would take it for the valid id 0.
    for (const auto& c : cases)
    {
        const std::string path = Write("hostile.vtk", c.content);
        const ChildResult child = RunInChild([&] { CFibers fibers(path); });
        // Checked apart from the exit code because a child killed by a signal, as after a crash,
        // has not exited at all.
        EXPECT_TRUE(child.exited) << c.name;
        EXPECT_EQ(child.exitCode, 1) << c.name;
        if (*c.err)
        {
            // rfind with position 0 only matches at the start, so the message must begin with this
            // prefix; the detail may follow anywhere after it.
            EXPECT_EQ(child.err.rfind("Bad fibre file " + path + ": ", 0), 0u) << c.name << ": " << child.err;
            EXPECT_NE(child.err.find(c.err), std::string::npos) << c.name << ": " << child.err;
            EXPECT_EQ(child.out, "") << c.name;
        }
        else
        {
            // These are the counts a file of the wrong byte order would show: -1 and 10000001 fall
            // outside the bounds of a fibre. 10000000 is still inside, so that case gets past this
            // check and fails on the declared size instead.
            EXPECT_EQ(child.out, "Byte order error, you need to change the swap setting.\n") << c.name;
            EXPECT_EQ(child.err, "") << c.name;
        }
        std::string problem;
        // The check must refuse the same files as the constructor, but by returning false, so it
        // can run in the test process itself.
        EXPECT_FALSE(ZRN::CheckFiberFile(path, problem)) << c.name;
    }
    const ChildResult missing = RunInChild([&] { CFibers fibers(Path("missing.vtk")); });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Error while opening file :" + Path("missing.vtk") + "\n");
}

// A FIFO or a directory is refused as a file that cannot be opened, without
// waiting for a writer (the child's alarm ends a read that blocks).
TEST_F(FibersTest, FilesThatAreNotRegularAreRefusedAtOnce)
{
    ASSERT_EQ(mkfifo(Path("fifo.vtk").c_str(), 0600), 0);
    for (const std::string& path : {Path("fifo.vtk"), Path("")})
    {
        const ChildResult child = RunInChild([&] {
            // Opening a FIFO for reading normally waits for a writer, and none comes here. After
            // 10 seconds the alarm's signal kills the child, so exited is false and the test fails
            // instead of hanging.
            alarm(10);
            CFibers fibers(path);
        });
        EXPECT_TRUE(child.exited) << path;
        EXPECT_EQ(child.exitCode, 1) << path;
        EXPECT_EQ(child.err, "Error while opening file :" + path + "\n");
        std::string problem;
        EXPECT_FALSE(ZRN::CheckFiberFile(path, problem));
        EXPECT_EQ(problem, "Error while opening file :" + path);
    }
}

TEST_F(FibersTest, BadIdsAreFatal)
{
    CFibers fibers(Write("set.vtk", kAsciiSet));
    // Shows that 1 is the last valid id. The upper bound named in the messages is exclusive: with
    // two fibres, id 2 is itself refused.
    EXPECT_EQ(fibers.GetFiber(1).size(), 2u);
    struct
    {
        std::function<void()> call;
        std::string err;
    } cases[] = {
        {[&] { fibers.GetFiber(2); }, "Wrong fiber id: 2\nShould be within the range of 0 and 2"},
        {[&] { fibers.GetPointCoords(-1); }, "Wrong point id: -1\nShould be within the range of 0 and 5"},
        {[&] {
             PointCoordType p;
             fibers.SetPointCoords(5, p);
         },
         "Wrong point id: 5\nShould be within the range of 0 and 5"},
        {[&] {
             // The valid id 0 comes before the bad 7, so a writer that checked ids only as it
             // reached them could already have written part of the file.
             std::list<int> ids{0, 7};
             fibers.SaveFibers(ids, Path("never.vtk"), true);
         },
         "Wrong fiber id: 7\nShould be within the range of 0 and 2"},
    };
    for (const auto& c : cases)
    {
        const ChildResult child = RunInChild(c.call);
        EXPECT_EQ(child.exitCode, 1);
        EXPECT_EQ(child.err, c.err);
    }
    // An empty result means that no content reached the file, although fibre 0 could have been
    // written: the ids are checked before any output.
    EXPECT_EQ(ReadFile(Path("never.vtk")), "");
}

} // namespace
