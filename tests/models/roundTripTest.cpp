// Every writer of the library, and VTK's own legacy writer, before three
// judges: the check in front of VTK accepts the file, VTK's reader reads
// what was written, and our own reader (the fibre reader, or the surface
// model) reads it back to the same contents. Each row is a writer and what
// its file holds; the readers run in forked children, since a reader that
// fails ends the process or crashes it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <vtkAbstractArray.h>
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkDataWriter.h>
#include <vtkFieldData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>
#include <vtkSphereSource.h>
#include <vtkStringArray.h>

#include "fibers.h"
#include "joint/jointTestSupport.h"
#include "jointModel.h"
#include "legacyPolyData.h"
#include "modelsTestSupport.h"
#include "support/bigEndian.h"
#include "support/caseNames.h"
#include "support/childRun.h"
#include "support/files.h"
#include "support/tempDir.h"
#include "triSurface.h"
#include "velmorCommon.h"

using ZRN::CFibers;
using ZRN::CTriSurface;
using ZRN::PointCoordType;
using zrn_test::ChildResult;

namespace
{

// ---------------------------------------------------------------- contents

enum class CellKind
{
    Verts,
    Lines,
    Polys
};

// The ids index the points of the same Contents. The list may be empty: a fibre without points is
// still a cell, and the descriptions show it as one.
struct Cell
{
    CellKind kind;
    std::vector<int> ids;
};

// Where VTK's writer puts an array of a fixture: a plain array, or the
// scalars or normals of its data section.
enum class Attribute
{
    // The attribute steers PolyDataOf alone. No description prints it, so an array written as
    // scalars and read back as a plain array of the same name still compares equal.
    None,
    Scalars,
    Normals
};

// One data array as a file should hold it. Either numbers or strings is filled and the other stays
// empty, because DescribeWritten puts both into one list of values.
struct Array
{
    std::string location; // "point", "cell" or "field"
    std::string name;
    // VTK_STRING makes the tuple count come from strings instead of numbers, and PolyDataOf hands
    // the constant to VTK to create an array of that type.
    int type; // VTK_UNSIGNED_CHAR, VTK_INT, VTK_FLOAT, VTK_DOUBLE or VTK_STRING
    // Must not be zero, since the tuple count is found by dividing by it.
    int components;
    // Flat, tuple after tuple: with 3 components, value 7 is component 1 of tuple 2 (7 / 3 and 7 %
    // 3).
    std::vector<double> numbers;
    std::vector<std::string> strings;
    Attribute attribute;
};

// What a file holds: its points, its cells (vertices, then lines, then
// polygons) and the arrays VTK reads from it.
struct Contents
{
    std::vector<PointCoordType> points;
    // The order within one kind matters, as the descriptions list cells in sequence and readers
    // hand them back in file order.
    std::vector<Cell> cells;
    // May stand in any order, since DescribeArrays sorts before comparing.
    std::vector<Array> arrays;
};

// What the surface model's text scans find.
enum class ScanKind
{
    PointScalar, // ReadPointDataScalar into the named array
    PointLabel,  // ReadPointLabel
    CellLabel,   // ReadCellLabel
    PointColor   // ReadPointColor
};

// Serves as expectation and as result: a row fills in the values it expects, and SurfaceView
// replaces them in its own copy with what the model found.
struct Scan
{
    ScanKind kind;
    std::string name;
    std::vector<double> values; // colours as r, g, b of each vertex in turn
};

// ---------------------------------------------------------------- descriptions
// Every reader's view of a file becomes one text, so that a mismatch shows
// as a readable difference. Numbers are written with six significant digits,
// as the ASCII writers write them.

std::string Number(double value)
{
    // The longest text "%g" gives for a finite double, such as -1.79769e+308, has 13 characters,
    // so the buffer has room to spare. Six digits also hide the float rounding: the float nearest
    // 0.2 is about 0.200000003 and prints as 0.2, as the double does.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const char* KindName(CellKind kind)
{
    switch (kind)
    {
    case CellKind::Verts:
        return "vertex";
    case CellKind::Lines:
        return "line";
    case CellKind::Polys:
        return "polygon";
    }
    // Reached only with a value outside the enumeration; the switch returns for every enumerator.
    return "";
}

void DescribePoints(std::ostream& out, const std::vector<PointCoordType>& points)
{
    // The count comes first, so an empty set still leaves a trace ("points 0") and a lost point
    // shows in the first line of a mismatch.
    out << "points " << points.size() << "\n";
    for (const PointCoordType& p : points)
        out << Number(p.x) << " " << Number(p.y) << " " << Number(p.z) << "\n";
}

void DescribeCell(std::ostream& out, const char* kind, const std::vector<int>& ids)
{
    out << kind << " " << ids.size() << ":";
    for (int id : ids)
        out << " " << id;
    out << "\n";
}

void DescribeCells(std::ostream& out, const std::vector<Cell>& cells, const std::set<CellKind>& kinds)
{
    // Goes through the kinds in the order in which DescribeVtk visits VTK's cell blocks. Both
    // texts must group cells the same way, or equal files would compare as different.
    for (CellKind kind : {CellKind::Verts, CellKind::Lines, CellKind::Polys})
        if (kinds.count(kind))
            for (const Cell& cell : cells)
                if (cell.kind == kind)
                    DescribeCell(out, KindName(kind), cell.ids);
}

// Components and tuples are both in the text, so the same 12 values stored as 3 x 4 or as 1 x 12
// differ. An array without tuples still gives a line, ending in "3 x 0:" for colours.
std::string ArrayLine(const std::string& location, const std::string& name, int components, std::size_t tuples,
                      const std::vector<std::string>& values)
{
    std::string line =
        location + " array \"" + name + "\" " + std::to_string(components) + " x " + std::to_string(tuples) + ":";
    for (const std::string& value : values)
        line += " " + value;
    return line + "\n";
}

// Arrays in the order of location, then name: VTK keeps its own order.
void DescribeArrays(std::ostream& out, std::vector<std::pair<std::string, std::string>> lines)
{
    // Any location other than "point" or "cell" ranks last, which here means "field".
    const auto rank = [](const std::string& location) { return location == "point" ? 0 : location == "cell" ? 1 : 2; };
    // Within one location the whole lines are compared. They share the same beginning up to the
    // name, so this sorts by name. The vector came in by value, and the caller's order stays as it
    // was.
    std::sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
        return rank(a.first) != rank(b.first) ? rank(a.first) < rank(b.first) : a.second < b.second;
    });
    for (const auto& line : lines)
        out << line.second;
}

// The expected counterpart of DescribeVtk. The two texts are compared character by character, so a
// change of format belongs in the helpers they share, not in one of them.
std::string DescribeWritten(const Contents& c)
{
    std::ostringstream out;
    DescribePoints(out, c.points);
    DescribeCells(out, c.cells, {CellKind::Verts, CellKind::Lines, CellKind::Polys});
    std::vector<std::pair<std::string, std::string>> lines;
    for (const Array& a : c.arrays)
    {
        // Starts from the strings and appends the numbers; for a well-formed array one of the two
        // adds nothing.
        std::vector<std::string> values = a.strings;
        for (double v : a.numbers)
            values.push_back(Number(v));
        // For example, the 12 numbers of "Flow" with 3 components make 4 tuples, and an empty
        // colour array makes 0 / 3 = 0.
        const std::size_t tuples = (a.type == VTK_STRING ? a.strings.size() : a.numbers.size()) / a.components;
        lines.emplace_back(a.location, ArrayLine(a.location, a.name, a.components, tuples, values));
    }
    DescribeArrays(out, lines);
    return out.str();
}

void CollectArrays(vtkFieldData* data, const std::string& location,
                   std::vector<std::pair<std::string, std::string>>& lines)
{
    for (int i = 0; i < data->GetNumberOfArrays(); ++i)
    {
        // GetAbstractArray also returns string arrays, whereas GetArray gives null for them; the
        // field data "Subject" would be lost with the latter.
        vtkAbstractArray* array = data->GetAbstractArray(i);
        std::vector<std::string> values;
        // Runs over single values, not tuples. For numbers the flat index k is split into tuple
        // and component, which gives the same interleaved order as Array::numbers.
        for (vtkIdType k = 0; k < array->GetNumberOfValues(); ++k)
            if (auto* strings = vtkStringArray::SafeDownCast(array))
                values.push_back(strings->GetValue(k));
            else
                values.push_back(Number(vtkDataArray::SafeDownCast(array)->GetComponent(
                    k / array->GetNumberOfComponents(), static_cast<int>(k % array->GetNumberOfComponents()))));
        // An array may have no name in VTK, and a std::string must not be built from a null
        // pointer, so such an array is shown with an empty name.
        lines.emplace_back(location, ArrayLine(location, array->GetName() ? array->GetName() : "",
                                               array->GetNumberOfComponents(), array->GetNumberOfTuples(), values));
    }
}

// Turns what VTK's reader produced into the text that DescribeWritten builds from the expectation.
std::string DescribeVtk(vtkPolyData* data)
{
    std::ostringstream out;
    std::vector<PointCoordType> points;
    for (vtkIdType i = 0; i < data->GetNumberOfPoints(); ++i)
    {
        // GetPoint returns a pointer to storage that the next call may overwrite, so the three
        // coordinates are copied at once. They are narrowed to float, the precision the expected
        // points have.
        const double* p = data->GetPoint(i);
        points.emplace_back(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    }
    DescribePoints(out, points);
    // Strips are listed although no row expects any: a file whose polygons came back as strips
    // then shows up as a mismatch instead of as missing cells.
    const std::pair<vtkCellArray*, const char*> blocks[] = {{data->GetVerts(), "vertex"},
                                                            {data->GetLines(), "line"},
                                                            {data->GetPolys(), "polygon"},
                                                            {data->GetStrips(), "strip"}};
    for (const auto& block : blocks)
    {
        if (!block.first)
            continue;
        // NewIterator hands over an object the caller owns. TakeSmartPointer adopts that reference
        // without adding another, so the iterator is freed at the end of the block.
        auto cells = vtk::TakeSmartPointer(block.first->NewIterator());
        for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell())
        {
            vtkIdType size;
            const vtkIdType* ids;
            // The pointer belongs to the iterator or the cell array and may change when the
            // iterator moves on, so the ids are copied into a vector before the next step.
            cells->GetCurrentCell(size, ids);
            DescribeCell(out, block.second, std::vector<int>(ids, ids + size));
        }
    }
    std::vector<std::pair<std::string, std::string>> lines;
    // The three calls append to one list. Their order does not matter, as DescribeArrays ranks the
    // lines by location.
    CollectArrays(data->GetPointData(), "point", lines);
    CollectArrays(data->GetCellData(), "cell", lines);
    CollectArrays(data->GetFieldData(), "field", lines);
    DescribeArrays(out, lines);
    return out.str();
}

// The fibre reader's view: points, fibres and, where a row names them, the
// float colours.
std::string DescribeFibres(const std::vector<PointCoordType>& points, const std::vector<std::vector<int>>& fibres,
                           const std::vector<PointCoordType>& colours)
{
    std::ostringstream out;
    DescribePoints(out, points);
    for (const std::vector<int>& fibre : fibres)
        DescribeCell(out, "line", fibre);
    // With no colours the heading is left out as well. A set without points therefore gives the
    // same text whether or not colours were asked for.
    if (!colours.empty())
    {
        out << "colours\n";
        for (const PointCoordType& c : colours)
            out << Number(c.x) << " " << Number(c.y) << " " << Number(c.z) << "\n";
    }
    return out.str();
}

// The name stands for the scan; its kind is not written. Both sides list the scans in the order of
// the row, so the lines pair up.
std::string DescribeScan(const Scan& scan)
{
    std::string line = "scan \"" + scan.name + "\":";
    for (double v : scan.values)
        line += " " + Number(v);
    return line + "\n";
}

// The surface model's view: vertices, triangles and what the scans find.
std::string DescribeSurface(const std::vector<PointCoordType>& points, const std::vector<std::vector<int>>& triangles,
                            const std::vector<Scan>& scans)
{
    std::ostringstream out;
    DescribePoints(out, points);
    for (const std::vector<int>& triangle : triangles)
        DescribeCell(out, "polygon", triangle);
    // The scans follow in the order given, unlike the arrays of VTK's view, which are sorted.
    for (const Scan& scan : scans)
        out << DescribeScan(scan);
    return out.str();
}

// ---------------------------------------------------------------- readers in children

const unsigned kChildSeconds = 60;

// Runs describe in a forked child under a time limit; the text it returns
// comes back through a file, apart from whatever the reader prints.
std::string DescribeInChild(const std::string& path, const std::function<std::string()>& describe, ChildResult& child)
{
    // Both readers of a test use the same path, and so the same name for this file.
    const std::string described = path + ".described";
    // The child works on its own copy of the memory, so nothing it assigns reaches the parent; the
    // file carries the text across. The alarm is set inside the child and limits it alone: unless
    // SIGALRM is handled, a reader that hangs is ended by that signal after kChildSeconds.
    child = zrn_test::RunInChild([&] {
        ::alarm(kChildSeconds);
        zrn_test::WriteFile(described, describe());
    });
    const std::string text = zrn_test::ReadFile(described);
    // Removed at once, because the next reader uses the same name. If that reader crashed before
    // writing, text left by the previous one would otherwise be taken for its answer.
    std::remove(described.c_str());
    return text;
}

// Returns the text and, through child, how the process ended. A caller has to look at both, as a
// child that failed may leave no description.
std::string VtkView(const std::string& path, ChildResult& child)
{
    return DescribeInChild(
        path,
        [&] {
            vtkNew<vtkPolyDataReader> reader;
            reader->SetFileName(path.c_str());
            // Comes before Update, because the file is parsed there and later settings would not
            // affect what has been read.
            ZRN::ReadAllArrays(*reader);
            reader->Update();
            // A reader error becomes the description itself, so it appears as the actual value in
            // the comparison with the expected text.
            if (reader->GetErrorCode() != 0)
                return "VTK error code " + std::to_string(reader->GetErrorCode()) + "\n";
            return DescribeVtk(reader->GetOutput());
        },
        child);
}

// Without withColours the colour list stays empty and DescribeFibres leaves the block out,
// matching a row that names no colours.
std::string FibreView(const std::string& path, bool withColours, ChildResult& child)
{
    return DescribeInChild(
        path,
        [&] {
            // The set is built inside the child, so a file the reader cannot take ends that
            // process and not the test run.
            CFibers fibers(path);
            std::vector<PointCoordType> points, colours;
            for (int i = 0; i < fibers.GetNumPoints(); ++i)
            {
                points.push_back(fibers.GetPointCoords(i));
                if (withColours)
                    colours.push_back(fibers.GetPointColorAscii(i));
            }
            return DescribeFibres(points, zrn_test::FibersOf(fibers), colours);
        },
        child);
}

// The scans are taken by value: their values are cleared and filled again here, while the test
// still needs the expected ones for the comparison.
std::string SurfaceView(const std::string& path, std::vector<Scan> scans, ChildResult& child)
{
    return DescribeInChild(
        path,
        [&] {
            CTriSurface surface(path);
            std::vector<PointCoordType> points;
            std::vector<std::vector<int>> triangles;
            for (int i = 0; i < surface.GetNumOfPoints(); ++i)
                points.push_back(surface.GetPointCoords(i));
            for (int i = 0; i < surface.GetNumOfCells(); ++i)
            {
                const ZRN::CellType& c = surface.GetCell(i);
                // The three members of a cell are the vertex ids of a triangle, in stored order. A
                // changed winding, such as 0 2 1 for 0 1 2, counts as a difference.
                triangles.push_back({c.x, c.y, c.z});
            }
            for (Scan& scan : scans)
            {
                // Drops the expected values before reading. If they stayed, the findings would be
                // appended to them and even a correct file would fail.
                scan.values.clear();
                switch (scan.kind)
                {
                case ScanKind::PointScalar:
                    surface.ReadPointDataScalar(scan.name, -1);
                    for (float v : surface.GetPointDataScalar(scan.name))
                        scan.values.push_back(v);
                    break;
                case ScanKind::PointLabel:
                    surface.ReadPointLabel(scan.name, -1);
                    for (int v : surface.GetAllPointLabel())
                        scan.values.push_back(v);
                    break;
                case ScanKind::CellLabel:
                    surface.ReadCellLabel(scan.name, -1);
                    for (int v : surface.GetAllCellLabel())
                        scan.values.push_back(v);
                    break;
                case ScanKind::PointColor:
                    surface.ReadPointColor(scan.name, -1);
                    // Flattened to r, g, b per vertex, the order in which Flat lays out the
                    // expected colours.
                    for (const ZRN::VectorType& c : surface.GetAllPointColor())
                        scan.values.insert(scan.values.end(), {c.x, c.y, c.z});
                    break;
                }
            }
            return DescribeSurface(points, triangles, scans);
        },
        child);
}

// The exit code means something only when the child exited by itself; otherwise the signal tells
// the cause. A child that hit the time limit is reported with the number of SIGALRM.
std::string ChildFailure(const ChildResult& child)
{
    return child.exited ? "exit status " + std::to_string(child.exitCode) + ", stderr: " + child.err
                        : "signal " + std::to_string(child.signal) + ", stderr: " + child.err;
}

// ---------------------------------------------------------------- rows

enum class OwnReader
{
    Fibres,
    Surface
};

// One row of the test. The expectations are complete before any file exists, and write holds
// everything it needs by value, since it runs long after the function that built the row has
// returned.
struct RoundTripCase
{
    std::string name;
    // Writes the file at path; its sources, if any, go into dir.
    std::function<void(const std::string& dir, const std::string& path)> write;
    // Compared in full with VTK's view; for the own reader only the points and one kind of cell
    // are taken from it.
    Contents written;
    // Decides which cells count for the own reader: lines for Fibres, polygons for Surface. It
    // also decides whether fibreColours or scans is used.
    OwnReader own;
    // Fibre reader: the float colours it must give; empty: not compared.
    std::vector<PointCoordType> fibreColours;
    // Surface model: the scans and what they must find.
    std::vector<Scan> scans;
};

// GoogleTest finds this overload through the argument's type and prints the name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name;
}

// {1, 2, 3}, {4, 5, 6} becomes 1 2 3 4 5 6, the interleaved layout of Array::numbers and
// Scan::values.
std::vector<double> Flat(const std::vector<PointCoordType>& triples)
{
    std::vector<double> values;
    for (const PointCoordType& t : triples)
        values.insert(values.end(), {t.x, t.y, t.z});
    return values;
}

// The bytes are converted as numbers, not as characters: 255 becomes 255.0 and prints as "255".
std::vector<double> Flat(const std::vector<std::vector<unsigned char>>& triples)
{
    std::vector<double> values;
    for (const auto& t : triples)
        values.insert(values.end(), t.begin(), t.end());
    return values;
}

// Float colours of bytes, as the fibre reader derives them and as the ASCII
// writers write them: each byte / 255.
std::vector<PointCoordType> FloatColours(const std::vector<std::vector<unsigned char>>& bytes)
{
    // Divides as double and narrows afterwards. Byte 51 gives 0.2 and byte 153 gives 0.6. Each
    // entry must have at least three bytes, as the indexing is unchecked.
    std::vector<PointCoordType> colours;
    for (const auto& b : bytes)
        colours.emplace_back(static_cast<float>(b[0] / 255.0), static_cast<float>(b[1] / 255.0),
                             static_cast<float>(b[2] / 255.0));
    return colours;
}

// One line for each triple, in the form of an ASCII data section. Number keeps six digits, enough
// for the fixture colours, which are all multiples of 0.2.
std::string Triples(const std::vector<PointCoordType>& triples)
{
    std::string text;
    for (const PointCoordType& t : triples)
        text += Number(t.x) + " " + Number(t.y) + " " + Number(t.z) + "\n";
    return text;
}

// The expected array as VTK sees it: three unsigned chars per point, even where the file is ASCII
// and holds floats, because VTK's reader turns COLOR_SCALARS into bytes.
Array PointColours(const char* name, const std::vector<std::vector<unsigned char>>& bytes)
{
    return {"point", name, VTK_UNSIGNED_CHAR, 3, Flat(bytes), {}, Attribute::Scalars};
}

std::vector<Cell> LinesOf(const std::vector<std::vector<int>>& fibres)
{
    std::vector<Cell> cells;
    for (const std::vector<int>& fibre : fibres)
        cells.push_back({CellKind::Lines, fibre});
    return cells;
}

std::vector<std::vector<unsigned char>> Zeros(std::size_t n)
{
    return std::vector<std::vector<unsigned char>>(n, {0, 0, 0});
}

// ---- fibre sets: fibres of 0, 1, 4 and 2 points, with labels 2, 7, 2, 7
const std::vector<PointCoordType> kFibrePoints = {{0, 0, 0},         {1, 0, 0},    {2, 0.5f, 0},    {3, 1, -1},
                                                  {4, 1.5f, -2.25f}, {10, 10, 10}, {10.25f, 10, 10}};
// The seven points are used once each and in ascending order. Renumbering all four fibres in
// sequence therefore gives back the same ids, and Subset can describe a file that holds the whole
// set.
const std::vector<std::vector<int>> kFibres = {{}, {0}, {1, 2, 3, 4}, {5, 6}};
// Every byte is a multiple of 51, so each colour is a multiple of 1/5 and is exact in six digits:
// 102 is written as 0.4 and comes back as 102. Other bytes would bring rounding into the
// comparison.
const std::vector<std::vector<unsigned char>> kFibreBytes = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {51, 102, 153}, {204, 51, 102}, {153, 204, 255}, {102, 153, 204}};

std::string FibreHeader(const char* mode, std::size_t numPoints)
{
    return std::string("# vtk DataFile Version 2.0\nall fibers\n") + mode + "\nDATASET POLYDATA\nPOINTS " +
           std::to_string(numPoints) + " float\n";
}

// The counts 7 and 4 and the four labels are written out by hand. They have to follow kFibrePoints
// and kFibres if those change.
std::string AsciiFibreSource(bool coloured, bool labelled)
{
    std::vector<zrn_test::Point> points;
    for (const PointCoordType& p : kFibrePoints)
        points.push_back({p.x, p.y, p.z});
    std::string text = zrn_test::FiberText(points, kFibres);
    if (coloured)
        text += "POINT_DATA 7\nCOLOR_SCALARS  pointColor 3\n" + Triples(FloatColours(kFibreBytes));
    if (labelled)
        text += "CELL_DATA 4\nSCALARS FiberLabel int 1\nLOOKUP_TABLE default\n2\n7\n2\n7\n";
    return text;
}

// The same set as the ASCII source, with numbers in big-endian order, as the legacy format
// demands. The colours are one byte per component here, not floats.
std::string BinaryFibreSource()
{
    std::vector<float> coordinates;
    for (const PointCoordType& p : kFibrePoints)
        coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    std::vector<std::int32_t> cells;
    for (const std::vector<int>& fibre : kFibres)
    {
        // Each fibre is its size followed by its ids: 0, then 1 0, then 4 1 2 3 4, then 2 5 6.
        cells.push_back(static_cast<std::int32_t>(fibre.size()));
        cells.insert(cells.end(), fibre.begin(), fibre.end());
    }
    std::string bytes;
    // The colours contain zero bytes, so the text must be passed on as a std::string with its
    // length; a C string would end at the first of them.
    for (const auto& b : kFibreBytes)
        bytes.append(b.begin(), b.end());
    // LINES names 4 fibres and 11 integers: 4 sizes plus 0 + 1 + 4 + 2 ids. The count must match
    // the cell list exactly, since a binary reader takes that many integers before it looks for
    // the next keyword.
    return FibreHeader("BINARY", 7) + zrn_test::BigEndianFloats(coordinates) + "\nLINES 4 11\n" +
           zrn_test::BigEndianInts(cells) + "\nPOINT_DATA 7\nCOLOR_SCALARS  pointColor 3\n" + bytes;
}

const std::string kEmptyFibreSource = FibreHeader("ASCII", 0) + "LINES 0 0\n";

enum class FibreSource
{
    Coloured,   // ASCII with float colours
    Uncoloured, // ASCII without a colour block
    Binary,     // BINARY with byte colours
    Labelled,   // ASCII with float colours and a "FiberLabel" cell block: 2, 7, 2, 7
    Empty       // no points, no fibres
};

std::string SourceText(FibreSource source)
{
    switch (source)
    {
    case FibreSource::Coloured:
        return AsciiFibreSource(true, false);
    case FibreSource::Uncoloured:
        return AsciiFibreSource(false, false);
    case FibreSource::Binary:
        return BinaryFibreSource();
    case FibreSource::Labelled:
        return AsciiFibreSource(true, true);
    case FibreSource::Empty:
        return kEmptyFibreSource;
    }
    // Not reached for any enumerator, as each one returns above.
    return "";
}

// The fibre writers, each on a list of fibre ids (or, for the labelled
// writer, the label).
enum class FibreWriter
{
    AllAscii,   // SaveAllFibers(name, true)
    AllBinary,  // SaveAllFibers(name, false)
    ListAscii,  // SaveFibers(list, name, true)
    ListBinary, // SaveFibers(list, name, false)
    Set,        // SaveFibers(const set, name): a bundle file
    Vector,     // SaveFibers(const vector, name)
    Label       // SaveFibersWithLabel(name, label) after ReadFiberLabel("FiberLabel")
};

// What ids means depends on the writer: nothing for the two that save all fibres, fibre ids for
// the list, set and vector writers, and a single label for Label.
void SaveFibres(CFibers& fibers, FibreWriter writer, const std::vector<int>& ids, const std::string& path)
{
    std::list<int> list(ids.begin(), ids.end());
    switch (writer)
    {
    case FibreWriter::AllAscii:
        fibers.SaveAllFibers(path, true);
        break;
    case FibreWriter::AllBinary:
        fibers.SaveAllFibers(path, false);
        break;
    case FibreWriter::ListAscii:
        fibers.SaveFibers(list, path, true);
        break;
    case FibreWriter::ListBinary:
        fibers.SaveFibers(list, path, false);
        break;
    case FibreWriter::Set:
        // Building the set sorts the ids and drops repeats, so {2, 1, 0} reaches the writer as 0,
        // 1, 2. That is why the row expects the fibres in another order than it asks for.
        fibers.SaveFibers(std::set<int>(ids.begin(), ids.end()), path);
        break;
    case FibreWriter::Vector:
        fibers.SaveFibers(ids, path);
        break;
    case FibreWriter::Label:
        // The labels are read first, as the save that follows selects by them.
        fibers.ReadFiberLabel("FiberLabel");
        // at() throws when a row gives no label, where operator[] would read beyond the vector.
        fibers.SaveFibersWithLabel(path, ids.at(0));
        break;
    }
}

// The listed fibres with their points renumbered in list order, and their
// colour bytes.
struct FibreSubset
{
    Contents contents;
    std::vector<std::vector<unsigned char>> bytes;
};

// A fibre listed twice gets its points twice, under new ids. Subset({2, 0, 1, 2}) gives the fibres
// 0 1 2 3, then an empty one, then 4, then 5 6 7 8, over nine points.
FibreSubset Subset(const std::vector<int>& fibreIds)
{
    FibreSubset subset;
    std::vector<std::vector<int>> fibres;
    for (int f : fibreIds)
    {
        std::vector<int> ids;
        for (int id : kFibres[f])
        {
            // The new id is the number of points so far, so it must be taken before the point is
            // added. Points and colour bytes grow together and stay aligned.
            ids.push_back(static_cast<int>(subset.contents.points.size()));
            subset.contents.points.push_back(kFibrePoints[id]);
            subset.bytes.push_back(kFibreBytes[id]);
        }
        fibres.push_back(ids);
    }
    subset.contents.cells = LinesOf(fibres);
    return subset;
}

// What a file holds that one of the fibre writers writes from a set read
// from source: the fibres `written` (renumbered as the subset writers do, or
// with every point kept when keepAllPoints), the "pointColor" bytes when
// colourBlock, else no colours; read back, the fibre reader gives their float
// colours.
struct FibreRow
{
    const char* name;
    FibreSource source;
    FibreWriter writer;
    // What the writer is called with; see SaveFibres for its meaning. It differs from written
    // where the writer sorts, or selects by label.
    std::vector<int> ids;
    // Indices into kFibres, in the order in which the file should list them, repeats included.
    std::vector<int> written;
    // Makes the cells keep the ids of the source, since the points are not renumbered.
    bool keepAllPoints;
    // Concerns VTK's view only. The fibre reader is expected to give colours in any case, black
    // ones where the file has no block.
    bool colourBlock;
    bool zeroColours; // the source had no colours
};

RoundTripCase FibreCase(const FibreRow& row)
{
    // With keepAllPoints, taking all four fibres yields every point and its bytes in source order.
    // The cells built along the way are replaced just below.
    FibreSubset subset = Subset(row.keepAllPoints ? std::vector<int>{0, 1, 2, 3} : row.written);
    if (row.keepAllPoints)
    {
        std::vector<std::vector<int>> fibres;
        for (int f : row.written)
            fibres.push_back(kFibres[f]);
        // For label 7 the fibres are 1 and 3, so the cells are {0} and {5, 6} while all seven
        // points remain, most of them used by no fibre.
        subset.contents.cells = LinesOf(fibres);
    }
    // Must come before the array and the float colours are made, as both copy the bytes. Zeroing
    // later would leave the two expectations in disagreement.
    if (row.zeroColours)
        subset.bytes = Zeros(subset.bytes.size());
    if (row.colourBlock)
        subset.contents.arrays.push_back(PointColours("pointColor", subset.bytes));
    // The lambda takes the row by value, because the table it comes from is local to
    // FibreWriterCases and is gone when the tests run.
    return {row.name,
            [row](const std::string& dir, const std::string& path) {
                // The source goes into dir under a name of its own, so it cannot collide with the
                // file being judged.
                const std::string sourcePath = dir + "/source.vtk";
                zrn_test::WriteFile(sourcePath, SourceText(row.source));
                CFibers fibers(sourcePath);
                SaveFibres(fibers, row.writer, row.ids, path);
            },
            subset.contents,
            OwnReader::Fibres,
            FloatColours(subset.bytes),
            {}};
}

std::vector<RoundTripCase> FibreWriterCases()
{
    using S = FibreSource;
    using W = FibreWriter;
    const std::vector<int> all = {0, 1, 2, 3}, none = {};
    // Columns follow FibreRow: source, writer, argument, expected fibres, then keepAllPoints,
    // colourBlock and zeroColours. A row with no fibres but colourBlock set expects a "pointColor"
    // array with zero tuples, not its absence.
    const FibreRow rows[] = {
        {"AllFibresAsciiFromAscii", S::Coloured, W::AllAscii, {}, all, false, true, false},
        {"AllFibresBinaryFromAscii", S::Coloured, W::AllBinary, {}, all, false, true, false},
        {"AllFibresAsciiFromBinary", S::Binary, W::AllAscii, {}, all, false, true, false},
        {"AllFibresBinaryFromBinary", S::Binary, W::AllBinary, {}, all, false, true, false},
        {"AllFibresAsciiUncoloured", S::Uncoloured, W::AllAscii, {}, all, false, false, true},
        {"AllFibresBinaryUncoloured", S::Uncoloured, W::AllBinary, {}, all, false, true, true},
        {"EmptySetAscii", S::Empty, W::AllAscii, {}, none, false, false, true},
        {"EmptySetBinary", S::Empty, W::AllBinary, {}, none, false, true, true},
        {"ListAscii", S::Coloured, W::ListAscii, {2, 0, 1, 2}, {2, 0, 1, 2}, false, true, false},
        {"ListBinaryFromBinary", S::Binary, W::ListBinary, {2, 0, 1, 2}, {2, 0, 1, 2}, false, true, false},
        {"BundleOfASet", S::Coloured, W::Set, {2, 1, 0}, {0, 1, 2}, false, true, false},
        {"BundleOfAVector", S::Binary, W::Vector, {3, 1, 3}, {3, 1, 3}, false, true, false},
        {"EmptyBundle", S::Coloured, W::Set, {}, none, false, true, false},
        // The labels of the fibres are 2, 7, 2 and 7.
        {"LabelSeven", S::Labelled, W::Label, {7}, {1, 3}, true, true, false},
        {"LabelOfNoFibre", S::Labelled, W::Label, {5}, none, true, true, false},
    };
    std::vector<RoundTripCase> cases;
    for (const FibreRow& row : rows)
        cases.push_back(FibreCase(row));
    return cases;
}

// ---- surfaces: two triangles over the unit square
const std::vector<PointCoordType> kSquare = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
// The triangles share the edge 1-2 and both wind counterclockwise seen from +z, which fits the
// normals 0 0 1 used for the surface from VTK's writer.
const std::vector<std::vector<int>> kSquareTriangles = {{0, 1, 2}, {2, 1, 3}};
// One value per vertex, so its length is tied to kSquare.
const std::vector<double> kFolding = {-1, 1, 1, -1};
// One label per vertex and one per triangle. The 3 occurs twice and a 0 stands between other
// labels, so shifted or dropped values would show.
const std::vector<int> kPointLabels = {3, 0, 5, 3}, kCellLabels = {1, 2};
// Colours of the surface's vertices, of the vertices of a point set and of
// the spheres around its points.
const std::vector<std::vector<unsigned char>> kColourBytes = {{255, 0, 0}, {0, 51, 102}, {153, 204, 255}, {0, 0, 0}};

std::vector<double> Doubles(const std::vector<int>& values)
{
    return std::vector<double>(values.begin(), values.end());
}

Contents SquareContents()
{
    Contents c;
    c.points = kSquare;
    for (const std::vector<int>& t : kSquareTriangles)
        c.cells.push_back({CellKind::Polys, t});
    return c;
}

// Called from within the writing child. It returns the path so that the model can be constructed
// from the call directly.
std::string WriteSquare(const std::string& dir)
{
    const std::string path = dir + "/square.vtk";
    zrn_test::WriteFile(path, zrn_test::MeshText(kSquare, kSquareTriangles));
    return path;
}

Scan FoldingScan(const std::vector<double>& values)
{
    return {ScanKind::PointScalar, "SulciORGyri", values};
}

// What SaveAs writes for each group of data asked for.
struct SurfaceData
{
    // The groups are independent of each other; each adds its arrays to VTK's expectation and,
    // except for more, its scans to the surface model's.
    bool folding, labels, colours, more;
};

RoundTripCase SurfaceCase(const std::string& name, SurfaceData data)
{
    Contents c = SquareContents();
    // This scan is expected in every surface row. Where the file has no folding array, the model
    // has to come back with a zero for each of the four vertices.
    std::vector<Scan> scans = {FoldingScan(data.folding ? kFolding : std::vector<double>(4, 0.0))};
    if (data.folding)
        c.arrays.push_back({"point", "SulciORGyri", VTK_FLOAT, 1, kFolding, {}, Attribute::None});
    if (data.labels)
    {
        c.arrays.push_back({"point", "PointLabel", VTK_INT, 1, Doubles(kPointLabels), {}, Attribute::None});
        c.arrays.push_back({"cell", "CellLabel", VTK_INT, 1, Doubles(kCellLabels), {}, Attribute::None});
        scans.push_back({ScanKind::PointLabel, "PointLabel", Doubles(kPointLabels)});
        scans.push_back({ScanKind::CellLabel, "CellLabel", Doubles(kCellLabels)});
    }
    // The same colours are expected in two forms: bytes from VTK, and the bytes divided by 255
    // from the model's scan.
    if (data.colours)
    {
        c.arrays.push_back(PointColours("PointColor", kColourBytes));
        scans.push_back({ScanKind::PointColor, "PointColor", Flat(FloatColours(kColourBytes))});
    }
    // These two arrays are checked through VTK's view alone, as no scan is added for them.
    if (data.more)
    {
        c.arrays.push_back(
            {"point", "Flow", VTK_FLOAT, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0.5, 0}, {}, Attribute::None});
        c.arrays.push_back({"cell", "Thickness", VTK_FLOAT, 1, {2.5, 3.25}, {}, Attribute::None});
    }
    return {name,
            [=](const std::string& dir, const std::string& path) {
                // Everything from here on runs in the writing child, and the captured flags repeat
                // the choices made for the expectation above.
                CTriSurface surface(WriteSquare(dir));
                if (data.folding)
                {
                    std::vector<float> folding(kFolding.begin(), kFolding.end());
                    surface.AddPointDataScalar(folding, "SulciORGyri");
                }
                if (data.labels)
                {
                    surface.NeedPointsLabel(true);
                    surface.NeedCellsLabel(true);
                    for (int i = 0; i < 4; ++i)
                        surface.SetPointLabel(i, kPointLabels[i]);
                    for (int i = 0; i < 2; ++i)
                        surface.SetCellLabel(i, kCellLabels[i]);
                }
                if (data.colours)
                {
                    surface.NeedPointsColor(true);
                    const std::vector<PointCoordType> colours = FloatColours(kColourBytes);
                    for (int i = 0; i < 4; ++i)
                        surface.SetPointColor(i, colours[i]);
                }
                if (data.more)
                {
                    // These values are the same as the literals expected for "Flow" and
                    // "Thickness" above, and the two places must be changed together.
                    std::vector<ZRN::Vector3D<float>> flow = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0}};
                    std::vector<float> thickness = {2.5f, 3.25f};
                    surface.AddPointDataVector(flow, "Flow");
                    surface.AddCellDataScalar(thickness, "Thickness");
                }
                surface.SaveAs(path);
            },
            c,
            OwnReader::Surface,
            {},
            scans};
}

// The edge lines of the square: every edge flagged, or none.
RoundTripCase EdgeLinesCase(const std::string& name, bool flagged, const std::vector<std::vector<int>>& edges)
{
    Contents c;
    // All four points are expected even when no edge is flagged: the writer keeps the vertices and
    // leaves out only lines.
    c.points = kSquare;
    c.cells = LinesOf(edges);
    return {name,
            [=](const std::string& dir, const std::string& path) {
                CTriSurface surface(WriteSquare(dir));
                surface.BuildEdge();
                // There is one flag per edge, and the number of edges is asked for after
                // BuildEdge. The two triangles have 3 + 3 - 1 = 5 edges, since 1-2 is shared.
                std::vector<bool> tags(surface.GetNumOfEdges(), flagged);
                surface.WriteLineBorders(tags, path);
            },
            c,
            OwnReader::Fibres,
            std::vector<PointCoordType>(4, PointCoordType(0, 0, 0)),
            {}};
}

// ---- point sets
const std::vector<PointCoordType> kCentres = {{0, 0, 0}, {1, 2, 3}, {-4.5f, 0.25f, 8}};

RoundTripCase VerticesCase(const std::string& name, const std::vector<PointCoordType>& points, bool coloured)
{
    // Takes as many colours as there are points, so a row may have at most as many points as
    // kColourBytes has entries, which is four.
    const std::vector<std::vector<unsigned char>> bytes(kColourBytes.begin(), kColourBytes.begin() + points.size());
    Contents c;
    c.points = points;
    // Every point is a vertex cell of its own, not one cell listing them all; VTK's view tells the
    // two apart.
    for (std::size_t i = 0; i < points.size(); ++i)
        c.cells.push_back({CellKind::Verts, {static_cast<int>(i)}});
    // Without a colour array the fibre reader is expected to give black for each point.
    std::vector<PointCoordType> colours(points.size(), PointCoordType(0, 0, 0));
    if (coloured)
    {
        c.arrays.push_back(PointColours("PointColor", bytes));
        colours = FloatColours(bytes);
    }
    return {name,
            [=](const std::string&, const std::string& path) {
                // Captured values are const inside this lambda, so the calls get local vectors of
                // their own.
                std::vector<PointCoordType> written = points, pointColours = FloatColours(bytes);
                if (coloured)
                    ZRN::VisualizePointsUsingVerticeByVTKWithColors(written, pointColours, path);
                else
                    ZRN::VisualizePointsUsingVerticeByVTK(written, path);
            },
            c,
            OwnReader::Fibres,
            colours,
            {}};
}

// One sphere per centre, as VTK's sphere source tessellates it.
const float kSphereRadius = 0.5f, kSphereResolution = 4.0f;

// Builds the expectation by running VTK's sphere source with the same centre, radius and
// resolution as the writer is given, then joining the spheres into one mesh.
RoundTripCase SpheresCase(const std::string& name, bool coloured)
{
    Contents c;
    std::vector<std::vector<unsigned char>> pointBytes;
    for (std::size_t i = 0; i < kCentres.size(); ++i)
    {
        vtkNew<vtkSphereSource> sphere;
        sphere->SetThetaResolution(static_cast<int>(kSphereResolution));
        sphere->SetPhiResolution(static_cast<int>(kSphereResolution));
        sphere->SetCenter(kCentres[i].x, kCentres[i].y, kCentres[i].z);
        sphere->SetRadius(kSphereRadius);
        sphere->Update();
        vtkPolyData* output = sphere->GetOutput();
        // Taken before this sphere's points are added, so it is the index of its first point. With
        // resolution 4 a sphere has 2 poles and 2 rings of 4, so 10 points, and the shifts are 0,
        // 10 and 20.
        const int shift = static_cast<int>(c.points.size());
        for (vtkIdType p = 0; p < output->GetNumberOfPoints(); ++p)
        {
            const double* x = output->GetPoint(p);
            c.points.emplace_back(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]));
            // All points of a sphere carry the colour of its centre.
            pointBytes.push_back(kColourBytes[i]);
        }
        auto cells = vtk::TakeSmartPointer(output->GetPolys()->NewIterator());
        for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell())
        {
            vtkIdType size;
            const vtkIdType* ids;
            cells->GetCurrentCell(size, ids);
            std::vector<int> shifted;
            // VTK numbers the points of each sphere from 0; the shift moves the ids to their place
            // in the joined list.
            for (vtkIdType k = 0; k < size; ++k)
                shifted.push_back(static_cast<int>(ids[k]) + shift);
            c.cells.push_back({CellKind::Polys, shifted});
        }
    }
    if (coloured)
        c.arrays.push_back(PointColours("PointColor", pointBytes));
    return {name,
            [=](const std::string&, const std::string& path) {
                std::vector<PointCoordType> centres = kCentres;
                // Three colours for the three centres. The iterator offset has to follow kCentres
                // if centres are added.
                std::vector<PointCoordType> colours = FloatColours(
                    std::vector<std::vector<unsigned char>>(kColourBytes.begin(), kColourBytes.begin() + 3));
                if (coloured)
                    ZRN::VisualizePointsUsingSphereByVTKWithColors(centres, colours, path, kSphereRadius,
                                                                   kSphereResolution);
                else
                    ZRN::VisualizePointsUsingSphereByVTK(centres, path, kSphereRadius, kSphereResolution);
            },
            c,
            OwnReader::Surface,
            {},
            {FoldingScan(std::vector<double>(c.points.size(), 0.0))}};
}

// ---- crossing points: the square crossed by fibres, as the joint model finds
// them; every fibre's crossings, or those of an empty list of fibres.
RoundTripCase CrossingsCase(const std::string& name, bool allFibres, const std::vector<PointCoordType>& crossings)
{
    Contents c;
    c.points = crossings;
    // Crossings at the same position stay separate points, each with a vertex cell of its own, so
    // repeats in the expected list count.
    for (std::size_t i = 0; i < crossings.size(); ++i)
        c.cells.push_back({CellKind::Verts, {static_cast<int>(i)}});
    return {name,
            [=](const std::string& dir, const std::string& path) {
                std::vector<zrn_test::Point> corners;
                for (const PointCoordType& p : kSquare)
                    corners.push_back({p.x, p.y, p.z});
                std::vector<zrn_test::Triangle> triangles;
                for (const std::vector<int>& t : kSquareTriangles)
                    triangles.push_back({t[0], t[1], t[2]});
                // The square lies in the plane z = 0, split along x + y = 1. A segment through it
                // at (0.25, 0.25) hits the first triangle, as 0.5 < 1, and one at (0.75, 0.75)
                // hits the second, as 1.5 > 1.
                const std::string surface = dir + "/square.vtk", fibres = dir + "/fibres.vtk";
                zrn_test::WriteFile(surface, zrn_test::SurfaceText(corners, triangles));
                // The first fibre crosses triangle 0 once; the second crosses
                // both triangles; the third never; the fourth has one point.
                zrn_test::WriteFile(
                    fibres,
                    zrn_test::FiberTextFromPolylines({
                        {{0.25f, 0.25f, -1.5f}, {0.25f, 0.25f, -0.5f}, {0.25f, 0.25f, 0.5f}},
                        {{0.25f, 0.25f, -0.5f}, {0.25f, 0.25f, 0.5f}, {0.75f, 0.75f, 0.5f}, {0.75f, 0.75f, -0.5f}},
                        {{5, 5, 5}, {6, 6, 6}},
                        {{0.5f, 0.5f, 0}},
                    }));
                ZRN::CJointModel model(surface, fibres);
                if (allFibres)
                    model.SaveALLIntersectionPoints(path);
                else
                    model.SavePartialIntersectionPoints(std::vector<int>{}, path);
            },
            c,
            OwnReader::Fibres,
            std::vector<PointCoordType>(crossings.size(), PointCoordType(0, 0, 0)),
            {}};
}

// ---- VTK's own writer
vtkSmartPointer<vtkPolyData> PolyDataOf(const Contents& c)
{
    // Builds the VTK object for a row's expected contents, so the same data serve as input of the
    // writer and as yardstick for the readers.
    auto data = vtkSmartPointer<vtkPolyData>::New();
    vtkNew<vtkPoints> points;
    for (const PointCoordType& p : c.points)
        points->InsertNextPoint(p.x, p.y, p.z);
    data->SetPoints(points);
    vtkNew<vtkCellArray> verts, lines, polys;
    for (const Cell& cell : c.cells)
    {
        // VTK takes ids as vtkIdType, which is commonly wider than int, so they are converted into
        // a list of that type first.
        const std::vector<vtkIdType> ids(cell.ids.begin(), cell.ids.end());
        vtkCellArray* block = cell.kind == CellKind::Verts   ? verts.Get()
                              : cell.kind == CellKind::Lines ? lines.Get()
                                                             : polys.Get();
        block->InsertNextCell(static_cast<vtkIdType>(ids.size()), ids.data());
    }
    // Blocks without cells are not attached, so the data set carries only the kinds of cell that
    // occur.
    if (verts->GetNumberOfCells() > 0)
        data->SetVerts(verts);
    if (lines->GetNumberOfCells() > 0)
        data->SetLines(lines);
    if (polys->GetNumberOfCells() > 0)
        data->SetPolys(polys);
    for (const Array& a : c.arrays)
    {
        // CreateArray returns an object the caller owns, and TakeSmartPointer adopts it without a
        // second reference.
        vtkSmartPointer<vtkAbstractArray> array = vtk::TakeSmartPointer(vtkAbstractArray::CreateArray(a.type));
        array->SetName(a.name.c_str());
        // Has to precede SetNumberOfTuples, which reserves tuples times components values.
        array->SetNumberOfComponents(a.components);
        if (auto* strings = vtkStringArray::SafeDownCast(array))
            for (const std::string& s : a.strings)
                strings->InsertNextValue(s);
        else
        {
            auto* numbers = vtkDataArray::SafeDownCast(array);
            // SetComponent writes into existing storage without growing it, so the size is fixed
            // first. For "Spacing" this is 3 / 3 = 1 tuple.
            numbers->SetNumberOfTuples(static_cast<vtkIdType>(a.numbers.size()) / a.components);
            for (std::size_t k = 0; k < a.numbers.size(); ++k)
                numbers->SetComponent(static_cast<vtkIdType>(k) / a.components, static_cast<int>(k % a.components),
                                      a.numbers[k]);
        }
        vtkFieldData* target = a.location == "point"  ? data->GetPointData()
                               : a.location == "cell" ? data->GetCellData()
                                                      : data->GetFieldData();
        // Only point and cell data are vtkDataSetAttributes. The casts below would be invalid on
        // plain field data, so an array located at "field" must have the attribute None.
        if (a.attribute == Attribute::Scalars)
            static_cast<vtkDataSetAttributes*>(target)->SetScalars(vtkDataArray::SafeDownCast(array));
        else if (a.attribute == Attribute::Normals)
            static_cast<vtkDataSetAttributes*>(target)->SetNormals(vtkDataArray::SafeDownCast(array));
        else
            target->AddArray(array);
    }
    // The data set holds references to its points, cells and arrays, so they outlive the local
    // smart pointers.
    return data;
}

// Field data with blanks in its strings, as a user's tool may add it.
void AddFieldData(Contents& c)
{
    // One component and two strings, so this counts as two tuples.
    c.arrays.push_back({"field", "Subject", VTK_STRING, 1, {}, {"left hemisphere", "scan 2 of 3"}, Attribute::None});
    c.arrays.push_back({"field", "Spacing", VTK_DOUBLE, 3, {1.25, 1.25, 2}, {}, Attribute::None});
}

// The layout is added to the name, as in "VtkFibresBinary42", which keeps the rows for the same
// contents apart.
RoundTripCase VtkCase(const std::string& name, const zrn_test::WriterLayout& layout, const Contents& c, OwnReader own,
                      const std::vector<PointCoordType>& colours, const std::vector<Scan>& scans)
{
    // Capturing by copy also copies what the reference parameters refer to, so the row does not
    // depend on the caller's contents.
    return {name + layout.name,
            [=](const std::string&, const std::string& path) {
                vtkNew<vtkPolyDataWriter> writer;
                writer->SetInputData(PolyDataOf(c));
                writer->SetFileName(path.c_str());
                if (layout.binary)
                    writer->SetFileTypeToBinary();
                if (layout.classic)
                    writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
                // Exits with a non-zero status, by which the test sees in the parent that writing
                // failed.
                if (writer->Write() != 1)
                    std::exit(1);
            },
            c,
            own,
            colours,
            scans};
}

std::vector<RoundTripCase> VtkWriterCases()
{
    // Fibres of 3, 1 and 0 points, coloured, with normals and field data.
    Contents fibres;
    fibres.points = {kFibrePoints.begin(), kFibrePoints.begin() + 4};
    // The empty fibre stands last, where the cell list ends in a bare size or a repeated offset.
    fibres.cells = LinesOf({{0, 1, 2}, {3}, {}});
    // One colour for each of the four points taken above.
    const std::vector<std::vector<unsigned char>> bytes(kFibreBytes.begin(), kFibreBytes.begin() + 4);
    fibres.arrays.push_back(PointColours("pointColor", bytes));
    fibres.arrays.push_back(
        {"point", "Normals", VTK_FLOAT, 3, {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, -1}, {}, Attribute::Normals});
    AddFieldData(fibres);

    // The square with its folding scalars, normals and field data.
    Contents surface = SquareContents();
    // As active scalars the array gets a SCALARS section of its own instead of a place in the
    // FIELD block, and the surface model's scan has to find it there.
    surface.arrays.push_back({"point", "SulciORGyri", VTK_FLOAT, 1, kFolding, {}, Attribute::Scalars});
    surface.arrays.push_back(
        {"point", "Normals", VTK_FLOAT, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {}, Attribute::Normals});
    AddFieldData(surface);

    std::vector<RoundTripCase> cases;
    // Each of the three contents is written in every layout.
    for (const zrn_test::WriterLayout& layout : zrn_test::kWriterLayouts)
    {
        cases.push_back(VtkCase("VtkFibres", layout, fibres, OwnReader::Fibres, FloatColours(bytes), {}));
        cases.push_back(VtkCase("VtkSurface", layout, surface, OwnReader::Surface, {}, {FoldingScan(kFolding)}));
        // No points, cells or arrays at all: VTK's view and the fibre reader's both come down to
        // "points 0".
        cases.push_back(VtkCase("VtkEmpty", layout, Contents{}, OwnReader::Fibres, {}, {}));
    }
    return cases;
}

std::vector<RoundTripCase> AllCases()
{
    std::vector<RoundTripCase> cases = FibreWriterCases();
    // The edge rows also fix the order in which the edges are written, as cells are compared in
    // sequence.
    const std::vector<RoundTripCase> more = {
        SurfaceCase("SurfacePlain", {false, false, false, false}),
        SurfaceCase("SurfaceWithFolding", {true, false, false, false}),
        SurfaceCase("SurfaceWithLabels", {false, true, false, false}),
        SurfaceCase("SurfaceWithColours", {false, false, true, false}),
        SurfaceCase("SurfaceWithEverything", {true, true, true, true}),
        EdgeLinesCase("EdgeLinesAll", true, {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {1, 3}}),
        EdgeLinesCase("EdgeLinesNone", false, {}),
        VerticesCase("Vertices", kCentres, false),
        VerticesCase("VerticesColoured", kCentres, true),
        VerticesCase("VerticesEmpty", {}, false),
        SpheresCase("Spheres", false),
        SpheresCase("SpheresColoured", true),
        CrossingsCase("CrossingPoints", true,
                      {{0.25f, 0.25f, 0}, {0.25f, 0.25f, 0}, {0.25f, 0.25f, 0}, {0.75f, 0.75f, 0}}),
        CrossingsCase("NoCrossingPoints", false, {}),
    };
    cases.insert(cases.end(), more.begin(), more.end());
    const std::vector<RoundTripCase> vtk = VtkWriterCases();
    cases.insert(cases.end(), vtk.begin(), vtk.end());
    return cases;
}

// ---------------------------------------------------------------- the judges

class RoundTrip : public zrn_test::TempDirTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

// The file is written once and then judged three times. Only a failed write ends the test early;
// the judges use EXPECT, so one run shows which of them disagree.
TEST_P(RoundTrip, CheckVtkAndOwnReaderAgreeWithWhatWasWritten)
{
    const RoundTripCase& c = GetParam();
    // The writers end the process when they fail: they write in a child.
    const std::string path = Path("written.vtk");
    const ChildResult writing = zrn_test::RunInChild([&] { c.write(dir, path); });
    // Without a complete file the judges would only repeat this failure in less clear words, so
    // the test stops here.
    ASSERT_TRUE(writing.exited && writing.exitCode == 0) << "writing: " << ChildFailure(writing);

    std::string problem;
    // Runs in the test process itself, as it reports a refusal through its result and problem.
    EXPECT_TRUE(ZRN::CheckLegacyPolyDataFile(path, problem)) << "the check refuses the file: " << problem;

    ChildResult child;
    // child is reused for the own reader below, so its state is checked before the next call
    // overwrites it.
    const std::string vtkView = VtkView(path, child);
    EXPECT_TRUE(child.exited && child.exitCode == 0) << "VTK's reader: " << ChildFailure(child);
    EXPECT_EQ(vtkView, DescribeWritten(c.written)) << "VTK's reader";

    std::string ownView, expected;
    if (c.own == OwnReader::Fibres)
    {
        // Vertex cells are left out, as the fibre view lists fibres alone. For the point set rows
        // the expected text is thus the points and their colours.
        std::vector<std::vector<int>> fibres;
        for (const Cell& cell : c.written.cells)
            if (cell.kind == CellKind::Lines)
                fibres.push_back(cell.ids);
        expected = DescribeFibres(c.written.points, fibres, c.fibreColours);
        // Asks for colours only if the row names some; otherwise the view would hold a block that
        // the expected text lacks.
        ownView = FibreView(path, !c.fibreColours.empty(), child);
        EXPECT_TRUE(child.exited && child.exitCode == 0) << "the fibre reader: " << ChildFailure(child);
        EXPECT_EQ(ownView, expected) << "the fibre reader";
    }
    else
    {
        std::vector<std::vector<int>> triangles;
        for (const Cell& cell : c.written.cells)
            if (cell.kind == CellKind::Polys)
                triangles.push_back(cell.ids);
        expected = DescribeSurface(c.written.points, triangles, c.scans);
        // The row's scans tell the child which arrays to look for; their values are replaced there
        // and play no part in the result.
        ownView = SurfaceView(path, c.scans, child);
        EXPECT_TRUE(child.exited && child.exitCode == 0) << "the surface model: " << ChildFailure(child);
        EXPECT_EQ(ownView, expected) << "the surface model";
    }
}

// Making the rows writes no files: the writers are merely stored and run later, one per test, in
// that test's own directory.
INSTANTIATE_TEST_SUITE_P(EveryWriter, RoundTrip, ::testing::ValuesIn(AllCases()), zrn_test::CaseName());

} // namespace
