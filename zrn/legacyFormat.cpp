/*
 * Converts number text to values and writes the pieces of a legacy polydata file. Reading goes
 * from a cursor's Extract through a token length function, which decides how much text belongs to
 * the number, to a converter that must use up all of it. Writing gathers text and big-endian words
 * in the writer's buffer, which is passed to the stream once it is large enough. The block
 * functions emit headers and rows in call order, so the caller must keep the order of the format.
 */
#include "legacyFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ZRN
{

namespace
{

// Tries from_chars first and calls the fallback only for out-of-range text. As a float, "1e-50"
// then gives a tiny value or 0 and succeeds, while "1e50" gives infinity and fails with value
// already overwritten.
template <class T, class Fallback>
bool Convert(const char* first, const char* last, T& value, Fallback fallback)
{
    // from_chars does not accept a leading plus sign.
    if (first != last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, value);
    // A token such as "1e" is taken whole by FloatTokenLength, but conversion stops after the 1,
    // so it fails here.
    if (result.ec == std::errc())
        return result.ptr == last;
    if (result.ec != std::errc::result_out_of_range)
        return false;
    // from_chars reports underflow and overflow alike; extraction fails only
    // on overflow.
    const std::string copy(first, last);
    // The fallback needs a terminated string, which the range inside the file's text is not.
    char* parsedEnd = nullptr;
    value = fallback(copy.c_str(), &parsedEnd);
    return parsedEnd == copy.c_str() + copy.size() && !std::isinf(value);
}

// The number at the cursor, white space skipped: its text as tokenLength
// finds it, its value as convert gives it; value is kept when there is none.
template <class T, class TokenLength, class Converter>
bool ExtractNumber(CLegacyTextCursor& in, T& value, TokenLength tokenLength, Converter convert)
{
    in.SkipSpace();
    const char* first = in.text + in.pos;
    const std::size_t length = tokenLength(first, in.text + in.size);
    // Converting into a local keeps value unchanged on failure; the cursor has still moved past
    // the white space.
    T read;
    if (length == 0 || !convert(first, first + length, read))
        return false;
    value = read;
    in.pos += length;
    return true;
}

} // namespace

bool ConvertFloat(const char* first, const char* last, float& value)
{
    return Convert(first, last, value, [](const char* text, char** end) { return std::strtof(text, end); });
}

bool ConvertFloat(const char* first, const char* last, double& value)
{
    return Convert(first, last, value, [](const char* text, char** end) { return std::strtod(text, end); });
}

bool CLegacyTextCursor::Extract(float& value)
{
    return ExtractNumber(*this, value, FloatTokenLength,
                         [](const char* first, const char* last, float& v) { return ConvertFloat(first, last, v); });
}

bool CLegacyTextCursor::Extract(int& value)
{
    return ExtractNumber(*this, value, IntegerTokenLength,
                         [](const char* first, const char* last, int& v) { return ConvertInteger(first, last, v); });
}

void ReverseBytes32(void* words, std::size_t n)
{
    unsigned char* bytes = static_cast<unsigned char*>(words);
    for (std::size_t i = 0; i < n; ++i)
    {
        std::uint32_t w;
        // memcpy allows words at any alignment, as in a raw file block.
        std::memcpy(&w, bytes + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(bytes + 4 * i, &w, 4);
    }
}

void BigEndian32InPlace(void* words, std::size_t n)
{
    if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        ReverseBytes32(words, n);
}

void CLegacyWriter::Bytes(const void* bytes, std::size_t n)
{
    buffer.append(static_cast<const char*>(bytes), n);
    MaybeFlush();
}

void CLegacyWriter::BigEndian32(const void* words, std::size_t n)
{
    const char* source = static_cast<const char*>(words);
    while (n > 0)
    {
        // Swapping happens in the buffer, so the caller's words stay unchanged. With 16384 words
        // per chunk, 40000 words go as 16384, 16384 and 7232.
        const std::size_t chunk = std::min(n, kChunk / 4);
        const std::size_t start = buffer.size();
        buffer.append(source, 4 * chunk);
        BigEndian32InPlace(&buffer[start], chunk);
        source += 4 * chunk;
        n -= chunk;
        MaybeFlush();
    }
}

void WritePolyDataHeader(CLegacyWriter& out, std::string_view version, std::string_view title, bool binary,
                         std::size_t numPoints, std::string_view pointType)
{
    out << "# vtk DataFile Version " << version << '\n' << title << '\n' << (binary ? "BINARY" : "ASCII") << '\n'
        << "DATASET POLYDATA\n"
        << "POINTS ";
    // Counts go through Number because operator<< would narrow an integer to a single char.
    out.Number(numPoints) << ' ' << pointType << '\n';
}

void WriteTextTriples(CLegacyWriter& out, const Vector3D<float>* triples, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out.Triple(triples[i]);
}

void WriteCountsLine(CLegacyWriter& out, std::string_view keyword, std::size_t a, std::size_t b)
{
    out << keyword << ' ';
    out.Number(a) << ' ';
    out.Number(b) << '\n';
}

void WriteSectionHeader(CLegacyWriter& out, std::string_view keyword, std::size_t count)
{
    out << keyword << ' ';
    out.Number(count) << '\n';
}

} // namespace ZRN
