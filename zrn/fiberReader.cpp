// Reading the legacy fibre files (ASCII and BINARY), their check, and the label block of an ASCII file.

#include "fibers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string_view>

#include "fibersPrivacy.h"
#include "legacyFormat.h"
#include "legacyStructure.h"
#include "velmorCommon.h"

namespace ZRN
{

namespace
{

const int kMaxBinaryFiberSize = 10000000;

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

// Buffered reading of a fibre file: whole lines for the keyword searches,
// numbers as stream extraction reads them, and raw blocks.
class FiberInput
{
  public:
    enum class Number
    {
        Good,
        End, // the file ends before the number
        Bad  // no number where one is expected
    };

    explicit FiberInput(std::fstream& stream) : in(stream)
    {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        unread = size > 0 ? static_cast<unsigned long long>(size) : 0;
        buffer.resize(static_cast<std::size_t>(std::min<unsigned long long>(kBufferSize, unread + 1)));
    }

    // Bytes not yet consumed.
    unsigned long long Remaining() const { return (end - begin) + unread; }

    // Reads up to the next line feed (dropped); keeps at most kMaxLine
    // characters of a longer line. False at the end of the file.
    bool ReadLine(std::string& line)
    {
        line.clear();
        bool any = false;
        for (;;)
        {
            if (begin == end && !Fill())
                return any;
            any = true;
            const char* start = buffer.data() + begin;
            const char* stop = static_cast<const char*>(std::memchr(start, '\n', end - begin));
            const std::size_t length = stop ? static_cast<std::size_t>(stop - start) : end - begin;
            if (line.size() < kMaxLine)
                line.append(start, std::min(length, kMaxLine - line.size()));
            begin += length;
            if (stop)
            {
                ++begin;
                return true;
            }
        }
    }

    bool PeekStartsWith(std::string_view prefix)
    {
        if (!Ensure(prefix.size()))
            return false;
        return std::memcmp(buffer.data() + begin, prefix.data(), prefix.size()) == 0;
    }

    void SkipSpace()
    {
        for (;;)
        {
            while (begin < end && IsLegacySpace(buffer[begin]))
                ++begin;
            if (begin < end || !Fill())
                return;
        }
    }

    // A float as `stream >> float` reads it; infinities and NaN are no
    // numbers.
    Number ReadFloat(float& value)
    {
        return ReadNumber(value, FloatTokenLength,
                          [](const char* first, const char* last, float& v) { return ConvertFloat(first, last, v); });
    }

    // An int as `stream >> int` reads it: sign and digits, within range.
    Number ReadInt(int& value)
    {
        return ReadNumber(value, IntegerTokenLength, ConvertInteger<int>);
    }

    // The next word, for messages.
    std::string PeekWord()
    {
        SkipSpace();
        std::string word;
        for (std::size_t i = 0; word.size() < 40 && Ensure(i + 1) && !IsLegacySpace(buffer[begin + i]); ++i)
            word += buffer[begin + i];
        return word;
    }

    // Reads n bytes (fewer at the end of the file); returns the count read.
    std::size_t ReadBytes(void* destination, std::size_t n)
    {
        char* out = static_cast<char*>(destination);
        const std::size_t fromBuffer = std::min(n, end - begin);
        if (fromBuffer > 0)
            std::memcpy(out, buffer.data() + begin, fromBuffer);
        begin += fromBuffer;
        std::size_t done = fromBuffer;
        if (done < n && unread > 0)
        {
            const std::size_t wanted = static_cast<std::size_t>(std::min<unsigned long long>(n - done, unread));
            in.read(out + done, static_cast<std::streamsize>(wanted));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            unread -= got;
            if (got < wanted)
                unread = 0;
            done += got;
        }
        return done;
    }

    // Hands count records of size bytes each to onRecords, in runs of whole
    // records as they stand in the buffer (first byte, number of records);
    // false when the file ends first.
    template <class OnRecords>
    bool ReadRecords(std::size_t count, std::size_t size, OnRecords&& onRecords)
    {
        while (count > 0)
        {
            if (!Ensure(size))
                return false;
            const std::size_t whole = std::min(count, (end - begin) / size);
            onRecords(reinterpret_cast<const unsigned char*>(buffer.data() + begin), whole);
            begin += whole * size;
            count -= whole;
        }
        return true;
    }

    void SkipBytes(unsigned long long n)
    {
        const std::size_t fromBuffer = static_cast<std::size_t>(std::min<unsigned long long>(n, end - begin));
        begin += fromBuffer;
        n -= fromBuffer;
        if (n > 0)
        {
            n = std::min(n, unread);
            in.seekg(static_cast<std::streamoff>(n), std::ios::cur);
            unread -= n;
        }
    }

  private:
    static const std::size_t kBufferSize = 1 << 20;
    static const std::size_t kMaxLine = 4096;
    static const std::size_t kMaxNumber = 4096;

    std::fstream& in;
    std::vector<char> buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    unsigned long long unread = 0;

    // Moves the unread bytes to the front and reads more; false when nothing
    // more could be read.
    bool Fill()
    {
        if (unread == 0)
            return false;
        if (begin > 0)
        {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<unsigned long long>(buffer.size() - end, unread));
        if (wanted == 0)
            return false;
        in.read(buffer.data() + end, static_cast<std::streamsize>(wanted));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        unread -= got;
        if (got < wanted)
            unread = 0;
        end += got;
        return got > 0;
    }

    // At least count bytes buffered, unless the file ends first.
    bool Ensure(std::size_t count)
    {
        while (end - begin < count)
            if (end - begin >= buffer.size() || !Fill())
                return false;
        return true;
    }

    // The number at the front of the unread text: its extent as
    // tokenLength finds it, its value as convert gives it.
    template <class T, class TokenLength, class Convert>
    Number ReadNumber(T& value, TokenLength tokenLength, Convert convert)
    {
        SkipSpace();
        if (begin == end)
            return Number::End;
        Ensure(kMaxNumber + 1);
        const char* first = buffer.data() + begin;
        const std::size_t length = tokenLength(first, buffer.data() + end);
        if (length == 0 || length > kMaxNumber || !convert(first, first + length, value))
            return Number::Bad;
        begin += length;
        return Number::Good;
    }
};

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && IsLegacySpace(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsLegacySpace(line[i]))
            ++i;
        if (i > start)
            words.emplace_back(line, start, i - start);
    }
    return words;
}

// Reads lines until one contains the keyword; false at the end of the file.
bool FindLine(FiberInput& input, const char* keyword, std::string& line)
{
    while (input.ReadLine(line))
        if (line.find(keyword) != std::string::npos)
            return true;
    return false;
}

// Word `index` of a keyword line as a count 0 .. INT_MAX; 0 for the empty
// line of a keyword not found.
int CountFromLine(const std::string& fileName, const std::string& line, std::size_t index)
{
    if (line.empty())
        return 0;
    const std::vector<std::string> words = SplitWords(line);
    long long value = -1;
    if (index < words.size())
    {
        const std::string& word = words[index];
        if (!ConvertInteger(word.data(), word.data() + word.size(), value))
            value = -1;
    }
    if (value < 0 || value > std::numeric_limits<int>::max())
        FiberFileFault(fileName, "bad count in line \"" + line.substr(0, 80) + "\"");
    return static_cast<int>(value);
}

class FiberReader
{
  public:
    FiberReader(CFibersPrivacy& record, std::fstream& stream)
        : d(record), input(stream), name(record.fileName)
    {
    }

    void ReadAscii()
    {
        std::string line;
        const int numPoints = FindLine(input, "POINTS", line) ? CountFromLine(name, line, 1) : 0;
        BoundTextValues(3ULL * numPoints, "POINTS", numPoints, "points");
        d.allPoints.resize(numPoints);
        for (int i = 0; i < numPoints; ++i)
        {
            Vector3D<float>& p = d.allPoints[i];
            ReadTextFloat(p.x, "POINTS", numPoints, "points", i);
            ReadTextFloat(p.y, "POINTS", numPoints, "points", i);
            ReadTextFloat(p.z, "POINTS", numPoints, "points", i);
        }
        d.numPoints = numPoints;

        // A set without fibres may have no LINES block at all.
        if (!FindLine(input, "LINES", line))
            line.clear();
        input.SkipSpace();
        if (input.PeekStartsWith("OFFSETS"))
            ReadOffsetLayout(line);
        else
            ReadAsciiClassicLines(line);
        CheckPointIds();

        if (!FindLine(input, "POINT_DATA", line))
        {
            d.hasPointColor = false;
            d.allPointsColorsAscii.assign(numPoints, Vector3D<float>());
            d.allPointsColorsBinary.assign(numPoints, Vector3D<unsigned char>());
            return;
        }
        input.ReadLine(line); // the colour block's header, whatever it says
        d.allPointsColorsAscii.assign(numPoints, Vector3D<float>());
        d.allPointsColorsBinary.assign(numPoints, Vector3D<unsigned char>());
        if (numPoints == 0)
            return;
        // A block of other data (no number where the first colour should be)
        // leaves the colours zero; a colour block must be complete.
        float first = 0;
        const FiberInput::Number firstResult = input.ReadFloat(first);
        if (firstResult == FiberInput::Number::Bad)
            return;
        if (firstResult == FiberInput::Number::End)
            FailTruncated("colour", numPoints, "points", 0);
        d.allPointsColorsAscii[0].x = first;
        for (int i = 0; i < numPoints; ++i)
        {
            Vector3D<float>& c = d.allPointsColorsAscii[i];
            if (i > 0)
                ReadTextFloat(c.x, "colour", numPoints, "points", i);
            ReadTextFloat(c.y, "colour", numPoints, "points", i);
            ReadTextFloat(c.z, "colour", numPoints, "points", i);
            Vector3D<unsigned char>& b = d.allPointsColorsBinary[i];
            b.x = LowByteOfTruncated(c.x * 255.0);
            b.y = LowByteOfTruncated(c.y * 255.0);
            b.z = LowByteOfTruncated(c.z * 255.0);
        }
    }

    void ReadBinary()
    {
        std::string line;
        if (!FindLine(input, "POINTS", line))
            line.clear();
        const int numPoints = CountFromLine(name, line, 1);
        const std::vector<std::string> words = SplitWords(line);
        if (words.size() > 2 && words[2] != "float")
            FiberFileFault(name, "POINTS " + std::to_string(numPoints) + " " + words[2] +
                                     ": BINARY fibre files must hold float coordinates");
        // Converted run by run while read, from the read buffer.
        CheckBlock(12ULL * numPoints, "POINTS", numPoints, "points");
        d.allPoints.reserve(numPoints);
        bool finite = true; // tested once the block is read: no branch per point
        input.ReadRecords(numPoints, 12, [&](const unsigned char* records, std::size_t n) {
            for (const unsigned char* b = records; b < records + 12 * n; b += 12)
            {
                const std::uint32_t x = LoadBigEndian32(b), y = LoadBigEndian32(b + 4), z = LoadBigEndian32(b + 8);
                finite &= IsFiniteFloatBits(x) & IsFiniteFloatBits(y) & IsFiniteFloatBits(z);
                d.allPoints.emplace_back(FloatFromBits(x), FloatFromBits(y), FloatFromBits(z));
            }
        });
        if (!finite)
            RefuseNonFinitePoint();
        d.numPoints = numPoints;

        if (!FindLine(input, "LINES", line))
            line.clear();
        if (input.PeekStartsWith("OFFSETS"))
            ReadOffsetLayout(line);
        else
            ReadBinaryClassicLines(line);

        bool foundPointData = false;
        while (input.ReadLine(line))
        {
            if (line.find("DATA") == std::string::npos)
                continue;
            std::string header;
            input.ReadLine(header); // the data block's header
            if (line.find("POINT_DATA") != std::string::npos)
            {
                foundPointData = true;
                break;
            }
            if (line.find("CELL_DATA") != std::string::npos)
            {
                const unsigned long long bytes = 3ULL * d.numFibers;
                if (bytes > input.Remaining())
                    FailTruncated("CELL_DATA", d.numFibers, "fibres", input.Remaining() / 3);
                input.SkipBytes(bytes);
            }
        }
        if (foundPointData)
        {
            CheckBlock(3ULL * numPoints, "colour", numPoints, "points");
            d.allPointsColorsBinary.reserve(numPoints);
            input.ReadRecords(numPoints, 3, [&](const unsigned char* records, std::size_t n) {
                for (const unsigned char* b = records; b < records + 3 * n; b += 3)
                    d.allPointsColorsBinary.emplace_back(b[0], b[1], b[2]);
            });
        }
        else
        {
            d.allPointsColorsBinary.assign(numPoints, Vector3D<unsigned char>());
        }
        d.hasPointColor = true;
        d.floatColorsPending = true;
    }

  private:
    CFibersPrivacy& d;
    FiberInput input;
    const std::string& name;

    [[noreturn]] void FailTruncated(const std::string& block, long long declared, const char* units,
                                    unsigned long long held)
    {
        FiberFileFault(name, block + " block truncated: declared " + std::to_string(declared) + " " + units +
                                 ", file holds " + std::to_string(held));
    }

    // A text value needs at least one character and one separator (the last
    // one none): a count the file cannot hold is refused before allocating.
    void BoundTextValues(unsigned long long values, const std::string& block, long long declared, const char* units)
    {
        const unsigned long long room = (input.Remaining() + 1) / 2;
        if (values > room)
            FailTruncated(block, declared, units, room * declared / std::max(values, 1ULL));
    }

    void ReadTextFloat(float& value, const char* block, long long declared, const char* units, long long index)
    {
        const FiberInput::Number result = input.ReadFloat(value);
        if (result == FiberInput::Number::End)
            FailTruncated(block, declared, units, index);
        if (result == FiberInput::Number::Bad)
            FiberFileFault(name, std::string(block) + " block: bad number '" + input.PeekWord() + "'");
    }

    int ReadTextInt(const char* block, long long declared, const char* units, long long index)
    {
        int value = 0;
        const FiberInput::Number result = input.ReadInt(value);
        if (result == FiberInput::Number::End)
            FailTruncated(block, declared, units, index);
        if (result == FiberInput::Number::Bad)
            FiberFileFault(name, std::string(block) + " block: bad number '" + input.PeekWord() + "'");
        return value;
    }

    // A binary block the file cannot hold is refused before allocating.
    void CheckBlock(unsigned long long bytes, const std::string& block, long long declared, const char* units)
    {
        const unsigned long long unit = declared > 0 ? bytes / declared : 1;
        if (bytes > input.Remaining())
            FailTruncated(block, declared, units, input.Remaining() / std::max(unit, 1ULL));
    }

    void ReadAsciiClassicLines(const std::string& linesLine)
    {
        const int numFibers = CountFromLine(name, linesLine, 1);
        BoundTextValues(numFibers, "LINES", numFibers, "fibres");
        d.allFibers.resize(numFibers);
        d.numFibers = numFibers;
        for (int f = 0; f < numFibers; ++f)
        {
            const int size = ReadTextInt("LINES", numFibers, "fibres", f);
            if (size < 0)
                FiberFileFault(name, "fibre " + std::to_string(f) + " has a negative point count");
            BoundTextValues(size, "LINES", numFibers, "fibres");
            std::vector<int>& fiber = d.allFibers[f];
            fiber.resize(size);
            for (int k = 0; k < size; ++k)
                fiber[k] = ReadTextInt("LINES", numFibers, "fibres", f);
        }
    }

    void ReadBinaryClassicLines(const std::string& linesLine)
    {
        const int numFibers = CountFromLine(name, linesLine, 1);
        if (4ULL * numFibers > input.Remaining())
            FailTruncated("LINES", numFibers, "fibres", input.Remaining() / 4);
        d.allFibers.resize(numFibers);
        d.numFibers = numFibers;
        for (int f = 0; f < numFibers; ++f)
        {
            unsigned char countBytes[4];
            if (input.ReadBytes(countBytes, 4) != 4)
                FailTruncated("LINES", numFibers, "fibres", f);
            const std::int32_t size = LoadBigEndianInt32(countBytes);
            if (size < 0 || size > kMaxBinaryFiberSize)
                throw FiberReadError{"Byte order error, you need to change the swap setting.", true};
            if (4ULL * size > input.Remaining())
                FailTruncated("LINES", numFibers, "fibres", f);
            ReadBinaryIds(f, size);
        }
    }

    // The ids of fibre f from the file's bytes, converted and range-checked
    // in one pass.
    void ReadBinaryIds(int f, int size)
    {
        std::vector<int>& fiber = d.allFibers[f];
        fiber.resize(size);
        int* out = fiber.data();
        bool inRange = true;
        input.ReadRecords(size, 4, [&](const unsigned char* ids, std::size_t n) {
            for (const unsigned char* b = ids; b < ids + 4 * n; b += 4, ++out)
            {
                *out = LoadBigEndianInt32(b);
                inRange &= static_cast<unsigned>(*out) < static_cast<unsigned>(d.numPoints);
            }
        });
        if (!inRange)
            CheckPointIds(f);
    }

    // "LINES offsets connectivity", then "OFFSETS type" with the offsets and
    // "CONNECTIVITY type" with the ids: the layout of legacy files version 5.
    void ReadOffsetLayout(const std::string& linesLine)
    {
        const int numOffsets = CountFromLine(name, linesLine, 1);
        const int numIds = CountFromLine(name, linesLine, 2);
        const int numFibers = std::max(numOffsets - 1, 0);
        std::string line;
        input.ReadLine(line);
        const int width = ValueWidth(line, "OFFSETS");
        std::vector<long long> offsets;
        ReadOffsetValues(offsets, numOffsets, width, "OFFSETS", numOffsets, "offsets");
        CLegacyOffsetRule rule("LINES", numIds, 0);
        for (long long offset : offsets)
        {
            const std::string problem = rule.Take(offset);
            if (!problem.empty())
                FiberFileFault(name, problem);
        }
        if (numOffsets > 0 && !rule.Finish().empty())
            FiberFileFault(name, rule.Finish());
        if (!FindLine(input, "CONNECTIVITY", line))
            FiberFileFault(name, "no CONNECTIVITY keyword after OFFSETS");
        const int idWidth = ValueWidth(line, "CONNECTIVITY");
        if (d.isASCII)
            BoundTextValues(numIds, "CONNECTIVITY", numIds, "ids");
        else if (static_cast<unsigned long long>(idWidth) * numIds > input.Remaining())
            FailTruncated("CONNECTIVITY", numIds, "ids", input.Remaining() / idWidth);
        d.allFibers.resize(numFibers);
        d.numFibers = numFibers;
        std::vector<long long> wide;
        for (int f = 0; f < numFibers; ++f)
        {
            std::vector<int>& fiber = d.allFibers[f];
            const int size = static_cast<int>(offsets[f + 1] - offsets[f]);
            fiber.resize(size);
            if (d.isASCII)
            {
                for (int k = 0; k < size; ++k)
                    fiber[k] = ReadTextInt("CONNECTIVITY", numIds, "ids", offsets[f] + k);
                continue;
            }
            if (idWidth == 4)
            {
                ReadBinaryIds(f, size);
                continue;
            }
            wide.resize(size);
            input.ReadBytes(wide.data(), 8ULL * size);
            for (int k = 0; k < size; ++k)
            {
                const long long id = LoadBigEndianInt64(reinterpret_cast<const unsigned char*>(&wide[k]));
                if (id < 0 || id >= d.numPoints)
                    FailBadId(f, id);
                fiber[k] = static_cast<int>(id);
            }
        }
    }

    int ValueWidth(const std::string& line, const char* keyword)
    {
        const std::vector<std::string> words = SplitWords(line);
        if (words.size() < 2 || words[0] != keyword)
            FiberFileFault(name, std::string("bad ") + keyword + " line \"" + line.substr(0, 80) + "\"");
        const CLegacyDataType* type = FindLegacyDataType(words[1]);
        if (!type || !type->cellArray)
            FiberFileFault(name, std::string(keyword) + ": unsupported data type " + words[1]);
        return type->binaryBytes;
    }

    void ReadOffsetValues(std::vector<long long>& values, int count, int width, const char* block,
                          long long declared, const char* units)
    {
        if (d.isASCII)
        {
            BoundTextValues(count, block, declared, units);
            values.resize(count);
            for (int i = 0; i < count; ++i)
                values[i] = ReadTextInt(block, declared, units, i);
            return;
        }
        if (static_cast<unsigned long long>(width) * count > input.Remaining())
            FailTruncated(block, declared, units, input.Remaining() / width);
        values.resize(count);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * count);
        input.ReadBytes(bytes.data(), bytes.size());
        for (int i = 0; i < count; ++i)
        {
            const unsigned char* b = bytes.data() + static_cast<std::size_t>(width) * i;
            values[i] = width == 8 ? LoadBigEndianInt64(b) : LoadBigEndianInt32(b);
        }
    }

    // A text number is never infinite or NaN (see ReadTextFloat), so the
    // BINARY points are held to the same rule.
    [[noreturn]] void RefuseNonFinitePoint()
    {
        std::size_t i = 0;
        while (std::isfinite(d.allPoints[i].x) && std::isfinite(d.allPoints[i].y) && std::isfinite(d.allPoints[i].z))
            ++i;
        FiberFileFault(name, "POINTS block: point " + std::to_string(i) + " is not finite");
    }

    [[noreturn]] void FailBadId(int fiber, long long id)
    {
        FiberFileFault(name, "fibre " + std::to_string(fiber) + " has point id " + std::to_string(id) +
                                 " outside 0.." + std::to_string(static_cast<long long>(d.numPoints) - 1));
    }

    void CheckPointIds(int f)
    {
        for (int id : d.allFibers[f])
            if (id < 0 || id >= d.numPoints)
                FailBadId(f, id);
    }

    void CheckPointIds()
    {
        for (int f = 0; f < d.numFibers; ++f)
            CheckPointIds(f);
    }
};

} // namespace

// ---------------------------------------------------------------- reading

namespace
{

void OpenForReading(std::fstream& stream, const std::string& fileName, bool binary, bool fatalOpen)
{
    if (fatalOpen)
    {
        if (binary)
            OpenReadStrmBinary(stream, fileName);
        else
            OpenReadStrmAscii(stream, fileName);
        return;
    }
    stream.open(fileName, binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (stream.fail())
        throw FiberReadError{"Error while opening file :" + fileName, false};
}

// Reads d.fileName into d; throws FiberReadError on a file it cannot read.
void ReadFiberFile(CFibersPrivacy& d, bool fatalOpen)
{
    d.needSwap = true;
    d.hasPointColor = true;
    d.hasLabel = false;
    {
        std::fstream header;
        OpenForReading(header, d.fileName, false, fatalOpen);
        FiberInput input(header);
        std::string line;
        for (int i = 0; i < 3; ++i)
            if (!input.ReadLine(line))
                line.clear();
        d.isASCII = line.find("ASCII") != std::string::npos || line.find("ascii") != std::string::npos;
    }
    std::fstream stream;
    OpenForReading(stream, d.fileName, !d.isASCII, fatalOpen);
    FiberReader reader(d, stream);
    if (d.isASCII)
        reader.ReadAscii();
    else
        reader.ReadBinary();
}

} // namespace

CFibers::CFibers(std::string fileName) : m_data(new CFibersPrivacy)
{
    m_data->fileName = fileName;
    try
    {
        ReadFiberFile(*m_data, true);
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
        ReadFiberFile(record, false);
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
    std::fstream stream;
    OpenReadStrmAscii(stream, d.fileName);
    FiberInput input(stream);
    std::string line;
    if (FindLine(input, labelName.c_str(), line))
        input.ReadLine(line); // the block's lookup-table line
    d.fiberLabel.resize(d.numFibers, 0);
    // As stream extraction: the first value that does not read ends the block.
    for (int i = 0; i < d.numFibers; ++i)
    {
        int value;
        if (input.ReadInt(value) != FiberInput::Number::Good)
            break;
        d.fiberLabel[i] = value;
    }
    d.hasLabel = true;
}

} // namespace ZRN
