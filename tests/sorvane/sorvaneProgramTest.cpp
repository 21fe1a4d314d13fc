// The volume converter run as users run it, on small volumes the tests write.
// NIfTI outputs are read back with niftilib, NRRD and MetaImage outputs by
// their documented headers.

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nifti1_io.h>

#include "programRun.h"
#include "sorvaneOptions.h"

using program_test::FileExists;
using program_test::ProgramRun;
using program_test::ReadFile;

namespace
{

// A volume as read back: the voxel type in the system's names, the sizes and
// every value widened to double.
struct Volume
{
    std::string type;
    std::vector<long> sizes;
    std::vector<double> values;
};

template <class T> std::vector<double> Widen(const char* data, std::size_t count)
{
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        T v;
        std::memcpy(&v, data + i * sizeof(T), sizeof(T));
        values[i] = static_cast<double>(v);
    }
    return values;
}

// Little-endian raw voxels of the named type.
std::vector<double> DecodeVoxels(const std::string& type, const char* data, std::size_t bytes, std::size_t count)
{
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

std::size_t VoxelCount(const std::vector<long>& sizes)
{
    std::size_t count = 1;
    for (long s : sizes)
        count *= static_cast<std::size_t>(s);
    return count;
}

Volume ReadNifti(const std::string& path)
{
    Volume volume;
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
    for (int d = 1; d <= image->ndim; ++d)
        volume.sizes.push_back(image->dim[d]);
    if (!volume.type.empty() && volume.type.compare(0, 8, "datatype") != 0)
        volume.values = DecodeVoxels(volume.type, static_cast<const char*>(image->data),
                                     image->nvox * image->nbyper, image->nvox);
    nifti_image_free(image);
    return volume;
}

// Header lines up to the end of the header, the voxel bytes after it.
struct TextHeader
{
    std::vector<std::string> lines;
    std::string data;
};

TextHeader SplitHeader(const std::string& content, const std::string& lastLinePrefix)
{
    TextHeader header;
    std::size_t start = 0;
    while (start < content.size())
    {
        const std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            break;
        const std::string line = content.substr(start, end - start);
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

std::string Field(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& line : lines)
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
    return "";
}

std::vector<long> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<long> numbers;
    long n;
    while (in >> n)
        numbers.push_back(n);
    return numbers;
}

Volume ReadNrrd(const std::string& path)
{
    const TextHeader header = SplitHeader(ReadFile(path), "");
    EXPECT_EQ(Field(header.lines, "encoding: "), "raw");
    const std::string endian = Field(header.lines, "endian: ");
    EXPECT_TRUE(endian.empty() || endian == "little") << endian;
    const struct
    {
        const char* nrrd;
        const char* name;
    } types[] = {{"signed char", "char"}, {"unsigned char", "uchar"}, {"short", "short"},
                 {"int", "int"},          {"float", "float"},         {"double", "double"}};
    Volume volume;
    const std::string type = Field(header.lines, "type: ");
    volume.type = "nrrd " + type;
    for (const auto& t : types)
        if (type == t.nrrd)
            volume.type = t.name;
    volume.sizes = Numbers(Field(header.lines, "sizes: "));
    if (volume.type.compare(0, 5, "nrrd ") != 0)
        volume.values =
            DecodeVoxels(volume.type, header.data.data(), header.data.size(), VoxelCount(volume.sizes));
    return volume;
}

Volume ReadMetaImage(const std::string& path)
{
    const TextHeader header = SplitHeader(ReadFile(path), "ElementDataFile = LOCAL");
    EXPECT_EQ(Field(header.lines, "BinaryDataByteOrderMSB = "), "False");
    EXPECT_EQ(Field(header.lines, "CompressedData = "), "False");
    const struct
    {
        const char* meta;
        const char* name;
    } types[] = {{"MET_CHAR", "char"}, {"MET_UCHAR", "uchar"}, {"MET_SHORT", "short"},
                 {"MET_INT", "int"},   {"MET_FLOAT", "float"}, {"MET_DOUBLE", "double"}};
    Volume volume;
    const std::string type = Field(header.lines, "ElementType = ");
    volume.type = "meta " + type;
    for (const auto& t : types)
        if (type == t.meta)
            volume.type = t.name;
    volume.sizes = Numbers(Field(header.lines, "DimSize = "));
    if (volume.type.compare(0, 5, "meta ") != 0)
        volume.values =
            DecodeVoxels(volume.type, header.data.data(), header.data.size(), VoxelCount(volume.sizes));
    return volume;
}

Volume ReadOutput(const std::string& path)
{
    const std::string extension = path.substr(path.rfind('.'));
    if (extension == ".nii")
        return ReadNifti(path);
    if (extension == ".nrrd")
        return ReadNrrd(path);
    return ReadMetaImage(path);
}

const std::vector<std::string> kVoxelTypes = {"char", "uchar", "short", "int", "float", "double"};
const std::vector<std::string> kFormats = {".nii", ".nrrd", ".mha"};

class SorvaneTest : public program_test::ProgramTest
{
  protected:
    ProgramRun Run(const std::vector<std::string>& args) { return program_test::RunProgram(SORVANE_PROGRAM, args, dir); }

    // A MetaImage header and its raw file of 3 x 2 x 1 voxels.
    template <class T>
    void WriteMetaImage(const std::string& name, const std::string& elementType, const std::vector<T>& values,
                        const std::string& dimensions = "NDims = 3\nDimSize = 3 2 1\nElementSpacing = 1 1 2\n")
    {
        Write(name + ".mhd", "ObjectType = Image\n" + dimensions +
                                 "Offset = 1 2 3\nElementType = " + elementType +
                                 "\nElementByteOrderMSB = False\nElementDataFile = " + name + ".raw\n");
        Write(name + ".raw", std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)));
    }

    // Converts and reads the output back; the run must succeed quietly.
    Volume Convert(const std::string& input, const std::string& output, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {input, output};
        args.insert(args.end(), options.begin(), options.end());
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        return ReadOutput(Path(output));
    }

    static void ExpectFailureReportedByTheLibrary(const ProgramRun& run)
    {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.compare(0, 25, "ExceptionObject caught !\n"), 0) << run.err;
        EXPECT_NE(run.err.find("Description:"), std::string::npos) << run.err;
    }
};

TEST_F(SorvaneTest, EveryVoxelTypeToEveryFormatTruncatesTowardZero)
{
    WriteMetaImage<float>("positive", "MET_FLOAT", {0.7f, 1.5f, 2.9f, 100.99f, 127.4f, 42.0f});
    WriteMetaImage<float>("negative", "MET_FLOAT", {-0.7f, -1.5f, -2.9f, -100.99f, -127.4f, 0.0f});
    const std::vector<double> positiveWhole = {0, 1, 2, 100, 127, 42};
    const std::vector<double> negativeWhole = {0, -1, -2, -100, -127, 0};
    for (const std::string& type : kVoxelTypes)
        for (const std::string& format : kFormats)
        {
            SCOPED_TRACE(type + " " + format);
            const bool whole = type != "float" && type != "double";
            const Volume positive = Convert("positive.mhd", "p" + type + format, {"-t", type});
            EXPECT_EQ(positive.type, type);
            EXPECT_EQ(positive.sizes, (std::vector<long>{3, 2, 1}));
            const std::vector<double> positiveFloats = {0.7f, 1.5f, 2.9f, 100.99f, 127.4f, 42.0f};
            EXPECT_EQ(positive.values, whole ? positiveWhole : positiveFloats);
            if (type == "uchar")
                continue;
            const Volume negative = Convert("negative.mhd", "n" + type + format, {"--type=" + type});
            EXPECT_EQ(negative.type, type);
            const std::vector<double> negativeFloats = {-0.7f, -1.5f, -2.9f, -100.99f, -127.4f, 0.0f};
            EXPECT_EQ(negative.values, whole ? negativeWhole : negativeFloats);
        }
}

TEST_F(SorvaneTest, NarrowIntegerTypesWrapAsTheLibraryCasts)
{
    WriteMetaImage<int16_t>("wide", "MET_SHORT", {-3, 300, 32767, -32768, 0, 255});
    const struct
    {
        const char* type;
        std::vector<double> values;
    } cases[] = {{"char", {-3, 44, -1, 0, 0, -1}},
                 {"uchar", {253, 44, 255, 0, 0, 255}},
                 {"short", {-3, 300, 32767, -32768, 0, 255}},
                 {"double", {-3, 300, 32767, -32768, 0, 255}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        const Volume volume = Convert("wide.mhd", std::string("w") + c.type + ".nii", {"-t", c.type});
        EXPECT_EQ(volume.type, c.type);
        EXPECT_EQ(volume.values, c.values);
    }
}

TEST_F(SorvaneTest, ShortByDefaultAndHelpOrDimensionAfterTheNamesChangeNothing)
{
    WriteMetaImage<float>("in", "MET_FLOAT", {1.9f, -2.5f, 3, 4, 5, 6});
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"-h"}, {"-d", "2"}, {"--help", "-t", "short"}})
    {
        const Volume volume = Convert("in.mhd", "out.nii", options);
        EXPECT_EQ(volume.type, "short");
        EXPECT_EQ(volume.sizes, (std::vector<long>{3, 2, 1}));
        EXPECT_EQ(volume.values, (std::vector<double>{1, -2, 3, 4, 5, 6}));
    }
}

TEST_F(SorvaneTest, ATwoDimensionalInputIsAVolumeOfOneSlice)
{
    WriteMetaImage<uint8_t>("flat", "MET_UCHAR", {1, 2, 3, 4, 5, 6}, "NDims = 2\nDimSize = 3 2\nElementSpacing = 1 1\n");
    const Volume volume = Convert("flat.mhd", "flat.nii", {"-t", "int"});
    EXPECT_EQ(volume.type, "int");
    ASSERT_GE(volume.sizes.size(), 2u);
    EXPECT_EQ(VoxelCount(volume.sizes), 6u);
    EXPECT_EQ(volume.values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SorvaneTest, AnInvalidDataTypeIsReportedBeforeAnyReading)
{
    WriteMetaImage<float>("in", "MET_FLOAT", {1, 2, 3, 4, 5, 6});
    for (const char* type : {"Float", "float ", "", "unsigned char", "int32"})
    {
        const ProgramRun run = Run({"in.mhd", "out.nii", "-t", type});
        EXPECT_EQ(run.status, 1) << type;
        EXPECT_EQ(run.out, "Invalid data type!\n");
        EXPECT_EQ(run.err, SorvaneParser().usage_text());
        EXPECT_FALSE(FileExists(Path("out.nii")));
    }
}

TEST_F(SorvaneTest, LibraryFailuresEndWithItsDescriptionAndStatusOne)
{
    WriteMetaImage<float>("in", "MET_FLOAT", {1, 2, 3, 4, 5, 6});
    Write("garbage.nii", "this is not an image\n");
    // A header whose voxel count cannot be allocated.
    WriteMetaImage<float>("huge", "MET_FLOAT", {1, 2, 3, 4, 5, 6},
                          "NDims = 3\nDimSize = 100000 100000 100000\nElementSpacing = 1 1 1\n");
    std::vector<std::vector<std::string>> cases = {
        {"in.mhd", "out.unknownext"}, // no format for the output name
        {"missing.mhd", "out.nii"},
        {"garbage.nii", "out.nrrd"},
        {"in.mhd", "no/such/dir/out.nrrd"},
        {"in.mhd", "no/such/dir/out.mha"},
        // Options before the names are taken as the names.
        {"-t", "float", "in.mhd", "out.nii"},
    };
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer's allocator ends the process instead of failing.)
    cases.push_back({"huge.mhd", "out.nii"});
#endif
    for (const std::vector<std::string>& args : cases)
    {
        SCOPED_TRACE(args[0] + " " + args[1]);
        ExpectFailureReportedByTheLibrary(Run(args));
    }
    EXPECT_FALSE(FileExists(Path("out.unknownext")));
    EXPECT_FALSE(FileExists(Path("out.nii")));
    EXPECT_FALSE(FileExists(Path("out.nrrd")));
}

TEST_F(SorvaneTest, ANiftiOutputThatCannotBeCreatedIsAFailure)
{
    WriteMetaImage<float>("in", "MET_FLOAT", {1, 2, 3, 4, 5, 6});
    for (const char* output : {"no/such/dir/out.nii", "no/such/dir/out.nii.gz", "no/such/dir/out.hdr"})
    {
        const ProgramRun run = Run({"in.mhd", output});
        EXPECT_EQ(run.status, 1) << output;
        EXPECT_EQ(run.out, "");
        const std::string last = std::string("Can not create file :") + output + "\n";
        ASSERT_GE(run.err.size(), last.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last);
    }
}

TEST_F(SorvaneTest, ArgumentCounts)
{
    const std::string usage = SorvaneParser().usage_text();
    const struct
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, usage},
        {{"-h"}, usage},
        {{"--help"}, usage},
        {{"my-head.nii"}, usage},
        {{"in.nii"}, "error: not enough arguments, use -h for help \n"},
        {{"-t"}, "error: not enough arguments, use -h for help \n"},
        {{"in.nii", "out.nii", "-q"}, "-q: Option doesn't exist!\n"},
        {{"in.nii", "out.nii", "-t"}, "-t: Missing non-optional argument!\n"},
        {{"in.nii", "out.nii", "-d", "three"}, "-d: Couldn't set_value! valstr=\"three\"!\n"},
    };
    for (const auto& c : cases)
    {
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

} // namespace
