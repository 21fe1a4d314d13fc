/*
 * Walks a legacy polydata file held in memory and tests that what it declares is what it holds.
 * ReadLegacyStructure runs a Checker, which moves one cursor forward through header, geometry
 * blocks and data sections; a broken rule throws CheckFailure, which ends there as a false return
 * with a text. On the way an optional visitor is handed points, cells and arrays, and the places
 * of binary arrays are recorded. The rest supplies what this walk and its callers need: big-endian
 * number loading, the rule for cell offsets, and file access by reading or by a memory map whose
 * used pages are given back as the walk moves on.
 */
#include "legacyStructure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "legacyFormat.h"

namespace ZRN
{
namespace
{

// Each row gives the name, the kind, the bytes per value in BINARY, the limits for ASCII integers
// and whether cell arrays may use the type. Names must be lower case, because EqualsNoCase folds
// only the file's word. Bit and string have 0 bytes per value, so code that multiplies or divides
// by the size must treat them separately.
const CLegacyDataType kDataTypes[] = {
    {"bit", LegacyValueKind::Bit, 0, 0, 1, false},
    {"char", LegacyValueKind::Signed, 1, -128, 127, false},
    {"signed_char", LegacyValueKind::Signed, 1, -128, 127, false},
    {"unsigned_char", LegacyValueKind::Unsigned, 1, 0, 255, false},
    {"short", LegacyValueKind::Signed, 2, -32768, 32767, false},
    {"unsigned_short", LegacyValueKind::Unsigned, 2, 0, 65535, false},
    {"int", LegacyValueKind::Signed, 4, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), true},
    {"unsigned_int", LegacyValueKind::Unsigned, 4, 0, std::numeric_limits<unsigned int>::max(), false},
    {"long", LegacyValueKind::Signed, 8, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(),
     true},
    {"unsigned_long", LegacyValueKind::Unsigned, 8, 0, std::numeric_limits<unsigned long long>::max(), false},
    {"vtktypeint64", LegacyValueKind::Signed, 8, std::numeric_limits<long long>::min(),
     std::numeric_limits<long long>::max(), true},
    {"vtktypeuint64", LegacyValueKind::Unsigned, 8, 0, std::numeric_limits<unsigned long long>::max(), false},
    // vtkIdType values are 4-byte ints in BINARY legacy files.
    {"vtkidtype", LegacyValueKind::Signed, 4, std::numeric_limits<long long>::min(),
     std::numeric_limits<long long>::max(), true},
    {"float", LegacyValueKind::Floating, 4, 0, 0, false},
    {"double", LegacyValueKind::Floating, 8, 0, 0, false},
    // One value per line in ASCII (blanks and other bytes written as %XX),
    // length-prefixed in BINARY; only in field data.
    {"string", LegacyValueKind::String, 0, 0, 0, false},
};

} // namespace

// Only `word` is folded, so the second argument must already be lower case: "POINTS" matches
// "points", but not the other way round. Folding A to Z by hand keeps the result independent of
// the locale.
bool EqualsNoCase(std::string_view word, std::string_view lowerKeyword)
{
    if (word.size() != lowerKeyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
    {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerKeyword[i])
            return false;
    }
    return true;
}

// The result points into a static table, so it stays valid, and two results can be compared by
// address, as ReadCellsOffsets does. An unknown name gives null.
const CLegacyDataType* FindLegacyDataType(std::string_view word)
{
    for (const CLegacyDataType& type : kDataTypes)
        if (EqualsNoCase(word, type.name))
            return &type;
    return nullptr;
}

namespace
{

// The checker accepts the subset of the legacy format that vtkPolyDataReader
// reads completely and safely, tokenised exactly as VTK does: keywords and
// text values are whitespace-separated words (at most 255 characters, the
// size of VTK's word buffer); a BINARY block starts after the rest of its
// header line and holds big-endian values.

struct CheckFailure
{
    std::string problem;
};

// Leaves the check from any depth; ReadLegacyStructure catches it. Since it does not return, code
// after a failed test can rely on the tested rule.
[[noreturn]] void Fail(const std::string& problem)
{
    throw CheckFailure{problem};
}

// Makes text from the file fit for a one-line message: at most 40 characters are shown, and bytes
// outside printable ASCII become '?'. A word of 300 characters appears as its first 40 followed by
// "...".
std::string Quoted(std::string_view word)
{
    const std::size_t shown = std::min<std::size_t>(word.size(), 40);
    std::string text = "'";
    for (std::size_t i = 0; i < shown; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        text += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    if (shown < word.size())
        text += "...";
    return text + "'";
}

// a - b in decimal, exact for any two values (the difference may not fit in
// long long).
std::string Difference(long long a, long long b)
{
    // Unsigned subtraction wraps instead of overflowing, and the larger value always comes first.
    // For 3 and 5 the result is "-2"; for the lowest and highest long long it is
    // "-18446744073709551615".
    const unsigned long long ua = static_cast<unsigned long long>(a), ub = static_cast<unsigned long long>(b);
    return a >= b ? std::to_string(ua - ub) : "-" + std::to_string(ub - ua);
}

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() && EqualsNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

// The result is a view into the same storage, not a copy, so it lives only as long as the text
// passed in.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsLegacySpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsLegacySpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsHexDigit(char c)
{
    // A negative char passed to isxdigit is undefined behaviour, hence the cast for bytes above
    // 127.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsBlank(std::string_view text)
{
    return Trimmed(text).empty();
}

using ValueKind = LegacyValueKind;
using ValueType = CLegacyDataType;

// A number token as a float or a double.
bool ConvertTextFloat(const char* first, const char* last, bool isDouble, double& value)
{
    if (isDouble)
        return ConvertFloat(first, last, value);
    // A float is converted in single precision and then widened, so the value is the one a float
    // array would hold: "0.1" gives about 0.10000000149.
    float single = 0.0f;
    const bool good = ConvertFloat(first, last, single);
    value = single;
    return good;
}

// A whole word that a C++ stream extracts as one number ("C" locale):
// infinities, NaN and hexadecimal forms fail there, and so they do here.
bool ParseTextFloat(std::string_view word, bool isDouble, double& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    // The number token must cover the whole word, so "1.5x" is refused rather than read as 1.5
    // with a rest.
    return FloatTokenLength(first, last) == word.size() && ConvertTextFloat(first, last, isDouble, value);
}

// A whole word of decimal digits with an optional sign.
bool ParseTextInteger(std::string_view word, const ValueType& type, long long& value)
{
    if (word.empty() || IntegerTokenLength(word.data(), word.data() + word.size()) != word.size())
        return false;
    const bool negative = word[0] == '-';
    unsigned long long magnitude = 0;
    if (!ConvertInteger(word.data() + (negative ? 1 : 0), word.data() + word.size(), magnitude))
        return false;
    // For a type that is not signed, "-0" is still good and gives 0, while other negative numbers
    // are refused.
    if (negative)
    {
        if (type.kind != ValueKind::Signed || magnitude == 0)
        {
            value = 0;
            return magnitude == 0;
        }
        // The magnitude allowed for the lowest value is found without overflow by adding 1 before
        // negating. For char, -(-128 + 1) + 1 is 128, so "-128" passes and "-129" fails; negating
        // the lowest long long directly would not fit.
        if (magnitude > static_cast<unsigned long long>(-(type.minValue + 1)) + 1)
            return false;
        value = static_cast<long long>(0 - magnitude);
        return true;
    }
    if (magnitude > type.maxValue)
        return false;
    // Unsigned 64-bit values can exceed long long. They are accepted but handed on as the largest
    // long long: 18446744073709551615 becomes 9223372036854775807.
    value = magnitude > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                ? std::numeric_limits<long long>::max()
                : static_cast<long long>(magnitude);
    return true;
}

// What a block's values are checked for beyond being well formed.
enum class ValueUse
{
    Plain,       // attribute data
    Coordinates, // must be finite
    Ids          // integers handed to the caller
};

// Describes a block for error messages. Counts inside the checker are in single values, and
// `perUnit` converts them back to what the file declares: 300 coordinates with 3 per unit are
// reported as 100 points.
struct BlockInfo
{
    std::string name;  // "POINTS", "SCALARS s", ...
    std::string units; // "points", "values", ...
    long long perUnit;
};

// Serves one pass over one buffer, since its state is not reset: construct it, call Run, then ask
// for Points and Cells. The private base supplies the text, its size, the position `pos` and the
// functions that read words and lines. The buffer must outlive the object, as names and headers
// are kept as views into it.
class Checker : private CLegacyTextCursor
{
  public:
    Checker(const char* data, std::size_t size, std::vector<CLegacyArrayBlock>& binaryArrays,
            CLegacyStructureVisitor* structureVisitor, LegacyEncoding fileEncoding)
        : CLegacyTextCursor{data, size}, arrays(binaryArrays), visitor(structureVisitor), encoding(fileEncoding)
    {
    }

    // A file without a POINTS block leaves numPoints at -1, which counts as 0 points for the
    // caller.
    long long Points() const { return std::max<long long>(numPoints, 0); }
    long long Cells() const { return numCells; }

    // Point ids are compared with the number of points only at the end, because a cell block may
    // stand before POINTS in the file.
    void Run()
    {
        ReadHeader();
        ReadGeometry();
        // A file that ends after its header is accepted with 0 points and 0 cells; cells or a data
        // section without POINTS are not.
        if (numPoints < 0 && (numCells > 0 || dataSectionSeen))
            Fail("no POINTS block");
        // With 8 points, id 7 passes and id 8 fails. When no id was read, maxPointId is still -1,
        // so even a file with 0 points passes.
        if (maxPointId >= std::max<long long>(numPoints, 0))
            Fail("point id " + std::to_string(maxPointId) + " out of range: the file has " +
                 std::to_string(std::max<long long>(numPoints, 0)) + " points");
    }

  private:
    bool binary = false;
    // Decides the cell layout: below 5 is the classic one. A version that can not be parsed gives
    // 0 and so counts as classic.
    int majorVersion = 0;
    // -1 means that no POINTS block has been read, which is different from a block that declares 0
    // points.
    long long numPoints = -1;
    long long numCells = 0;
    long long maxPointId = -1;
    bool dataSectionSeen = false;
    std::vector<CLegacyArrayBlock>& arrays;
    // Empty outside the data sections and while the dataset's own field data is read.
    // ReadBinaryValues takes that as the sign not to record the block in `arrays`.
    std::string_view arrayHeader; // the line declaring the array being read

    // ---- what the visitor is handed
    enum class Sink
    {
        None,
        Points,
        Array
    };
    static const std::size_t kRunLength = 3 * 1365; // whole triples of coordinates or colours
    CLegacyStructureVisitor* visitor;
    LegacyEncoding encoding;
    // Holds for one block only: ReadPoints or BeginArray sets it just before the values are read,
    // and ReadValues puts it back to None. It stays None when there is no visitor.
    Sink sink = Sink::None; // where the values of the block being read go
    double run[kRunLength];
    std::size_t runLength = 0;
    // Index within the block of the value in run[0], handed to the visitor so that it can place
    // the run.
    long long runFirst = 0;
    std::vector<long long> cellIds;     // the ids of the cell being read
    // Filled only for a visitor; without one, CLegacyOffsetRule checks the offsets as they pass
    // and nothing is stored.
    std::vector<long long> cellOffsets; // the offsets of a cell block being read
    // Set by the first data section and left set, so BeginArray announces no array that stands
    // before it.
    bool inDataSection = false;
    bool inPointData = false;
    std::string_view arrayKind, arrayName; // of the attribute array being read

    // ---- low level reading

    // The next word, or an empty view at the end of the file.
    std::string_view PeekWordAndAdvance()
    {
        // The word is consumed and nothing puts it back. A caller that meets a word meant for
        // someone else has to pass it on, as ReadAttributes does with the keyword of the next
        // section.
        const std::string_view word = Word();
        if (word.size() > 255)
            Fail("word of more than 255 characters: " + Quoted(word));
        return word;
    }

    // For places where the format requires a word. Where the end of the file is a regular end,
    // PeekWordAndAdvance is used and the empty view is tested.
    std::string_view NextWord(const std::string& what)
    {
        std::string_view word = PeekWordAndAdvance();
        if (word.empty())
            Fail(what + " missing: the file ends");
        return word;
    }

    // Takes digits only, so "-1", "+5" and "3.0" are refused. The result lies in 0..2147483647,
    // and therefore a product of two counts, or of a count and a small factor, still fits in long
    // long.
    long long ReadCount(const std::string& what)
    {
        const std::string_view word = NextWord(what);
        for (char c : word)
            if (!IsDecimalDigit(c))
                Fail("bad " + what + " " + Quoted(word));
        unsigned long long value = 0;
        if (!ConvertInteger(word.data(), word.data() + word.size(), value) ||
            value > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            Fail(what + " " + Quoted(word) + " does not fit in int");
        return static_cast<long long>(value);
    }

    // Returns a row of the static type table. The type "string" is refused unless the caller
    // allows it, which ReadFieldData alone does.
    const ValueType& ReadValueType(const std::string& blockName, bool stringAllowed = false)
    {
        const std::string_view word = NextWord("data type of " + blockName);
        const ValueType* type = FindLegacyDataType(word);
        if (!type || (type->kind == ValueKind::String && !stringAllowed))
            Fail(blockName + ": unsupported data type " + Quoted(word));
        return *type;
    }

    // The whole line around a word of the file.
    std::string_view LineAround(std::string_view word) const
    {
        // `word` must be a view into the checked buffer, because its place is found by pointer
        // difference. The line feed is not part of the result.
        std::size_t first = static_cast<std::size_t>(word.data() - text);
        std::size_t last = first + word.size();
        while (first > 0 && text[first - 1] != '\n')
            --first;
        while (last < size && text[last] != '\n')
            ++last;
        return std::string_view(text + first, last - first);
    }

    // ---- values

    void Deliver(long long index, double value, std::size_t reached)
    {
        // Collects ASCII values one by one and hands them on as a run when 4095 are there. `index`
        // counts within the block, and `reached` is the position in the file just after this
        // value.
        if (runLength == 0)
            runFirst = index;
        run[runLength++] = value;
        if (runLength == kRunLength)
            FlushRun(reached);
    }

    // Needs a visitor. The values go out before Consumed is called, because after Consumed the
    // bytes before `reached` may be given up. Consumed is called even when no values are waiting.
    void FlushRun(std::size_t reached)
    {
        if (runLength > 0)
        {
            if (sink == Sink::Points)
                visitor->PointValues(runFirst, run, runLength);
            else
                visitor->ArrayValues(runFirst, run, runLength);
            runLength = 0;
        }
        visitor->Consumed(reached);
    }

    // Reads one block in the encoding of the file. `onValue` is called for ValueUse::Ids only;
    // coordinates and attribute values reach the visitor through `sink` instead.
    template <class OnValue>
    void ReadValues(const ValueType& type, long long count, const BlockInfo& block, ValueUse use, OnValue&& onValue)
    {
        if (binary)
            ReadBinaryValues(type, count, block, use, onValue);
        else
            ReadTextValues(type, count, block, use, onValue);
        // Sends the last, partly filled run: 5000 ASCII values go out as 4095 and then 905.
        if (visitor)
            FlushRun(pos);
        sink = Sink::None;
    }

    [[noreturn]] void FailTruncated(const BlockInfo& block, long long count, long long valuesFound)
    {
        // The division rounds down to whole units: 10 coordinates found where 12 were declared are
        // reported as 3 points of 4.
        Fail(block.name + " block truncated: declared " + std::to_string(count / block.perUnit) + " " +
             block.units + ", file holds " + std::to_string(valuesFound / block.perUnit));
    }

    template <class OnValue>
    void ReadTextValues(const ValueType& type, long long count, const BlockInfo& block, ValueUse use,
                        OnValue& onValue)
    {
        // Two failures are kept apart: no more words means a truncated block, while a word that is
        // not exactly one number of the right type and range is a bad value.
        const bool floating = type.kind == ValueKind::Floating;
        for (long long i = 0; i < count; ++i)
        {
            bool whole = false;
            const std::string_view word = floating ? NumberWord(FloatTokenLength, whole)
                                                   : NumberWord(IntegerTokenLength, whole);
            if (word.empty())
                FailTruncated(block, count, i);
            bool good = false;
            if (!whole)
            {
                // a word that is not one number
            }
            else if (floating)
            {
                double value = 0.0;
                good = ConvertTextFloat(word.data(), word.data() + word.size(), type.binaryBytes == 8, value);
                if (good && use == ValueUse::Coordinates && !std::isfinite(value))
                    good = false;
                if (good && sink != Sink::None)
                    Deliver(i, value, pos);
            }
            else
            {
                long long value = 0;
                good = ParseTextInteger(word, type, value);
                if (good && type.kind == ValueKind::Bit && value > 1)
                    good = false;
                if (good && use == ValueUse::Ids)
                {
                    // The callback gets the id before its bytes are reported as consumed, and it
                    // may throw. The mask makes the report come once per 65536 ids, at indexes
                    // 65535, 131071 and so on.
                    onValue(i, value);
                    if (visitor && (i & 0xffff) == 0xffff)
                        visitor->Consumed(pos);
                }
                if (good && sink != Sink::None)
                    Deliver(i, static_cast<double>(value), pos);
            }
            if (!good)
                Fail(block.name + ": bad value " + Quoted(word) + " (value " + std::to_string(i + 1) + " of " +
                     std::to_string(count) + ")");
        }
    }

    // The next word, and whether the number token at its start is all of it;
    // the common case found with one scan.
    template <class TokenLength>
    std::string_view NumberWord(TokenLength tokenLength, bool& whole)
    {
        SkipSpace();
        const char* first = text + pos;
        const std::size_t length = tokenLength(first, text + size);
        // The test for the end of the buffer comes before first[length] is read, so a number that
        // ends the file does not cause a read past it.
        whole = length > 0 && length <= 255 && (pos + length == size || IsLegacySpace(first[length]));
        // The cursor still stands at the start of the word here, so the fallback takes the word in
        // full. For "12abc" the number token is "12", but the message shows "12abc".
        if (!whole)
            return PeekWordAndAdvance();
        pos += length;
        return std::string_view(first, length);
    }

    // The rest of a block's header line and its line feed, which VTK reads
    // with getline before binary data: blank and at most 255 characters.
    // Returns false when the file ends before the line feed.
    bool SkipToBinaryData(const BlockInfo& block)
    {
        const std::size_t start = pos;
        const std::string_view rest = RestOfLine();
        if (!IsBlank(rest) || rest.size() > 255)
            Fail(block.name + ": unexpected text " + Quoted(Trimmed(rest)) + " before the binary data");
        // The position passes the end of the line's text only if a line feed was there to consume.
        // For one blank at position 100 it becomes 102 with a line feed and 101 without.
        return pos > start + rest.size();
    }

    // Moves to the data of a BINARY block of count values in `needed` bytes,
    // which the file must hold.
    const unsigned char* StartBinaryBlock(const ValueType& type, long long count, unsigned long long needed,
                                          const BlockInfo& block)
    {
        // The cursor ends up on the first data byte and not behind the block: the caller has to
        // add the size once it has used the data, since `pos` serves as the data's offset until
        // then.
        SkipToBinaryData(block);
        const std::size_t available = size - pos;
        if (needed > available)
        {
            // Whole values that fit in the rest of the file, for the message only. A bit type
            // packs 8 values per byte and has size 0 in the table, so it must not reach the
            // division.
            const long long held =
                type.kind == ValueKind::Bit ? static_cast<long long>(available) * 8
                                            : static_cast<long long>(available / static_cast<std::size_t>(type.binaryBytes));
            FailTruncated(block, count, std::min(held, count));
        }
        return reinterpret_cast<const unsigned char*>(text + pos);
    }

    template <class OnValue>
    void ReadBinaryValues(const ValueType& type, long long count, const BlockInfo& block, ValueUse use,
                          OnValue& onValue)
    {
        if (count == 0)
            return; // VTK reads nothing, not even the rest of the line
        const long long bytesPerValue = type.kind == ValueKind::Bit ? 0 : type.binaryBytes;
        // Bits are rounded up to full bytes: 9 values need (9 + 7) / 8 = 2 bytes. Other types need
        // count times their size, which can not overflow with counts bounded by ReadCount.
        const unsigned long long needed = type.kind == ValueKind::Bit
                                              ? (static_cast<unsigned long long>(count) + 7) / 8
                                              : static_cast<unsigned long long>(count) * bytesPerValue;
        const unsigned char* bytes = StartBinaryBlock(type, count, needed, block);
        // Records where the data lies, so this must come before `pos` moves past the block. Blocks
        // without an array header, and bits, are left out.
        if (use == ValueUse::Plain && !arrayHeader.empty() && type.kind != ValueKind::Bit)
            arrays.push_back({arrayHeader, &type, pos, count});
        if (use == ValueUse::Coordinates || sink != Sink::None)
        {
            // In runs, each handed on once checked: the pages behind can go.
            const long long runValues = 3 << 16;
            // A run is 196608 values, a multiple of 3, so a run of coordinates starts at a whole
            // point. 300000 values are handled as 196608 and then 103392.
            for (long long start = 0; start < count; start += runValues)
            {
                const long long n = std::min(runValues, count - start);
                const unsigned char* run = bytes + start * bytesPerValue;
                // The reader's conversion sees whether the points are finite.
                const bool finite = sink == Sink::Points && visitor->PointBytes(start, run, n);
                // A visitor that answers true has already found the run finite, which saves a
                // second scan. With false, or without a visitor, CheckFinite goes through the
                // values and names the first bad one.
                if (use == ValueUse::Coordinates && !finite)
                    CheckFinite(run, start, n, count, bytesPerValue, block);
                // The visitor gets the raw big-endian bytes of the file here, whereas an ASCII
                // array reaches it as doubles through ArrayValues.
                if (sink == Sink::Array)
                    visitor->ArrayBytes(start, run, n);
                if (visitor)
                    visitor->Consumed(pos + static_cast<std::size_t>((start + n) * bytesPerValue));
            }
        }
        else if (use == ValueUse::Ids)
        {
            for (long long i = 0; i < count; ++i)
            {
                const unsigned char* b = bytes + i * bytesPerValue;
                // Ids come from types of 4 or 8 bytes only, because the callers use "int" or a
                // type marked for cell arrays in the table.
                onValue(i, bytesPerValue == 4 ? LoadBigEndianInt32(b) : LoadBigEndianInt64(b));
                if (visitor && (i & 0xffff) == 0xffff)
                    visitor->Consumed(pos + static_cast<std::size_t>(i * bytesPerValue));
            }
        }
        // Plain data without a sink is stepped over without looking at the values: for attribute
        // data the block's size is what is checked.
        pos += needed;
    }

    // `first` is the index of the run's first value within the block, so the message counts over
    // the whole block from 1. It counts coordinates, not points: coordinate 4 is the x of the
    // second point.
    void CheckFinite(const unsigned char* bytes, long long first, long long n, long long count,
                     long long bytesPerValue, const BlockInfo& block)
    {
        for (long long i = 0; i < n; ++i)
        {
            const unsigned char* b = bytes + i * bytesPerValue;
            if (!(bytesPerValue == 4 ? IsFiniteBigEndianFloat(b) : IsFiniteBigEndianDouble(b)))
                Fail(block.name + ": coordinate " + std::to_string(first + i + 1) + " of " + std::to_string(count) +
                     " is not finite");
        }
    }

    void ReadPlainValues(const ValueType& type, long long count, const BlockInfo& block)
    {
        ReadValues(type, count, block, ValueUse::Plain, [](long long, long long) {});
    }

    // ---- array metadata (VTK 9 writes it after an array when the array has
    // component names or information keys)

    void SkipArrayMetaData(long long numComponents, const std::string& blockName)
    {
        // The metadata is optional, so this looks ahead and goes back to `start` when it finds
        // something else; the next keyword is then read as if nothing had happened. The first line
        // taken is what remains after the last value, which has to be blank.
        const std::size_t start = pos;
        const std::string_view rest = RestOfLine();
        if (!IsBlank(rest))
        {
            pos = start;
            return;
        }
        // Empty lines between the array and its metadata are passed over before the keyword is
        // looked for.
        while (pos < size && text[pos] == '\n')
            ++pos;
        const std::string_view line = RestOfLine();
        if (line.empty() || !StartsWithNoCase(line, "metadata"))
        {
            pos = start;
            return;
        }
        const std::string what = "METADATA of " + blockName;
        // The block ends at an empty line or at the end of the file. An unknown line is refused,
        // because its length in lines would not be known.
        while (!AtEnd())
        {
            const std::string_view entry = RestOfLine();
            if (entry.empty())
                return;
            const std::string_view trimmed = Trimmed(entry);
            if (trimmed == "COMPONENT_NAMES")
            {
                // One line is taken per component before the outer loop tests for an empty line
                // again, so an unnamed component does not end the block early.
                for (long long c = 0; c < numComponents; ++c)
                {
                    if (AtEnd())
                        Fail(what + ": component names truncated");
                    const std::string_view name = RestOfLine(); // empty for an unnamed component
                    if (name.size() > 255)
                        Fail(what + ": component name of more than 255 characters");
                }
            }
            else if (StartsWithNoCase(trimmed, "information"))
            {
                ReadInformation(trimmed, what);
            }
            else
            {
                Fail(what + ": unsupported line " + Quoted(trimmed));
            }
        }
    }

    // The header gives the number of entries, and each entry is two lines: NAME with key and
    // LOCATION, then DATA with its values. "INFORMATION 2" is therefore followed by four lines.
    // Text left over on a line is refused by trying to read one more word.
    void ReadInformation(std::string_view header, const std::string& what)
    {
        std::istringstream words{std::string(header)};
        std::string keyword, countWord, extra;
        words >> keyword >> countWord;
        long long count = 0;
        const ValueType& intType = *FindLegacyDataType("int");
        // `extra` must stay unread: a third word on the header line makes the last test true and
        // the line bad.
        if (!EqualsNoCase(keyword, "information") || !ParseTextInteger(countWord, intType, count) || count < 0 ||
            (words >> extra))
            Fail(what + ": bad line " + Quoted(header));
        for (long long k = 0; k < count; ++k)
        {
            if (AtEnd())
                Fail(what + ": INFORMATION block truncated");
            std::istringstream nameLine{std::string(RestOfLine())};
            std::string nameWord, key, locationWord, location;
            nameLine >> nameWord >> key >> locationWord >> location;
            if (nameWord != "NAME" || locationWord != "LOCATION" || location.empty() || (nameLine >> extra))
                Fail(what + ": bad INFORMATION entry");
            if (AtEnd())
                Fail(what + ": INFORMATION block truncated");
            std::istringstream dataLine{std::string(RestOfLine())};
            std::string dataWord;
            dataLine >> dataWord;
            if (dataWord != "DATA")
                Fail(what + ": bad INFORMATION entry");
            // The key decides the form of the DATA line. The two range keys need the length 2 and
            // two numbers, as in "DATA 2 0.5 1.5"; the units label needs exactly one word. Other
            // keys are refused, as their data could not be measured here.
            if (location == "vtkDataArray" && (key == "L2_NORM_RANGE" || key == "L2_NORM_FINITE_RANGE"))
            {
                std::string length, low, high;
                dataLine >> length >> low >> high;
                double value = 0.0;
                if (length != "2" || !ParseTextFloat(low, true, value) || !ParseTextFloat(high, true, value) ||
                    (dataLine >> extra))
                    Fail(what + ": bad " + key + " entry");
            }
            else if (location == "vtkDataArray" && key == "UNITS_LABEL")
            {
                std::string label;
                dataLine >> label;
                if (label.empty() || (dataLine >> extra))
                    Fail(what + ": bad " + key + " entry");
            }
            else
            {
                Fail(what + ": unsupported information key " + Quoted(location + "::" + key));
            }
        }
    }

    // ---- header and sections

    void ReadHeader()
    {
        // The first three lines are taken as lines, because the title may hold any text. From
        // DATASET on, the file is read word by word, so line breaks no longer matter there.
        if (size == 0)
            Fail("empty file");
        const std::string_view versionLine = RestOfLine();
        const std::string_view prefix = "# vtk DataFile Version";
        // The comparison is exact in case. For a line shorter than the prefix, substr gives what
        // there is, which simply does not match.
        if (versionLine.substr(0, prefix.size()) != prefix)
            Fail("not a legacy VTK file: first line is not \"# vtk DataFile Version ...\"");
        majorVersion = ParseMajorVersion(versionLine.substr(prefix.size()));
        if (AtEnd())
            Fail("header truncated: no title line");
        const std::string_view title = RestOfLine();
        if (AtEnd())
            Fail("header truncated: no ASCII or BINARY line");
        const std::string_view typeLine = Trimmed(RestOfLine());
        // An encoding given by the caller wins over the third line, whose content is then not
        // tested. FromHeader is the normal case.
        if (encoding != LegacyEncoding::FromHeader)
            binary = encoding == LegacyEncoding::Binary;
        else if (EqualsNoCase(typeLine, "ascii"))
            binary = false;
        else if (EqualsNoCase(typeLine, "binary"))
            binary = true;
        else
            Fail("third line must be ASCII or BINARY, found " + Quoted(typeLine));
        // The first two lines may be longer than this in ASCII files; only BINARY files are held
        // to the limit.
        if (binary && (versionLine.size() > 255 || title.size() > 255))
            Fail("header line of more than 255 characters");
        const std::string_view dataset = NextWord("DATASET line");
        if (!EqualsNoCase(dataset, "dataset"))
            Fail("expected DATASET, found " + Quoted(dataset));
        const std::string_view type = NextWord("dataset type");
        if (!EqualsNoCase(type, "polydata"))
            Fail("dataset type is " + Quoted(type) + ", not POLYDATA");
    }

    // As sscanf "%d.%d" after the version prefix; 0 when it does not match.
    // glibc converts each number as strtol does, saturating at the range of
    // long, and stores the low 32 bits in the int.
    static int ParseMajorVersion(std::string_view rest)
    {
        std::size_t i = 0;
        auto parseInt = [&](long long& value) {
            while (i < rest.size() && IsLegacySpace(rest[i]))
                ++i;
            bool negative = false;
            if (i < rest.size() && (rest[i] == '+' || rest[i] == '-'))
                negative = rest[i++] == '-';
            const std::size_t digitsStart = i;
            // The range is not symmetric: a negative number may reach 2^63, a positive one only
            // 2^63 - 1.
            const unsigned long long limit = negative ? 1ULL << 63 : (1ULL << 63) - 1;
            unsigned long long magnitude = 0;
            while (i < rest.size() && IsDecimalDigit(rest[i]))
            {
                const unsigned digit = static_cast<unsigned>(rest[i] - '0');
                // The test comes before the multiplication, so nothing overflows. At
                // 922337203685477580 a further digit 7 still gives exactly 9223372036854775807,
                // while 8 saturates. Once the limit is reached, more digits leave it there.
                magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
                ++i;
            }
            value = static_cast<long long>(negative ? 0 - magnitude : magnitude);
            return i > digitsStart;
        };
        // The minor number has no influence on the result, but it must be present: " 5.1" gives 5,
        // while " 5" alone gives 0.
        long long major = 0, minor = 0;
        if (!parseInt(major))
            return 0;
        if (i >= rest.size() || rest[i] != '.')
            return 0;
        ++i;
        if (!parseInt(minor))
            return 0;
        // Keeps the low 32 bits, so 4294967301 (2^32 + 5) counts as version 5.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(major));
    }

    // Accepts POINTS, the four kinds of cell block and FIELD in any order until the first data
    // section or the end of the file. POINTS and each cell kind may occur once.
    void ReadGeometry()
    {
        bool seenPoints = false;
        bool seenCells[4] = {false, false, false, false};
        const char* cellKeywords[4] = {"vertices", "lines", "polygons", "triangle_strips"};
        const char* cellNames[4] = {"VERTICES", "LINES", "POLYGONS", "TRIANGLE_STRIPS"};
        // VTK reads line cells of any size and what uses them here draws or
        // moves them; the surface model asks for triangles itself.
        const long long minimumIds[4] = {1, 0, 3, 3};
        for (;;)
        {
            const std::string_view keyword = PeekWordAndAdvance();
            if (keyword.empty())
                return;
            if (EqualsNoCase(keyword, "field"))
            {
                // -1 marks field data that belongs to the dataset itself, so its tuple counts are
                // not tied to points or cells.
                ReadFieldData(-1, "FIELD");
                continue;
            }
            if (EqualsNoCase(keyword, "points"))
            {
                if (seenPoints)
                    Fail("second POINTS block");
                seenPoints = true;
                ReadPoints();
                continue;
            }
            bool isCellBlock = false;
            for (int k = 0; k < 4; ++k)
            {
                if (EqualsNoCase(keyword, cellKeywords[k]))
                {
                    if (seenCells[k])
                        Fail(std::string("second ") + cellNames[k] + " block");
                    seenCells[k] = true;
                    ReadCells(cellNames[k], minimumIds[k]);
                    isCellBlock = true;
                }
            }
            if (isCellBlock)
                continue;
            if (EqualsNoCase(keyword, "point_data") || EqualsNoCase(keyword, "cell_data"))
            {
                // ReadDataSections reads on to the end of the file, so there is nothing left for
                // this loop. A geometry block after a data section is refused there as an unknown
                // keyword.
                ReadDataSections(keyword);
                return;
            }
            Fail("unknown keyword " + Quoted(keyword));
        }
    }

    void ReadPoints()
    {
        const long long count = ReadCount("number of points");
        const BlockInfo block{"POINTS", "points", 3};
        const ValueType& type = ReadValueType("POINTS");
        if (type.kind != ValueKind::Floating)
            Fail("POINTS: unsupported data type " + Quoted(type.name) + " (float or double expected)");
        if (visitor)
        {
            // The visitor learns count and type before it gets any value. Setting `sink` belongs
            // directly before ReadValues, which clears it again.
            visitor->BeginPoints(count, type);
            sink = Sink::Points;
        }
        ReadValues(type, count * 3, block, ValueUse::Coordinates, [](long long, long long) {});
        SkipArrayMetaData(3, "POINTS");
        // Set after the values have passed, and needed from here on to check the count of a
        // POINT_DATA section.
        numPoints = count;
    }

    template <class Call>
    [[gnu::noinline]] static void NoInline(const Call& call, long long index, long long value)
    {
        call(index, value);
    }

    [[noreturn, gnu::noinline]] static void FailNegativeId(const std::string& blockName, long long id)
    {
        Fail(blockName + ": negative point id " + std::to_string(id));
    }

    // Negative ids fail at once. The upper limit can not be tested yet, so only the largest id is
    // kept for Run to compare.
    void NoteId(const std::string& blockName, long long id)
    {
        if (id < 0)
            FailNegativeId(blockName, id);
        maxPointId = std::max(maxPointId, id);
    }

    void ReadCells(const std::string& blockName, long long minimumIds)
    {
        // The two numbers change meaning with the layout: cells and total values in the classic
        // one, offsets and connectivity ids in the newer one. Two triangles are declared as "2 8"
        // in the first and as "3 6" in the second.
        const long long first = ReadCount(blockName + " cell count");
        const long long second = ReadCount(blockName + " size");
        // There is one offset more than there are cells, so 3 offsets announce 2 cells. The
        // maximum with 0 covers a block that declares 0 offsets.
        if (visitor)
            visitor->BeginCells(blockName, majorVersion < 5 ? first : std::max<long long>(first - 1, 0));
        if (majorVersion < 5)
        {
            // VTK reads the declared size of ids even for 0 cells.
            ReadCellsClassic(blockName, minimumIds, first, second);
            return;
        }
        if (first >= 1) // VTK reads nothing more for an empty block
            ReadCellsOffsets(blockName, minimumIds, first, second);
    }

    // "<KEYWORD> cells size", then per cell its id count and ids.
    void ReadCellsClassic(const std::string& blockName, long long minimumIds, long long cells, long long total)
    {
        // Counts and ids share one sequence of ints. With 2 cells and size 9, "3 0 1 2 4 5 6 7 8"
        // is a cell of 3 ids and one of 4: index 0 allows up to 8 ids, index 4 exactly the 4 that
        // are left.
        const BlockInfo block{blockName, "values", 1};
        const ValueType& intType = *FindLegacyDataType("int");
        long long cellsSeen = 0;
        long long idsLeft = 0; // ids still due in the current cell
        // The ids inline, the start of each cell out of line: a value is
        // far more often an id than a count.
        const auto startCell = [&](long long index, long long value) {
            // The size goes to the visitor before it is checked, so a visitor may see a size that
            // is refused right after.
            if (visitor)
                visitor->CellSize(blockName, value);
            if (value < minimumIds)
                Fail(blockName + ": cell " + std::to_string(cellsSeen) + " has " + std::to_string(value) +
                     " point ids, at least " + std::to_string(minimumIds) + " needed");
            // Keeps each cell inside the declared size. The binary loop depends on it, because it
            // loads the ids of a cell without testing the end of the block again.
            if (value > total - index - 1)
                Fail(blockName + ": cell " + std::to_string(cellsSeen) + " runs past the declared size " +
                     std::to_string(total));
            if (cellsSeen == cells)
                Fail(blockName + ": more cells than the declared " + std::to_string(cells));
            ++cellsSeen;
            idsLeft = value;
            if (visitor)
                cellIds.clear();
            // A cell without ids gets no later value that could complete it, so it has to be
            // handed over here.
            if (visitor && value == 0)
                visitor->Cell(blockName, cellIds.data(), 0);
        };
        if (binary && total > 0)
        {
            // Cell by cell: each cell's ids in one run.
            const unsigned char* bytes = StartBinaryBlock(intType, total, 4ULL * total, block);
            // StartBinaryBlock has made sure that all 4 * total bytes are there. Each round reads
            // one count, then that many ids, and moves `index` to the next count.
            for (long long index = 0; index < total;)
            {
                startCell(index, LoadBigEndianInt32(bytes + 4 * index));
                const unsigned char* ids = bytes + 4 * ++index;
                long long largest = maxPointId;
                for (long long k = 0; k < idsLeft; ++k)
                {
                    const long long id = LoadBigEndianInt32(ids + 4 * k);
                    if (id < 0)
                        FailNegativeId(blockName, id);
                    largest = std::max(largest, id);
                    if (visitor)
                        cellIds.push_back(id);
                }
                maxPointId = largest;
                index += idsLeft;
                if (visitor && idsLeft > 0)
                {
                    visitor->Cell(blockName, cellIds.data(), cellIds.size());
                    // Reports progress only when this cell crossed a multiple of 65536 values. A
                    // count at index 65530 with 10 ids moves `index` to 65541, so the report is
                    // made; most cells stay below the next multiple and cost no call.
                    if ((index & ~0xffffLL) != ((index - idsLeft - 1) & ~0xffffLL))
                        visitor->Consumed(pos + static_cast<std::size_t>(4 * index));
                }
                idsLeft = 0;
            }
            pos += 4 * total;
            if (visitor)
                FlushRun(pos);
        }
        else
        {
            ReadValues(intType, total, block, ValueUse::Ids, [&](long long index, long long value) {
                // Zero ids due means that the next value is a count. After a cell of size 0 this
                // is still so, and the following value is taken as a count again.
                if (idsLeft == 0)
                {
                    NoInline(startCell, index, value);
                    return;
                }
                if (value < 0)
                    FailNegativeId(blockName, value);
                maxPointId = std::max(maxPointId, value);
                --idsLeft;
                if (visitor)
                {
                    cellIds.push_back(value);
                    if (idsLeft == 0)
                        visitor->Cell(blockName, cellIds.data(), cellIds.size());
                }
            });
        }
        // Catches too few cells for the size; too many were refused when the extra one started.
        if (cellsSeen != cells)
            Fail(blockName + ": declared " + std::to_string(cells) + " cells, size " + std::to_string(total) +
                 " holds " + std::to_string(cellsSeen));
        // VTK reads the line end before the ids even when there are none; at
        // the end of the file that read fails and VTK goes on reading from
        // the file it has closed.
        if (binary && total == 0 && !SkipToBinaryData(block))
            Fail(blockName + ": the file ends without a line break after the header");
        numCells += cells;
    }

    // VTK 9 layout: "<KEYWORD> offsets connectivity", then an OFFSETS and a
    // CONNECTIVITY array.
    void ReadCellsOffsets(const std::string& blockName, long long minimumIds, long long offsetCount,
                          long long connectivityCount)
    {
        // Two triangles have the offsets 0 3 6 and 6 ids: cell k owns the ids from offset k up to,
        // but not including, offset k + 1. The offsets are checked completely before the first id
        // is read, so the cells can be cut from the ids as they come.
        const ValueType& offsetType = ReadCellArrayHeader(blockName, "offsets", "OFFSETS");
        const BlockInfo offsetBlock{blockName + " OFFSETS", "offsets", 1};
        CLegacyOffsetRule rule(blockName, connectivityCount, minimumIds);
        cellOffsets.clear();
        ReadValues(offsetType, offsetCount, offsetBlock, ValueUse::Ids, [&](long long, long long value) {
            const std::string problem = rule.Take(value);
            if (!problem.empty())
                Fail(problem);
            if (visitor)
                cellOffsets.push_back(value);
        });
        const std::string problem = rule.Finish();
        if (!problem.empty())
            Fail(problem);
        SkipArrayMetaData(1, offsetBlock.name);
        const ValueType& connectivityType = ReadCellArrayHeader(blockName, "connectivity", "CONNECTIVITY");
        // Comparing addresses works because both references point into the type table. It compares
        // names, not sizes: long and vtktypeint64 have 8 bytes each and still count as different.
        if (&connectivityType != &offsetType)
            Fail(blockName + ": OFFSETS and CONNECTIVITY have different data types");
        const BlockInfo connectivityBlock{blockName + " CONNECTIVITY", "ids", 1};
        std::size_t cell = 0; // the next cell handed to the visitor
        // Hands over each cell whose last id has arrived; `end` is the number of ids read so far.
        // With offsets 0 3 6, cell 0 goes out at 3 and cell 1 at 6. It is a loop because empty
        // cells end at the same offset as the one before them.
        const auto handCellsEndingBy = [&](long long end) {
            for (; cell + 1 < cellOffsets.size() && cellOffsets[cell + 1] <= end; ++cell)
            {
                visitor->Cell(blockName, cellIds.data(), cellIds.size());
                cellIds.clear();
            }
        };
        // Cells without ids at the start of the block are complete before any id is read. If the
        // connectivity is empty, this is the only call.
        if (visitor)
            handCellsEndingBy(0);
        ReadValues(connectivityType, connectivityCount, connectivityBlock, ValueUse::Ids,
                   [&](long long index, long long value) {
                       NoteId(blockName, value);
                       if (visitor)
                       {
                           cellIds.push_back(value);
                           handCellsEndingBy(index + 1);
                       }
                   });
        SkipArrayMetaData(1, connectivityBlock.name);
        // ReadCells comes here only with at least one offset, so this adds 0 or more.
        numCells += offsetCount - 1;
    }

    // `keyword` is the lower-case form for the comparison and `upper` the same word for messages.
    // The type must be one the table marks for cell arrays, which keeps small and unsigned
    // integers out.
    const ValueType& ReadCellArrayHeader(const std::string& blockName, const char* keyword, const char* upper)
    {
        const std::string_view word = NextWord(std::string(upper) + " of " + blockName);
        if (!EqualsNoCase(word, keyword))
            Fail(blockName + ": expected " + upper + ", found " + Quoted(word));
        const ValueType& type = ReadValueType(blockName + " " + upper);
        if (!type.cellArray)
            Fail(blockName + " " + upper + ": unsupported data type " + Quoted(type.name));
        return type;
    }

    // POINT_DATA and CELL_DATA sections, in either order, each at most once.
    void ReadDataSections(std::string_view keyword)
    {
        // Tells Run that data was attached, so that a file with a data section but no POINTS block
        // is refused.
        dataSectionSeen = true;
        bool seenPointData = false, seenCellData = false;
        while (!keyword.empty())
        {
            const bool isPointData = EqualsNoCase(keyword, "point_data");
            const std::string sectionName = isPointData ? "POINT_DATA" : "CELL_DATA";
            if ((isPointData && seenPointData) || (!isPointData && seenCellData))
                Fail("second " + sectionName + " section");
            (isPointData ? seenPointData : seenCellData) = true;
            inDataSection = true;
            inPointData = isPointData;
            const long long count = ReadCount(sectionName + " count");
            // Both numbers are final here, because geometry blocks are not accepted after the
            // first data section. Cells are counted over the blocks of all four kinds together.
            const long long expected = isPointData ? std::max<long long>(numPoints, 0) : numCells;
            if (count != expected)
                Fail(sectionName + " " + std::to_string(count) + " does not match the " + std::to_string(expected) +
                     (isPointData ? " points" : " cells") + " of the file");
            // ReadAttributes stops at a keyword it does not own and returns it; an empty one means
            // the end of the file and ends the loop.
            keyword = ReadAttributes(count, isPointData);
        }
    }

    // Attribute blocks of one section; returns the keyword of the next section
    // or an empty view at the end of the file.
    std::string_view ReadAttributes(long long tuples, bool isPointData)
    {
        for (;;)
        {
            const std::string_view keyword = PeekWordAndAdvance();
            if (keyword.empty())
                return keyword;
            // Must be set before the block is read, since ReadBinaryValues stores it with the
            // array. For FIELD it is replaced by the line of each single array.
            arrayHeader = LineAround(keyword);
            if (EqualsNoCase(keyword, "point_data") || EqualsNoCase(keyword, "cell_data"))
                return keyword;
            if (EqualsNoCase(keyword, "scalars"))
                ReadScalars(tuples);
            else if (EqualsNoCase(keyword, "color_scalars"))
                ReadColorScalars(tuples);
            else if (EqualsNoCase(keyword, "lookup_table"))
                ReadLookupTable();
            else if (EqualsNoCase(keyword, "vectors"))
                ReadFixedAttribute("VECTORS", tuples, 3);
            else if (EqualsNoCase(keyword, "normals"))
                ReadFixedAttribute("NORMALS", tuples, 3);
            else if (EqualsNoCase(keyword, "tensors"))
                ReadFixedAttribute("TENSORS", tuples, 9);
            else if (EqualsNoCase(keyword, "tensors6"))
                ReadFixedAttribute("TENSORS6", tuples, 6);
            else if (EqualsNoCase(keyword, "global_ids"))
                ReadFixedAttribute("GLOBAL_IDS", tuples, 1);
            else if (EqualsNoCase(keyword, "pedigree_ids"))
                ReadFixedAttribute("PEDIGREE_IDS", tuples, 1);
            else if (EqualsNoCase(keyword, "edge_flags"))
                ReadFixedAttribute("EDGE_FLAGS", tuples, 1);
            else if (EqualsNoCase(keyword, "texture_coordinates"))
                ReadTextureCoordinates(tuples);
            else if (EqualsNoCase(keyword, "field"))
                ReadFieldData(tuples, "FIELD");
            else
                Fail(std::string("unknown ") + (isPointData ? "POINT_DATA" : "CELL_DATA") + " keyword " +
                     Quoted(keyword));
        }
    }

    // Besides building the name for messages, this sets what BeginArray passes on. `keyword` is
    // kept as a view, so it has to be a string that stays alive, such as a literal.
    std::string ReadArrayName(const char* keyword)
    {
        arrayKind = keyword;
        arrayName = NextWord(std::string("name of ") + keyword);
        return std::string(keyword) + " " + std::string(arrayName);
    }

    // Hands the header of an attribute array of a data section to the
    // visitor and its values after it.
    void BeginArray(const ValueType& type, long long components, long long tuples)
    {
        // Without a visitor or before the first data section nothing is announced, and `sink`
        // stays None, so the values are only checked.
        if (!visitor || !inDataSection)
            return;
        visitor->BeginArray({inPointData, arrayKind, arrayName, &type, components, tuples});
        // Bit and string arrays are announced by their header alone; their values are not handed
        // on. Otherwise the values must be read right after this call, as `sink` applies to the
        // next block.
        if (type.kind != ValueKind::Bit && type.kind != ValueKind::String)
            sink = Sink::Array;
    }

    void ReadTypedArray(const std::string& blockName, long long tuples, long long components,
                        bool stringAllowed = false)
    {
        // For blocks whose header ends with the data type. SCALARS and COLOR_SCALARS have other
        // headers, so they repeat these steps themselves.
        const ValueType& type = ReadValueType(blockName, stringAllowed);
        const BlockInfo block{blockName, "tuples", components};
        BeginArray(type, components, tuples);
        if (type.kind == ValueKind::String)
            ReadStringValues(tuples * components, block);
        else
            ReadPlainValues(type, tuples * components, block);
        SkipArrayMetaData(components, blockName);
    }

    // After the rest of the header line: per value one line, bytes other
    // than letters and digits as %XX (ASCII), or a length prefix whose top
    // two bits give its size (11: 1 byte, 10: 2, 01: 4, 00: 8) and the bytes
    // (BINARY).
    void ReadStringValues(long long count, const BlockInfo& block)
    {
        // The line feed is consumed for both encodings, as an ASCII string also starts on the line
        // after the header. Without values, a missing line feed does no harm.
        if (!SkipToBinaryData(block) && count > 0)
            FailTruncated(block, count, 0);
        for (long long i = 0; i < count; ++i)
        {
            if (AtEnd())
                FailTruncated(block, count, i);
            if (!binary)
            {
                // VTK decodes an escape with two more characters whether the
                // line has them or not.
                const std::string_view line = RestOfLine();
                // An escape needs both hex digits on the same line: "a%20b" passes, "a%2" and
                // "a%zz" fail. The length is tested first, so the two characters are read only
                // when they exist.
                for (std::size_t k = 0; k < line.size(); ++k)
                    if (line[k] == '%' &&
                        (k + 2 >= line.size() || !IsHexDigit(line[k + 1]) || !IsHexDigit(line[k + 2])))
                        Fail(block.name + ": bad escape in string " + std::to_string(i + 1));
                continue;
            }
            const unsigned char* b = reinterpret_cast<const unsigned char*>(text + pos);
            // The byte 0xC5 has the top bits 11, so the prefix is 1 byte and the length 5. The
            // bytes 0x81 0x00 have 10, so the prefix is 2 bytes and the length 1 * 256 + 0 = 256.
            const std::size_t prefix = std::size_t(1) << (3 - (b[0] >> 6));
            if (prefix > size - pos)
                FailTruncated(block, count, i);
            unsigned long long length = b[0] & 0x3f;
            for (std::size_t k = 1; k < prefix; ++k)
                length = (length << 8) | b[k];
            pos += prefix;
            // Compared with what is left rather than by adding to `pos`: a declared length can be
            // close to 2^62, and no sum is formed until it is known to fit.
            if (length > size - pos)
                FailTruncated(block, count, i);
            pos += static_cast<std::size_t>(length);
        }
    }

    void ReadScalars(long long tuples)
    {
        const std::string blockName = ReadArrayName("SCALARS");
        const ValueType& type = ReadValueType(blockName);
        long long components = 1;
        std::string_view word = NextWord("LOOKUP_TABLE of " + blockName);
        // The component count is optional, so the word after the type is either LOOKUP_TABLE,
        // which leaves 1 component, or a number of at least 1 that LOOKUP_TABLE must follow.
        if (!EqualsNoCase(word, "lookup_table"))
        {
            const ValueType& intType = *FindLegacyDataType("int");
            if (!ParseTextInteger(word, intType, components) || components < 1)
                Fail(blockName + ": bad component count " + Quoted(word));
            word = NextWord("LOOKUP_TABLE of " + blockName);
            if (!EqualsNoCase(word, "lookup_table"))
                Fail(blockName + ": expected LOOKUP_TABLE, found " + Quoted(word));
        }
        // The table's name has to be present, but it is not compared with any LOOKUP_TABLE block
        // of the file.
        NextWord("lookup table name of " + blockName);
        const BlockInfo block{blockName, "tuples", components};
        // Comes before the product of tuples and components is used as a value count.
        CheckFits(tuples, components, blockName);
        BeginArray(type, components, tuples);
        ReadPlainValues(type, tuples * components, block);
        SkipArrayMetaData(components, blockName);
    }

    void ReadColorScalars(long long tuples)
    {
        const std::string blockName = ReadArrayName("COLOR_SCALARS");
        const long long components = ReadCount("component count of " + blockName);
        if (components < 1)
            Fail(blockName + ": bad component count 0");
        CheckFits(tuples, components, blockName);
        const BlockInfo block{blockName, "tuples", components};
        // The file names no type for this block; it follows from the encoding: one byte per
        // component in BINARY, a float in ASCII.
        const ValueType& type = *FindLegacyDataType(binary ? "unsigned_char" : "float");
        BeginArray(type, components, tuples);
        ReadPlainValues(type, tuples * components, block);
        SkipArrayMetaData(components, blockName);
    }

    // Each entry has 4 values, so 256 entries take 1024 bytes in BINARY. The block is checked like
    // the others but not announced to the visitor.
    void ReadLookupTable()
    {
        const std::string blockName = ReadArrayName("LOOKUP_TABLE");
        const long long entries = ReadCount("size of " + blockName);
        const BlockInfo block{blockName, "entries", 4};
        ReadPlainValues(*FindLegacyDataType(binary ? "unsigned_char" : "float"), entries * 4, block);
    }

    // The component count follows from the keyword and is not written in the file: 3 for vectors
    // and normals, 9 or 6 for tensors, 1 for ids and flags.
    void ReadFixedAttribute(const char* keyword, long long tuples, long long components)
    {
        ReadTypedArray(ReadArrayName(keyword), tuples, components);
    }

    void ReadTextureCoordinates(long long tuples)
    {
        const std::string blockName = ReadArrayName("TEXTURE_COORDINATES");
        const long long dimension = ReadCount("dimension of " + blockName);
        if (dimension < 1 || dimension > 3)
            Fail(blockName + ": dimension " + std::to_string(dimension) + " outside 1..3");
        ReadTypedArray(blockName, tuples, dimension);
    }

    // "FIELD name arrays", then per array "name components tuples type" and
    // its data. Arrays of a POINT_DATA or CELL_DATA section need one tuple per
    // point or cell (tuples >= 0); the dataset's own field data may hold any.
    void ReadFieldData(long long tuples, const char* keyword)
    {
        const std::string fieldName = ReadArrayName(keyword);
        const long long arrays = ReadCount("array count of " + fieldName);
        for (long long a = 0; a < arrays; ++a)
        {
            const std::string_view arrayName = NextWord("array " + std::to_string(a) + " of " + fieldName);
            // Such an entry consists of its name alone, with no counts, type or data, so the next
            // word already belongs to the next array.
            if (arrayName == "NULL_ARRAY")
                continue;
            const std::string blockName = fieldName + " array " + std::string(arrayName);
            const long long components = ReadCount("component count of " + blockName);
            const long long arrayTuples = ReadCount("tuple count of " + blockName);
            if (components < 1)
                Fail(blockName + ": bad component count 0");
            // The dataset's own field data passes -1 for `tuples` and skips this test.
            if (tuples >= 0 && arrayTuples != tuples)
                Fail(blockName + ": " + std::to_string(arrayTuples) + " tuples, " + std::to_string(tuples) +
                     " expected");
            CheckFits(arrayTuples, components, blockName);
            // The line is found from the name, so that each array is recorded with its own header
            // instead of the FIELD line. An empty header keeps the dataset's own arrays out of the
            // record.
            arrayHeader = tuples >= 0 ? LineAround(arrayName) : std::string_view();
            arrayKind = "FIELD";
            // The local variable hides the member that BeginArray reads, hence `this->`. Here the
            // array's name replaces the name of the field that ReadArrayName stored.
            this->arrayName = arrayName;
            ReadTypedArray(blockName, arrayTuples, components, true);
        }
    }

    // A block's value count bounded before anything is read: the file must
    // hold at least one byte per value.
    void CheckFits(long long tuples, long long components, const std::string& blockName)
    {
        // Dividing avoids a large product, and 0 tuples are let through before they could become a
        // divisor. With 1000 bytes and 300 tuples the quotient is 3, so 4 components are refused.
        if (tuples > 0 && components > static_cast<long long>(size) / tuples)
            Fail(blockName + ": declared " + std::to_string(tuples) + " x " + std::to_string(components) +
                 " values, more than the file can hold");
    }
};

} // namespace

bool ReadLegacyStructure(const char* data, std::size_t size, CLegacyStructure& structure, std::string& problem,
                         CLegacyStructureVisitor* visitor, LegacyEncoding encoding)
{
    // The result is cleared first, and points and cells are filled only after a complete run, so a
    // failed check leaves them as in a new structure. Exceptions other than CheckFailure, such as
    // a failed allocation, pass through to the caller.
    structure = CLegacyStructure();
    try
    {
        Checker checker(data, size, structure.binaryArrays, visitor, encoding);
        checker.Run();
        structure.points = checker.Points();
        structure.cells = checker.Cells();
        problem.clear();
        return true;
    }
    catch (const CheckFailure& failure)
    {
        // Arrays recorded before the failure are dropped. A visitor has no such way back: it may
        // already have received values, which its owner has to discard when this returns false.
        structure.binaryArrays.clear();
        problem = failure.problem;
        return false;
    }
}

CLegacyOffsetRule::CLegacyOffsetRule(std::string_view blockName, long long connectivitySize, long long minimumIds)
    : block(blockName), size(connectivitySize), minimum(minimumIds)
{
}

// Takes the offsets in file order, one per call, and returns an empty string for a good one. The
// value is remembered even when it is refused, so what is returned after the first problem has no
// meaning.
std::string CLegacyOffsetRule::Take(long long value)
{
    const long long index = taken++;
    const long long before = previous;
    previous = value;
    if (index == 0)
        return value == 0 ? std::string() : block + ": first offset is " + std::to_string(value) + ", not 0";
    if (value > size)
        return block + ": offset " + std::to_string(value) + " beyond the declared connectivity size " +
               std::to_string(size);
    // Offset number i ends cell i - 1. With at least 3 ids per cell and offsets 0 3 5, the last is
    // below 3 + 3, so cell 1 is reported with 2 ids. A falling or negative offset fails here too.
    if (value < before + minimum)
        return block + ": cell " + std::to_string(index - 1) + " has " + Difference(value, before) +
               " point ids, at least " + std::to_string(minimum) + " needed";
    return std::string();
}

// Called after the last offset. If the offsets end at 6 and 9 ids are declared, three ids would
// belong to no cell, which is refused.
std::string CLegacyOffsetRule::Finish() const
{
    if (previous == size)
        return std::string();
    return block + ": last offset " + std::to_string(previous) + " differs from the connectivity size " +
           std::to_string(size);
}

// Looks at the third line alone and does not check the rest of the header. A false answer
// therefore means ASCII, an unknown word or a file that is too short.
bool IsBinaryLegacyFile(const char* data, std::size_t size)
{
    CLegacyTextCursor in{data, size};
    in.RestOfLine();
    in.RestOfLine();
    return EqualsNoCase(Trimmed(in.RestOfLine()), "binary");
}

// The caller must supply as many bytes as the type has in BINARY. The result is a double for every
// kind, so 64-bit integers beyond 2^53 are rounded.
double LoadBigEndianValue(const CLegacyDataType& type, const unsigned char* bytes)
{
    std::uint64_t bits = 0;
    for (int k = 0; k < type.binaryBytes; ++k)
        bits = (bits << 8) | bytes[k];
    switch (type.kind)
    {
    case LegacyValueKind::Floating:
        if (type.binaryBytes == 4)
            return LoadBigEndianFloat(bytes);
        double value;
        // Copies the bit pattern; a cast would convert the integer's value instead.
        std::memcpy(&value, &bits, 8);
        return value;
    case LegacyValueKind::Signed:
    {
        // Moves the value's sign bit to the top and back, which spreads it over the upper bits.
        // For the short 0xFFFE the shift is 48 and the result -2 instead of 65534.
        const int unused = 64 - 8 * type.binaryBytes;
        return static_cast<double>(static_cast<std::int64_t>(bits << unused) >> unused);
    }
    default:
        return static_cast<double>(bits);
    }
}

namespace
{

// Opens a regular file for reading, its size in `size`; -1 with the problem
// otherwise. Opened without blocking, so that a FIFO is refused like any
// other file that is not regular.
int OpenRegularFile(const std::string& fileName, std::size_t& size, std::string& problem)
{
    // On success the descriptor belongs to the caller, who has to close it. It is not inherited by
    // programs started with exec.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        problem = std::string("cannot open the file (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat info;
    // The descriptor is tested and not the name, so the answer is about the very file that was
    // opened, even if the name now leads elsewhere.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        problem = "not a regular file";
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<std::size_t>(info.st_size);
    return fd;
}

} // namespace

bool ReadWholeFile(const std::string& fileName, std::string& bytes, std::string& problem)
{
    std::size_t size = 0;
    const int fd = OpenRegularFile(fileName, size, problem);
    if (fd < 0)
        return false;
    // The size is the one found when the file was opened; bytes added to the file later are not
    // read.
    bytes.resize(size);
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t got = ::read(fd, &bytes[done], bytes.size() - done);
        // A signal can interrupt a read before it delivers anything; that is no error, and the
        // same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            ::close(fd);
            problem = std::string("cannot read the file (") + std::strerror(errno) + ")";
            return false;
        }
        // The file ended before the expected size, for instance because it was shortened
        // meanwhile. What was read is kept and not treated as an error here.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Cuts off the zero bytes that resize put in for data that did not come, so the checker sees
    // only content of the file.
    bytes.resize(done);
    return true;
}

CLegacyMappedFile::~CLegacyMappedFile()
{
    // A size above 0 means that a mapping exists; Open leaves it at 0 for an empty file and when
    // it fails.
    if (size > 0)
        ::munmap(const_cast<char*>(data), size);
}

bool CLegacyMappedFile::Open(const std::string& fileName, std::string& problem)
{
    std::size_t length = 0;
    const int fd = OpenRegularFile(fileName, length, problem);
    if (fd < 0)
        return false;
    // mmap refuses a length of 0, so an empty file is opened without a mapping and still counts as
    // success.
    if (length > 0)
    {
        // The mapping stays valid after the descriptor is closed, so no descriptor is kept. Being
        // private and read-only, it can not change the file.
        void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED)
        {
            problem = std::string("cannot map the file (") + std::strerror(errno) + ")";
            ::close(fd);
            return false;
        }
        data = static_cast<const char*>(mapped);
        size = length;
        Populate(0);
    }
    ::close(fd);
    return true;
}

// Page tables filled for the two windows ahead in one call: far cheaper than a
// fault per page. Kernels without it fault the pages in as they are read.
void CLegacyMappedFile::Populate(std::size_t from)
{
    // The first test also keeps `size - from` from wrapping below 0, and the minimum stops the
    // request at the end of the file. The result is not tested, as nothing but speed depends on
    // it.
    if (from < size)
        ::madvise(const_cast<char*>(data) + from, std::min(2 * kWindow, size - from), MADV_POPULATE_READ);
}

// Gives back the pages before `offset`, once at least a full window has gathered, and prepares the
// ones ahead. Reading a released part again still works: the kernel loads it from the file once
// more.
void CLegacyMappedFile::Release(std::size_t offset)
{
    // Every window: one call per run of values would cost more than the
    // pages it gives back.
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds down to a page border, so the page that holds `offset` stays: with pages of 4096
    // bytes, offset 10000 releases up to 8192.
    const std::size_t end = std::min(offset, size) / page * page;
    if (end < released + kWindow)
        return;
    ::madvise(const_cast<char*>(data) + released, end - released, MADV_DONTNEED);
    // This position only grows, so a call with a smaller offset does nothing, and the next call
    // starts where this one ended.
    released = end;
    Populate(released);
}

} // namespace ZRN
