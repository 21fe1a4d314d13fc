// File utilities: stream openers, write checks, MetaImage headers, text matrices, name lists, strings and bytes.

#include "velmorCommon.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace ZRN
{

// ------------------------------------------------------------ stream openers

namespace
{

// The in bit of mode chooses the test: an input has to exist as a regular file, while an output
// may be absent and is then created. stat follows links, so a link to a regular file counts as
// that file.
void OpenOrExit(std::fstream& strm, const char* fileName, std::ios_base::openmode mode)
{
    // An input must be a regular file: a FIFO blocks the open, a device such
    // as /dev/zero never ends, a directory reads as empty. Outputs may be
    // devices (/dev/null), never directories.
    struct stat info;
    const bool found = stat(fileName, &info) == 0;
    // info is filled only when stat succeeds, so both branches look at found before st_mode.
    const bool refused = (mode & std::ios::in) ? !found || !S_ISREG(info.st_mode) : found && S_ISDIR(info.st_mode);
    if (!refused)
        strm.open(fileName, mode);
    // A refused stream was not opened and carries no fail bit of its own, so refused has to be
    // tested as well.
    if (refused || strm.fail())
        ExitWithMessage(std::cerr, "Error while opening file :", fileName);
}

} // namespace

void OpenReadStrmAscii(std::fstream& strm, const char* fileName)
{
    OpenOrExit(strm, fileName, std::ios::in);
}

void OpenReadStrmAscii(std::fstream& strm, const std::string& fileName)
{
    OpenOrExit(strm, fileName.c_str(), std::ios::in);
}

// The file is emptied at the open, before the first write, so a check such as FindOutputOverInput
// only helps if it runs earlier.
void OpenWriteStrmAscii(std::fstream& strm, const char* fileName)
{
    OpenOrExit(strm, fileName, std::ios::out | std::ios::trunc);
}

void OpenWriteStrmAscii(std::fstream& strm, const std::string& fileName)
{
    OpenOrExit(strm, fileName.c_str(), std::ios::out | std::ios::trunc);
}

void OpenReadStrmBinary(std::fstream& strm, const char* fileName)
{
    OpenOrExit(strm, fileName, std::ios::in | std::ios::binary);
}

void OpenReadStrmBinary(std::fstream& strm, const std::string& fileName)
{
    OpenOrExit(strm, fileName.c_str(), std::ios::in | std::ios::binary);
}

void OpenWriteStrmBinary(std::fstream& strm, const char* fileName)
{
    OpenOrExit(strm, fileName, std::ios::out | std::ios::trunc | std::ios::binary);
}

void OpenWriteStrmBinary(std::fstream& strm, const std::string& fileName)
{
    OpenOrExit(strm, fileName.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
}

// Meant for the end of a read loop. Reaching the end of the file sets the eof and fail bits even
// after a good read, so only the bad bit, which marks a real I/O error, is tested.
void CheckReadOrExit(const std::istream& strm, const std::string& fileName)
{
    if (strm.bad())
        ExitWithMessage(std::cerr, "Error while reading file :", fileName);
}

void OpenCreateOrExit(std::ofstream& strm, const std::string& fileName)
{
    strm.open(fileName, std::ios::out | std::ios::trunc);
    if (!strm)
        ExitWithMessage(std::cerr, "Can not create file :", fileName);
}

// ------------------------------------------------------------- write checks

void DiscardFailedOutput(const std::string& fileName, long long keptBytes)
{
    // The path is resolved first so that a link stays in place and the file behind it is cut or
    // removed. A null result means there is nothing to discard.
    char* target = realpath(fileName.c_str(), nullptr);
    if (target == nullptr)
        return;
    struct stat info;
    // Devices such as /dev/null are left alone. A negative keptBytes removes the file; otherwise
    // it is cut back to that length and removed only if the cut fails. With keptBytes 120, a file
    // that grew from 120 to 200 bytes during a failed append returns to its first 120.
    if (stat(target, &info) == 0 && S_ISREG(info.st_mode) &&
        (keptBytes < 0 || truncate(target, static_cast<off_t>(keptBytes)) != 0))
        std::remove(target);
    // realpath allocates the buffer when given a null one, so it is released here.
    std::free(target);
}

void ExitAfterFailedWrite(const std::string& fileName, long long keptBytes)
{
    DiscardFailedOutput(fileName, keptBytes);
    ExitWithMessage(std::cerr, "Error while writing file :", fileName);
}

// The -1 for a missing or non-regular file is also the value that makes DiscardFailedOutput remove
// the output. A size taken before an append can therefore be passed on as keptBytes unchanged.
long long RegularFileSize(const std::string& fileName)
{
    struct stat info;
    if (stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

// Returns a message for the first output that is also an input, or an empty string. Comparing
// device and inode finds the same file behind different spellings, symbolic links and hard links.
// Names that stat cannot find are skipped on both sides.
std::string FindOutputOverInput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs)
{
    struct Identity
    {
        dev_t device;
        ino_t inode;
        // Index into inputs. It is stored because skipped inputs make positions in identities
        // differ from positions in inputs.
        std::size_t input;
    };
    std::vector<Identity> identities;
    identities.reserve(inputs.size());
    struct stat info;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (stat(inputs[i].c_str(), &info) == 0)
            identities.push_back({info.st_dev, info.st_ino, i});
    for (const std::string& output : outputs)
    {
        if (stat(output.c_str(), &info) != 0)
            continue;
        const auto found = std::find_if(identities.begin(), identities.end(), [&info](const Identity& identity) {
            return identity.device == info.st_dev && identity.inode == info.st_ino;
        });
        if (found != identities.end())
            return "the output " + output + " is the same file as the input " + inputs[found->input] +
                   ", which it would overwrite";
    }
    return "";
}

namespace
{

// What tells two outputs apart: device and inode for a file that exists; for
// one still to be written, its absolute path with ".", "..", repeated slashes
// and links resolved.
using FileIdentity = std::tuple<bool, dev_t, ino_t, std::string>;

// resolvedDirs keeps the directories already resolved: the outputs of a run
// mostly share a few.
FileIdentity IdentityOf(const std::string& fileName, std::map<std::string, std::string>& resolvedDirs)
{
    struct stat info;
    // The leading true keeps existing files apart from those still to be written, whose tuples
    // start with false.
    if (stat(fileName.c_str(), &info) == 0)
        return {true, info.st_dev, info.st_ino, ""};
    // A link to a file still to be written names that file.
    std::error_code ignored;
    // Without this a bare name such as a.vtk would have an empty parent directory to resolve.
    std::filesystem::path path = std::filesystem::absolute(fileName, ignored);
    // Joining handles both kinds of link: /d/out pointing to res/a.vtk becomes /d/res/a.vtk, while
    // an absolute target replaces the whole path. The hop limit ends a cycle of links.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, ignored); ++hops)
        path = path.parent_path() / std::filesystem::read_symlink(path, ignored);
    const std::string dir = path.parent_path().string();
    auto found = resolvedDirs.find(dir);
    if (found == resolvedDirs.end())
    {
        std::error_code error;
        // weakly_canonical accepts directories that do not exist yet: it resolves the existing
        // leading part and normalises the rest as text. If it fails, the whole path is normalised
        // as text.
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(dir, error);
        found = resolvedDirs.emplace(dir, (error ? std::filesystem::path(dir).lexically_normal() : resolved).string())
                    .first;
    }
    // Device and inode are the same zeros for all files still to be written, so the path alone
    // decides.
    return {false, 0, 0, (std::filesystem::path(found->second) / path.filename()).string()};
}

} // namespace

std::string FindOutputOverOutput(const std::vector<std::string>& outputs)
{
    std::map<std::string, std::string> resolvedDirs;
    std::map<FileIdentity, std::size_t> seen;
    for (std::size_t k = 0; k < outputs.size(); ++k)
    {
        // emplace leaves an existing entry untouched, so on a duplicate first->second is the index
        // of the earlier output. For x, y, ./x the third insertion fails and finds index 0.
        const auto inserted = seen.emplace(IdentityOf(outputs[k], resolvedDirs), k);
        if (!inserted.second)
            return "the output " + outputs[k] + " is the same file as the output " + outputs[inserted.first->second] +
                   ", which it would overwrite";
    }
    return "";
}

// Writes the new content to a temporary file beside the target and renames it over the target only
// after everything succeeded. Up to the rename the target keeps its old content, and a false
// return means it was not replaced. The target must already exist as a regular file.
bool ReplaceFileByWriting(const std::string& target, const std::function<void(std::ostream&)>& write)
{
    // With links resolved, the rename replaces the file itself and not a link that leads to it.
    char* resolved = realpath(target.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    const std::string file = resolved;
    std::free(resolved);
    struct stat info;
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;

    const std::size_t slash = file.rfind('/');
    // The temporary shares the target's directory because rename cannot cross file systems.
    // /d/a.vtk gives /d/.a.vtk.XXXXXX, and mkstemp overwrites the X characters in place with a
    // unique ending.
    std::string pattern = file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        return false;
    const std::string temporary = pattern;
    // mkstemp creates the file for its owner alone, so the target's permission bits are copied
    // before the rename.
    const bool modeKept = fchmod(fd, info.st_mode & 07777) == 0;
    close(fd);

    std::ofstream out;
    if (modeKept)
    {
        out.open(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
        if (out)
            write(out);
        // Closing flushes the last buffered bytes and can itself fail, so it has to come before
        // the test of out.fail().
        out.close();
    }
    // The rename stands last in the condition, so an incomplete temporary file does not reach the
    // target.
    if (!modeKept || out.fail() || std::rename(temporary.c_str(), file.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------- MetaImage headers

namespace
{

// Being noreturn, it lets ReadHeaderKey end on an error call without returning a value.
[[noreturn]] void HeaderError(const char* key, const char* fileName, const char* problem)
{
    ExitWithMessage(std::cerr, "MetaImage header ", fileName, ": key ", key, " ", problem);
}

// The three numbers after the key and "=" on the first line that contains key.
template <typename T>
Vector3D<T> ReadHeaderKey(const char* fileName, const char* key)
{
    std::fstream strm;
    OpenReadStrmAscii(strm, fileName);
    std::string line;
    while (std::getline(strm, line))
    {
        if (line.find(key) == std::string::npos)
            continue;
        strm.close();
        std::istringstream words(line);
        std::string keyWord, equals;
        Vector3D<T> values;
        // The words must be separated by blanks. "Offset = 1 2 3" yields 1, 2, 3, but in "Offset=1
        // 2 3" the first two words take "Offset=1" and "2", leaving one number, and the process
        // ends with the error.
        if (!(words >> keyWord >> equals >> values.x >> values.y >> values.z))
            HeaderError(key, fileName, "needs three numbers after the key and '='");
        return values;
    }
    // Tested first so that a read error is not reported as a missing key.
    CheckReadOrExit(strm, fileName);
    HeaderError(key, fileName, "is missing");
}

// Spacings serve as divisors in GetImgGridFromPhysicalCoord, so zero, negative, infinite and NaN
// values end the process here.
void CheckSpacing(const Vector3D<float>& v, const char* key, const char* fileName)
{
    for (float a : {v.x, v.y, v.z})
        if (!std::isfinite(a) || a <= 0)
            HeaderError(key, fileName, "has a spacing that is not finite and positive");
}

} // namespace

void GetOffsetFromMHD(const char* fileName, Vector3D<float>& offset)
{
    offset = ReadHeaderKey<float>(fileName, "Offset");
}

// dims receives the voxel spacing; the voxel counts come from GetSizesFromMHD.
void GetDimsFromMHD(const char* fileName, Vector3D<float>& dims)
{
    const Vector3D<float> spacing = ReadHeaderKey<float>(fileName, "ElementSpacing");
    CheckSpacing(spacing, "ElementSpacing", fileName);
    dims = spacing;
}

void GetSizesFromMHD(const char* fileName, Vector3D<unsigned long>& sizes)
{
    // Read as signed numbers so that a negative count is seen as below 1 and does not wrap to a
    // huge unsigned value.
    const Vector3D<long long> counts = ReadHeaderKey<long long>(fileName, "DimSize");
    const unsigned long long maxCells = 1ULL << 31;
    unsigned long long total = 1;
    for (long long c : {counts.x, counts.y, counts.z})
    {
        if (c < 1)
            HeaderError("DimSize", fileName, "has a count below 1");
        // total <= 2^31 and c <= 2^31 before each product, so nothing overflows.
        if (static_cast<unsigned long long>(c) > maxCells || (total *= static_cast<unsigned long long>(c)) > maxCells)
            HeaderError("DimSize", fileName, "gives more than 2147483648 cells");
    }
    sizes = counts;
}

void GetSizesFromMHD(const char* fileName, Vector3D<float>& sizes)
{
    Vector3D<unsigned long> counts;
    // Going through the integer overload applies its range tests to exact counts before they
    // become floats.
    GetSizesFromMHD(fileName, counts);
    sizes = counts;
}

void GetMetaInfoFromMHD(std::string, Vector3D<float>&, Vector3D<float>&, Vector3D<float>&)
{
}

// Takes the nearest voxel index on each axis. With origin 10 and size 2, coordinate 14 gives 2 +
// 0.5, cut to 2, and 15 gives 2.5 + 0.5, so 3. The result is not limited to the image's sizes,
// which are not passed in, so the caller has to compare it with them.
void GetImgGridFromPhysicalCoord(const Vector3D<float>& phisicalCoord, Vector3D<unsigned long>& imageCoord,
                                 const Vector3D<float>& offSet, const Vector3D<float>& dims)
{
    auto nearest = [](float coord, float origin, float size) -> unsigned long {
        const float voxels = (coord - origin) / size;
        const double rounded = static_cast<double>(voxels) + 0.5;
        // Written as a negation so that NaN also yields 0. Converting a negative or NaN value to
        // an unsigned type would be undefined.
        if (!(rounded >= 0))
            return 0;
        // Values too large for the type are clamped for the same reason. The comparison includes
        // equality because the maximum may round up when converted to double.
        if (rounded >= static_cast<double>(std::numeric_limits<unsigned long>::max()))
            return std::numeric_limits<unsigned long>::max();
        return static_cast<unsigned long>(rounded);
    };
    imageCoord.x = nearest(phisicalCoord.x, offSet.x, dims.x);
    imageCoord.y = nearest(phisicalCoord.y, offSet.y, dims.y);
    imageCoord.z = nearest(phisicalCoord.z, offSet.z, dims.z);
}

// ------------------------------------------ text matrices, columns, name lists

namespace
{

// Rows are appended, so what mat already holds stays in front. Empty lines add no row, and row
// lengths are not compared.
template <typename T>
void ReadMatrix(const std::string& fileName, std::vector<std::vector<T>>& mat)
{
    std::fstream strm;
    OpenReadStrmAscii(strm, fileName);
    std::string line;
    std::vector<T> row;
    while (std::getline(strm, line))
    {
        if (line.empty())
            continue;
        ReadVectorFromString(row, line);
        mat.push_back(row);
    }
    CheckReadOrExit(strm, fileName);
    strm.close();
}

// Numbers use the stream's current format; by default 0.123456789 is written as 0.123457. An empty
// row becomes an empty line, which ReadMatrix skips, so it does not survive a round trip. The
// stream's state is not tested here, which leaves that to the caller.
template <typename T>
void WriteMatrix(std::ostream& out, const std::vector<std::vector<T>>& mat)
{
    for (const std::vector<T>& row : mat)
    {
        for (const T& v : row)
            out << v << " ";
        out << "\n";
    }
}

template <typename T>
void SaveMatrix(const std::string& fileName, std::vector<std::vector<T>>& mat)
{
    std::fstream strm;
    OpenWriteStrmAscii(strm, fileName);
    WriteMatrix(strm, mat);
    CloseWriteStrmOrExit(strm, fileName);
}

} // namespace

void ReadIntMatrix(std::string fileName, std::vector<std::vector<int>>& mat)
{
    ReadMatrix(fileName, mat);
}

void ReadFloatMatrix(std::string fileName, std::vector<std::vector<float>>& mat)
{
    ReadMatrix(fileName, mat);
}

void SaveIntMatrix(std::string outFileName, std::vector<std::vector<int>>& mat)
{
    SaveMatrix(outFileName, mat);
}

void WriteIntMatrix(std::ostream& out, const std::vector<std::vector<int>>& mat)
{
    WriteMatrix(out, mat);
}

void SaveFloatMatrix(std::string fileName, std::vector<std::vector<float>>& mat)
{
    SaveMatrix(fileName, mat);
}

void TransposeIntMatrix(std::string infile, std::string outFile)
{
    std::vector<std::vector<int>> mat, matT;
    // The input is read completely and closed before SaveIntMatrix empties outFile, an order that
    // matters when both names mean the same file.
    ReadIntMatrix(infile, mat);
    TransposeMatrix(mat, matT);
    SaveIntMatrix(outFile, matT);
}

void TransposeFloatMatrix(std::string infile, std::string outFile)
{
    std::vector<std::vector<float>> mat, matT;
    ReadFloatMatrix(infile, mat);
    TransposeMatrix(mat, matT);
    SaveFloatMatrix(outFile, matT);
}

void ReadNameList(std::string fileName, std::vector<std::string>& allNames)
{
    std::fstream strm;
    OpenReadStrmAscii(strm, fileName);
    std::string name;
    // Splits at any white space, so a name containing a blank becomes two entries and blank lines
    // add none. Names are appended to those already in allNames.
    while (strm >> name)
        allNames.push_back(name);
    CheckReadOrExit(strm, fileName);
    strm.close();
}

void SaveNameList(std::string fileName, std::vector<std::string>& allNames)
{
    std::fstream strm;
    OpenWriteStrmAscii(strm, fileName);
    for (const std::string& name : allNames)
        strm << name << "\n";
    CloseWriteStrmOrExit(strm, fileName);
}

// ---------------------------------------------------------- strings and bytes

std::string operator+(std::string base, int index)
{
    // base is a copy, so the caller's string stays as it was. The left operand must already be a
    // std::string: a literal plus an int is pointer arithmetic and does not come here.
    base.append(std::to_string(index));
    return base;
}

// An int matches this better than the string's own += for a char, which would turn 65 into "A";
// here "65" is appended.
std::string& operator+=(std::string& base, int index)
{
    base.append(std::to_string(index));
    return base;
}

bool IsBigEndian()
{
    // The low byte of the probe is 0x21. A little-endian machine stores it first, so any other
    // first byte means big-endian order.
    const std::uint16_t probe = 0x4321;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first != 0x21;
}

// Reverses the n bytes of one value in place: for n = 4, bytes 0 and 3 trade places, then 1 and 2.
// An array needs one call per element, since a single call over it would also reverse the order of
// the elements. With n of 0 or 1 nothing changes.
void ByteSwap(unsigned char* b, int n)
{
    for (int i = 0, j = n - 1; i < j; ++i, --j)
    {
        const unsigned char t = b[i];
        b[i] = b[j];
        b[j] = t;
    }
}

} // namespace ZRN
