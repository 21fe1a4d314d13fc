#ifndef ZRN_LEGACYFORMAT_H
#define ZRN_LEGACYFORMAT_H

// The legacy VTK polydata format as every reader and writer of this library
// shares it: the white space and number grammar of its text, the big-endian
// byte order of its BINARY blocks, and the blocks its writers emit, with
// numbers formatted as a default C++ stream formats them.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Vector3D.h"

namespace ZRN
{

// ---------------------------------------------------------------- text

// The white space of the "C" locale, which separates the words of a file.
inline bool IsLegacySpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the text at the front of [first, last) that stream extraction of
// a float takes: optional sign, digits, optional point and digits, and after
// at least one digit an optional exponent mark, sign and digits.
inline std::size_t FloatTokenLength(const char* first, const char* last)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    std::size_t i = 0;
    if (i < n && (first[i] == '+' || first[i] == '-'))
        ++i;
    bool mantissa = false;
    while (i < n && IsDecimalDigit(first[i]))
        ++i, mantissa = true;
    if (i < n && first[i] == '.')
    {
        ++i;
        while (i < n && IsDecimalDigit(first[i]))
            ++i, mantissa = true;
    }
    if (mantissa && i < n && (first[i] == 'e' || first[i] == 'E'))
    {
        ++i;
        if (i < n && (first[i] == '+' || first[i] == '-'))
            ++i;
        while (i < n && IsDecimalDigit(first[i]))
            ++i;
    }
    return i;
}

// Length of the text at the front of [first, last) that stream extraction of
// an integer takes: optional sign and digits; 0 when no digit follows.
inline std::size_t IntegerTokenLength(const char* first, const char* last)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    std::size_t i = 0;
    if (i < n && (first[i] == '+' || first[i] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < n && IsDecimalDigit(first[i]))
        ++i;
    return i == digitsStart ? 0 : i;
}

// Converts all of [first, last), a leading '+' allowed, as stream extraction
// does: a value too large for the type fails, one too small to be told from
// 0 gives what strtof / strtod give.
bool ConvertFloat(const char* first, const char* last, float& value);
bool ConvertFloat(const char* first, const char* last, double& value);

// Converts all of [first, last), a leading '+' allowed; a value outside the
// type's range fails.
template <class Integer>
bool ConvertInteger(const char* first, const char* last, Integer& value)
{
    if (first != last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

// A file's text held in memory, read from pos on.
struct CLegacyTextCursor
{
    const char* text;
    std::size_t size;
    std::size_t pos = 0;

    bool AtEnd() const { return pos >= size; }

    void SkipSpace()
    {
        while (pos < size && IsLegacySpace(text[pos]))
            ++pos;
    }

    // The next whitespace-separated word; empty at the end of the text.
    std::string_view Word()
    {
        SkipSpace();
        const std::size_t start = pos;
        while (pos < size && !IsLegacySpace(text[pos]))
            ++pos;
        return std::string_view(text + start, pos - start);
    }

    // The rest of the current line; moves past its line feed.
    std::string_view RestOfLine()
    {
        const std::size_t start = pos;
        while (pos < size && text[pos] != '\n')
            ++pos;
        const std::string_view line(text + start, pos - start);
        if (pos < size)
            ++pos;
        return line;
    }

    // The next line as std::getline takes it: false at the end of the text.
    bool NextLine(std::string_view& line)
    {
        if (AtEnd())
            return false;
        line = RestOfLine();
        return true;
    }

    // The next number as stream extraction takes it; false, and value as it
    // was, when there is none.
    bool Extract(float& value);
    bool Extract(int& value);
};

// ---------------------------------------------------------------- byte order

inline std::uint32_t LoadBigEndian32(const unsigned char* b)
{
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           std::uint32_t(b[3]);
}

inline std::int32_t LoadBigEndianInt32(const unsigned char* b)
{
    return static_cast<std::int32_t>(LoadBigEndian32(b));
}

inline long long LoadBigEndianInt64(const unsigned char* b)
{
    return static_cast<long long>((std::uint64_t(LoadBigEndian32(b)) << 32) | LoadBigEndian32(b + 4));
}

inline float FloatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline float LoadBigEndianFloat(const unsigned char* b)
{
    return FloatFromBits(LoadBigEndian32(b));
}

// Whether an IEEE 754 binary32 value is finite, judged by its exponent bits:
// the one rule for coordinates in BINARY blocks, where text numbers are
// never infinite or NaN.
inline bool IsFiniteFloatBits(std::uint32_t bits)
{
    return (bits & 0x7f800000u) != 0x7f800000u;
}

// The same for a big-endian binary32 (binary64) value.
inline bool IsFiniteBigEndianFloat(const unsigned char* b)
{
    return IsFiniteFloatBits(LoadBigEndian32(b));
}

inline bool IsFiniteBigEndianDouble(const unsigned char* b)
{
    return ((std::uint32_t(b[0] & 0x7f) << 4) | (b[1] >> 4)) != 0x7ff;
}

// Reverses the byte order of n 4-byte words in place.
void ReverseBytes32(void* words, std::size_t n);

// Turns n 4-byte words from big-endian into this machine's order, or back,
// in place.
void BigEndian32InPlace(void* words, std::size_t n);

// ---------------------------------------------------------------- output

// Buffered output of a legacy file. Integers are written plainly, floats and
// doubles as a default-formatted stream writes them (printf "%g", six
// significant digits). The buffer goes to the stream when it fills, on Flush
// and at the end of the writer's life.
class CLegacyWriter
{
  public:
    explicit CLegacyWriter(std::ostream& stream) : out(stream) { buffer.reserve(kFlushSize + kChunk); }
    ~CLegacyWriter() { Flush(); }
    CLegacyWriter(const CLegacyWriter&) = delete;
    CLegacyWriter& operator=(const CLegacyWriter&) = delete;

    CLegacyWriter& operator<<(std::string_view text)
    {
        buffer.append(text.data(), text.size());
        MaybeFlush();
        return *this;
    }
    CLegacyWriter& operator<<(char c)
    {
        buffer += c;
        return *this;
    }
    template <class T>
    CLegacyWriter& Number(T value)
    {
        char digits[64];
        std::to_chars_result result;
        if constexpr (std::is_floating_point<T>::value)
            result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
        else
            result = std::to_chars(digits, digits + sizeof digits, value);
        buffer.append(digits, result.ptr);
        MaybeFlush();
        return *this;
    }
    // "x y z" and a line feed.
    CLegacyWriter& Triple(const Vector3D<float>& v)
    {
        Number(v.x) << ' ';
        Number(v.y) << ' ';
        return Number(v.z) << '\n';
    }
    // Raw bytes, and n 4-byte words (floats or ints) in big-endian order.
    void Bytes(const void* bytes, std::size_t n);
    void BigEndian32(const void* words, std::size_t n);
    void BigEndian32(std::uint32_t word)
    {
        const char b[4] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                           static_cast<char>(word >> 8), static_cast<char>(word)};
        buffer.append(b, 4);
        MaybeFlush();
    }
    void Flush()
    {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
    }

  private:
    static const std::size_t kFlushSize = 1 << 20;
    static const std::size_t kChunk = 1 << 16;
    std::ostream& out;
    std::string buffer;
    void MaybeFlush()
    {
        if (buffer.size() >= kFlushSize)
            Flush();
    }
};

// The four header lines, "# vtk DataFile Version <version>", the title,
// ASCII or BINARY and "DATASET POLYDATA", then "POINTS <n> <pointType>".
void WritePolyDataHeader(CLegacyWriter& out, std::string_view version, std::string_view title, bool binary,
                         std::size_t numPoints, std::string_view pointType);

// One text line "x y z" per entry (points, colours, vectors).
void WriteTextTriples(CLegacyWriter& out, const Vector3D<float>* triples, std::size_t n);

inline void WriteTextTriples(CLegacyWriter& out, const std::vector<Vector3D<float>>& triples)
{
    WriteTextTriples(out, triples.data(), triples.size());
}

// "<keyword> <a> <b>": a classic-layout cell block header (cells, then ids
// plus id counts).
void WriteCountsLine(CLegacyWriter& out, std::string_view keyword, std::size_t a, std::size_t b);

// "<keyword> <count>": a POINT_DATA or CELL_DATA section header.
void WriteSectionHeader(CLegacyWriter& out, std::string_view keyword, std::size_t count);

// One text cell line of the classic layout: the id count and the ids,
// separated by blanks; with trailingBlank the line ends with one more.
template <class Count, class Id>
void WriteTextCell(CLegacyWriter& out, Count n, const Id* ids, bool trailingBlank)
{
    out.Number(n);
    for (Count k = 0; k < n; ++k)
        (out << ' ').Number(ids[k]);
    out << (trailingBlank ? " \n" : "\n");
}

// One text line per value, after the block's declaration lines.
template <class T>
void WriteTextValues(CLegacyWriter& out, const std::vector<T>& values)
{
    for (const T& value : values)
        out.Number(value) << '\n';
}

} // namespace ZRN

#endif
