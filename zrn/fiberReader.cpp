// Reading the legacy fibre files (ASCII and BINARY), their check, and the label block of an ASCII file.

#include "fibers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string_view>

#include "fibersPrivacy.h"
#include "legacyFormat.h"
#include "legacyStructure.h"
#include "velmorCommon.h"

namespace ZRN
{

namespace
{

const long long kMaxBinaryFiberSize = 10000000;

// What ends a read: the message and the stream it belongs on.
struct FiberReadError
{
    std::string message;
    bool onStandardOutput;
};

[[noreturn]] void FiberFileFault(const std::string& fileName, const std::string& problem)
{
    throw FiberReadError{"Bad fibre file " + fileName + ": " + problem, false};
}

[[noreturn]] void FailToOpen(const std::string& fileName)
{
    throw FiberReadError{"Error while opening file :" + fileName, false};
}

// Three values at a time out of runs that may split a triple.
class TripleCollector
{
  public:
    template <class OnTriple>
    void Take(const double* values, std::size_t n, OnTriple&& onTriple)
    {
        std::size_t i = 0;
        if (filled == 0)
            for (; i + 3 <= n; i += 3)
                onTriple(values + i);
        for (; i < n; ++i)
        {
            triple[filled++] = values[i];
            if (filled == 3)
            {
                onTriple(triple);
                filled = 0;
            }
        }
    }

  private:
    double triple[3];
    int filled = 0;
};

// The fibre set out of the walk over the file: the points, the fibres of the
// LINES block and the first three-component COLOR_SCALARS of the point data.
class FiberRule : public CLegacyStructureVisitor
{
  public:
    FiberRule(CFibersPrivacy& record, CLegacyMappedFile& mappedFile) : d(record), file(mappedFile) {}

    // After a walk that succeeded: the counts, and zero colours where the
    // file has none.
    void Finish()
    {
        if (!pointsFinite)
        {
            std::size_t i = 0;
            while (std::isfinite(d.allPoints[i].x) && std::isfinite(d.allPoints[i].y) &&
                   std::isfinite(d.allPoints[i].z))
                ++i;
            FiberFileFault(d.fileName, "POINTS block: point " + std::to_string(i) + " is not finite");
        }
        d.numPoints = static_cast<int>(d.allPoints.size());
        d.numFibers = static_cast<int>(d.allFibers.size());
        if (!coloursTaken)
        {
            d.allPointsColorsAscii.assign(d.numPoints, Vector3D<float>());
            d.allPointsColorsBinary.assign(d.numPoints, Vector3D<unsigned char>());
        }
        if (d.isASCII)
        {
            d.hasPointColor = pointDataSeen;
        }
        else
        {
            d.hasPointColor = true;
            d.floatColorsPending = true;
        }
    }

    void BeginPoints(long long count, const CLegacyDataType& type) override
    {
        pointType = &type;
        // A count the file cannot hold fails the walk: nothing is kept for it.
        const std::size_t leastBytes = d.isASCII ? 5 : 12;
        pointLimit = count <= static_cast<long long>(file.Size() / leastBytes + 1) ? count : 0;
        d.allPoints.reserve(pointLimit);
    }

    void PointValues(long long, const double* values, std::size_t n) override
    {
        coordinates.Take(values, n, [&](const double* p) {
            if (d.allPoints.size() < pointLimit)
                AddPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        });
    }

    bool PointBytes(long long, const unsigned char* bytes, long long n) override
    {
        if (pointType->binaryBytes == 4)
            return ConvertPoints(bytes, n / 3, 12, [](const unsigned char* b) { return LoadBigEndianFloat(b); });
        ConvertPoints(bytes, n / 3, 24, [](const unsigned char* b) {
            return static_cast<float>(LoadBigEndianValue(*FindLegacyDataType("double"), b));
        });
        return false; // the walk checks the doubles themselves
    }

    void BeginCells(std::string_view block, long long cells) override
    {
        inLines = block == "LINES";
        if (inLines)
            d.allFibers.reserve(Bounded(cells));
    }

    void CellSize(std::string_view block, long long ids) override
    {
        // The sign of a file written in the other byte order.
        if (!d.isASCII && block == "LINES" && (ids < 0 || ids > kMaxBinaryFiberSize))
            throw FiberReadError{"Byte order error, you need to change the swap setting.", true};
    }

    void Cell(std::string_view, const long long* ids, std::size_t n) override
    {
        if (inLines)
            d.allFibers.emplace_back(ids, ids + n);
    }

    void BeginArray(const CLegacyArrayInfo& array) override
    {
        pointDataSeen |= array.pointData;
        takingColours = !coloursTaken && array.pointData && EqualsNoCase(array.kind, "color_scalars") &&
                        array.components == 3;
        if (!takingColours)
            return;
        coloursTaken = true;
        // The walk has bounded the tuples by the size of the file, and holds
        // them to one per point.
        if (d.isASCII)
            d.allPointsColorsAscii.resize(array.tuples);
        d.allPointsColorsBinary.resize(array.tuples);
        nextColour = 0;
    }

    // The float colours of an ASCII file, and the bytes derived from them.
    void ArrayValues(long long, const double* values, std::size_t n) override
    {
        if (!takingColours)
            return;
        Vector3D<unsigned char>* bytes = d.allPointsColorsBinary.data();
        Vector3D<float>* floats = d.allPointsColorsAscii.data();
        colours.Take(values, n, [&](const double* c) {
            floats[nextColour] = Vector3D<float>(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                                 static_cast<float>(c[2]));
            bytes[nextColour++] = Vector3D<unsigned char>(
                LowByteOfTruncated(c[0] * 255.0), LowByteOfTruncated(c[1] * 255.0), LowByteOfTruncated(c[2] * 255.0));
        });
    }

    void ArrayBytes(long long first, const unsigned char* bytes, long long n) override
    {
        // BINARY colour scalars are bytes, three a point.
        if (takingColours)
            std::memcpy(reinterpret_cast<unsigned char*>(d.allPointsColorsBinary.data()) + first, bytes, n);
    }

    void Consumed(std::size_t offset) override { file.Release(offset); }

  private:
    CFibersPrivacy& d;
    const CLegacyDataType* pointType = nullptr;
    CLegacyMappedFile& file;
    TripleCollector coordinates, colours;
    std::size_t pointLimit = 0; // the points kept
    std::size_t nextColour = 0;
    bool pointsFinite = true;
    bool inLines = false;
    bool pointDataSeen = false;
    bool takingColours = false;
    bool coloursTaken = false;

    // Points of `stride` bytes, their coordinates as load reads them; true
    // when every value converted is finite and none was left out.
    template <class Load>
    bool ConvertPoints(const unsigned char* bytes, long long count, std::size_t stride, Load load)
    {
        const std::size_t width = stride / 3;
        const std::size_t first = d.allPoints.size();
        const std::size_t n = std::min<std::size_t>(count, pointLimit - first);
        d.allPoints.resize(first + n); // within the reserved room
        bool finite = true;
        Vector3D<float>* point = d.allPoints.data() + first;
        for (std::size_t i = 0; i < n; ++i, ++point, bytes += stride)
        {
            point->x = load(bytes);
            point->y = load(bytes + width);
            point->z = load(bytes + 2 * width);
            finite &= std::isfinite(point->x) & std::isfinite(point->y) & std::isfinite(point->z);
        }
        pointsFinite &= finite; // a double beyond the range of float
        return finite && n == static_cast<std::size_t>(count);
    }

    // Into the room reserved for the points.
    void AddPoint(float x, float y, float z)
    {
        // A double beyond the range of float
        pointsFinite &= std::isfinite(x) & std::isfinite(y) & std::isfinite(z);
        d.allPoints.emplace_back(x, y, z);
    }

    // A declared count bounded by what the file can hold (an id takes two
    // bytes of text, four in BINARY): room is reserved before the ids are read.
    long long Bounded(long long count) const
    {
        return std::min<long long>(count, file.Size() / 2 + 1);
    }
};

// The file is ASCII when its third line says so, as the fibre files of
// this system are told apart; the walk then reads it in that encoding.
bool ThirdLineSaysAscii(const CLegacyMappedFile& file)
{
    CLegacyTextCursor in{file.Data(), file.Size()};
    std::string_view line;
    for (int i = 0; i < 3; ++i)
        if (!in.NextLine(line))
            line = std::string_view();
    return line.find("ASCII") != std::string_view::npos || line.find("ascii") != std::string_view::npos;
}

// Reads d.fileName into d; throws FiberReadError on a file it cannot read.
void ReadFiberFile(CFibersPrivacy& d)
{
    d.needSwap = true;
    d.hasPointColor = true;
    d.hasLabel = false;
    CLegacyMappedFile file;
    std::string problem;
    if (!file.Open(d.fileName, problem))
        FailToOpen(d.fileName);
    d.isASCII = ThirdLineSaysAscii(file);
    FiberRule rule(d, file);
    CLegacyStructure structure;
    if (!ReadLegacyStructure(file.Data(), file.Size(), structure, problem, &rule,
                             d.isASCII ? LegacyEncoding::Ascii : LegacyEncoding::Binary))
        FiberFileFault(d.fileName, problem);
    rule.Finish();
}

} // namespace

CFibers::CFibers(std::string fileName) : m_data(new CFibersPrivacy)
{
    m_data->fileName = fileName;
    try
    {
        ReadFiberFile(*m_data);
    }
    catch (const FiberReadError& error)
    {
        ExitWithMessage(error.onStandardOutput ? std::cout : std::cerr, error.message);
    }
    m_data->resolution = GetResolution();
}

bool CheckFiberFile(const std::string& fileName, std::string& problem)
{
    CFibersPrivacy record;
    record.fileName = fileName;
    try
    {
        ReadFiberFile(record);
    }
    catch (const FiberReadError& error)
    {
        problem = error.message;
        return false;
    }
    problem.clear();
    return true;
}

void CFibers::ReadFiberLabel(std::string labelName)
{
    CFibersPrivacy& d = *m_data;
    if (!d.isASCII)
        ExitWithMessage(std::cout, "Error! Only supports ascii mode now.");
    CLegacyMappedFile file;
    std::string problem;
    if (!file.Open(d.fileName, problem))
        ExitWithMessage(std::cerr, "Error while opening file :", d.fileName);
    CLegacyTextCursor in{file.Data(), file.Size()};
    std::string_view line;
    while (in.NextLine(line))
    {
        if (line.find(labelName) != std::string_view::npos)
        {
            in.NextLine(line); // the block's lookup-table line
            break;
        }
    }
    d.fiberLabel.resize(d.numFibers, 0);
    // As stream extraction: the first value that does not read ends the block.
    for (int i = 0; i < d.numFibers; ++i)
    {
        int value;
        if (!in.Extract(value))
            break;
        d.fiberLabel[i] = value;
    }
    d.hasLabel = true;
}

} // namespace ZRN
