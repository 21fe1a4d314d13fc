#ifndef ZRN_LEGACYSTRUCTURE_H
#define ZRN_LEGACYSTRUCTURE_H

// The structure of a legacy polydata file as VTK's legacy reader walks it:
// the table of data type words, the whole-file read every structural reader
// starts from, and one walk over header, geometry blocks (both cell layouts)
// and attribute sections that checks every declared count against what the
// file holds.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ZRN
{

// A word compared as VTK compares keywords and type words: case-insensitively
// with a lower-case keyword.
bool EqualsNoCase(std::string_view word, std::string_view lowerKeyword);

enum class LegacyValueKind
{
    Bit,
    Signed,
    Unsigned,
    Floating,
    String
};

struct CLegacyDataType
{
    const char* name; // lower case
    LegacyValueKind kind;
    int binaryBytes;    // bytes per value in a BINARY block (bit arrays: packed; strings: prefixed)
    long long minValue; // range of a text value of an integer type
    unsigned long long maxValue;
    bool cellArray; // VTK takes it for OFFSETS and CONNECTIVITY
};

// The data type a word names, as VTK's reader knows it; null for a word it
// refuses (for instance "vtktypeint32").
const CLegacyDataType* FindLegacyDataType(std::string_view word);

// The offsets of a cell block of the VTK 9 layout, taken in order: the first
// is 0, each cell holds at least the block's minimum of ids, none lies beyond
// the declared connectivity size and the last equals it. Take and Finish
// return the problem ("<block>: ..."), empty when there is none.
class CLegacyOffsetRule
{
  public:
    CLegacyOffsetRule(std::string_view blockName, long long connectivitySize, long long minimumIds);
    std::string Take(long long value);
    std::string Finish() const;

  private:
    std::string block;
    long long size;
    long long minimum;
    long long taken = 0;
    long long previous = 0;
};

// Whether the third line of the file says BINARY, as the check reads it.
bool IsBinaryLegacyFile(const char* data, std::size_t size);

// One big-endian value of a numeric type other than bit, as a double.
double LoadBigEndianValue(const CLegacyDataType& type, const unsigned char* bytes);

// Reads a whole regular file into bytes. Anything else (FIFO, device,
// directory) is refused as "not a regular file" without blocking.
bool ReadWholeFile(const std::string& fileName, std::string& bytes, std::string& problem);

// A numeric attribute array of a BINARY file: the text line that declares
// it, its type, where its big-endian values start and how many there are.
struct CLegacyArrayBlock
{
    std::string_view headerLine;
    const CLegacyDataType* type;
    std::size_t dataOffset;
    long long values;
};

struct CLegacyStructure
{
    long long points = 0;
    long long cells = 0;
    std::vector<CLegacyArrayBlock> binaryArrays; // in file order
};

// Walks the file held in memory and checks it against what VTK's reader
// reads completely and safely. Returns false with a short description in
// `problem` when it does not.
bool ReadLegacyStructure(const char* data, std::size_t size, CLegacyStructure& structure, std::string& problem);

} // namespace ZRN

#endif
