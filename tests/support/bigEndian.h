/*
 * Turns lists of numbers into byte strings with the most significant byte first. Each list
 * function passes its elements as unsigned bit patterns to AppendBigEndian, whose shifts give the
 * same bytes on any host.
 */
#ifndef ZRN_TESTS_SUPPORT_BIGENDIAN_H
#define ZRN_TESTS_SUPPORT_BIGENDIAN_H

// Big-endian bytes as the BINARY legacy VTK format stores them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zrn_test
{

inline void AppendBigEndian(std::string& bytes, std::uint64_t value, int width)
{
    // With width 4 the shifts are 24, 16, 8 and 0, so 0x01020304 is appended as 01 02 03 04.
    for (int k = width - 1; k >= 0; --k)
        bytes += static_cast<char>((value >> (8 * k)) & 0xff);
}

inline std::string BigEndianFloats(const std::vector<float>& values)
{
    std::string bytes;
    for (float v : values)
    {
        std::uint32_t bits;
        // Copies the float's bits; a cast would turn 1.5 into 1.
        std::memcpy(&bits, &v, 4);
        AppendBigEndian(bytes, bits, 4);
    }
    return bytes;
}

inline std::string BigEndianInts(const std::vector<std::int32_t>& values)
{
    std::string bytes;
    for (std::int32_t v : values)
        AppendBigEndian(bytes, static_cast<std::uint32_t>(v), 4);
    return bytes;
}

inline std::string BigEndianInt64s(const std::vector<std::int64_t>& values)
{
    std::string bytes;
    for (std::int64_t v : values)
        AppendBigEndian(bytes, static_cast<std::uint64_t>(v), 8);
    return bytes;
}

} // namespace zrn_test

#endif
