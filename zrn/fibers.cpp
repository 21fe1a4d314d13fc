#include "fibers.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include "velmorCommon.h"

namespace ZRN
{

static_assert(sizeof(Vector3D<float>) == 12 && std::is_trivially_copyable<Vector3D<float>>::value,
              "points are read and written as blocks of three floats");
static_assert(sizeof(Vector3D<unsigned char>) == 3 && std::is_trivially_copyable<Vector3D<unsigned char>>::value,
              "byte colours are read and written as blocks of three bytes");

namespace
{

// One counter for every fibre set of the process, so that a revision is never
// given twice: not to two states of one set, nor to two sets.
std::atomic<unsigned long long> lastRevision{0};

unsigned long long NextRevision()
{
    return ++lastRevision;
}

} // namespace

class CFibersPrivacy
{
  public:
    std::vector<Vector3D<float>> allPoints;
    std::vector<std::vector<int>> allFibers;
    std::vector<Vector3D<float>> allPointsColorsAscii;
    std::vector<Vector3D<unsigned char>> allPointsColorsBinary;
    std::vector<Vector3D<float>> allLineColor;
    std::vector<int> fiberLabel;
    int numPoints = 0;
    int numFibers = 0;
    std::string fileName;
    bool needSwap = false;
    bool isASCII = true;
    bool hasPointColor = false;
    bool hasLineColor = false;
    bool hasLabel = false;
    float resolution = 0;
    // Taken anew by every edit of the points, the fibres or their ids.
    unsigned long long revision = NextRevision();
    // The float colours of a BINARY file are its bytes / 255, derived on
    // first use: most readers of such a file never look at them.
    bool floatColorsPending = false;

    std::vector<Vector3D<float>>& FloatColors()
    {
        if (floatColorsPending)
        {
            float scaled[256];
            for (int b = 0; b < 256; ++b)
                scaled[b] = static_cast<float>(b / 255.0);
            allPointsColorsAscii.clear();
            allPointsColorsAscii.reserve(allPointsColorsBinary.size());
            for (const Vector3D<unsigned char>& b : allPointsColorsBinary)
                allPointsColorsAscii.emplace_back(scaled[b.x], scaled[b.y], scaled[b.z]);
            floatColorsPending = false;
        }
        return allPointsColorsAscii;
    }
};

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

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reverses the byte order of n 4-byte words in place.
void Reverse32(void* words, std::size_t n)
{
    unsigned char* bytes = static_cast<unsigned char*>(words);
    for (std::size_t i = 0; i < n; ++i)
    {
        std::uint32_t w;
        std::memcpy(&w, bytes + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(bytes + 4 * i, &w, 4);
    }
}

float BigEndianFloat(const unsigned char* b)
{
    const std::uint32_t bits =
        (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Low 8 bits of the integer part (truncated toward zero) of value; 0 for a
// non-finite value. Exact for every finite double.
unsigned char LowByteOfTruncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    double r = std::fmod(std::trunc(value), 256.0);
    if (r < 0)
        r += 256.0;
    return static_cast<unsigned char>(r);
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
            while (begin < end && IsSpace(buffer[begin]))
                ++begin;
            if (begin < end || !Fill())
                return;
        }
    }

    // A float as `stream >> float` reads it: the longest prefix of the form
    // sign, digits, point, digits, exponent; infinities and NaN are no numbers.
    Number ReadFloat(float& value)
    {
        SkipSpace();
        if (begin == end)
            return Number::End;
        std::size_t i = 0;
        if (CharAt(i) == '+' || CharAt(i) == '-')
            ++i;
        bool mantissa = false;
        while (IsDigit(CharAt(i)))
            ++i, mantissa = true;
        if (CharAt(i) == '.')
        {
            ++i;
            while (IsDigit(CharAt(i)))
                ++i, mantissa = true;
        }
        if (mantissa && (CharAt(i) == 'e' || CharAt(i) == 'E'))
        {
            ++i;
            if (CharAt(i) == '+' || CharAt(i) == '-')
                ++i;
            while (IsDigit(CharAt(i)))
                ++i;
        }
        if (i == 0 || i > kMaxNumber)
            return Number::Bad;
        const char* first = buffer.data() + begin;
        const char* last = first + i;
        if (*first == '+')
            ++first;
        const auto result = std::from_chars(first, last, value);
        if (result.ptr != last && result.ec == std::errc())
            return Number::Bad;
        if (result.ec == std::errc::result_out_of_range)
        {
            // Overflow fails extraction, underflow does not.
            const std::string copy(first, last);
            char* parsedEnd = nullptr;
            value = std::strtof(copy.c_str(), &parsedEnd);
            if (parsedEnd != copy.c_str() + copy.size() || std::isinf(value))
                return Number::Bad;
        }
        else if (result.ec != std::errc())
        {
            return Number::Bad;
        }
        begin += i;
        return Number::Good;
    }

    // An int as `stream >> int` reads it: sign and digits, within range.
    Number ReadInt(int& value)
    {
        SkipSpace();
        if (begin == end)
            return Number::End;
        std::size_t i = 0;
        if (CharAt(i) == '+' || CharAt(i) == '-')
            ++i;
        const std::size_t digitsStart = i;
        while (IsDigit(CharAt(i)))
            ++i;
        if (i == digitsStart || i > kMaxNumber)
            return Number::Bad;
        const char* first = buffer.data() + begin;
        const char* last = first + i;
        if (*first == '+')
            ++first;
        const auto result = std::from_chars(first, last, value);
        if (result.ec != std::errc() || result.ptr != last)
            return Number::Bad;
        begin += i;
        return Number::Good;
    }

    // The next word, for messages.
    std::string PeekWord()
    {
        SkipSpace();
        std::string word;
        for (std::size_t i = 0; word.size() < 40 && Ensure(i + 1) && !IsSpace(buffer[begin + i]); ++i)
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

    // Hands count records of size bytes each, as they stand in the buffer,
    // to onRecord; false when the file ends first.
    template <class OnRecord>
    bool ReadRecords(std::size_t count, std::size_t size, OnRecord&& onRecord)
    {
        while (count > 0)
        {
            if (!Ensure(size))
                return false;
            const std::size_t whole = std::min(count, (end - begin) / size);
            const unsigned char* record = reinterpret_cast<const unsigned char*>(buffer.data() + begin);
            for (std::size_t i = 0; i < whole; ++i, record += size)
                onRecord(record);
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

    // The character i places ahead, or 0 past the end of the file.
    char CharAt(std::size_t i) { return Ensure(i + 1) ? buffer[begin + i] : '\0'; }
};

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i]))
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

// Word `index` of a keyword line as a count 0 .. INT_MAX.
int CountFromLine(const std::string& fileName, const std::string& line, std::size_t index)
{
    const std::vector<std::string> words = SplitWords(line);
    long long value = -1;
    if (index < words.size())
    {
        const std::string& word = words[index];
        const char* first = word.data() + (!word.empty() && word[0] == '+' ? 1 : 0);
        const auto result = std::from_chars(first, word.data() + word.size(), value);
        if (result.ec != std::errc() || result.ptr != word.data() + word.size())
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
        if (!FindLine(input, "POINTS", line))
            FiberFileFault(name, "no POINTS keyword");
        const int numPoints = CountFromLine(name, line, 1);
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

        if (!FindLine(input, "LINES", line))
            FiberFileFault(name, "no LINES keyword");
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
            FiberFileFault(name, "no POINTS keyword");
        const int numPoints = CountFromLine(name, line, 1);
        const std::vector<std::string> words = SplitWords(line);
        if (words.size() > 2 && words[2] != "float")
            FiberFileFault(name, "POINTS " + std::to_string(numPoints) + " " + words[2] +
                                     ": BINARY fibre files must hold float coordinates");
        // Converted record by record while read: no zero fill, no second pass.
        CheckBlock(12ULL * numPoints, "POINTS", numPoints, "points");
        d.allPoints.reserve(numPoints);
        input.ReadRecords(numPoints, 12, [&](const unsigned char* b) {
            d.allPoints.emplace_back(BigEndianFloat(b), BigEndianFloat(b + 4), BigEndianFloat(b + 8));
        });
        d.numPoints = numPoints;

        if (!FindLine(input, "LINES", line))
            FiberFileFault(name, "no LINES keyword");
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
            input.ReadRecords(numPoints, 3, [&](const unsigned char* b) {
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

    void ReadTextFloat(float& value, const std::string& block, long long declared, const char* units, long long index)
    {
        const FiberInput::Number result = input.ReadFloat(value);
        if (result == FiberInput::Number::End)
            FailTruncated(block, declared, units, index);
        if (result == FiberInput::Number::Bad)
            FiberFileFault(name, block + " block: bad number '" + input.PeekWord() + "'");
    }

    int ReadTextInt(const std::string& block, long long declared, const char* units, long long index)
    {
        int value = 0;
        const FiberInput::Number result = input.ReadInt(value);
        if (result == FiberInput::Number::End)
            FailTruncated(block, declared, units, index);
        if (result == FiberInput::Number::Bad)
            FiberFileFault(name, block + " block: bad number '" + input.PeekWord() + "'");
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
            if (!IsBigEndian())
                ByteSwap(countBytes, 4);
            std::int32_t size;
            std::memcpy(&size, countBytes, 4);
            if (size < 0 || size > kMaxBinaryFiberSize)
                throw FiberReadError{"Byte order error, you need to change the swap setting.", true};
            if (4ULL * size > input.Remaining())
                FailTruncated("LINES", numFibers, "fibres", f);
            std::vector<int>& fiber = d.allFibers[f];
            fiber.resize(size);
            input.ReadBytes(fiber.data(), 4ULL * size);
            if (!IsBigEndian())
                Reverse32(fiber.data(), fiber.size());
            CheckPointIds(f);
        }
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
        for (int f = 0; f < numOffsets; ++f)
        {
            const long long previous = f > 0 ? offsets[f - 1] : 0;
            if (offsets[f] < previous || offsets[f] > numIds || (f == 0 && offsets[f] != 0))
                FiberFileFault(name, "OFFSETS block: offset " + std::to_string(offsets[f]) + " of fibre " +
                                         std::to_string(f) + " out of order or beyond " + std::to_string(numIds) +
                                         " ids");
        }
        if (numOffsets > 0 && offsets.back() != numIds)
            FiberFileFault(name, "OFFSETS block: last offset " + std::to_string(offsets.back()) + ", " +
                                     std::to_string(numIds) + " ids declared");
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
                input.ReadBytes(fiber.data(), 4ULL * size);
                if (!IsBigEndian())
                    Reverse32(fiber.data(), fiber.size());
                CheckPointIds(f);
                continue;
            }
            wide.resize(size);
            input.ReadBytes(wide.data(), 8ULL * size);
            for (int k = 0; k < size; ++k)
            {
                const long long id = BigEndian64(reinterpret_cast<const unsigned char*>(&wide[k]));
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
        if (words[1] == "vtktypeint64")
            return 8;
        if (words[1] == "int" || words[1] == "vtktypeint32")
            return 4;
        FiberFileFault(name, std::string(keyword) + ": unsupported data type " + words[1]);
    }

    static long long BigEndian64(const unsigned char* b)
    {
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            v = (v << 8) | b[k];
        return static_cast<long long>(v);
    }

    void ReadOffsetValues(std::vector<long long>& values, int count, int width, const std::string& block,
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
            if (width == 8)
                values[i] = BigEndian64(b);
            else
                values[i] = static_cast<std::int32_t>((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                                      (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]));
        }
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
        (error.onStandardOutput ? std::cout : std::cerr) << error.message << std::endl;
        std::exit(1);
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

CFibers::CFibers(const CFibers& other) : m_data(new CFibersPrivacy(*other.m_data))
{
    m_data->revision = NextRevision();
}

CFibers& CFibers::operator=(const CFibers& other)
{
    if (this != &other)
    {
        *m_data = *other.m_data;
        m_data->revision = NextRevision();
    }
    return *this;
}

CFibers::~CFibers()
{
    delete m_data;
}

unsigned long long CFibers::GetRevision() const
{
    return m_data->revision;
}

void CFibers::SwapEndians()
{
    m_data->revision = NextRevision();
    Reverse32(m_data->allPoints.data(), 3ULL * m_data->allPoints.size());
    for (std::vector<int>& fiber : m_data->allFibers)
        Reverse32(fiber.data(), fiber.size());
}

// ---------------------------------------------------------------- access

std::vector<int>& CFibers::GetFiber(int fiberId)
{
    if (fiberId < 0 || fiberId >= m_data->numFibers)
    {
        std::cerr << "Wrong fiber id: " << fiberId << std::endl
                  << "Should be within the range of " << 0 << " and " << m_data->numFibers;
        std::exit(1);
    }
    return m_data->allFibers[fiberId];
}

float CFibers::GetFiberLength(int fiberId) const
{
    const std::vector<int>& fiber = m_data->allFibers[fiberId];
    float length = 0;
    for (std::size_t i = 1; i < fiber.size(); ++i)
        length += DistanceVector3D(m_data->allPoints[fiber[i - 1]], m_data->allPoints[fiber[i]]);
    return length;
}

int CFibers::GetFiberSize(int fiberId) const
{
    return static_cast<int>(m_data->allFibers[fiberId].size());
}

const std::string& CFibers::GetFiberName() const
{
    return m_data->fileName;
}

PointCoordType& CFibers::GetPointCoords(int pointId)
{
    if (pointId < 0 || pointId >= m_data->numPoints)
    {
        std::cerr << "Wrong point id: " << pointId << std::endl
                  << "Should be within the range of " << 0 << " and " << m_data->numPoints;
        std::exit(1);
    }
    return m_data->allPoints[pointId];
}

void CFibers::SetPointCoords(int pointId, PointCoordType& coords)
{
    GetPointCoords(pointId) = coords;
    m_data->revision = NextRevision();
}

PointCoordType& CFibers::GetPointColorAscii(int pointId)
{
    return m_data->FloatColors()[pointId];
}

Vector3D<unsigned char>& CFibers::GetPointColorBinary(int pointId)
{
    return m_data->allPointsColorsBinary[pointId];
}

int CFibers::GetNumFibers()
{
    return m_data->numFibers;
}

int CFibers::GetNumPoints()
{
    return m_data->numPoints;
}

void CFibers::IsSwapNeeded(bool swap)
{
    m_data->needSwap = swap;
}

float CFibers::GetResolution()
{
    CFibersPrivacy& d = *m_data;
    if (d.resolution != 0 || d.allFibers.empty())
        return d.resolution;
    const std::vector<int>& fiber = d.allFibers[0];
    if (fiber.size() < 2)
        return d.resolution; // no spacing defined: stays 0
    float sum = 0;
    for (std::size_t i = 1; i < fiber.size(); ++i)
        sum += (d.allPoints[fiber[i]] - d.allPoints[fiber[i - 1]]).Norm();
    d.resolution = sum / static_cast<float>(fiber.size() - 1);
    return d.resolution;
}

// ---------------------------------------------------------------- writing

namespace
{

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
    const int* ids;
    std::size_t size;
};

class TextOut
{
  public:
    explicit TextOut(std::fstream& stream) : out(stream) { text.reserve(kFlushSize + 256); }
    ~TextOut() { Flush(); }

    TextOut& operator<<(std::string_view s)
    {
        text.append(s.data(), s.size());
        MaybeFlush();
        return *this;
    }
    TextOut& operator<<(char c)
    {
        text += c;
        return *this;
    }
    // Integers plainly, floats and doubles as the default stream format
    // writes them (printf "%g", six significant digits).
    template <class T>
    TextOut& Number(T value)
    {
        char digits[64];
        std::to_chars_result result;
        if constexpr (std::is_floating_point<T>::value)
            result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
        else
            result = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, result.ptr);
        MaybeFlush();
        return *this;
    }
    TextOut& Triple(const Vector3D<float>& v)
    {
        Number(v.x) << ' ';
        Number(v.y) << ' ';
        return Number(v.z) << '\n';
    }
    void Flush()
    {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    }

  private:
    static const std::size_t kFlushSize = 1 << 20;
    std::fstream& out;
    std::string text;
    void MaybeFlush()
    {
        if (text.size() >= kFlushSize)
            Flush();
    }
};

void AppendBigEndian32(std::string& bytes, std::uint32_t value)
{
    const char b[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
    bytes.append(b, 4);
}

void WriteHeader(std::fstream& out, bool toAscii, std::size_t numPoints)
{
    out << "# vtk DataFile Version 2.0\n"
        << "all fibers\n"
        << (toAscii ? "ASCII" : "BINARY") << "\n"
        << "DATASET POLYDATA\n"
        << "POINTS " << numPoints << " float\n";
}

void WriteFiberFile(const std::string& fileName, bool toAscii, const std::vector<Vector3D<float>>& points,
                    const std::vector<FiberView>& fibers, ColourBlock colours,
                    const std::vector<Vector3D<float>>& floatColours,
                    const std::vector<Vector3D<unsigned char>>& byteColours)
{
    std::size_t totalIds = 0;
    for (const FiberView& fiber : fibers)
        totalIds += fiber.size;
    const std::size_t numPoints = points.size();

    std::fstream out;
    if (toAscii)
        OpenWriteStrmAscii(out, fileName);
    else
        OpenWriteStrmBinary(out, fileName);
    WriteHeader(out, toAscii, numPoints);

    if (toAscii)
    {
        TextOut text(out);
        for (const Vector3D<float>& p : points)
            text.Triple(p);
        text << "LINES ";
        text.Number(fibers.size()) << ' ';
        text.Number(fibers.size() + totalIds) << '\n';
        for (const FiberView& fiber : fibers)
        {
            text.Number(fiber.size) << ' ';
            for (std::size_t k = 0; k < fiber.size; ++k)
                text.Number(fiber.ids[k]) << ' ';
            text << '\n';
        }
        if (colours != ColourBlock::None)
        {
            text << "POINT_DATA ";
            text.Number(numPoints) << '\n';
            text << "COLOR_SCALARS  pointColor 3\n";
            for (std::size_t i = 0; i < numPoints; ++i)
            {
                if (colours == ColourBlock::FloatColours)
                {
                    text.Triple(floatColours[i]);
                }
                else
                {
                    const Vector3D<unsigned char>& c = byteColours[i];
                    text.Number(c.x / 255.0) << ' ';
                    text.Number(c.y / 255.0) << ' ';
                    text.Number(c.z / 255.0) << '\n';
                }
            }
        }
        text.Flush();
        CloseWriteStrmOrExit(out, fileName);
        return;
    }

    std::string bytes(12 * numPoints, '\0');
    if (numPoints > 0)
        std::memcpy(&bytes[0], points.data(), bytes.size());
    if (!IsBigEndian())
        Reverse32(&bytes[0], 3 * numPoints);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out << "\nLINES " << fibers.size() << " " << fibers.size() + totalIds << "\n";
    bytes.clear();
    bytes.reserve(4 * (fibers.size() + totalIds));
    for (const FiberView& fiber : fibers)
    {
        AppendBigEndian32(bytes, static_cast<std::uint32_t>(fiber.size));
        for (std::size_t k = 0; k < fiber.size; ++k)
            AppendBigEndian32(bytes, static_cast<std::uint32_t>(fiber.ids[k]));
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out << "\nPOINT_DATA " << numPoints << "\n"
        << "COLOR_SCALARS  pointColor 3\n";
    out.write(reinterpret_cast<const char*>(byteColours.data()), static_cast<std::streamsize>(3 * numPoints));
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
        const double scale = alreadyBytes ? 1.0 : 255.0;
        for (std::size_t i = 0; i < d.allPointsColorsAscii.size(); ++i)
        {
            const Vector3D<float>& c = d.allPointsColorsAscii[i];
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

void CFibers::SaveFibers(std::list<int>& fiberIds, std::string fileName, bool toAscii)
{
    CFibersPrivacy& d = *m_data;
    std::size_t numPoints = 0;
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
    for (std::size_t i = 0; i < numPoints; ++i)
        newIds[i] = static_cast<int>(i);
    std::vector<FiberView> fibers;
    fibers.reserve(fiberIds.size());
    std::size_t next = 0;
    for (int fiberId : fiberIds)
    {
        const std::size_t size = d.allFibers[fiberId].size();
        fibers.push_back({newIds.data() + next, size});
        next += size;
    }
    WriteFiberFile(fileName, toAscii, points, fibers, colours, floatColours, byteColours);
}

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

void CFibers::SaveFibers(const std::vector<int>& fiberIds, std::string fileName)
{
    std::list<int> ids(fiberIds.begin(), fiberIds.end());
    SaveFibers(ids, fileName, false);
}

void CFibers::SaveFibersWithLabel(std::string fileName, int label)
{
    CFibersPrivacy& d = *m_data;
    std::cout << "Saving fibers labeled with " << label << "...";
    // A fibre without a label matches none.
    auto matches = [&](std::size_t f) { return f < d.fiberLabel.size() && d.fiberLabel[f] == label; };
    std::size_t numMatching = 0, numIds = 0;
    for (std::size_t f = 0; f < d.allFibers.size(); ++f)
        if (matches(f))
            ++numMatching, numIds += d.allFibers[f].size();

    std::fstream out;
    OpenWriteStrmAscii(out, fileName);
    WriteHeader(out, true, d.allPoints.size());
    {
        TextOut text(out);
        for (const Vector3D<float>& p : d.allPoints)
            text.Triple(p);
        text << "LINES ";
        text.Number(numMatching) << ' ';
        text.Number(numMatching + numIds) << '\n';
        for (std::size_t f = 0; f < d.allFibers.size(); ++f)
        {
            if (matches(f))
            {
                text.Number(d.allFibers[f].size()) << ' ';
                for (int id : d.allFibers[f])
                    text.Number(id) << ' ';
            }
            text << '\n';
        }
        if (d.hasPointColor)
        {
            text << "POINT_DATA ";
            text.Number(d.allPoints.size()) << '\n';
            text << "COLOR_SCALARS  pointColor 3\n";
            for (const Vector3D<float>& c : d.FloatColors())
                text.Triple(c);
        }
    }
    CloseWriteStrmOrExit(out, fileName);
    std::cout << "done." << std::endl;
}

// ---------------------------------------------------------------- labels and editing

namespace
{

// A programming precondition, checked in every build.
void Require(bool holds, const char* condition)
{
    if (!holds)
    {
        std::cerr << "Assertion failed: " << condition << std::endl;
        std::exit(1);
    }
}

void CheckFiberId(int fiberId, std::size_t size, const char* what)
{
    if (fiberId < 0 || static_cast<std::size_t>(fiberId) >= size)
    {
        std::cerr << "Wrong fiber id: " << fiberId << " (" << size << " " << what << " held)" << std::endl;
        std::exit(1);
    }
}

// Replaces the point list by the points of the given fibres (old ids), copied
// in fibre order and renumbered from 0, and the fibres by the new ids.
void RebuildPoints(CFibersPrivacy& d, std::vector<std::vector<int>>& keptFibers)
{
    std::size_t total = 0;
    for (const std::vector<int>& fiber : keptFibers)
        total += fiber.size();
    const std::size_t oldCount = d.allPoints.size();
    const bool floatColours = !d.floatColorsPending && d.allPointsColorsAscii.size() == oldCount;
    const bool byteColours = d.allPointsColorsBinary.size() == oldCount;
    std::vector<Vector3D<float>> points, colours;
    std::vector<Vector3D<unsigned char>> bytes;
    points.reserve(total);
    if (floatColours)
        colours.reserve(total);
    if (byteColours)
        bytes.reserve(total);
    int next = 0;
    for (std::vector<int>& fiber : keptFibers)
        for (int& id : fiber)
        {
            points.push_back(d.allPoints[id]);
            if (floatColours)
                colours.push_back(d.allPointsColorsAscii[id]);
            if (byteColours)
                bytes.push_back(d.allPointsColorsBinary[id]);
            id = next++;
        }
    d.allPoints.swap(points);
    if (floatColours)
        d.allPointsColorsAscii.swap(colours);
    else if (!d.floatColorsPending)
        d.allPointsColorsAscii.assign(total, Vector3D<float>());
    if (byteColours)
        d.allPointsColorsBinary.swap(bytes);
    else
        d.allPointsColorsBinary.assign(total, Vector3D<unsigned char>());
    d.allFibers.swap(keptFibers);
    d.numPoints = static_cast<int>(total);
    d.numFibers = static_cast<int>(d.allFibers.size());
    d.revision = NextRevision();
}

} // namespace

void CFibers::ReadFiberLabel(std::string labelName)
{
    CFibersPrivacy& d = *m_data;
    if (!d.isASCII)
    {
        std::cout << "Error! Only supports ascii mode now." << std::endl;
        std::exit(1);
    }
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

std::vector<int>& CFibers::GetALLFiberLabel()
{
    return m_data->fiberLabel;
}

int& CFibers::GetFiberLabel(int fiberId)
{
    CheckFiberId(fiberId, m_data->fiberLabel.size(), "labels");
    return m_data->fiberLabel[fiberId];
}

void CFibers::SetFiberLabel(int fiberId, int label)
{
    GetFiberLabel(fiberId) = label;
}

void CFibers::SetFiberLabel(std::vector<int>& allLabels)
{
    Require(allLabels.size() == m_data->fiberLabel.size(), "allLabels.size()==m_data->fiberLabel.size()");
    m_data->fiberLabel = allLabels;
}

void CFibers::Translate(float dx, float dy, float dz)
{
    m_data->revision = NextRevision();
    for (Vector3D<float>& p : m_data->allPoints)
    {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
}

void CFibers::ShortenFibers(int n)
{
    if (n <= 0)
        return;
    m_data->revision = NextRevision();
    for (std::vector<int>& fiber : m_data->allFibers)
    {
        const std::size_t k = fiber.size();
        if (2 * static_cast<std::size_t>(n) >= k)
            continue;
        fiber.erase(fiber.end() - n, fiber.end());
        fiber.erase(fiber.begin(), fiber.begin() + n);
    }
}

void CFibers::NeedLineColor()
{
    CFibersPrivacy& d = *m_data;
    if (!d.allLineColor.empty())
        return;
    d.allLineColor.assign(d.numFibers, Vector3D<float>(0, 0, 0));
    d.hasLineColor = true;
}

void CFibers::SetLineColor(int fiberId, PointCoordType& color)
{
    CFibersPrivacy& d = *m_data;
    if (!d.hasLineColor)
    {
        d.allLineColor.assign(d.numFibers, Vector3D<float>(0, 0, 0));
        d.hasLineColor = true;
    }
    CheckFiberId(fiberId, d.allLineColor.size(), "line colours");
    d.allLineColor[fiberId] = color;
}

void CFibers::ResamplePoints(int resampelDegree)
{
    CFibersPrivacy& d = *m_data;
    const float res = GetResolution();
    std::cout << "Resampling points by " << resampelDegree << " , now resolution: " << resampelDegree << "*" << res
              << std::endl;
    Require(resampelDegree > 1, "resampelDegree>1");
    std::vector<std::vector<int>> kept(d.allFibers.size());
    for (std::size_t f = 0; f < d.allFibers.size(); ++f)
    {
        const std::vector<int>& fiber = d.allFibers[f];
        const std::size_t m = fiber.size() / resampelDegree;
        kept[f].reserve(m);
        for (std::size_t j = 0; j < m; ++j)
            kept[f].push_back(fiber[j * resampelDegree]);
    }
    RebuildPoints(d, kept);
    d.resolution = 0;
    d.resolution = GetResolution();
}

void CFibers::ResampleLines(int resampelDegree)
{
    CFibersPrivacy& d = *m_data;
    Require(resampelDegree > 1, "resampelDegree>1");
    const int oldCount = d.numFibers;
    const int m = oldCount / resampelDegree;
    std::cout << "Resampling lines by " << resampelDegree << " ,now has " << m << " \\" << oldCount << std::endl;
    std::vector<std::vector<int>> kept(m);
    for (int i = 0; i < m; ++i)
        kept[i] = d.allFibers[static_cast<std::size_t>(i) * resampelDegree];
    RebuildPoints(d, kept);
}

void CFibers::RemoveShortFibers(float minFiberLength)
{
    CFibersPrivacy& d = *m_data;
    Require(minFiberLength > 0, "minFiberLength>0");
    const float quotient = minFiberLength / d.resolution;
    if (!std::isfinite(quotient) && d.numFibers > 0)
    {
        std::cerr << "Can not remove short fibers of " << d.fileName << ": the point spacing is " << d.resolution
                  << ", so no length can be counted in points" << std::endl;
        std::exit(1);
    }
    // A quotient past the range of int keeps no fibre.
    const long long minNPoints = !(quotient < 2147483520.0f) ? std::numeric_limits<long long>::max()
                                                              : static_cast<long long>(quotient);
    const int oldCount = d.numFibers;
    std::vector<std::vector<int>> kept;
    for (std::vector<int>& fiber : d.allFibers)
        if (static_cast<long long>(fiber.size()) > minNPoints)
            kept.push_back(std::move(fiber));
    RebuildPoints(d, kept);
    std::cout << "removing short fibers..." << d.numFibers << "\\" << oldCount << std::endl;
}

} // namespace ZRN
