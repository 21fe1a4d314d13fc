// Writing fibre sets as legacy fibre files: all fibres, chosen fibres, and fibres by label.

#include "fibers.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <list>
#include <set>

#include "fibersPrivacy.h"
#include "legacyFormat.h"
#include "velmorCommon.h"

namespace ZRN
{

// ---------------------------------------------------------------- writing

namespace
{

// Selects the colour source WriteFiberFile reads. The three ASCII cases differ in what follows the
// points, while a BINARY file carries a byte block whichever value is passed, because that branch
// does not look at it.
enum class ColourBlock
{
    None,         // ASCII, no colour block
    FloatColours, // ASCII, the float colours
    ScaledBytes,  // ASCII, each byte / 255.0
    Bytes         // BINARY, the byte colours
};

// One fibre to write: its point ids.
struct FiberView
{
    // Borrowed, not owned: the vector behind ids must neither be resized nor destroyed until
    // WriteFiberFile returns.
    const int* ids;
    std::size_t size;
};

// Three components per point. Legacy VTK reads them as fractions of 1 in an ASCII file and as
// unsigned bytes in a BINARY one, which is why the byte colours are divided by 255 for text. The
// final newline is needed because the values follow directly.
const char* const kColourDeclaration = "COLOR_SCALARS  pointColor 3\n";

void WriteHeader(CLegacyWriter& out, bool toAscii, std::size_t numPoints)
{
    WritePolyDataHeader(out, "2.0", "all fibers", !toAscii, numPoints, "float");
}

// Shared by SaveAllFibers and SaveFibers. The ids in fibers must index points, and the colour
// vector that the chosen case reads must hold at least points.size() entries; the other one may be
// empty.
void WriteFiberFile(const std::string& fileName, bool toAscii, const std::vector<Vector3D<float>>& points,
                    const std::vector<FiberView>& fibers, ColourBlock colours,
                    const std::vector<Vector3D<float>>& floatColours,
                    const std::vector<Vector3D<unsigned char>>& byteColours)
{
    // The LINES header needs the number of integers in the block, and each fibre stores its own
    // length ahead of its ids. Fibres of 3 and 2 points give 2 cells and 2 + 5 = 7 integers.
    std::size_t totalIds = 0;
    for (const FiberView& fiber : fibers)
        totalIds += fiber.size;
    const std::size_t numPoints = points.size();

    std::fstream out;
    if (toAscii)
        OpenWriteStrmAscii(out, fileName);
    else
        OpenWriteStrmBinary(out, fileName);
    {
        // The inner block destroys the writer before CloseWriteStrmOrExit closes the stream it was
        // built on; keep that order.
        CLegacyWriter file(out);
        WriteHeader(file, toAscii, numPoints);
        if (toAscii)
        {
            WriteTextTriples(file, points);
            WriteCountsLine(file, "LINES", fibers.size(), fibers.size() + totalIds);
            for (const FiberView& fiber : fibers)
                WriteTextCell(file, fiber.size, fiber.ids, true);
            if (colours != ColourBlock::None)
            {
                WriteSectionHeader(file, "POINT_DATA", numPoints);
                file << kColourDeclaration;
                if (colours == ColourBlock::FloatColours)
                    WriteTextTriples(file, floatColours.data(), numPoints);
                else
                    for (std::size_t i = 0; i < numPoints; ++i)
                    {
                        const Vector3D<unsigned char>& c = byteColours[i];
                        // The divisor is a double so that the bytes are not divided as integers:
                        // 51 becomes 0.2, not 0.
                        file.Number(c.x / 255.0) << ' ';
                        file.Number(c.y / 255.0) << ' ';
                        file.Number(c.z / 255.0) << '\n';
                    }
            }
        }
        else
        {
            // Treats the points as one run of 32-bit values, three per point. This rests on the
            // static_assert in fibersPrivacy.h that a Vector3D<float> is exactly 12 bytes.
            file.BigEndian32(points.data(), 3 * numPoints);
            file << '\n';
            WriteCountsLine(file, "LINES", fibers.size(), fibers.size() + totalIds);
            for (const FiberView& fiber : fibers)
            {
                // The count must take 4 bytes like the ids after it, whereas size_t is usually 8
                // bytes wide, hence the cast.
                file.BigEndian32(static_cast<std::uint32_t>(fiber.size));
                file.BigEndian32(fiber.ids, fiber.size);
            }
            file << '\n';
            WriteSectionHeader(file, "POINT_DATA", numPoints);
            file << kColourDeclaration;
            // Single bytes have no byte order, so they go out as they lie in memory, 3 per point
            // without padding.
            file.Bytes(byteColours.data(), 3 * numPoints);
        }
    }
    CloseWriteStrmOrExit(out, fileName);
}

// The colour block of a file written from d: ASCII from an ASCII file keeps
// the float colours (when it had any), from a BINARY file the bytes / 255;
// BINARY always the bytes.
ColourBlock OutputColours(const CFibersPrivacy& d, bool toAscii)
{
    if (!toAscii)
        return ColourBlock::Bytes;
    if (!d.isASCII)
        return ColourBlock::ScaledBytes;
    return d.hasPointColor ? ColourBlock::FloatColours : ColourBlock::None;
}

} // namespace

// Point ids are written as stored, since the whole point list goes out in its own order. Saving a
// set read from ASCII as BINARY also overwrites the byte colours held in the set, so
// GetPointColorBinary returns the converted values afterwards.
void CFibers::SaveAllFibers(std::string fileName, bool toAscii)
{
    CFibersPrivacy& d = *m_data;
    if (!toAscii && d.isASCII)
    {
        // Colours above 1 are taken as bytes already, else scaled by 255; the
        // first point whose red exceeds 1 decides for all.
        bool alreadyBytes = false;
        for (const Vector3D<float>& c : d.allPointsColorsAscii)
            if (c.x > 1.0f)
            {
                alreadyBytes = true;
                break;
            }
        // With fractions, 0.5 gives 127.5 and is stored as 127, and 1.0 gives 255. With colours
        // already in bytes, 200.0 stays 200. A set whose reds are all 1 or less counts as
        // fractions.
        const double scale = alreadyBytes ? 1.0 : 255.0;
        for (std::size_t i = 0; i < d.allPointsColorsAscii.size(); ++i)
        {
            const Vector3D<float>& c = d.allPointsColorsAscii[i];
            // Assigned by index, so the byte array must already be as long as the float array.
            // Values outside 0..255 wrap instead of being clamped: 300 becomes 44.
            d.allPointsColorsBinary[i] = Vector3D<unsigned char>(
                LowByteOfTruncated(c.x * scale), LowByteOfTruncated(c.y * scale), LowByteOfTruncated(c.z * scale));
        }
    }
    std::vector<FiberView> fibers;
    fibers.reserve(d.allFibers.size());
    for (const std::vector<int>& fiber : d.allFibers)
        fibers.push_back({fiber.data(), fiber.size()});
    WriteFiberFile(fileName, toAscii, d.allPoints, fibers, OutputColours(d, toAscii), d.allPointsColorsAscii,
                   d.allPointsColorsBinary);
}

// Copies the points of the listed fibres into a new list and gives them new ids. A point used by
// two fibres, or by a fibre listed twice, is written once for each use.
void CFibers::SaveFibers(std::list<int>& fiberIds, std::string fileName, bool toAscii)
{
    CFibersPrivacy& d = *m_data;
    std::size_t numPoints = 0;
    // GetFiber ends the process on a bad id, so this pass also validates the list before the
    // output is opened. The loops below rely on that when they index allFibers directly.
    for (int fiberId : fiberIds)
        numPoints += GetFiber(fiberId).size();
    const ColourBlock colours = OutputColours(d, toAscii);
    std::vector<Vector3D<float>> points, floatColours;
    std::vector<Vector3D<unsigned char>> byteColours;
    points.reserve(numPoints);
    if (colours == ColourBlock::FloatColours)
        floatColours.reserve(numPoints);
    else if (colours != ColourBlock::None)
        byteColours.reserve(numPoints);
    for (int fiberId : fiberIds)
        for (int pointId : d.allFibers[fiberId])
        {
            points.push_back(d.allPoints[pointId]);
            if (colours == ColourBlock::FloatColours)
                floatColours.push_back(d.allPointsColorsAscii[pointId]);
            else if (colours != ColourBlock::None)
                byteColours.push_back(d.allPointsColorsBinary[pointId]);
        }
    // The appended points are numbered in order, so fibre j holds the next
    // consecutive ids.
    std::vector<int> newIds(numPoints);
    // Fibres of 3 and 2 points get the ids 0 1 2 and 3 4, whatever their ids were in the set.
    for (std::size_t i = 0; i < numPoints; ++i)
        newIds[i] = static_cast<int>(i);
    std::vector<FiberView> fibers;
    fibers.reserve(fiberIds.size());
    std::size_t next = 0;
    for (int fiberId : fiberIds)
    {
        const std::size_t size = d.allFibers[fiberId].size();
        // newIds has its full size before any view is made and is not resized later, so these
        // pointers stay valid through the write.
        fibers.push_back({newIds.data() + next, size});
        next += size;
    }
    WriteFiberFile(fileName, toAscii, points, fibers, colours, floatColours, byteColours);
}

// A set iterates in ascending order without repetitions, so the fibres are written by rising id.
void CFibers::SaveFibers(std::set<int>& fiberIds, std::string fileName)
{
    std::list<int> ids(fiberIds.begin(), fiberIds.end());
    SaveFibers(ids, fileName, false);
}

void CFibers::SaveFibers(const std::set<int>& fiberIds, std::string fileName)
{
    std::list<int> ids(fiberIds.begin(), fiberIds.end());
    SaveFibers(ids, fileName, false);
}

// Unlike the set overloads, this keeps the caller's order and any repeated ids.
void CFibers::SaveFibers(const std::vector<int>& fiberIds, std::string fileName)
{
    std::list<int> ids(fiberIds.begin(), fiberIds.end());
    SaveFibers(ids, fileName, false);
}

// Writes every point of the set and leaves the ids unchanged, so points used only by fibres of
// other labels remain in the file unreferenced.
void CFibers::SaveFibersWithLabel(std::string fileName, int label)
{
    CFibersPrivacy& d = *m_data;
    std::cout << "Saving fibers labeled with " << label << "...";
    // A fibre without a label matches none.
    auto matches = [&](std::size_t f) { return f < d.fiberLabel.size() && d.fiberLabel[f] == label; };
    // The counts stand ahead of the cells in the file, so the fibres are counted in a pass of
    // their own. Both passes must use the same test, or the LINES header would disagree with the
    // cells.
    std::size_t numMatching = 0, numIds = 0;
    for (std::size_t f = 0; f < d.allFibers.size(); ++f)
        if (matches(f))
            ++numMatching, numIds += d.allFibers[f].size();

    std::fstream out;
    OpenWriteStrmAscii(out, fileName);
    {
        CLegacyWriter file(out);
        WriteHeader(file, true, d.allPoints.size());
        WriteTextTriples(file, d.allPoints);
        // Only matching fibres count here. The empty lines of the others are mere white space in
        // an ASCII file and add nothing to either number.
        WriteCountsLine(file, "LINES", numMatching, numMatching + numIds);
        // A fibre of another label leaves an empty line.
        for (std::size_t f = 0; f < d.allFibers.size(); ++f)
            if (matches(f))
                WriteTextCell(file, d.allFibers[f].size(), d.allFibers[f].data(), true);
            else
                file << '\n';
        if (d.hasPointColor)
        {
            WriteSectionHeader(file, "POINT_DATA", d.allPoints.size());
            file << kColourDeclaration;
            // FloatColors() rather than the array itself: when the float colours are still
            // pending, this call derives them from the bytes.
            WriteTextTriples(file, d.FloatColors());
        }
    }
    CloseWriteStrmOrExit(out, fileName);
    std::cout << "done." << std::endl;
}

} // namespace ZRN
