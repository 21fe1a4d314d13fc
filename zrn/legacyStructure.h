#ifndef ZRN_LEGACYSTRUCTURE_H
#define ZRN_LEGACYSTRUCTURE_H

// The structure of a legacy polydata file as VTK's legacy reader walks it:
// the table of data type words, the whole-file read or the mapping every
// structural reader starts from, and one walk over header, geometry blocks
// (both cell layouts) and attribute sections that checks every declared count
// against what the file holds and hands what it reads to a visitor.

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

// A regular file mapped read-only, for files too large to copy into memory.
// Open refuses what ReadWholeFile refuses; Release gives back the pages
// wholly before an offset, which a reader walking forward no longer needs
// (they are read from the file again if touched).
class CLegacyMappedFile
{
  public:
    CLegacyMappedFile() = default;
    CLegacyMappedFile(const CLegacyMappedFile&) = delete;
    CLegacyMappedFile& operator=(const CLegacyMappedFile&) = delete;
    ~CLegacyMappedFile();

    bool Open(const std::string& fileName, std::string& problem);
    const char* Data() const { return data; }
    std::size_t Size() const { return size; }
    void Release(std::size_t offset);

  private:
    static const std::size_t kWindow = std::size_t(4) << 20;
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t released = 0;

    void Populate(std::size_t from);
};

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

// An attribute array of a POINT_DATA or CELL_DATA section as its header
// declares it.
struct CLegacyArrayInfo
{
    bool pointData;        // else cell data
    std::string_view kind; // "SCALARS", "COLOR_SCALARS", "FIELD", ... as written
    std::string_view name;
    const CLegacyDataType* type;
    long long components;
    long long tuples;
};

// What the walk hands to a reader that builds from the file, in file order.
// The values of an ASCII block come in runs, converted to double (`first`
// counts values from the start of the block); those of a BINARY block as
// where their big-endian values lie, in runs of whole triples, once the walk
// has checked them (points: see PointBytes). Nothing is final before the walk
// returns true: ids are checked against the points at the end. A reader
// refuses what it cannot use by throwing from a call.
class CLegacyStructureVisitor
{
  public:
    virtual ~CLegacyStructureVisitor() = default;
    virtual void BeginPoints(long long count, const CLegacyDataType& type) = 0;
    virtual void PointValues(long long first, const double* values, std::size_t n) = 0;
    // BINARY points come before the walk has checked that they are finite:
    // false when the reader met a value that is not (or did not look at
    // every value), and the walk then checks the run itself.
    virtual bool PointBytes(long long first, const unsigned char* bytes, long long n) = 0;
    // A cell block of either layout: "VERTICES", "LINES", "POLYGONS" or
    // "TRIANGLE_STRIPS", then its cells. CellSize sees each id count of the
    // classic layout as soon as it is read, before the walk checks it.
    virtual void BeginCells(std::string_view block, long long cells) = 0;
    virtual void CellSize(std::string_view block, long long ids) = 0;
    virtual void Cell(std::string_view block, const long long* ids, std::size_t n) = 0;
    // Numeric arrays other than bit arrays get their values; the others only
    // their header.
    virtual void BeginArray(const CLegacyArrayInfo& array) = 0;
    virtual void ArrayValues(long long first, const double* values, std::size_t n) = 0;
    virtual void ArrayBytes(long long first, const unsigned char* bytes, long long n) = 0;
    // The walk will not read the bytes before offset again.
    virtual void Consumed(std::size_t offset) = 0;
};

// How the walk takes the third header line: checked as VTK does, or the
// encoding a caller has already chosen.
enum class LegacyEncoding
{
    FromHeader,
    Ascii,
    Binary
};

// Walks the file held in memory and checks it against what VTK's reader
// reads completely and safely. Returns false with a short description in
// `problem` when it does not.
bool ReadLegacyStructure(const char* data, std::size_t size, CLegacyStructure& structure, std::string& problem,
                         CLegacyStructureVisitor* visitor = nullptr,
                         LegacyEncoding encoding = LegacyEncoding::FromHeader);

} // namespace ZRN

#endif
