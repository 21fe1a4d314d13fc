#include "volumeChecks.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <itkGiplImageIO.h>
#include <itkImageIOBase.h>
#include <itkMRCImageIO.h>
#include <itkMetaImageIO.h>
#include <itkNiftiImageIO.h>
#include <itkNrrdImageIO.h>
#include <itkStimulateImageIO.h>
#include <itkVTKImageIO.h>
#include <nifti1_io.h>

namespace
{

using Count = std::uint64_t;
constexpr Count kUnbounded = std::numeric_limits<Count>::max();

bool EndsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// The whole of `word` as a decimal whole number, an optional sign in front.
bool ParseWholeNumber(const std::string& word, long long& value)
{
    if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '+' || word[0] == '-'))
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && std::isdigit(static_cast<unsigned char>(end[-1]));
}

// A header value as a message shows it: short, on one line.
std::string Shown(const std::string& value)
{
    std::string shown = value.size() > 40 ? value.substr(0, 40) + "..." : value;
    for (char& c : shown)
        if (std::iscntrl(static_cast<unsigned char>(c)))
            c = '?';
    return shown;
}

// a * b, or kUnbounded when it does not fit.
Count Times(Count a, Count b)
{
    Count product;
    return __builtin_mul_overflow(a, b, &product) ? kUnbounded : product;
}

std::string SizesText(const std::vector<Count>& sizes)
{
    std::string text;
    for (std::size_t axis = 0; axis < sizes.size(); ++axis)
        text += (axis ? " x " : "") + std::to_string(sizes[axis]);
    return text;
}

// One volume of at most three axes (further axes of size 1), no empty axis,
// no more than kMaxVoxelCount voxels.
std::string CheckExtent(const std::vector<Count>& sizes)
{
    if (sizes.empty())
        return "an image of no dimension; only images of 1 to 3 dimensions are converted";
    for (std::size_t axis = 3; axis < sizes.size(); ++axis)
        if (sizes[axis] != 1)
            return "an image of " + std::to_string(sizes.size()) + " dimensions (" + SizesText(sizes) +
                   "); only images of 1 to 3 dimensions are converted";
    Count voxels = 1;
    for (Count size : sizes)
    {
        if (size == 0)
            return "an axis of no voxel (" + SizesText(sizes) + ")";
        voxels = Times(voxels, size);
    }
    if (voxels > kMaxVoxelCount)
        return SizesText(sizes) + (voxels == kUnbounded ? "" : " = " + std::to_string(voxels)) +
               " voxels, more than the " + std::to_string(kMaxVoxelCount) + " that can be converted";
    return "";
}

// --- MetaImage headers ---------------------------------------------------

// The fields of a MetaImage header that the checks read, up to and including
// ElementDataFile, after whose line the inline data begin.
struct MetaImageScan
{
    struct Field
    {
        std::string value;
        bool complete = true; // false when the line was too long to keep
    };
    std::map<std::string, Field> fields;
    bool dataFileFound = false;
    Count dataStart = 0;

    const Field* Find(const std::string& key) const
    {
        const auto found = fields.find(key);
        return found == fields.end() ? nullptr : &found->second;
    }
};

constexpr std::size_t kLongestLineKept = 4096;

MetaImageScan ScanMetaImageHeader(const std::string& fileName)
{
    static const char* const keys[] = {"NDims",      "DimSize",           "ElementNumberOfChannels",
                                       "HeaderSize", "CompressedDataSize", "ElementDataFile"};
    MetaImageScan scan;
    std::ifstream in(fileName, std::ios::binary);
    std::istreambuf_iterator<char> next(in), end;
    Count position = 0;
    std::string line;
    while (next != end)
    {
        line.clear();
        bool complete = true;
        for (; next != end && *next != '\n'; ++next, ++position)
        {
            if (line.size() < kLongestLineKept)
                line.push_back(*next);
            else
                complete = false;
        }
        if (next != end)
        {
            ++next;
            ++position;
        }
        const std::size_t separator = line.find_first_of("=:");
        if (separator == std::string::npos)
            continue;
        const std::string key = Trimmed(line.substr(0, separator));
        if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys))
            continue;
        scan.fields[key] = {Trimmed(line.substr(separator + 1)), complete};
        if (key == "ElementDataFile")
        {
            scan.dataFileFound = true;
            scan.dataStart = position;
            break;
        }
    }
    return scan;
}

// The library keeps these fields in an int.
constexpr long long kLargestField = std::numeric_limits<int>::max();

// The field as a whole number from `least` to kLargestField.
bool FieldInRange(const MetaImageScan::Field& field, long long least, long long& value)
{
    return field.complete && ParseWholeNumber(field.value, value) && value >= least && value <= kLargestField;
}

std::string RangeText(long long least) { return std::to_string(least) + " to " + std::to_string(kLargestField); }

} // namespace

std::string CheckMetaImageHeader(const std::string& fileName)
{
    if (!EndsWith(fileName, ".mhd") && !EndsWith(fileName, ".mha"))
        return "";
    const MetaImageScan scan = ScanMetaImageHeader(fileName);
    long long dimensions = 0;
    if (const MetaImageScan::Field* field = scan.Find("NDims"))
        if (!FieldInRange(*field, 1, dimensions))
            return "NDims = " + Shown(field->value) + " is not a whole number from " + RangeText(1);
    if (const MetaImageScan::Field* field = scan.Find("DimSize"))
    {
        const std::vector<std::string> words = Words(field->value);
        std::vector<Count> sizes;
        for (const std::string& word : words)
        {
            long long size = 0;
            if (FieldInRange({word, field->complete}, 1, size))
                sizes.push_back(static_cast<Count>(size));
        }
        const bool countRight = dimensions == 0 || words.size() == static_cast<std::size_t>(dimensions);
        if (sizes.size() != words.size() || sizes.empty() || !countRight)
            return "DimSize = " + Shown(field->value) + " does not hold " +
                   (dimensions ? "NDims (" + std::to_string(dimensions) + ")" : std::string("a list of")) +
                   " whole numbers from " + RangeText(1);
        const std::string extent = CheckExtent(sizes);
        if (!extent.empty())
            return extent;
    }
    long long value = 0;
    if (const MetaImageScan::Field* field = scan.Find("ElementNumberOfChannels"))
        if (!FieldInRange(*field, 1, value))
            return "ElementNumberOfChannels = " + Shown(field->value) + " is not a whole number from " + RangeText(1);
    if (const MetaImageScan::Field* field = scan.Find("HeaderSize"))
        if (!FieldInRange(*field, -1, value))
            return "HeaderSize = " + Shown(field->value) + " is not a whole number from " + RangeText(-1);
    return "";
}

namespace
{

// --- Where the voxel data lie --------------------------------------------

struct StoredVoxels
{
    enum class Encoding
    {
        Raw,        // the bytes as they are
        Compressed, // a zlib or gzip stream
        Text        // numbers written as text
    };
    std::string file;
    Encoding encoding = Encoding::Raw;
    Count skip = 0;         // bytes before the voxel data: in the file, or in what its stream decompresses to
    Count streamStart = 0;  // compressed: where the stream begins in the file
    Count streamLength = 0; // compressed: its length, 0 for up to the end of the file
    std::string problem;    // why the library cannot read them, if it cannot
};

// gzip readers decide by the name and read a file without the gzip magic as
// it is.
bool IsGzipFile(const std::string& file)
{
    if (!EndsWith(file, ".gz"))
        return false;
    std::ifstream in(file, std::ios::binary);
    unsigned char magic[2] = {0, 0};
    in.read(reinterpret_cast<char*>(magic), 2);
    return in.gcount() == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

bool IsSliceFileList(const std::string& dataFile) { return dataFile.compare(0, 4, "LIST") == 0; }
bool IsSliceFilePattern(const std::string& dataFile) { return dataFile.find('%') != std::string::npos; }

// Whether `pattern` holds one conversion of a whole number ("%d", "%03d", ...)
// and no other but "%%": the library hands it to printf.
bool IsNumberPattern(const std::string& pattern)
{
    int conversions = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] != '%')
            continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%')
        {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < pattern.size() && std::strchr("-+ 0#", pattern[end]) != nullptr)
            ++end;
        while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end])))
            ++end;
        if (end == pattern.size() || std::strchr("diuxXo", pattern[end]) == nullptr || end - i > 8)
            return false;
        ++conversions;
        i = end;
    }
    return conversions == 1;
}

// A data file named in a MetaImage header, found from the header's directory.
std::string MetaImageDataPath(const std::string& headerFile, const std::string& dataFile)
{
    const std::filesystem::path dataPath(dataFile);
    if (dataPath.is_absolute())
        return dataFile;
    return (std::filesystem::path(headerFile).parent_path() / dataPath).string();
}

// The slice files of a MetaImage volume stored as a list ("LIST [dimensions]"
// and a name on each line after it, on which the library crashes at an
// empty line) or as a numbered series ("name%d.raw
// [first [last [step]]]", by default the numbers 1 to the last axis's size),
// each holding `sliceBytes` bytes of the volume; or why the library cannot
// read them all (it goes on without the missing ones).
struct SliceFiles
{
    std::vector<std::string> files;
    Count sliceBytes = 0;
    std::string problem;
};

SliceFiles MetaImageSliceFiles(itk::ImageIOBase& io, const std::string& headerFile, const std::string& dataFile)
{
    SliceFiles slices;
    const unsigned dimensions = io.GetNumberOfDimensions();
    const std::vector<std::string> words = Words(dataFile);
    unsigned sliceDimensions = dimensions - 1;
    long long number = 0;
    if (IsSliceFileList(dataFile) && words.size() > 1 && ParseWholeNumber(words[1], number) && number >= 1 &&
        number < dimensions)
        sliceDimensions = static_cast<unsigned>(number);
    Count wanted = 1;
    slices.sliceBytes = Times(io.GetComponentSize(), io.GetNumberOfComponents());
    for (unsigned axis = 0; axis < dimensions; ++axis)
    {
        if (axis < sliceDimensions)
            slices.sliceBytes = Times(slices.sliceBytes, io.GetDimensions(axis));
        else
            wanted = Times(wanted, io.GetDimensions(axis));
    }
    std::vector<std::string> names;
    if (IsSliceFileList(dataFile))
    {
        std::ifstream in(headerFile, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(ScanMetaImageHeader(headerFile).dataStart));
        // Each line is a name as it stands, blanks included.
        std::string line;
        while (names.size() < wanted && std::getline(in, line))
            names.push_back(line);
        const auto empty = std::find(names.begin(), names.end(), std::string());
        if (empty != names.end())
        {
            slices.problem = "line " + std::to_string(empty - names.begin() + 1) +
                             " after ElementDataFile = LIST names no slice file";
            return slices;
        }
        if (names.size() < wanted)
        {
            slices.problem = "ElementDataFile = LIST names " + std::to_string(names.size()) + " of the " +
                             std::to_string(wanted) + " slice files the volume needs";
            return slices;
        }
    }
    else
    {
        long long first = 1, last = static_cast<long long>(wanted), step = 1;
        const bool numbers = IsNumberPattern(words[0]) && (words.size() < 2 || ParseWholeNumber(words[1], first)) &&
                             (words.size() < 3 || ParseWholeNumber(words[2], last)) &&
                             (words.size() < 4 || ParseWholeNumber(words[3], step));
        if (numbers && words.size() == 2)
            last = first + static_cast<long long>(wanted) - 1;
        const bool inRange = first >= std::numeric_limits<int>::min() && last <= kLargestField;
        if (!numbers || !inRange || step < 1 || last < first || static_cast<Count>((last - first) / step + 1) != wanted)
        {
            slices.problem = "ElementDataFile = " + Shown(dataFile) + " does not number the " +
                             std::to_string(wanted) + " slice files the volume needs";
            return slices;
        }
        char name[4096];
        for (long long index = first; index <= last; index += step)
        {
            std::snprintf(name, sizeof name, words[0].c_str(), static_cast<int>(index));
            names.push_back(name);
        }
    }
    for (const std::string& name : names)
        slices.files.push_back(MetaImageDataPath(headerFile, name));
    return slices;
}

// Why the library cannot read every slice file whole, if it cannot.
std::string CheckSliceFiles(const SliceFiles& slices, bool compressed)
{
    if (!slices.problem.empty())
        return slices.problem;
    std::error_code error;
    for (const std::string& file : slices.files)
    {
        if (!std::filesystem::exists(file, error))
            return "the slice file " + file + " does not exist";
        if (!std::filesystem::is_regular_file(file, error))
            return "the slice file " + file + " is not a regular file";
        const Count size = std::filesystem::file_size(file, error);
        if (!compressed && !error && size < slices.sliceBytes)
            return "voxel data truncated: " + std::filesystem::path(file).filename().string() + " holds " +
                   std::to_string(size) + " of the " + std::to_string(slices.sliceBytes) +
                   " bytes of a slice file";
    }
    return "";
}

std::optional<StoredVoxels> LocateMetaImageVoxels(itk::MetaImageIO& io, const std::string& fileName)
{
    MetaImage* meta = io.GetMetaImagePointer();
    const std::string dataFile = meta->ElementDataFileName();
    if (dataFile.empty())
        return std::nullopt;
    if (IsSliceFileList(dataFile) || IsSliceFilePattern(dataFile))
    {
        StoredVoxels voxels;
        voxels.problem = CheckSliceFiles(MetaImageSliceFiles(io, fileName, dataFile), meta->CompressedData());
        if (voxels.problem.empty())
            return std::nullopt;
        return voxels;
    }
    const MetaImageScan scan = ScanMetaImageHeader(fileName);
    if (!scan.dataFileFound)
        return std::nullopt;
    const bool inline_ = dataFile == "LOCAL";
    StoredVoxels voxels;
    voxels.file = inline_ ? fileName : MetaImageDataPath(fileName, dataFile);
    // A positive HeaderSize is where the data begin in the data file (also
    // for inline data); -1 puts them at the end of it.
    const int headerSize = meta->HeaderSize();
    const Count start = headerSize > 0 ? static_cast<Count>(headerSize) : (inline_ ? scan.dataStart : 0);
    if (inline_ && start < scan.dataStart)
    {
        voxels.problem = "HeaderSize = " + std::to_string(headerSize) +
                         " puts the inline voxel data inside the header, which ends at byte " +
                         std::to_string(scan.dataStart);
        return voxels;
    }
    if (meta->CompressedData())
    {
        if (headerSize == -1)
            return std::nullopt;
        voxels.encoding = StoredVoxels::Encoding::Compressed;
        voxels.streamStart = start;
        long long length = 0;
        if (const MetaImageScan::Field* field = scan.Find("CompressedDataSize"))
            if (field->complete && ParseWholeNumber(field->value, length) && length > 0)
                voxels.streamLength = static_cast<Count>(length);
        // Without that size the library fails to decompress inline data and
        // goes on with a buffer it never filled.
        if (inline_ && voxels.streamLength == 0)
            voxels.problem = "inline compressed voxel data without a CompressedDataSize, which the library "
                             "cannot decompress";
        return voxels;
    }
    if (!meta->BinaryData())
    {
        if (headerSize == -1)
            return std::nullopt;
        voxels.encoding = StoredVoxels::Encoding::Text;
    }
    voxels.skip = headerSize == -1 ? 0 : start;
    return voxels;
}

// Why the library cannot read the voxels at the header's vox_offset, if it
// cannot: it moves an offset inside a single file's header to the header's
// end, and keeps the offset in an int. dataBytes: the size of an
// uncompressed data file, else kUnbounded.
std::string CheckNiftiOffset(float voxOffset, bool singleFile, Count dataBytes)
{
    std::ostringstream shown;
    shown << "vox_offset = " << voxOffset;
    const int headerEnd = singleFile ? static_cast<int>(sizeof(nifti_1_header)) : 0;
    if (!std::isfinite(voxOffset))
        return shown.str() + " is not a finite number";
    if (voxOffset < static_cast<float>(headerEnd))
        return shown.str() + (singleFile ? " lies before the end of the " + std::to_string(headerEnd) + "-byte header"
                                         : std::string(" is negative"));
    if (dataBytes != kUnbounded && voxOffset > static_cast<float>(dataBytes))
        return shown.str() + " lies beyond the end of the " + std::to_string(dataBytes) + "-byte data file";
    if (voxOffset >= 2147483648.0f)
        return shown.str() + " is more than the 2147483647 bytes the image library can skip";
    return "";
}

// Why the image library cannot take the header's orientation, if it cannot:
// it decomposes the 3 x 3 part of the s-form (or q-form) matrix in single
// precision, and entries near the float limit keep that loop from ending.
std::string CheckNiftiOrientation(const nifti_image& image)
{
    const float limit = 1e30f;
    const struct
    {
        int code;
        const mat44& matrix;
        const char* name;
    } forms[] = {{image.sform_code, image.sto_xyz, "s-form"}, {image.qform_code, image.qto_xyz, "q-form"}};
    for (const auto& form : forms)
    {
        if (form.code <= 0)
            continue;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (std::fabs(form.matrix.m[i][j]) > limit)
                {
                    std::ostringstream shown;
                    shown << "the " << form.name << " matrix holds " << form.matrix.m[i][j]
                          << ", beyond the " << limit << " the image library's orientation code can take";
                    return shown.str();
                }
    }
    return "";
}

std::optional<StoredVoxels> LocateNiftiVoxels(const std::string& fileName)
{
    if (EndsWith(fileName, ".nia")) // header and data as text
        return std::nullopt;
    nifti_image* image = nifti_image_read(fileName.c_str(), 0);
    if (image == nullptr)
        return std::nullopt;
    int swapped = 0;
    nifti_1_header* header = nifti_read_header(fileName.c_str(), &swapped, 0);
    std::optional<StoredVoxels> voxels;
    // The library reads the voxels from the file that nifti_findimgname
    // names, which for "x.nii.gz" is "x.nii" when that exists.
    char* dataFile = nifti_findimgname(fileName.c_str(), image->nifti_type);
    if (dataFile != nullptr && header != nullptr)
    {
        voxels.emplace();
        voxels->file = dataFile;
        if (IsGzipFile(voxels->file))
            voxels->encoding = StoredVoxels::Encoding::Compressed;
        std::error_code error;
        const Count dataBytes = voxels->encoding == StoredVoxels::Encoding::Raw
                                    ? std::filesystem::file_size(voxels->file, error)
                                    : kUnbounded;
        voxels->problem = CheckNiftiOffset(header->vox_offset, image->nifti_type == NIFTI_FTYPE_NIFTI1_1,
                                           error ? kUnbounded : dataBytes);
        if (voxels->problem.empty())
            voxels->skip = static_cast<Count>(header->vox_offset);
    }
    std::free(dataFile);
    std::free(header);
    nifti_image_free(image);
    return voxels;
}

std::uint32_t ReadUint32(const unsigned char* bytes, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[bigEndian ? 3 - i : i]) << (8 * i);
    return value;
}

// An MRC file: a 1024-byte header, the extended header of the length at byte
// 92, then the voxels; the byte order is the one in which the first word
// gives the image's width.
std::optional<StoredVoxels> LocateMrcVoxels(itk::ImageIOBase& io, const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    unsigned char header[96];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header) || io.GetNumberOfDimensions() == 0)
        return std::nullopt;
    const Count width = io.GetDimensions(0);
    std::optional<bool> bigEndian;
    if (ReadUint32(header, false) == width)
        bigEndian = false;
    else if (ReadUint32(header, true) == width)
        bigEndian = true;
    if (!bigEndian)
        return std::nullopt;
    const auto extended = static_cast<std::int32_t>(ReadUint32(header + 92, *bigEndian));
    if (extended < 0)
        return std::nullopt;
    StoredVoxels voxels;
    voxels.file = fileName;
    voxels.skip = 1024 + static_cast<Count>(extended);
    return voxels;
}

} // namespace

std::string CheckNiftiHeader(const std::string& fileName)
{
    static const char* const endings[] = {".nii", ".nii.gz", ".hdr", ".hdr.gz", ".img", ".img.gz"};
    if (std::none_of(std::begin(endings), std::end(endings),
                     [&](const char* ending) { return EndsWith(fileName, ending); }))
        return "";
    // Analyze headers have no orientation, and what is no NIfTI header the
    // image library reports.
    nifti_set_debug_level(0);
    const bool isNifti = is_nifti_file(fileName.c_str()) > 0;
    nifti_set_debug_level(1);
    nifti_image* image = isNifti ? nifti_image_read(fileName.c_str(), 0) : nullptr;
    if (image == nullptr)
        return "";
    const std::string problem = CheckNiftiOrientation(*image);
    nifti_image_free(image);
    return problem;
}

std::string CheckMrcHeader(const std::string& fileName)
{
    if (!EndsWith(fileName, ".mrc") && !EndsWith(fileName, ".rec"))
        return "";
    std::ifstream in(fileName, std::ios::binary);
    unsigned char header[96];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header))
        return "";
    // The library takes the byte order in which the axis mapping (bytes 64
    // to 75) reads 1 to 3.
    for (bool bigEndian : {false, true})
    {
        bool mapped = true;
        for (int axis = 0; axis < 3; ++axis)
        {
            const std::uint32_t map = ReadUint32(header + 64 + 4 * axis, bigEndian);
            mapped = mapped && map >= 1 && map <= 3;
        }
        const auto extended = static_cast<std::int32_t>(ReadUint32(header + 92, bigEndian));
        if (mapped && extended < 0)
            return "an extended header of " + std::to_string(extended) +
                   " bytes puts the voxel data inside the 1024-byte header";
    }
    return "";
}

std::string CheckStimulateHeader(const std::string& fileName)
{
    if (!EndsWith(fileName, ".spr"))
        return "";
    std::map<std::string, std::string> fields;
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t separator = line.find(':');
        if (separator != std::string::npos)
            fields[Trimmed(line.substr(0, separator))] = Trimmed(line.substr(separator + 1));
    }
    const auto numDim = fields.find("numDim");
    if (numDim == fields.end())
        return "";
    long long dimensions = 0;
    if (!ParseWholeNumber(numDim->second, dimensions) || dimensions < 1 || dimensions > 4)
        return "numDim: " + Shown(numDim->second) + " is not a whole number from 1 to 4";
    for (const std::string key : {"dim", "origin", "fov", "interval"})
    {
        const auto field = fields.find(key);
        if (field == fields.end())
            continue;
        const std::vector<std::string> words = Words(field->second);
        bool numbers = words.size() >= static_cast<std::size_t>(dimensions);
        for (std::size_t axis = 0; numbers && axis < static_cast<std::size_t>(dimensions); ++axis)
        {
            long long size = 0;
            char* end = nullptr;
            const double value = std::strtod(words[axis].c_str(), &end);
            numbers = key == "dim" ? ParseWholeNumber(words[axis], size) && size >= 1 && size <= kLargestField
                                   : !words[axis].empty() && *end == '\0' && std::isfinite(value);
        }
        if (!numbers)
            return key + ": " + Shown(field->second) + " does not hold numDim (" + std::to_string(dimensions) +
                   ") " + (key == "dim" ? "whole numbers from " + RangeText(1) : std::string("finite numbers"));
    }
    return "";
}

namespace
{

std::optional<StoredVoxels> LocateVoxels(itk::ImageIOBase& io, const std::string& fileName)
{
    if (auto* meta = dynamic_cast<itk::MetaImageIO*>(&io))
        return LocateMetaImageVoxels(*meta, fileName);
    if (dynamic_cast<itk::NiftiImageIO*>(&io) != nullptr)
        return LocateNiftiVoxels(fileName);
    if (auto* vtk = dynamic_cast<itk::VTKImageIO*>(&io))
    {
        StoredVoxels voxels;
        voxels.file = fileName;
        voxels.skip = vtk->GetHeaderSize();
        if (io.GetFileType() == itk::IOFileEnum::ASCII)
            voxels.encoding = StoredVoxels::Encoding::Text;
        return voxels;
    }
    if (dynamic_cast<itk::GiplImageIO*>(&io) != nullptr)
    {
        StoredVoxels voxels;
        voxels.file = fileName;
        voxels.skip = 256;
        if (IsGzipFile(fileName))
            voxels.encoding = StoredVoxels::Encoding::Compressed;
        return voxels;
    }
    if (dynamic_cast<itk::MRCImageIO*>(&io) != nullptr)
        return LocateMrcVoxels(io, fileName);
    return std::nullopt;
}

// --- How much data there is ----------------------------------------------

// The bytes that the stream of `length` bytes (0: up to the end) at `start`
// in `file` decompresses to, counted up to `wanted`. Concatenated gzip
// members count on, as gzip readers read them.
Count DecompressedBytes(const std::string& file, Count start, Count length, Count wanted)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(std::min<Count>(start, std::numeric_limits<std::streamoff>::max())));
    if (!in)
        return 0;
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) // zlib or gzip, told apart by their headers
        return 0;
    std::vector<unsigned char> input(1 << 16), output(1 << 16);
    Count unread = length ? length : kUnbounded;
    // Tops the input up behind what is left of it; false when nothing more comes.
    auto refill = [&]() {
        std::memmove(input.data(), stream.next_in, stream.avail_in);
        const Count room = std::min<Count>(input.size() - stream.avail_in, unread);
        in.read(reinterpret_cast<char*>(input.data()) + stream.avail_in, static_cast<std::streamsize>(room));
        const auto got = static_cast<Count>(in.gcount());
        unread -= got;
        stream.next_in = input.data();
        stream.avail_in += static_cast<uInt>(got);
        return got > 0;
    };
    stream.next_in = input.data();
    Count produced = 0;
    while (produced < wanted)
    {
        if (stream.avail_in == 0 && !refill())
            break; // the stream ends early
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced += output.size() - stream.avail_out;
        if (status == Z_STREAM_END)
        {
            if (stream.avail_in < 2)
                refill();
            if (stream.avail_in < 2 || stream.next_in[0] != 0x1f || stream.next_in[1] != 0x8b ||
                inflateReset(&stream) != Z_OK)
                break;
        }
        else if (status != Z_OK && status != Z_BUF_ERROR)
            break; // corrupt data: nothing after this is voxels
    }
    inflateEnd(&stream);
    return std::min(produced, wanted);
}

bool IsNumber(const std::string& word)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return *end == '\0';
}

// The numbers written as text in `file` from byte `start` on, up to the first
// word that is none, counted up to `wanted`.
Count TextNumbers(const std::string& file, Count start, Count wanted)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(std::min<Count>(start, std::numeric_limits<std::streamoff>::max())));
    if (!in)
        return 0;
    std::istreambuf_iterator<char> next(in), end;
    std::string word;
    word.reserve(64);
    Count numbers = 0;
    while (numbers < wanted)
    {
        while (next != end && std::isspace(static_cast<unsigned char>(*next)))
            ++next;
        if (next == end)
            break;
        word.clear();
        bool tooLong = false;
        for (; next != end && !std::isspace(static_cast<unsigned char>(*next)); ++next)
        {
            if (word.size() < 63)
                word.push_back(*next);
            else
                tooLong = true;
        }
        if (tooLong || !IsNumber(word))
            break;
        ++numbers;
    }
    return numbers;
}

std::string CheckStoredVoxels(itk::ImageIOBase& io, const std::string& fileName)
{
    const std::optional<StoredVoxels> voxels = LocateVoxels(io, fileName);
    if (voxels && !voxels->problem.empty())
        return voxels->problem;
    std::error_code error;
    // A missing data file is the library's to report; from a directory it
    // reads nothing, from a device whatever comes.
    if (!voxels || !std::filesystem::exists(voxels->file, error))
        return "";
    const std::string name = std::filesystem::path(voxels->file).filename().string();
    if (!std::filesystem::is_regular_file(voxels->file, error))
        return "the voxel data file " + voxels->file + " is not a regular file";
    const Count values = Times(io.GetImageSizeInPixels(), io.GetNumberOfComponents());
    const Count bytes = Times(values, io.GetComponentSize());
    Count have = 0;
    Count need = bytes;
    std::string unit = " bytes the header declares";
    switch (voxels->encoding)
    {
    case StoredVoxels::Encoding::Raw:
    {
        const Count size = std::filesystem::file_size(voxels->file, error);
        if (error)
            return "";
        if (voxels->skip > size)
            return "the voxel data begin at byte " + std::to_string(voxels->skip) + ", beyond the end of " + name +
                   " (" + std::to_string(size) + " bytes)";
        have = size - voxels->skip;
        break;
    }
    case StoredVoxels::Encoding::Compressed:
    {
        const Count wanted = voxels->skip > kUnbounded - bytes ? kUnbounded : voxels->skip + bytes;
        const Count length = DecompressedBytes(voxels->file, voxels->streamStart, voxels->streamLength, wanted);
        have = length > voxels->skip ? length - voxels->skip : 0;
        unit += ", once decompressed";
        break;
    }
    case StoredVoxels::Encoding::Text:
        need = values;
        have = TextNumbers(voxels->file, voxels->skip, values);
        unit = " numbers the header declares";
        break;
    }
    if (have >= need)
        return "";
    if (need == kUnbounded)
        return "the header declares more voxel data than a file can hold";
    return "voxel data truncated: " + name + " holds " + std::to_string(have) + " of the " + std::to_string(need) +
           unit;
}

} // namespace

std::string CheckVolumeInformation(itk::ImageIOBase& io, const std::string& fileName)
{
    std::vector<Count> sizes;
    for (unsigned axis = 0; axis < io.GetNumberOfDimensions(); ++axis)
        sizes.push_back(io.GetDimensions(axis));
    const std::string extent = CheckExtent(sizes);
    if (!extent.empty())
        return extent;
    return CheckStoredVoxels(io, fileName);
}

namespace
{

// The value of the first line of a text header that begins with one of
// `keys` (the key given with its separator), up to the first empty line.
std::string HeaderValue(const std::string& fileName, std::initializer_list<const char*> keys)
{
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    while (std::getline(in, line) && !Trimmed(line).empty())
        for (const char* key : keys)
            if (line.compare(0, std::strlen(key), key) == 0)
                return Trimmed(line.substr(std::strlen(key)));
    return "";
}

std::string Beside(const std::string& headerFile, const std::string& name)
{
    const std::filesystem::path path(name);
    return path.is_absolute() ? name : (std::filesystem::path(headerFile).parent_path() / path).string();
}

} // namespace

std::vector<std::string> FilesRead(itk::ImageIOBase& io, const std::string& fileName)
{
    std::vector<std::string> files = {fileName};
    if (auto* meta = dynamic_cast<itk::MetaImageIO*>(&io))
    {
        const std::string dataFile = meta->GetMetaImagePointer()->ElementDataFileName();
        if (IsSliceFileList(dataFile) || IsSliceFilePattern(dataFile))
        {
            const SliceFiles slices = MetaImageSliceFiles(io, fileName, dataFile);
            files.insert(files.end(), slices.files.begin(), slices.files.end());
        }
        else if (!dataFile.empty() && dataFile != "LOCAL")
            files.push_back(MetaImageDataPath(fileName, dataFile));
    }
    else if (dynamic_cast<itk::NiftiImageIO*>(&io) != nullptr)
    {
        nifti_image* image = nifti_image_read(fileName.c_str(), 0);
        if (image != nullptr)
        {
            // Named by its image file, a pair is read from its header too.
            for (char* file :
                 {nifti_findhdrname(fileName.c_str()), nifti_findimgname(fileName.c_str(), image->nifti_type)})
            {
                if (file != nullptr && file != fileName)
                    files.push_back(file);
                std::free(file);
            }
            nifti_image_free(image);
        }
    }
    else if (dynamic_cast<itk::NrrdImageIO*>(&io) != nullptr)
    {
        const std::string dataFile = HeaderValue(fileName, {"data file:", "datafile:"});
        if (!dataFile.empty())
            files.push_back(Beside(fileName, dataFile));
    }
    else if (dynamic_cast<itk::StimulateImageIO*>(&io) != nullptr)
    {
        const std::string dataFile = HeaderValue(fileName, {"stimFileName:"});
        files.push_back(dataFile.empty() ? std::filesystem::path(fileName).replace_extension(".sdt").string()
                                         : Beside(fileName, dataFile));
    }
    return files;
}
