/*
 * Holds a triangle mesh in memory and loads, labels, measures, smooths and saves it. The
 * constructor copies points and triangles out of VTK data into one private record, and the methods
 * work on that record by vertex and triangle id. The neighbour lists start empty, so
 * BuildNeighbors must run before the ring, region and ring-smoothing methods, and BuildEdge before
 * the edge lookups. Ring and region searches share scratch vectors in the record, so they must run
 * one at a time. Normals, curvature and the arrays of the Read methods are not computed from the
 * points in memory, and flags select what SaveAs writes.
 */
#include "triSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <type_traits>
#include <utility>

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkCurvatures.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>

#include "legacyFormat.h"
#include "legacyPolyData.h"
#include "legacyStructure.h"
#include "velmorCommon.h"

namespace ZRN
{

// The whole state of one surface. Vertex arrays run parallel to points and triangle arrays
// parallel to cells, so one id indexes all arrays of its kind. Copying a surface copies this
// record member by member, scratch included.
class CTriSurfacePrivacy
{
  public:
    std::vector<Vector3D<float>> points;
    std::vector<Vector3D<int>> cells;
    // BuildNeighbors keeps this symmetric: when b is listed for a, a is listed for b. The ring
    // searches rely on that to walk in either direction.
    std::vector<std::list<int>> neighborPoints;
    // Ids of the triangles that use each vertex, in ascending order, filled by BuildNeighbors.
    std::vector<std::list<int>> neighborCells;
    std::vector<Vector3D<float>> pointsColor;
    std::vector<Vector3D<float>> pointsNormals;
    std::vector<float> pointsCurvature;
    std::vector<int> cellsLabel;
    std::vector<int> pointsLabel;
    // Set once by the constructor to the sizes of points and cells. Loops and length checks use
    // these, so arrays handed out by reference must keep these lengths.
    int numOfPoints = 0;
    int numOfCells = 0;
    std::string inputFileName;
    // The save flags only choose what SaveAs writes. The arrays behind them are sized at
    // construction, so a flag that is set without filling its array saves the initial values.
    bool savePointsNormal = false;
    bool savePointsColor = false;
    bool savePointsCurvature = false;
    bool saveCellsLabel = false;
    bool savePointsLabel = false;
    bool curvatureThreshSet = false;
    // Turned on by the first Add or Read call of that kind and left on. SaveAs checks and writes
    // the matching map only when its flag is set.
    bool scalarPointDataAdded = false;
    bool vectorPointDataAdded = false;
    bool scalarCellDataAdded = false;
    bool vectorCellDataAdded = false;
    bool EdgesBuilt = false;
    bool NeighborsBuilt = false;
    bool writeLines = false;
    std::map<std::string, std::vector<float>> pointDataScalors;
    std::map<std::string, std::vector<Vector3D<float>>> pointDataVectors;
    std::map<std::string, std::vector<float>> cellDataScalors;
    std::map<std::string, std::vector<Vector3D<float>>> cellDataVectors;
    // One entry per vertex pair, in the order BuildEdge first meets it. The position is the edge
    // id that pointEdges, cellEdges and the flags of WriteLineBorders refer to.
    std::vector<CEdgeInfoType> edges;
    std::vector<std::set<int>> pointEdges;
    std::vector<std::vector<int>> cellEdges;
    double curvatureThreshold = 0;
    std::vector<int> pointStatus;
    std::vector<int> cellStatus;

    // Scratch of the ring and triangle queries: a vertex (triangle) is marked
    // in the current query when its stamp equals the query's generation, so a
    // query never clears an n-sized array.
    std::vector<unsigned> pointStamp;
    std::vector<unsigned> cellStamp;
    unsigned pointGeneration = 0;
    unsigned cellGeneration = 0;
    // Either the ring being expanded, with nextFrontier collecting the following one, or a whole
    // visit queue walked by index, depending on the search.
    std::vector<int> frontier;
    std::vector<int> nextFrontier;

    // Starts a new vertex query: raising the generation makes all older stamps stale at once,
    // without touching the array. The caller writes the returned number into pointStamp for each
    // vertex it visits. A second query begun before the first has finished would share its scratch
    // queue, so queries must not be nested.
    unsigned NewPointGeneration()
    {
        if (pointStamp.size() != points.size())
            pointStamp.assign(points.size(), 0), pointGeneration = 0;
        // Stamp 0 means never visited, so the generation must not be 0. When the unsigned counter
        // wraps, stamps left from long ago could equal new generations; they are cleared and
        // counting restarts at 1.
        if (++pointGeneration == 0)
        {
            std::fill(pointStamp.begin(), pointStamp.end(), 0);
            pointGeneration = 1;
        }
        return pointGeneration;
    }

    // The same scheme for triangles, with its own counter, so that a triangle query leaves the
    // vertex stamps alone.
    unsigned NewCellGeneration()
    {
        if (cellStamp.size() != cells.size())
            cellStamp.assign(cells.size(), 0), cellGeneration = 0;
        if (++cellGeneration == 0)
        {
            std::fill(cellStamp.begin(), cellStamp.end(), 0);
            cellGeneration = 1;
        }
        return cellGeneration;
    }
};

namespace
{

void CheckRange(int range, const char* message)
{
    if (range < 1)
        ExitWithMessage(std::cerr, message);
}

// Looks up an array by its exact name and ends the process when it is missing or empty. The
// returned reference points into the map, so it remains valid while other names are added, and
// adding the same name again replaces the contents behind it.
template <class T>
T& FindNamedArray(std::map<std::string, T>& arrays, const std::string& name)
{
    const auto found = arrays.find(name);
    if (found == arrays.end() || found->second.empty())
        ExitWithMessage(std::cerr, "No such data", name);
    return found->second;
}

// Refuses to save before the file is opened, so a bad array never leaves a
// truncated file behind.
template <class Map>
void CheckNamedLengths(const Map& arrays, std::size_t expected, const char* kind, const std::string& fileName)
{
    // An empty named array fails here too, unless 0 entries are expected, because WriteNamedArrays
    // writes a header for each entry of the map without looking at its length.
    for (const auto& entry : arrays)
        if (entry.second.size() != expected)
            ExitWithMessage(std::cerr, "Can not save ", fileName, ": ", kind, " data ", entry.first, " holds ",
                            entry.second.size(), " values, ", expected, " expected");
}

template <class Array>
void CheckLength(const Array& array, std::size_t expected, const char* what, const std::string& fileName)
{
    // An empty array passes, since SaveAs leaves out the block of an empty array.
    if (!array.empty() && array.size() != expected)
        ExitWithMessage(std::cerr, "Can not save ", fileName, ": ", what, " holds ", array.size(), " values, ",
                        expected, " expected");
}

void WriteSurfaceHeaderAndPoints(CLegacyWriter& out, const std::vector<Vector3D<float>>& points)
{
    WritePolyDataHeader(out, "2.0", "Brain surface ", false, points.size(), "FLOAT");
    WriteTextTriples(out, points);
}

// "SCALARS <declaration>", the lookup table line as given, one value a line.
template <class T>
void WriteScalars(CLegacyWriter& out, std::string_view declaration, std::string_view lookupTableLine,
                  const std::vector<T>& values)
{
    out << "SCALARS " << declaration << '\n' << lookupTableLine << '\n';
    WriteTextValues(out, values);
}

void WriteVectors(CLegacyWriter& out, std::string_view declaration, const std::vector<Vector3D<float>>& values)
{
    out << "VECTORS " << declaration << '\n';
    WriteTextTriples(out, values);
}

// The named arrays of one data section, scalars then vectors, each in name
// order.
void WriteNamedArrays(CLegacyWriter& out, bool scalarsAdded, const std::map<std::string, std::vector<float>>& scalars,
                      bool vectorsAdded, const std::map<std::string, std::vector<Vector3D<float>>>& vectors)
{
    if (scalarsAdded)
        for (const auto& entry : scalars)
            WriteScalars(out, entry.first + " float", " LOOKUP_TABLE default", entry.second);
    if (vectorsAdded)
        for (const auto& entry : vectors)
            WriteVectors(out, entry.first + " FLOAT", entry.second);
}

// Skips the lines of a text scan and finds the block header holding the
// name; false when there is none.
bool FindScanBlock(CLegacyTextCursor& in, int skipLines, int n, int m, const std::string& name)
{
    // The default skip passes over one line per point and one per triangle, so that coordinate
    // rows are not searched for the name: 4 points and 2 triangles skip 6 lines. The header lines
    // come on top, so in such a layout the skip ends before the data sections. A file laid out
    // with several points on a line needs an explicit count.
    if (skipLines == -1)
        skipLines = n + m;
    std::string_view line;
    // The count is tested before a line is taken, so exactly skipLines lines are consumed, or
    // fewer when the text ends.
    for (int i = 0; i < skipLines && in.NextLine(line); ++i)
    {
    }
    // Part of a line is enough for a match, and the first hit wins: the name Label also finds a
    // line declaring PointLabel. On success the cursor stands at the start of the line after the
    // header.
    while (in.NextLine(line))
        if (line.find(name) != std::string_view::npos)
            return true;
    return false;
}

// The surface file's bytes for a text scan.
std::string ReadScanBytes(const std::string& fileName)
{
    std::string bytes, problem;
    if (!ReadWholeFile(fileName, bytes, problem))
        ExitWithMessage(std::cerr, "can not open file ", fileName);
    return bytes;
}

// Reads up to values.size() numbers (a triple: three numbers) as stream
// extraction does; values not read keep what they held.
template <class T>
void ScanValues(CLegacyTextCursor& in, std::vector<T>& values)
{
    // Stops at the first failed extraction, so a short block fills only the front of the vector.
    for (T& value : values)
        if (!in.Extract(value))
            return;
}

void ScanValues(CLegacyTextCursor& in, std::vector<Vector3D<float>>& values)
{
    // The components are stored one after the other, so text that ends inside a triple leaves that
    // triple only partly updated.
    for (Vector3D<float>& value : values)
        if (!in.Extract(value.x) || !in.Extract(value.y) || !in.Extract(value.z))
            return;
}

// Converts up to values.size() entries (a triple: three values) of a
// BINARY block; values not read keep what they held, as in the text scan,
// and so does a value an int cannot hold.
template <class T>
void ConvertBinaryValues(const char* data, const CLegacyArrayBlock& block, std::vector<T>& values)
{
    const bool triples = std::is_same<T, Vector3D<float>>::value;
    const std::size_t perEntry = triples ? 3 : 1;
    // Bounded by both sides: the room in values and the numbers in the block. For 10 triples at
    // most 30 numbers are converted, and a block of 12 numbers fills only the first 4 triples.
    const std::size_t count =
        std::min<std::size_t>(values.size() * perEntry, static_cast<std::size_t>(block.values));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data + block.dataOffset);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Each stored type is widened to double first, so one loop serves every combination of
        // file type and target type.
        const double value = LoadBigEndianValue(*block.type, bytes + i * block.type->binaryBytes);
        // The branches must be chosen at compile time, because the plain conversion from double in
        // the last one does not fit a triple. The index arithmetic needs x, y and z to lie next to
        // each other: number 7 goes to entry 7 / 3 = 2, component 7 % 3 = 1, its y.
        if constexpr (triples)
            (&values[i / 3].x)[i % 3] = static_cast<float>(value);
        else if constexpr (std::is_integral<T>::value)
        {
            // Converting an out-of-range double to an integer is undefined. The open bounds one
            // beyond the limits allow for truncation towards zero: 2147483647.5 still fits a
            // 32-bit int, 2147483648 does not. NaN fails both comparisons. The return ends the
            // whole conversion, so later entries keep their old values as well.
            if (!(value > std::numeric_limits<T>::min() - 1.0 && value < std::numeric_limits<T>::max() + 1.0))
                return;
            values[i] = static_cast<T>(value);
        }
        else
            values[i] = static_cast<T>(value);
    }
}

// Scans the block whose header line holds the name into values. In text:
// the first line after the skipped ones that holds it (FindScanBlock), a
// block of single values with its lookup table line first. In a BINARY file
// the first attribute array whose declaring line holds the name, read by
// its type and byte order: its lines are no text lines to skip.
template <class T>
void ScanBlock(CLegacyTextCursor in, const CTriSurfacePrivacy& d, int skipLines, const std::string& name,
               std::vector<T>& values)
{
    if (IsBinaryLegacyFile(in.text, in.size))
    {
        CLegacyStructure structure;
        std::string problem;
        // A structure that can not be read is treated like a name that is not found: values stay
        // as the caller set them and no message is given here.
        if (!ReadLegacyStructure(in.text, in.size, structure, problem))
            return;
        // Blocks are tried in their stored order and, as in the text scan, a part of the declaring
        // line is enough.
        for (const CLegacyArrayBlock& block : structure.binaryArrays)
            if (block.headerLine.find(name) != std::string_view::npos)
                return ConvertBinaryValues(in.text, block, values);
        return;
    }
    if (!FindScanBlock(in, skipLines, d.numOfPoints, d.numOfCells, name))
        return;
    // Only scalar blocks have a lookup table line between header and numbers. Skipping a line for
    // vectors would lose their first row.
    if (!std::is_same<T, Vector3D<float>>::value)
        in.RestOfLine();
    ScanValues(in, values);
}

// ScanBlock on the surface file, read anew.
template <class T>
void ScanFileBlock(const CTriSurfacePrivacy& d, int skipLines, const std::string& name, std::vector<T>& values)
{
    // Each call loads the file from disk again, so it sees what was last saved there and not
    // changes made in memory.
    const std::string bytes = ReadScanBytes(d.inputFileName);
    ScanBlock(CLegacyTextCursor{bytes.data(), bytes.size()}, d, skipLines, name, values);
}

} // namespace

// ---------------------------------------------------------------- loading

CTriSurface::CTriSurface(std::string filename)
    : CTriSurface(filename, ReadCheckedPolyDataOrExit(filename, false))
{
}

// Copies all it needs out of polyData and keeps no pointer to it, so the caller may release it
// afterwards. The filename is remembered because Save, the Read methods, normals and curvature go
// back to that file.
CTriSurface::CTriSurface(std::string filename, vtkPolyData* polyData) : data(new CTriSurfacePrivacy)
{
    CTriSurfacePrivacy& d = *data;
    d.inputFileName = filename;

    const vtkIdType n = polyData->GetNumberOfPoints();
    const vtkIdType m = polyData->GetNumberOfCells();
    // Must come before the points are fetched, since polydata without points need not have a point
    // array at all.
    if (n == 0)
        ExitWithMessage(std::cerr, "Surface file ", filename, " holds no points");
    // Ids are int throughout this class, so the counts have to fit an int.
    d.numOfPoints = static_cast<int>(n);
    d.numOfCells = static_cast<int>(m);
    d.points.resize(n);
    d.neighborPoints.resize(n);
    d.neighborCells.resize(n);
    d.pointsColor.resize(n);
    d.pointsNormals.resize(n);
    d.pointsCurvature.assign(n, 0.0f);
    d.pointsLabel.assign(n, 0);
    d.pointStatus.assign(n, 0);
    d.cells.resize(m);
    d.cellsLabel.assign(m, 0);
    d.cellEdges.resize(m);
    d.cellStatus.assign(m, 0);

    vtkPoints* points = polyData->GetPoints();
    for (vtkIdType i = 0; i < n; ++i)
    {
        // VTK hands out doubles; coordinates are kept as float, so digits beyond float precision
        // are dropped.
        double p[3];
        points->GetPoint(i, p);
        d.points[i] = Vector3D<float>(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    }

    // Cell ids run over vertices, lines, polygons and strips, in this order.
    vtkCellArray* cellArrays[4] = {polyData->GetVerts(), polyData->GetLines(), polyData->GetPolys(),
                                   polyData->GetStrips()};
    // Runs on across the four arrays and is not reset, so it matches the cell numbering of VTK and
    // stays below the total m by which cells was sized.
    vtkIdType cellId = 0;
    for (vtkCellArray* cellArray : cellArrays)
    {
        // Polydata may lack any of the four arrays.
        if (!cellArray)
            continue;
        auto iterator = vtk::TakeSmartPointer(cellArray->NewIterator());
        for (iterator->GoToFirstCell(); !iterator->IsDoneWithTraversal(); iterator->GoToNextCell(), ++cellId)
        {
            vtkIdType size;
            const vtkIdType* ids;
            iterator->GetCurrentCell(size, ids);
            // Vertex and line cells have 1 or 2 ids and end the load here. This also ensures that
            // ids[0] to ids[2] exist before they are read below.
            if (size < 3)
                ExitWithMessage(std::cerr, "Surface file ", filename, ": cell ", cellId, " has ", size,
                                " point ids, a triangle needs 3");
            d.cells[cellId] = Vector3D<int>(static_cast<int>(ids[0]), static_cast<int>(ids[1]), static_cast<int>(ids[2]));
        }
    }
}

// A deep copy: points, labels, named arrays, neighbour lists and edges go along together with
// their built flags, so the copy need not build them again, and later changes to one surface do
// not reach the other.
CTriSurface::CTriSurface(CTriSurface& mySurface) : data(new CTriSurfacePrivacy(*mySurface.data))
{
    data->curvatureThreshSet = false;
    data->curvatureThreshold = 0;
}

CTriSurface::~CTriSurface()
{
    delete data;
}

// ---------------------------------------------------------------- saving

void CTriSurface::SaveAs(std::string filename)
{
    CTriSurfacePrivacy& d = *data;
    const std::size_t n = d.points.size(), m = d.cells.size();
    // Only arrays selected for output are checked. Several are handed out by reference, so a
    // caller may have changed their length since the surface was loaded.
    if (d.savePointsColor)
        CheckLength(d.pointsColor, n, "PointColor", filename);
    if (d.savePointsNormal)
        CheckLength(d.pointsNormals, n, "PointNormal", filename);
    if (d.savePointsCurvature)
        CheckLength(d.pointsCurvature, n, "the curvature", filename);
    if (d.savePointsLabel)
        CheckLength(d.pointsLabel, n, "PointLabel", filename);
    if (d.saveCellsLabel)
        CheckLength(d.cellsLabel, m, "CellLabel", filename);
    if (d.scalarPointDataAdded)
        CheckNamedLengths(d.pointDataScalors, n, "point", filename);
    if (d.vectorPointDataAdded)
        CheckNamedLengths(d.pointDataVectors, n, "point", filename);
    if (d.scalarCellDataAdded)
        CheckNamedLengths(d.cellDataScalors, m, "cell", filename);
    if (d.vectorCellDataAdded)
        CheckNamedLengths(d.cellDataVectors, m, "cell", filename);

    std::ofstream out;
    OpenCreateOrExit(out, filename);
    {
        // The inner block ends the writer's life before the stream is closed below.
        CLegacyWriter file(out);
        WriteSurfaceHeaderAndPoints(file, d.points);
        // The second number counts all integers in the list: each triangle row has a leading 3 and
        // three ids, so 2 triangles give 8.
        WriteCountsLine(file, "POLYGONS", m, 4 * m);
        for (const Vector3D<int>& c : d.cells)
        {
            const int ids[3] = {c.x, c.y, c.z};
            WriteTextCell(file, 3, ids, false);
        }

        // In the legacy format an attribute belongs to the last POINT_DATA or CELL_DATA line
        // before it. The header is therefore written once, ahead of all point arrays, and the cell
        // arrays must follow their own header further down.
        if (d.savePointsLabel || d.savePointsColor || d.savePointsCurvature || d.savePointsNormal ||
            d.scalarPointDataAdded || d.vectorPointDataAdded)
            WriteSectionHeader(file, "POINT_DATA", n);
        if (d.savePointsColor && !d.pointsColor.empty())
        {
            file << "COLOR_SCALARS PointColor  3 \n";
            WriteTextTriples(file, d.pointsColor);
        }
        if (d.savePointsNormal && !d.pointsNormals.empty())
            WriteVectors(file, "PointNormal FLOAT", d.pointsNormals);
        if (d.savePointsCurvature && !d.pointsCurvature.empty())
            WriteScalars(file, "Maximudata->Curvature FLOAT", "LOOKUP_TABLE default", d.pointsCurvature);
        if (d.savePointsLabel && !d.pointsLabel.empty())
            WriteScalars(file, "PointLabel int", "LOOKUP_TABLE default", d.pointsLabel);
        WriteNamedArrays(file, d.scalarPointDataAdded, d.pointDataScalors, d.vectorPointDataAdded, d.pointDataVectors);

        if (d.saveCellsLabel || d.scalarCellDataAdded || d.vectorCellDataAdded)
            WriteSectionHeader(file, "CELL_DATA", m);
        if (d.saveCellsLabel && !d.cellsLabel.empty())
            WriteScalars(file, "CellLabel int 1", "LOOKUP_TABLE default", d.cellsLabel);
        WriteNamedArrays(file, d.scalarCellDataAdded, d.cellDataScalors, d.vectorCellDataAdded, d.cellDataVectors);
    }
    CloseWriteStrmOrExit(out, filename);
}

void CTriSurface::Save()
{
    // Overwrites the file the surface was loaded from. Arrays in it that were neither read nor
    // selected for saving are gone for later Read calls.
    SaveAs(data->inputFileName);
}

// Writes the points and, as line cells, the edges whose flag is set; tag is indexed by edge id.
// Without an earlier BuildEdge the edge table is empty and the file holds points only.
void CTriSurface::WriteLineBorders(std::vector<bool>& tag, std::string fileName)
{
    CTriSurfacePrivacy& d = *data;
    // Flags beyond the edge table name no edge and are not written.
    const std::size_t flagged = std::min(tag.size(), d.edges.size());
    std::size_t k = 0;
    // The header line with the counts precedes the rows, so the flagged edges are counted in a
    // pass of their own.
    for (std::size_t e = 0; e < flagged; ++e)
        if (tag[e])
            ++k;
    std::ofstream out;
    OpenCreateOrExit(out, fileName);
    {
        CLegacyWriter file(out);
        WriteSurfaceHeaderAndPoints(file, d.points);
        // Each row holds a leading 2 and two ids, three integers per line.
        WriteCountsLine(file, "LINES", k, 3 * k);
        for (std::size_t e = 0; e < flagged; ++e)
            if (tag[e])
            {
                const int ids[2] = {d.edges[e].pointId1, d.edges[e].pointId2};
                WriteTextCell(file, 2, ids, false);
            }
    }
    CloseWriteStrmOrExit(out, fileName);
}

const std::string& CTriSurface::GetFileName() const
{
    return data->inputFileName;
}

int CTriSurface::GetNumOfPoints() const
{
    return data->numOfPoints;
}

int CTriSurface::GetNumOfCells() const
{
    return data->numOfCells;
}

// ---------------------------------------------------------------- accessors

const VectorType& CTriSurface::GetPointCoords(int pointId)
{
    // Ids index directly in this and the other single-value accessors: pointId must lie in 0 ..
    // numOfPoints - 1 and cellId in 0 .. numOfCells - 1.
    return data->points[pointId];
}

const VectorType& CTriSurface::GetPointNormal(int pointId) const
{
    return data->pointsNormals[pointId];
}

float CTriSurface::GetPointCurvature(int pointId)
{
    return data->pointsCurvature[pointId];
}

const VectorType& CTriSurface::GetPointColor(int pointId) const
{
    return data->pointsColor[pointId];
}

void CTriSurface::SetPointColor(int pointId, const VectorType& floatColor)
{
    // Setting values does not select them for output; NeedPointsColor does that. The same holds
    // for the label setters.
    data->pointsColor[pointId] = floatColor;
}

std::vector<VectorType>& CTriSurface::GetAllPointColor()
{
    // The live array, not a copy: writes through the reference change the surface. Its length must
    // stay at one entry per vertex for the loops here and for SaveAs.
    return data->pointsColor;
}

std::vector<VectorType>& CTriSurface::GetPointDataColor()
{
    return data->pointsColor;
}

int CTriSurface::GetPointLabel(int pointId)
{
    return data->pointsLabel[pointId];
}

void CTriSurface::SetPointLabel(int pointId, int label)
{
    data->pointsLabel[pointId] = label;
}

std::vector<int>& CTriSurface::GetAllPointLabel()
{
    return data->pointsLabel;
}

std::vector<int>& CTriSurface::GetPointDataLabel()
{
    return data->pointsLabel;
}

void CTriSurface::GetPointsWithLabel(int label, std::list<int>& targetPoints)
{
    // The list must come in empty so that the result holds this label alone; a filled one ends the
    // process. Matches are added in ascending id order.
    if (!targetPoints.empty())
        ExitWithMessage(std::cerr, "Error: target not empty!");
    for (int i = 0; i < data->numOfPoints; ++i)
        if (data->pointsLabel[i] == label)
            targetPoints.push_back(i);
}

int CTriSurface::GetCellLabel(int cellId)
{
    return data->cellsLabel[cellId];
}

void CTriSurface::SetCellLabel(int cellId, int label)
{
    data->cellsLabel[cellId] = label;
}

std::vector<int>& CTriSurface::GetAllCellLabel()
{
    return data->cellsLabel;
}

std::vector<int>& CTriSurface::GetCellDataLable()
{
    return data->cellsLabel;
}

void CTriSurface::GetCellsWithLabel(int label, std::list<int>& targetCells)
{
    if (!targetCells.empty())
        ExitWithMessage(std::cerr, "Error: target not empty");
    for (int i = 0; i < data->numOfCells; ++i)
        if (data->cellsLabel[i] == label)
            targetCells.push_back(i);
}

const CellType& CTriSurface::GetCell(int cellId)
{
    return data->cells[cellId];
}

// A bad id or component prints a message and returns -1, whereas SetPointComponent ends the
// process on the same input.
float CTriSurface::GetPointComponent(int pointId, int component)
{
    if (pointId < 0 || pointId >= data->numOfPoints)
    {
        std::cerr << "Bad point id, valid range 0~" << data->numOfPoints << std::endl;
        return -1.0f;
    }
    if (component < 0 || component > 2)
    {
        std::cerr << "Bad component number, valid id is 0~2" << std::endl;
        return -1.0f;
    }
    const Vector3D<float>& p = data->points[pointId];
    return component == 0 ? p.x : (component == 1 ? p.y : p.z);
}

void CTriSurface::SetPointComponent(int pointId, int component, float componentValue)
{
    if (pointId < 0 || pointId >= data->numOfPoints)
        ExitWithMessage(std::cerr, "Bad point id, valid range 0~", data->numOfPoints);
    if (component < 0 || component > 2)
        ExitWithMessage(std::cerr, "Bad component number, valid id is 0~2");
    // Moves the vertex in memory only. Cell normals and areas follow at once because they are
    // computed from points on each call; stored point normals and curvature stay as they were.
    Vector3D<float>& p = data->points[pointId];
    (component == 0 ? p.x : (component == 1 ? p.y : p.z)) = componentValue;
}

// ---------------------------------------------------------------- output flags

void CTriSurface::NeedPointsColor(bool bColor)
{
    data->savePointsColor = bColor;
}

void CTriSurface::NeedPointsLabel(bool bLabel)
{
    data->savePointsLabel = bLabel;
}

void CTriSurface::NeedCellsLabel(bool bLabel)
{
    data->saveCellsLabel = bLabel;
}

void CTriSurface::NeedPointsNormal(bool bNormal)
{
    // The file is read again whatever the flag says; callers that already hold the polydata can
    // use the other overload and save that read.
    NeedPointsNormal(bNormal, ReadCheckedPolyDataOrExit(data->inputFileName, false));
}

void CTriSurface::NeedPointsNormal(bool bNormal, vtkPolyData* polyData)
{
    CTriSurfacePrivacy& d = *data;
    // The flag decides on saving only. The normals are computed and stored in either case, so
    // passing false still refreshes GetPointNormal.
    d.savePointsNormal = bNormal;
    auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
    normals->SetInputData(polyData);
    normals->NonManifoldTraversalOn();
    // Splitting would duplicate vertices along sharp edges. Output point i would then no longer be
    // vertex i, which the copy loop below depends on.
    normals->SplittingOff();
    normals->ComputePointNormalsOn();
    normals->SetFeatureAngle(30.0);
    normals->Update();
    vtkDataArray* array = normals->GetOutput()->GetPointData()->GetArray("Normals");
    // The file may have changed since it was loaded: only a matching count is taken.
    if (!array || array->GetNumberOfTuples() != d.numOfPoints)
        return;
    for (int i = 0; i < d.numOfPoints; ++i)
        d.pointsNormals[i] = Vector3D<float>(static_cast<float>(array->GetComponent(i, 0)),
                                             static_cast<float>(array->GetComponent(i, 1)),
                                             static_cast<float>(array->GetComponent(i, 2)));
}

void CTriSurface::NeedPointsCurvature(bool bCurvature)
{
    CTriSurfacePrivacy& d = *data;
    // As with the normals, the curvature is computed for either value and the flag matters to
    // SaveAs alone.
    d.savePointsCurvature = bCurvature;
    // Taken from the file, so vertices moved in memory have no influence until the surface is
    // saved to that file.
    vtkSmartPointer<vtkPolyData> polyData = ReadCheckedPolyDataOrExit(d.inputFileName, false);
    auto curvatures = vtkSmartPointer<vtkCurvatures>::New();
    curvatures->SetInputData(polyData);
    curvatures->SetCurvatureTypeToMean();
    curvatures->Update();
    vtkDataArray* array = curvatures->GetOutput()->GetPointData()->GetArray("Mean_Curvature");
    // With a different count the values could not be matched to vertices by index, so the old
    // curvature is kept.
    if (!array || array->GetNumberOfTuples() != d.numOfPoints)
        return;
    for (int i = 0; i < d.numOfPoints; ++i)
        d.pointsCurvature[i] = static_cast<float>(array->GetComponent(i, 0));
}

// ---------------------------------------------------------------- named data

namespace
{
void CheckPointCount(std::size_t size, int numOfPoints)
{
    if (size != static_cast<std::size_t>(numOfPoints))
    {
        std::cerr << "Number of elements are not consist" << std::endl;
        ExitWithMessage(std::cerr, "Point number should be :", numOfPoints);
    }
}
} // namespace

void CTriSurface::AddPointDataScalar(std::vector<float>& src, std::string dataName)
{
    // Point arrays are checked on entry, as src must hold one value per vertex. The map takes a
    // copy, so src may change afterwards, and a repeated name replaces the earlier array.
    CheckPointCount(src.size(), data->numOfPoints);
    data->scalarPointDataAdded = true;
    data->pointDataScalors[dataName] = src;
}

void CTriSurface::AddPointDataVector(std::vector<Vector3D<float>>& src, std::string vectorName)
{
    CheckPointCount(src.size(), data->numOfPoints);
    data->vectorPointDataAdded = true;
    data->pointDataVectors[vectorName] = src;
}

void CTriSurface::AddCellDataScalar(std::vector<float>& src, std::string dataName)
{
    // The length is not compared here, unlike for point data; a wrong one is reported by SaveAs,
    // which then refuses to write the file.
    data->cellDataScalors[dataName] = src;
    data->scalarCellDataAdded = true;
}

void CTriSurface::AddCellDataVector(std::vector<Vector3D<float>>& src, std::string vectorName)
{
    data->cellDataVectors[vectorName] = src;
    data->vectorCellDataAdded = true;
}

std::vector<float>& CTriSurface::GetPointDataScalar(std::string dataName)
{
    return FindNamedArray(data->pointDataScalors, dataName);
}

std::vector<Vector3D<float>>& CTriSurface::GetPointDataVector(std::string dataName)
{
    return FindNamedArray(data->pointDataVectors, dataName);
}

std::vector<float>& CTriSurface::GetCellDataScalar(std::string dataName)
{
    return FindNamedArray(data->cellDataScalors, dataName);
}

std::vector<Vector3D<float>>& CTriSurface::GetCellDataVector(std::string dataName)
{
    return FindNamedArray(data->cellDataVectors, dataName);
}

void CTriSurface::ReadPointDataScalar(std::string dataName, int skipLines)
{
    ReadPointDataScalar(dataName, skipLines, ReadScanBytes(data->inputFileName));
}

// Taking the bytes from the caller lets several arrays be scanned from one read of the file.
void CTriSurface::ReadPointDataScalar(std::string dataName, int skipLines, const std::string& fileBytes)
{
    CTriSurfacePrivacy& d = *data;
    d.scalarPointDataAdded = true;
    // Starts as zeros. When the name is not found, an array of zeros is still stored under it and,
    // as the flag is set, written by SaveAs; a short block leaves zeros at the end.
    std::vector<float> values(d.numOfPoints, 0.0f);
    ScanBlock(CLegacyTextCursor{fileBytes.data(), fileBytes.size()}, d, skipLines, dataName, values);
    d.pointDataScalors[dataName] = std::move(values);
}

void CTriSurface::ReadCellDataScalar(std::string dataName, int skipLines)
{
    CTriSurfacePrivacy& d = *data;
    d.scalarCellDataAdded = true;
    // One value per triangle, with the same treatment of a missing or short block as for point
    // scalars.
    std::vector<float> values(d.numOfCells, 0.0f);
    ScanFileBlock(d, skipLines, dataName, values);
    d.cellDataScalors[dataName] = std::move(values);
}

void CTriSurface::ReadPointDataVector(std::string vectorName, int skipLines)
{
    CTriSurfacePrivacy& d = *data;
    d.vectorPointDataAdded = true;
    std::vector<Vector3D<float>> values(d.numOfPoints);
    ScanFileBlock(d, skipLines, vectorName, values);
    d.pointDataVectors[vectorName] = std::move(values);
}

void CTriSurface::ReadCellDataVector(std::string vectorName, int skipLines)
{
    CTriSurfacePrivacy& d = *data;
    d.vectorCellDataAdded = true;
    std::vector<Vector3D<float>> values(d.numOfCells);
    ScanFileBlock(d, skipLines, vectorName, values);
    d.cellDataVectors[vectorName] = std::move(values);
}

void CTriSurface::ReadPointLabel(std::string dataName, int skipLines)
{
    data->savePointsLabel = true;
    // Scans straight into the current labels, so vertices for which the file gives no value keep
    // the label they had, and a name that is not found changes nothing.
    ScanFileBlock(*data, skipLines, dataName, data->pointsLabel);
}

void CTriSurface::ReadCellLabel(std::string dataName, int skipLines)
{
    data->saveCellsLabel = true;
    ScanFileBlock(*data, skipLines, dataName, data->cellsLabel);
}

void CTriSurface::ReadPointColor(std::string vectorName, int skipLines)
{
    // Reading colours also selects them for saving, as reading point or cell labels does for
    // those.
    data->savePointsColor = true;
    ScanFileBlock(*data, skipLines, vectorName, data->pointsColor);
}

// ---------------------------------------------------------------- topology

void CTriSurface::BuildNeighbors()
{
    CTriSurfacePrivacy& d = *data;
    // Building twice would append every triangle to its vertices a second time, so a repeated call
    // only prints a note.
    if (d.NeighborsBuilt)
    {
        std::cout << "neighbors have been built." << std::endl;
        return;
    }
    // Looking in the list of a is enough, because both lists are always extended together.
    // Triangles (0, 1, 2) and (1, 2, 3) both bring the pair 1, 2, which is stored once on each
    // side.
    auto link = [&](int a, int b) {
        std::list<int>& first = d.neighborPoints[a];
        if (std::find(first.begin(), first.end(), b) == first.end())
        {
            first.push_back(b);
            d.neighborPoints[b].push_back(a);
        }
    };
    // Only a triangle that names a vertex twice could add itself again, and then its id is the
    // last entry, so no search of the list is needed.
    auto addCell = [&](int vertex, int cell) {
        std::list<int>& cellsOfVertex = d.neighborCells[vertex];
        if (cellsOfVertex.empty() || cellsOfVertex.back() != cell) // triangles come in ascending order
            cellsOfVertex.push_back(cell);
    };
    for (int t = 0; t < d.numOfCells; ++t)
    {
        const Vector3D<int>& c = d.cells[t];
        link(c.x, c.y);
        link(c.x, c.z);
        link(c.y, c.z);
        addCell(c.x, t);
        addCell(c.y, t);
        addCell(c.z, t);
    }
    d.NeighborsBuilt = true;
}

const std::list<int>& CTriSurface::GetNeighboringCellsOfPoint(int pointId)
{
    return data->neighborCells[pointId];
}

// Appends all vertices within range edges of pointId, nearest ring first and without pointId
// itself. nbrs is not cleared, and what it already holds is not compared, so callers wanting a
// fresh result pass an empty list. For triangles (0, 1, 2) and (1, 2, 3), vertex 0 gives 1, 2 at
// range 1 and 1, 2, 3 at range 2.
void CTriSurface::GetNeighboringPointsOfPoint(int pointId, std::list<int>& nbrs, int range)
{
    CTriSurfacePrivacy& d = *data;
    if (pointId < 0 || pointId >= d.numOfPoints)
        ExitWithMessage(std::cout, "Invalid pointid :", pointId);
    // One ring is the stored neighbour list, so no stamps or queue are needed.
    if (range == 1)
    {
        const std::list<int>& ring = d.neighborPoints[pointId];
        nbrs.insert(nbrs.end(), ring.begin(), ring.end());
        return;
    }
    CheckRange(range, "unaccepted range, it should >=1");
    // Breadth first, ring by ring; the queue is a vector walked by index.
    const unsigned stamp = d.NewPointGeneration();
    std::vector<int>& queue = d.frontier;
    queue.clear();
    // Marking the start first keeps it out of the result when its neighbours list it back.
    d.pointStamp[pointId] = stamp;
    queue.push_back(pointId);
    std::size_t head = 0;
    for (int ring = 0; ring < range && head < queue.size(); ++ring)
    {
        // Fixed before the ring is expanded: vertices queued meanwhile belong to the next ring.
        // From vertex 0 above, ringEnd is 1, then 3 after vertices 1 and 2 were queued. The outer
        // loop also stops early once no new vertex turns up.
        const std::size_t ringEnd = queue.size();
        for (; head < ringEnd; ++head)
            for (int neighbor : d.neighborPoints[queue[head]])
                if (d.pointStamp[neighbor] != stamp)
                {
                    d.pointStamp[neighbor] = stamp;
                    nbrs.push_back(neighbor);
                    queue.push_back(neighbor);
                }
    }
}

namespace
{
// Rings grown only through vertices whose value equals interestedValue.
template <class T>
void ValueLimitedRings(CTriSurfacePrivacy& d, int pointId, std::list<int>& nbrs, const std::vector<T>& roiData,
                       T interestedValue, int range)
{
    // roiData is indexed by vertex id. The value of pointId itself is not tested here or in the
    // wider search, so the start may lie outside the region of interestedValue.
    if (range == 1)
    {
        for (int neighbor : d.neighborPoints[pointId])
            if (roiData[neighbor] == interestedValue)
                nbrs.push_back(neighbor);
        return;
    }
    CheckRange(range, "unaccepted range, it should >=1");
    const unsigned stamp = d.NewPointGeneration();
    d.pointStamp[pointId] = stamp;
    d.frontier.assign(1, pointId);
    for (int ring = 0; ring < range; ++ring)
    {
        d.nextFrontier.clear();
        // A vertex with another value is neither reported nor expanded, so matching vertices
        // behind it are reached only by a path of matching ones. It is also not stamped and may be
        // tested again from another side.
        for (int vertex : d.frontier)
            for (int neighbor : d.neighborPoints[vertex])
                if (d.pointStamp[neighbor] != stamp && roiData[neighbor] == interestedValue)
                {
                    d.pointStamp[neighbor] = stamp;
                    d.nextFrontier.push_back(neighbor);
                    nbrs.push_back(neighbor);
                }
        d.frontier.swap(d.nextFrontier);
    }
}
} // namespace

void CTriSurface::GetNeighboringPointsOfPoint(int pointId, std::list<int>& nbrs, std::vector<float>& roiData,
                                              float interestedValue, int range)
{
    ValueLimitedRings(*data, pointId, nbrs, roiData, interestedValue, range);
}

void CTriSurface::GetNeighboringPointsOfPoint(int pointId, std::list<int>& nbrs, std::vector<int>& roiData,
                                              int interestedValue, int range)
{
    ValueLimitedRings(*data, pointId, nbrs, roiData, interestedValue, range);
}

// Returns only the vertices exactly range edges away, not the rings in between, and replaces the
// contents of outerNbrs. In the mesh (0, 1, 2), (1, 2, 3), vertex 0 gives 3 at range 2 and an
// empty list at range 3.
void CTriSurface::GetNbrsOfPointOnRange(int pointId, std::list<int>& outerNbrs, int range)
{
    CheckRange(range, "unaccepted range, it should >0");
    CTriSurfacePrivacy& d = *data;
    const unsigned stamp = d.NewPointGeneration();
    d.pointStamp[pointId] = stamp;
    d.frontier.assign(1, pointId);
    for (int ring = 0; ring < range; ++ring)
    {
        d.nextFrontier.clear();
        for (int vertex : d.frontier)
            for (int neighbor : d.neighborPoints[vertex])
                if (d.pointStamp[neighbor] != stamp)
                {
                    d.pointStamp[neighbor] = stamp;
                    d.nextFrontier.push_back(neighbor);
                }
        // Swapping keeps the capacity of both vectors, so repeated queries seldom allocate.
        d.frontier.swap(d.nextFrontier);
    }
    outerNbrs.assign(d.frontier.begin(), d.frontier.end());
}

// indicatorROI serves as both region mask and visited mark: a true entry means the vertex may
// still be collected. Sources and collected vertices are set to false and stay so for the caller,
// so passing the result as the next srcPoints with the same mask grows the front one ring
// outwards.
void CTriSurface::GetNeighboringPoints(std::list<int>& srcPoints, std::list<int>& nbrs,
                                       std::vector<bool>& indicatorROI)
{
    // All sources are cleared before collecting starts; otherwise a source next to an earlier
    // source would be returned as a neighbour.
    for (int vertex : srcPoints)
        indicatorROI[vertex] = false;
    for (int vertex : srcPoints)
        for (int neighbor : data->neighborPoints[vertex])
            if (indicatorROI[neighbor])
            {
                indicatorROI[neighbor] = false;
                nbrs.push_back(neighbor);
            }
}

// Appends each triangle touching any of the vertices once, in the order first met. Triangles
// already in nbrCells before the call are not recognised and can appear again.
void CTriSurface::GetNeighboringCellsOfPoints(std::list<int>& nbrPoints, std::vector<int>& nbrCells)
{
    CTriSurfacePrivacy& d = *data;
    const unsigned stamp = d.NewCellGeneration();
    for (int vertex : nbrPoints)
        for (int cell : d.neighborCells[vertex])
            if (d.cellStamp[cell] != stamp)
            {
                d.cellStamp[cell] = stamp;
                nbrCells.push_back(cell);
            }
}

void CTriSurface::GetNeighboringCellsOfPoints(std::list<int>& nbrPoints, std::set<int>& nbrCells)
{
    // The set removes repeats by itself and gives ascending ids, so no stamps are used.
    for (int vertex : nbrPoints)
        nbrCells.insert(data->neighborCells[vertex].begin(), data->neighborCells[vertex].end());
}

// Collects triangles touching any vertex of the rings, which reaches further than the triangles of
// pointId alone: with triangles (0, 1, 2) and (1, 2, 3), vertex 0 at range 1 has the ring 1, 2 and
// gets both triangles, though only the first one contains it.
void CTriSurface::GetNeighboringCellsOfPoint(int pointId, std::vector<int>& nbrCells, int range)
{
    std::list<int> ring;
    GetNeighboringPointsOfPoint(pointId, ring, range);
    GetNeighboringCellsOfPoints(ring, nbrCells);
}

void CTriSurface::GetNeighboringCellsOfPoint(int pointId, std::set<int>& nbrCells, int range)
{
    std::list<int> ring;
    GetNeighboringPointsOfPoint(pointId, ring, range);
    GetNeighboringCellsOfPoints(ring, nbrCells);
}

// Numbers each vertex pair once and links it to its triangles. For triangles 0 = (0, 1, 2) and 1 =
// (1, 2, 3), edges 0 to 2 come from triangle 0; triangle 1 finds pair 1, 2 as edge 2, sets its
// cellId2 to 1 and adds edges 3 and 4. The other four edges keep cellId2 at -1 and form the
// border.
void CTriSurface::BuildEdge()
{
    CTriSurfacePrivacy& d = *data;
    if (d.EdgesBuilt)
    {
        std::cout << "edges have been built." << std::endl;
        return;
    }
    std::cout << "build edges..." << std::flush;
    d.EdgesBuilt = true;
    d.pointEdges.assign(d.numOfPoints, std::set<int>());
    d.cellEdges.resize(d.numOfCells);
    // Per vertex pair: how many triangles met it so far (1 or 2) and its edge id.
    std::map<CEdgeInfoType, std::pair<int, int>> visits;
    for (int t = 0; t < d.numOfCells; ++t)
    {
        const Vector3D<int>& c = d.cells[t];
        CEdgeInfoType triangleEdges[3] = {CEdgeInfoType(c.x, c.y), CEdgeInfoType(c.x, c.z), CEdgeInfoType(c.y, c.z)};
        for (CEdgeInfoType& edge : triangleEdges)
        {
            // Neighbouring triangles may list the same pair in opposite order; sorting makes both
            // find one map key.
            edge.Sort();
            // A pair seen for the first time is inserted as (0, 0), and the count of 0 marks it as
            // new. The triangle ids take no part in the comparison, so the key can be stored
            // before they are known.
            std::pair<int, int>& visit = visits[edge];
            if (visit.first == 0)
            {
                const int edgeId = static_cast<int>(d.edges.size());
                edge.cellId1 = t;
                d.edges.push_back(edge);
                d.cellEdges[t].push_back(edgeId);
                d.pointEdges[edge.pointId1].insert(edgeId);
                d.pointEdges[edge.pointId2].insert(edgeId);
                visit = std::make_pair(1, edgeId);
            }
            else if (visit.first == 1)
            {
                // The second triangle completes the edge. A third one on the same pair matches
                // neither branch: the edge keeps its first two triangles, and the third gets fewer
                // than three entries in cellEdges.
                d.edges[visit.second].cellId2 = t;
                d.cellEdges[t].push_back(visit.second);
                visit.first = 2;
            }
        }
    }
    std::cout << "done." << std::endl;
}

int CTriSurface::GetNumOfEdges() const
{
    return static_cast<int>(data->edges.size());
}

CEdgeInfoType& CTriSurface::GetEdge(int lineId)
{
    return data->edges[lineId];
}

std::set<int>& CTriSurface::GetPointEdges(int pointId)
{
    return data->pointEdges[pointId];
}

std::vector<int>& CTriSurface::GetCellEdges(int cellId)
{
    return data->cellEdges[cellId];
}

// ---------------------------------------------------------------- geometry

VectorType CTriSurface::GetCellNormal(int cellId)
{
    const Vector3D<int>& c = data->cells[cellId];
    const Vector3D<float>& p0 = data->points[c.x];
    const Vector3D<float>& p1 = data->points[c.y];
    const Vector3D<float>& p2 = data->points[c.z];
    // Both differences run towards p0 and their signs cancel, so this equals the cross product of
    // p1 - p0 and p2 - p0. The direction follows the vertex order: swapping two ids of a triangle
    // flips its normal.
    Vector3D<float> normal = CrossProduct(p0 - p1, p0 - p2);
    normal.Normalize();
    return normal;
}

float CTriSurface::GetCellArea(int cellId)
{
    const Vector3D<int>& c = data->cells[cellId];
    const Vector3D<float>& p0 = data->points[c.x];
    const Vector3D<float> e1 = data->points[c.y] - p0;
    const Vector3D<float> e2 = data->points[c.z] - p0;
    const float cosine = CosAngleBetweenVectors(e1, e2);
    // A sliver's cosine can round past 1 and a zero-length edge gives NaN:
    // both mean no area.
    float sineSquare = 1.0f - cosine * cosine;
    if (!(sineSquare > 0.0f))
        sineSquare = 0.0f;
    const float sine = std::sqrt(sineSquare);
    // Half the product of two edge lengths and the sine between them: perpendicular edges of 3 and
    // 4 have cosine 0 and sine 1 and give 6. The product is formed in double and rounded to float
    // once.
    return static_cast<float>(0.5 * static_cast<double>(e1.Norm()) * static_cast<double>(e2.Norm()) *
                              static_cast<double>(sine));
}

namespace
{
float CheckedTotal(float total)
{
    // An empty selection also sums to 0 and prints the warning.
    if (total == 0)
    {
        std::cerr << "Warning, area is 0 !!!!" << std::endl;
        return 0;
    }
    return total;
}
} // namespace

float CTriSurface::GetCellsTotalArea(const CellIDsType& cellIds)
{
    float total = 0;
    for (int cellId : cellIds)
        total += GetCellArea(cellId);
    return CheckedTotal(total);
}

float CTriSurface::GetCellsTotalArea(int startId, int numOfCells)
{
    float total = 0;
    // numOfCells acts as an exclusive end id: startId 2 with 5 adds triangles 2, 3 and 4.
    for (int cellId = startId; cellId < numOfCells; ++cellId)
        total += GetCellArea(cellId);
    return CheckedTotal(total);
}

void CTriSurface::WarpPointLabel2CellLabel()
{
    CTriSurfacePrivacy& d = *data;
    for (int t = 0; t < d.numOfCells; ++t)
    {
        const Vector3D<int>& c = d.cells[t];
        const int la = d.pointsLabel[c.x], lb = d.pointsLabel[c.y], lc = d.pointsLabel[c.z];
        // Takes the label that at least two corners share. When la matches neither other corner,
        // lb is either the shared label or, with three different ones, the fallback: 3, 5, 5 gives
        // 5 and 1, 2, 3 gives 2.
        d.cellsLabel[t] = (la == lb || la == lc) ? la : lb;
    }
    d.saveCellsLabel = true;
}

int CTriSurface::FindClosestSurfaceID(VectorType& coord)
{
    // Only vertices nearer than this bound count; when there is none, the result is -1, which
    // callers must not use as an index.
    float best = 1000000.0f;
    int bestId = -1;
    for (int i = 0; i < data->numOfPoints; ++i)
    {
        const float distance = (coord - data->points[i]).Norm1stOrder();
        // The strict comparison keeps the lowest id among vertices at equal distance.
        if (distance < best)
        {
            best = distance;
            bestId = i;
        }
    }
    return bestId;
}

// ---------------------------------------------------------------- label and scalar algorithms

namespace
{

// Breadth first over the region of roiData[pointId], ring by ring; the size
// test is made between rings only.
template <class T>
void GrowRegion(CTriSurfacePrivacy& d, int pointId, std::list<int>& groupMembers,
                std::map<T, std::list<int>>& nbrLabels, const std::vector<T>& roiData, int maxSize)
{
    if (pointId < 0 || pointId >= d.numOfPoints)
        ExitWithMessage(std::cout, "Invalid pointid :", pointId);
    if (roiData.size() < static_cast<std::size_t>(d.numOfPoints))
        ExitWithMessage(std::cerr, "Region growing needs one value per vertex: ", roiData.size(), " values for ",
                        d.numOfPoints, " vertices");
    // The start's value defines the region. Both outputs are appended to, and members already in
    // the list count towards maxSize, so callers normally pass them in empty.
    const T label = roiData[pointId];
    const unsigned stamp = d.NewPointGeneration();
    std::vector<int>& queue = d.frontier;
    queue.clear();
    d.pointStamp[pointId] = stamp;
    groupMembers.push_back(pointId);
    queue.push_back(pointId);
    std::size_t head = 0;
    // A negative maxSize means no limit. As a ring is always finished, the group can exceed the
    // limit: a start with 6 equal neighbours and maxSize 5 ends with 7 members, while maxSize 1
    // returns the start alone and leaves nbrLabels untouched.
    while (head < queue.size() && (maxSize < 0 || groupMembers.size() < static_cast<std::size_t>(maxSize)))
    {
        const std::size_t ringEnd = queue.size();
        for (; head < ringEnd; ++head)
            for (int neighbor : d.neighborPoints[queue[head]])
            {
                if (d.pointStamp[neighbor] == stamp)
                    continue;
                // Vertices of other values are stamped too, so each enters nbrLabels once however
                // many members touch it. They are not queued, so the search does not cross the
                // border.
                d.pointStamp[neighbor] = stamp;
                if (roiData[neighbor] == label)
                {
                    queue.push_back(neighbor);
                    groupMembers.push_back(neighbor);
                }
                else
                {
                    nbrLabels[roiData[neighbor]].push_back(neighbor);
                }
            }
    }
}
} // namespace

void CTriSurface::Propagate2All(int pointId, std::list<int>& groupMembers, std::map<int, std::list<int>>& nbrLabels,
                                std::vector<int>& roiData, int maxSize)
{
    GrowRegion(*data, pointId, groupMembers, nbrLabels, roiData, maxSize);
}

void CTriSurface::Propagate2All(int pointId, std::list<int>& groupMembers,
                                std::map<float, std::list<int>>& nbrLabels, std::vector<float>& roiData, int maxSize)
{
    GrowRegion(*data, pointId, groupMembers, nbrLabels, roiData, maxSize);
}

// Gives each connected region with fewer than sizeThresh vertices the label that is most frequent
// among the vertices around it. A region of 4 bordered by 6 vertices of label 2 and 3 of label 5
// becomes 2 when the threshold is 10.
void CTriSurface::RemoveSmallIsolatedLabeledRegion(int sizeThresh)
{
    CTriSurfacePrivacy& d = *data;
    // Marks vertices whose region has been judged, so that no region is judged from each of its
    // members. A relabelled region is not judged again itself, but a neighbouring region grown
    // later takes it in and counts its vertices.
    std::vector<bool> visited(d.numOfPoints, false);
    std::list<int> region;
    std::map<int, std::list<int>> border;
    for (int v = 0; v < d.numOfPoints; ++v)
    {
        if (visited[v])
            continue;
        region.clear();
        border.clear();
        Propagate2All(v, region, border, d.pointsLabel, -1);
        for (int member : region)
            visited[member] = true;
        // A negative threshold leaves all regions as they are.
        if (sizeThresh < 0 || region.size() >= static_cast<std::size_t>(sizeThresh))
            continue;
        std::cout << "Delegate:" << v << " Label:" << d.pointsLabel[v] << " GroupSize:" << region.size()
                  << std::endl;
        std::cout << "Remove this region and Relabel it using neighbor label: ";
        const std::list<int>* longest = nullptr;
        int borderLabel = 0;
        // The map runs through labels in ascending order and only a strictly longer list replaces
        // the choice, so the smallest label wins a tie.
        for (const auto& entry : border)
            if (entry.second.size() > (longest ? longest->size() : 0))
            {
                longest = &entry.second;
                borderLabel = entry.first;
            }
        // No border means that the region fills its whole connected part of the mesh, so there is
        // no label to take over and it stays, however small.
        if (!longest)
        {
            std::cout << "Warning! Isolated vertex: " << v << std::endl;
            continue;
        }
        std::cout << borderLabel << std::endl;
        std::cout << "Neighbors of this kind: " << longest->size() << std::endl;
        for (int member : region)
            d.pointsLabel[member] = borderLabel;
    }
}

// Replaces each vertex label by the most frequent one on the ring exactly range edges away, itn
// times over. The vertex's own label and the inner rings have no vote.
void CTriSurface::SmoothPointLabel(int range, int numBins, int itN)
{
    CTriSurfacePrivacy& d = *data;
    if (itN <= 0)
        return;
    if (numBins < 1)
        ExitWithMessage(std::cerr, "SmoothPointLabel needs at least one label bin, got ", numBins);
    // Labels index counts directly, so all are checked before any is changed. New labels are taken
    // from existing ones or 0, hence the check holds for later iterations too.
    for (int i = 0; i < d.numOfPoints; ++i)
        if (d.pointsLabel[i] < 0 || d.pointsLabel[i] >= numBins)
            ExitWithMessage(std::cerr, "SmoothPointLabel: label ", d.pointsLabel[i], " of vertex ", i,
                            " is outside 0 .. ", numBins - 1);
    std::vector<int> counts(numBins, 0);
    std::vector<int> oldLabels;
    std::list<int> ring;
    while (itN--)
    {
        std::cout << "SmoothPointLabel Iteration: " << itN << std::endl;
        // Votes are read from this snapshot while new labels are written, so the result does not
        // depend on the order of the vertices.
        oldLabels = d.pointsLabel;
        for (int i = 0; i < d.numOfPoints; ++i)
        {
            if (i % 15000 == 0)
                std::cout << i << std::endl;
            GetNbrsOfPointOnRange(i, ring, range);
            // Only the bins of the ring are counted and cleared: the cost
            // follows the ring, not numBins.
            for (int v : ring)
                ++counts[oldLabels[v]];
            int best = 0, bestCount = 0;
            for (int v : ring)
            {
                const int label = oldLabels[v];
                // On equal counts the smaller label wins, whatever order the ring is in: labels 4,
                // 2, 4, 2 give 2.
                if (counts[label] > bestCount || (counts[label] == bestCount && label < best))
                {
                    best = label;
                    bestCount = counts[label];
                }
            }
            for (int v : ring)
                counts[oldLabels[v]] = 0;
            d.pointsLabel[i] = best;
        }
    }
}

// A triangle takes a label that at least two of its edge neighbours share. Neighbour labels 7, 7,
// 2 give 7 whatever its own label is; with three different ones it keeps its own.
void CTriSurface::SmoothCellLabelBySimpleMajority(int itN)
{
    CTriSurfacePrivacy& d = *data;
    // Fills cellEdges when that has not been done yet and otherwise only prints a note.
    BuildEdge();
    std::vector<int> oldLabels;
    while (itN-- > 0)
    {
        oldLabels = d.cellsLabel;
        std::cout << "SmoothCellLabel Iteration: " << itN << std::endl;
        for (int c = 0; c < d.numOfCells; ++c)
        {
            if (c % 15000 == 0)
                std::cout << c << std::endl;
            // A neighbour that does not exist (a border edge, or an edge the
            // triangle shares with two or more others) agrees with none.
            int neighbor[3] = {-1, -1, -1};
            const std::vector<int>& edgeIds = d.cellEdges[c];
            for (std::size_t k = 0; k < edgeIds.size() && k < 3; ++k)
            {
                const CEdgeInfoType& edge = d.edges[edgeIds[k]];
                // An edge listed for this triangle names it in one of the two fields, so the other
                // field is the neighbour, or -1 on the border.
                neighbor[k] = edge.cellId1 == c ? edge.cellId2 : edge.cellId1;
            }
            auto agree = [&](int a, int b) {
                return neighbor[a] >= 0 && neighbor[b] >= 0 && oldLabels[neighbor[a]] == oldLabels[neighbor[b]];
            };
            // At most one pair can agree unless all three do, so the two tests can not ask for
            // different labels.
            if (agree(0, 1) || agree(0, 2))
                d.cellsLabel[c] = oldLabels[neighbor[0]];
            if (agree(1, 2))
                d.cellsLabel[c] = oldLabels[neighbor[1]];
        }
    }
}

// Smooths pattern in place, iterN times, from the values of all vertices within range edges, the
// vertex itself excluded. Voting picks the most frequent whole number, Averaging the mean.
void CTriSurface::SmoothPointDataScalar(std::vector<float>& pattern, int range, SmoothType mode, int iterN)
{
    CTriSurfacePrivacy& d = *data;
    if (iterN <= 0)
        return;
    if (pattern.size() < static_cast<std::size_t>(d.numOfPoints))
        ExitWithMessage(std::cerr, "SmoothPointDataScalar needs one value per vertex: ", pattern.size(),
                        " values for ", d.numOfPoints, " vertices");
    // Voting bins span the whole numbers between the bounds; keep them few
    // enough to count densely.
    const long long kMaxVotingBins = 1LL << 24;
    std::vector<float> old;
    std::vector<int> counts;
    std::list<int> ring;
    for (int left = iterN; left > 0; --left)
    {
        std::cout << "Iterations Left" << ": " << left << std::endl;
        // A snapshot, so that each vertex sees only values of the previous iteration. Entries of
        // pattern beyond the vertex count are neither read nor changed.
        old.assign(pattern.begin(), pattern.begin() + d.numOfPoints);
        if (mode == Voting)
        {
            int min = 10000000, max = -1000000;
            for (int i = 0; i < d.numOfPoints; ++i)
            {
                // The casts to int below are undefined for NaN, infinities and values outside the
                // int range, so such input ends the process first.
                if (!std::isfinite(old[i]) || std::fabs(old[i]) >= 2147483520.0f)
                    ExitWithMessage(std::cerr, "SmoothPointDataScalar: value ", old[i], " of vertex ", i,
                                    " can not be voted on");
                if (static_cast<float>(min) > old[i])
                    min = static_cast<int>(old[i]);
                if (old[i] > static_cast<float>(max))
                    max = static_cast<int>(old[i]);
            }
            // Computed in 64 bits, since the span of two ints can exceed an int. Bin b stands for
            // the whole number min + b: values 2.0 and 4.7 give min 2, max 4 and 3 bins, and 4.7
            // falls into bin 2.
            const long long numBins = static_cast<long long>(max) - min + 1;
            if (numBins > kMaxVotingBins)
                ExitWithMessage(std::cerr, "SmoothPointDataScalar: values from ", min, " to ", max,
                                " span too many whole numbers to vote on");
            counts.assign(static_cast<std::size_t>(std::max(numBins, 1LL)), 0);
            const int lastBin = static_cast<int>(counts.size()) - 1;
            // Float rounding of old - min can reach one past the last bin.
            auto binOf = [&](int v) {
                const int bin = static_cast<int>(old[v] - static_cast<float>(min));
                return std::min(std::max(bin, 0), lastBin);
            };
            for (int i = 0; i < d.numOfPoints; ++i)
            {
                // GetNeighboringPointsOfPoint appends, so the list must be emptied for each
                // vertex.
                ring.clear();
                GetNeighboringPointsOfPoint(i, ring, range);
                for (int v : ring)
                    ++counts[binOf(v)];
                int best = 0, bestCount = 0;
                for (int v : ring)
                {
                    const int bin = binOf(v);
                    // As in SmoothPointLabel, a tie goes to the smaller value, so the order of the
                    // ring does not matter.
                    if (counts[bin] > bestCount || (counts[bin] == bestCount && bin < best))
                    {
                        best = bin;
                        bestCount = counts[bin];
                    }
                }
                // Resets only the bins this ring used, which keeps counts all zero between
                // vertices without a pass over up to 16 million bins.
                for (int v : ring)
                    counts[binOf(v)] = 0;
                // Shifts the bin back to its value. Voting therefore returns whole numbers: a
                // winning group of 4.7s becomes 4.
                pattern[i] = static_cast<float>(best + min);
            }
        }
        else if (mode == Averaging)
        {
            for (int i = 0; i < d.numOfPoints; ++i)
            {
                ring.clear();
                GetNeighboringPointsOfPoint(i, ring, range);
                if (ring.empty())
                    continue; // no neighbours to average: the value stays
                // Summed in double to limit rounding over large rings; ring values 1, 2 and 6 give
                // 9 / 3 = 3.
                double sum = 0;
                for (int v : ring)
                    sum += old[v];
                pattern[i] = static_cast<float>(sum / static_cast<double>(ring.size()));
            }
        }
        else
            ExitWithMessage(std::cerr, "Unsupported smooth type! ");
    }
}

} // namespace ZRN
