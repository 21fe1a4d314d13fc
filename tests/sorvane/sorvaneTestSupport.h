/*
 * Writes small input volumes, runs the converter on them in the test's directory and reads its
 * output back as a Volume that can be compared exactly. Convert ties this together: it calls Run,
 * then ReadOutput, which picks a reader by extension. The NRRD and MetaImage readers share
 * SplitHeader and VolumeOf, while NIfTI goes through niftilib; all of them end in DecodeVoxels.
 * Readers report trouble as non-fatal test failures and still return a Volume, possibly with empty
 * fields, so a test carries on after one.
 */
#ifndef ZRN_TESTS_SORVANE_SORVANETESTSUPPORT_H
#define ZRN_TESTS_SORVANE_SORVANETESTSUPPORT_H

// The volume converter run as users run it, on small volumes the tests write.
// NIfTI outputs are read back with niftilib, NRRD and MetaImage outputs by
// their documented headers.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nifti1_io.h>

#include "support/programRun.h"
#include "support/tempDir.h"

namespace zrn_test
{

// A volume as read back: the voxel type in the system's names, the sizes and
// every value widened to double.
struct Volume
{
    // A type outside the known six is kept as the format's own name with a prefix, such as
    // "datatype 512" or "nrrd ushort", so that a failed comparison shows it. Values are then left
    // empty.
    std::string type;
    std::vector<long> sizes;
    // In file order. Double holds every int32 and float exactly, so tests can compare with plain
    // equality.
    std::vector<double> values;
};

// The caller must make sure that data holds count * sizeof(T) bytes, as nothing is checked here.
// Bytes are taken in the host's order.
template <class T> std::vector<double> Widen(const char* data, std::size_t count)
{
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        T v;
        // Copied rather than read through a T pointer, since data need not be aligned for T.
        std::memcpy(&v, data + i * sizeof(T), sizeof(T));
        values[i] = static_cast<double>(v);
    }
    return values;
}

// Little-endian raw voxels of the named type.
inline std::vector<double> DecodeVoxels(const std::string& type, const char* data, std::size_t bytes, std::size_t count)
{
    // Each size must equal that of the type Widen is given beside it: the length check below
    // relies on it to keep Widen inside the buffer.
    const struct
    {
        const char* name;
        std::size_t size;
        std::vector<double> (*widen)(const char*, std::size_t);
    } table[] = {{"char", 1, Widen<int8_t>},  {"uchar", 1, Widen<uint8_t>}, {"short", 2, Widen<int16_t>},
                 {"int", 4, Widen<int32_t>},  {"float", 4, Widen<float>},   {"double", 8, Widen<double>}};
    for (const auto& entry : table)
        if (type == entry.name)
        {
            // Six short voxels need 12 bytes. Fewer is a failure, while extra bytes after the
            // voxels are ignored.
            if (bytes < count * entry.size)
            {
                ADD_FAILURE() << "voxel data too short: " << bytes << " bytes";
                return {};
            }
            return entry.widen(data, count);
        }
    ADD_FAILURE() << "unknown voxel type " << type;
    return {};
}

// The sizes {3, 2, 1} give 6. An empty list gives 1, the empty product.
inline std::size_t VoxelCount(const std::vector<long>& sizes)
{
    std::size_t count = 1;
    for (long s : sizes)
        count *= static_cast<std::size_t>(s);
    return count;
}

inline Volume ReadNifti(const std::string& path)
{
    Volume volume;
    // The second argument asks niftilib to load the voxels as well as the header.
    nifti_image* image = nifti_image_read(path.c_str(), 1);
    if (image == nullptr)
    {
        ADD_FAILURE() << "niftilib cannot read " << path;
        return volume;
    }
    const struct
    {
        int code;
        const char* name;
    } types[] = {{DT_INT8, "char"},   {DT_UINT8, "uchar"},   {DT_INT16, "short"},
                 {DT_INT32, "int"},   {DT_FLOAT32, "float"}, {DT_FLOAT64, "double"}};
    for (const auto& t : types)
        if (image->datatype == t.code)
            volume.type = t.name;
    if (volume.type.empty())
        volume.type = "datatype " + std::to_string(image->datatype);
    // dim[0] holds the number of dimensions, so the sizes start at index 1.
    for (int d = 1; d <= image->ndim; ++d)
        volume.sizes.push_back(image->dim[d]);
    // Only a type found in the table can be decoded; the "datatype" prefix marks the others.
    if (!volume.type.empty() && volume.type.compare(0, 8, "datatype") != 0)
        volume.values = DecodeVoxels(volume.type, static_cast<const char*>(image->data),
                                     image->nvox * image->nbyper, image->nvox);
    // The values were copied out by Widen, so the image can go.
    nifti_image_free(image);
    return volume;
}

// Header lines up to the end of the header, the voxel bytes after it.
struct TextHeader
{
    std::vector<std::string> lines;
    std::string data;
};

// An empty lastLinePrefix means the header ends at the first blank line; otherwise it ends at the
// first line that starts with the prefix. That ending line is not kept. "type: short\n\nAB" with
// an empty prefix gives the one line "type: short" and the data "AB".
inline TextHeader SplitHeader(const std::string& content, const std::string& lastLinePrefix)
{
    TextHeader header;
    std::size_t start = 0;
    while (start < content.size())
    {
        const std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            break;
        const std::string line = content.substr(start, end - start);
        // Moved past the newline before the end test, so that data begins exactly at the first
        // voxel byte. The search stops there too, as voxel bytes may contain newlines.
        start = end + 1;
        if (lastLinePrefix.empty() ? line.empty() : line.compare(0, lastLinePrefix.size(), lastLinePrefix) == 0)
        {
            header.data = content.substr(start);
            return header;
        }
        header.lines.push_back(line);
    }
    ADD_FAILURE() << "no end of header";
    return header;
}

// The key includes its separator: "sizes: " on the line "sizes: 3 2 1" gives "3 2 1". The first
// match wins, and a missing key gives an empty string.
inline std::string Field(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& line : lines)
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
    return "";
}

// Stops at the first text that is not a number; empty text gives an empty list.
inline std::vector<long> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<long> numbers;
    long n;
    while (in >> n)
        numbers.push_back(n);
    return numbers;
}

// A format's name of a voxel type, and the system's.
struct TypeName
{
    const char* format;
    const char* name;
};

// The volume a text header describes: its type under typeKey ("<format>
// <type>" when the type is none of types), its sizes under sizesKey, and the
// voxels after it.
inline Volume VolumeOf(const TextHeader& header, const std::string& format, const std::string& typeKey,
                       const std::string& sizesKey, const std::vector<TypeName>& types)
{
    Volume volume;
    const std::string type = Field(header.lines, typeKey);
    // Set first as the fallback, then replaced if the type is in the table. The prefix still being
    // there later means that the type was not found.
    volume.type = format + " " + type;
    for (const TypeName& t : types)
        if (type == t.format)
            volume.type = t.name;
    volume.sizes = Numbers(Field(header.lines, sizesKey));
    if (volume.type.compare(0, format.size() + 1, format + " ") != 0)
        volume.values =
            DecodeVoxels(volume.type, header.data.data(), header.data.size(), VoxelCount(volume.sizes));
    return volume;
}

inline Volume ReadNrrd(const std::string& path)
{
    const TextHeader header = SplitHeader(ReadFile(path), "");
    EXPECT_EQ(Field(header.lines, "encoding: "), "raw");
    const std::string endian = Field(header.lines, "endian: ");
    // The endian line may be absent, since byte order means nothing for one-byte voxels.
    EXPECT_TRUE(endian.empty() || endian == "little") << endian;
    return VolumeOf(header, "nrrd", "type: ", "sizes: ",
                    {{"signed char", "char"}, {"unsigned char", "uchar"}, {"short", "short"}, {"int", "int"},
                     {"float", "float"}, {"double", "double"}});
}

inline Volume ReadMetaImage(const std::string& path)
{
    // LOCAL says that the voxels follow in the same file, so this reader suits .mha outputs and
    // not a header with a separate raw file.
    const TextHeader header = SplitHeader(ReadFile(path), "ElementDataFile = LOCAL");
    EXPECT_EQ(Field(header.lines, "BinaryDataByteOrderMSB = "), "False");
    // DecodeVoxels takes plain bytes, so compressed voxels would be misread.
    EXPECT_EQ(Field(header.lines, "CompressedData = "), "False");
    return VolumeOf(header, "meta", "ElementType = ", "DimSize = ",
                    {{"MET_CHAR", "char"}, {"MET_UCHAR", "uchar"}, {"MET_SHORT", "short"}, {"MET_INT", "int"},
                     {"MET_FLOAT", "float"}, {"MET_DOUBLE", "double"}});
}

inline Volume ReadOutput(const std::string& path)
{
    // Only the part after the last dot counts, so out.nii.gz would be taken for MetaImage, as is
    // every extension not named below. The path must contain a dot, or substr throws.
    const std::string extension = path.substr(path.rfind('.'));
    if (extension == ".nii")
        return ReadNifti(path);
    if (extension == ".nrrd")
        return ReadNrrd(path);
    return ReadMetaImage(path);
}

// These serve both as -t values and as Volume::type, so a new name also needs a row in
// DecodeVoxels and in the type table of each reader.
inline const std::vector<std::string> kVoxelTypes = {"char", "uchar", "short", "int", "float", "double"};
inline const std::vector<std::string> kFormats = {".nii", ".nrrd", ".mha"};

class SorvaneTest : public TempDirTest
{
  protected:
    // Every run is ended after two minutes, so that a hang fails the test.
    ProgramRun Run(const std::vector<std::string>& args, RunLimits limits = {120, -1})
    {
        // The program is given the test's directory, so tests pass bare file names and look for
        // the results through Path.
        const ProgramRun run = RunProgram(SORVANE_PROGRAM, args, dir, limits);
        EXPECT_FALSE(run.timedOut) << "sorvane did not end";
        return run;
    }

    // The names in the working directory, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // A directory iterator has no set order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A MetaImage header and its raw file of 3 x 2 x 1 voxels.
    template <class T>
    void WriteMetaImage(const std::string& name, const std::string& elementType, const std::vector<T>& values,
                        const std::string& dimensions = "NDims = 3\nDimSize = 3 2 1\nElementSpacing = 1 1 2\n")
    {
        // The element type must match T, and the dimensions must multiply to values.size();
        // neither is checked. The header finds its voxels by the bare raw file name, so both files
        // must stay in one directory.
        Write(name + ".mhd", "ObjectType = Image\n" + dimensions +
                                 "Offset = 1 2 3\nElementType = " + elementType +
                                 "\nElementByteOrderMSB = False\nElementDataFile = " + name + ".raw\n");
        Write(name + ".raw", std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)));
    }

    // Converts and reads the output back; the run must succeed quietly.
    Volume Convert(const std::string& input, const std::string& output, const std::vector<std::string>& options)
    {
        // The names go first because the program takes its first two arguments as names, whatever
        // they look like.
        std::vector<std::string> args = {input, output};
        args.insert(args.end(), options.begin(), options.end());
        const ProgramRun run = Run(args);
        // Not fatal, so the output is still read after a failed run and may add a failure of its
        // own. Standard error is only shown, not required to be empty.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        return ReadOutput(Path(output));
    }

    static void ExpectFailureReportedByTheLibrary(const ProgramRun& run)
    {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // 25 is the length of the expected first line with its newline. A shorter text just
        // compares unequal.
        EXPECT_EQ(run.err.compare(0, 25, "ExceptionObject caught !\n"), 0) << run.err;
        EXPECT_NE(run.err.find("Description:"), std::string::npos) << run.err;
    }
};

} // namespace zrn_test

#endif
