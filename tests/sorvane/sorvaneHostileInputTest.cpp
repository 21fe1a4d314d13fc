// Broken and hostile inputs, and outputs that cannot be written whole: the
// converter must end with one line and status 1, never hang, allocate what a
// header claims or leave a partial output behind.

#include <cstdio> // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <zlib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nifti1.h>

#include "sorvaneTestSupport.h"
#include "support/fullFileSystem.h"

using namespace zrn_test;

namespace
{

// 16 x 16 x 4 short voxels of no pattern that compresses well.
std::vector<int16_t> Voxels()
{
    std::vector<int16_t> values(16 * 16 * 4);
    std::uint32_t state = 12345;
    for (int16_t& v : values)
    {
        state = state * 1103515245u + 12345u;
        v = static_cast<int16_t>(state >> 16);
    }
    return values;
}

std::vector<double> Widened(const std::vector<int16_t>& values)
{
    return std::vector<double>(values.begin(), values.end());
}

std::string Bytes(const std::vector<int16_t>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(int16_t));
}

std::string ZlibCompressed(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                        data.size(), 6),
              Z_OK);
    out.resize(size);
    return out;
}

const char* const kNumbers = "a whole number from 1 to 2147483647";

// A greyscale JPEG of `width` x `height` pixels, written by libjpeg.
void WriteGrayJpeg(const std::string& path, std::vector<unsigned char> pixels, int width, int height)
{
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&compressor, file);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 1;
    compressor.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&compressor);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height)
    {
        JSAMPROW row = &pixels[compressor.next_scanline * static_cast<std::size_t>(width)];
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    ASSERT_EQ(std::fclose(file), 0);
}

// The pixels of a greyscale JPEG as libjpeg decodes them.
std::vector<double> ReadGrayJpeg(const std::string& path)
{
    std::vector<double> values;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        ADD_FAILURE() << "cannot open " << path;
        return values;
    }
    jpeg_decompress_struct decompressor{};
    jpeg_error_mgr errors{};
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    jpeg_stdio_src(&decompressor, file);
    jpeg_read_header(&decompressor, TRUE);
    jpeg_start_decompress(&decompressor);
    std::vector<unsigned char> row(decompressor.output_width * decompressor.output_components);
    while (decompressor.output_scanline < decompressor.output_height)
    {
        JSAMPROW rows = row.data();
        jpeg_read_scanlines(&decompressor, &rows, 1);
        values.insert(values.end(), row.begin(), row.end());
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    std::fclose(file);
    return values;
}

void AppendLittleEndian(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// An uncompressed 8-bit BMP with a grey palette, rows from the bottom up, as
// the format stores them (`width` a multiple of 4, so rows need no padding).
void WriteGrayBmp(const std::string& path, const std::vector<unsigned char>& pixels, int width, int height)
{
    const std::uint32_t dataStart = 14 + 40 + 256 * 4;
    std::string bytes = "BM";
    AppendLittleEndian(bytes, dataStart + static_cast<std::uint32_t>(pixels.size()), 4);
    AppendLittleEndian(bytes, 0, 4);
    AppendLittleEndian(bytes, dataStart, 4);
    for (const std::uint32_t field : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        AppendLittleEndian(bytes, field, 4);
    AppendLittleEndian(bytes, 1, 2); // planes
    AppendLittleEndian(bytes, 8, 2); // bits per pixel
    for (const std::uint32_t field : {0u, static_cast<std::uint32_t>(pixels.size()), 2835u, 2835u, 256u, 0u})
        AppendLittleEndian(bytes, field, 4);
    for (std::uint32_t grey = 0; grey < 256; ++grey)
        AppendLittleEndian(bytes, grey * 0x010101u, 4);
    for (int row = height - 1; row >= 0; --row)
        bytes.append(reinterpret_cast<const char*>(&pixels[static_cast<std::size_t>(row) * width]), width);
    WriteFile(path, bytes);
}

// Where the value of the NewSubfileType entry of the first directory of a
// little-endian TIFF file lies.
std::size_t SubfileTypeValueAt(const std::string& tiff)
{
    auto read = [&tiff](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size && at + i < tiff.size(); ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(tiff[at + i])) << (8 * i);
        return value;
    };
    const std::size_t directory = read(4, 4);
    for (std::size_t entry = 0; entry < read(directory, 2); ++entry)
        if (read(directory + 2 + 12 * entry, 2) == 254)
            return directory + 2 + 12 * entry + 8;
    ADD_FAILURE() << "no NewSubfileType entry";
    return 0;
}

class SorvaneHostileInputTest : public SorvaneTest
{
  protected:
    // A MetaImage header of short voxels with the given dimension fields,
    // over "data.raw" (.mhd) or inline data (.mha).
    void WriteShortHeader(const std::string& name, const std::string& fields, const std::string& data)
    {
        const bool inline_ = name.substr(name.size() - 4) == ".mha";
        Write(name, "ObjectType = Image\n" + fields + "ElementType = MET_SHORT\nElementDataFile = " +
                        (inline_ ? "LOCAL\n" + data : "data.raw\n"));
        if (!inline_)
            Write("data.raw", data);
    }

    // A NIfTI-1 single file of short voxels with the given sizes and data,
    // which begin at byte 352 whatever voxOffset says.
    void WriteNifti(const std::string& name, const std::vector<short>& sizes, const std::string& data,
                    float voxOffset = 352, float srowX1 = 0)
    {
        nifti_1_header header{};
        header.sizeof_hdr = 348;
        header.dim[0] = static_cast<short>(sizes.size());
        for (std::size_t axis = 0; axis < 7; ++axis)
            header.dim[axis + 1] = axis < sizes.size() ? sizes[axis] : 1;
        header.datatype = DT_INT16;
        header.bitpix = 16;
        for (float& p : header.pixdim)
            p = 1;
        header.vox_offset = voxOffset;
        header.sform_code = 1;
        header.srow_x[0] = header.srow_y[1] = header.srow_z[2] = 1;
        header.srow_x[1] = srowX1;
        std::memcpy(header.magic, "n+1", 4);
        Write(name, std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string(4, '\0') + data);
    }

    void Truncate(const std::string& name, std::uintmax_t bytes) const
    {
        std::filesystem::resize_file(Path(name), std::filesystem::file_size(Path(name)) - bytes);
    }

    // Status 1, nothing on the standard output, the one line "<file>: <reason>".
    static void ExpectRefused(const ProgramRun& run, const std::string& file, const std::string& reason)
    {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, file + ": " + reason + "\n");
    }

    // Refused as truncated: "<file>: voxel data truncated: <dataFile> holds N
    // of the <need> <unit>", N below <need>.
    static void ExpectTruncated(const ProgramRun& run, const std::string& file, const std::string& dataFile,
                                const std::string& ending)
    {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        const std::string start = file + ": voxel data truncated: " + dataFile + " holds ";
        EXPECT_EQ(run.err.compare(0, start.size(), start), 0) << run.err;
        ASSERT_GE(run.err.size(), ending.size() + 1) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - ending.size() - 1), ending + "\n") << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }

    // Converts `input` to MetaImage and returns the voxels read back.
    std::vector<double> ValuesOf(const std::string& input)
    {
        std::filesystem::remove(Path("back.mha"));
        const ProgramRun run = Run({input, "back.mha"});
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadMetaImage(Path("back.mha")).values;
    }
};

TEST_F(SorvaneHostileInputTest, MetaImageHeadersTheLibraryHangsOnOrMisreadsAreRefusedBeforeIt)
{
    const std::string ndims = std::string(" is not ") + kNumbers;
    const std::string dimSize = std::string(" does not hold NDims (3) whole numbers from 1 to 2147483647");
    const struct
    {
        const char* fields;
        std::string reason;
    } cases[] = {
        // The library loops for ever on a negative NDims.
        {"NDims = -3\nDimSize = 4 4 4\n", "NDims = -3" + ndims},
        {" NDims : -3\nDimSize = 4 4 4\n", "NDims = -3" + ndims},
        {"NDims=0\nDimSize = 4 4 4\n", "NDims = 0" + ndims},
        {"NDims = 3x\nDimSize = 4 4 4\n", "NDims = 3x" + ndims},
        {"NDims = 3\nNDims = -3\nDimSize = 4 4 4\n", "NDims = -3" + ndims}, // the last one counts
        {"NDims = 3\nDimSize = -4 4 4\n", "DimSize = -4 4 4" + dimSize},
        {"NDims = 3\nDimSize = 0 4 4\n", "DimSize = 0 4 4" + dimSize},
        {"NDims = 3\nDimSize = 4 4\n", "DimSize = 4 4" + dimSize},
        {"NDims = 3\nDimSize = 4 4 4 7\n", "DimSize = 4 4 4 7" + dimSize},
        {"NDims = 3\nDimSize = 4.5 4 4\n", "DimSize = 4.5 4 4" + dimSize},
        {"NDims = 3\nDimSize = 2147483648 1 1\n", "DimSize = 2147483648 1 1" + dimSize},
        {"NDims = 3\nDimSize = 4 4 4\nElementNumberOfChannels = -1\n",
         std::string("ElementNumberOfChannels = -1 is not ") + kNumbers},
        {"NDims = 3\nDimSize = 4 4 4\nElementNumberOfChannels = 0\n",
         std::string("ElementNumberOfChannels = 0 is not ") + kNumbers},
        {"NDims = 3\nDimSize = 4 4 4\nHeaderSize = -5\n",
         "HeaderSize = -5 is not a whole number from -1 to 2147483647"},
        {"NDims = 3\nDimSize = 4 4 4\nHeaderSize = 100000000000\n",
         "HeaderSize = 100000000000 is not a whole number from -1 to 2147483647"},
    };
    for (const auto& c : cases)
        for (const std::string name : {"in.mhd", "in.mha"})
        {
            SCOPED_TRACE(name + ": " + c.fields);
            WriteShortHeader(name, c.fields, std::string(128, '\1'));
            ExpectRefused(Run({name, "out.nii"}, {30, -1}), name, c.reason);
            EXPECT_FALSE(FileExists(Path("out.nii")));
        }
}

TEST_F(SorvaneHostileInputTest, MoreThanOneVolumeOrTooManyVoxelsAreRefusedBeforeAnyAllocation)
{
    const std::string tooMany = " voxels, more than the 2147483648 that can be converted";
    const std::string data(24, '\0');
    // Headers that once made the converter allocate gigabytes and write them.
    WriteShortHeader("a.mhd", "NDims = 3\nDimSize = 3000 3000 300\n", data);
    ExpectRefused(Run({"a.mhd", "out.nii"}), "a.mhd", "3000 x 3000 x 300 = 2700000000" + tooMany);
    WriteShortHeader("b.mhd", "NDims = 3\nDimSize = 65536 32769 1\n", data);
    ExpectRefused(Run({"b.mhd", "out.nii"}), "b.mhd", "65536 x 32769 x 1 = 2147549184" + tooMany);
    // Exactly the limit passes the count and fails on the data.
    WriteShortHeader("c.mhd", "NDims = 3\nDimSize = 65536 32768 1\n", data);
    ExpectRefused(Run({"c.mhd", "out.nii"}), "c.mhd",
                  "voxel data truncated: data.raw holds 24 of the 4294967296 bytes the header declares");
    WriteNifti("d.nii", {32767, 32767, 32767}, data);
    ExpectRefused(Run({"d.nii", "out.nii"}), "d.nii", "32767 x 32767 x 32767 = 35181150961663" + tooMany);
    Write("e.vtk", "# vtk DataFile Version 3.0\nx\nBINARY\nDATASET STRUCTURED_POINTS\n"
                   "DIMENSIONS 100000 100000 100000\nSPACING 1 1 1\nORIGIN 0 0 0\nPOINT_DATA 64\n"
                   "SCALARS s short 1\nLOOKUP_TABLE default\n" +
                       data);
    ExpectRefused(Run({"e.vtk", "out.nii"}), "e.vtk", "100000 x 100000 x 100000 = 1000000000000000" + tooMany);

    // A fourth axis would be dropped without a word.
    const std::string volumes = " dimensions (4 x 4 x 4 x 2); only images of 1 to 3 dimensions are converted";
    WriteShortHeader("f.mhd", "NDims = 4\nDimSize = 4 4 4 2\n", std::string(256, '\0'));
    ExpectRefused(Run({"f.mhd", "out.nii"}), "f.mhd", "an image of 4" + volumes);
    WriteNifti("g.nii", {4, 4, 4, 2}, std::string(256, '\0'));
    ExpectRefused(Run({"g.nii", "out.nii"}), "g.nii", "an image of 4" + volumes);
    EXPECT_FALSE(FileExists(Path("out.nii")));

    // One volume of any further axes of size 1, and one-dimensional images, convert.
    const std::vector<int16_t> six = {1, -2, 3, -4, 5, -6};
    WriteShortHeader("h.mhd", "NDims = 4\nDimSize = 3 2 1 1\n", Bytes(six));
    EXPECT_EQ(ValuesOf("h.mhd"), Widened(six));
    WriteShortHeader("i.mha", "NDims = 1\nDimSize = 6\n", Bytes(six));
    EXPECT_EQ(ValuesOf("i.mha"), Widened(six));
}

TEST_F(SorvaneHostileInputTest, TruncatedVoxelDataIsRefusedInEveryFormat)
{
    const std::vector<int16_t> voxels = Voxels();
    WriteShortHeader("in.mhd", "NDims = 3\nDimSize = 16 16 4\n", Bytes(voxels));
    const std::string raw = "of the 2048 bytes the header declares";
    const std::string gz = raw + ", once decompressed";
    const struct
    {
        std::string file;     // written from in.mhd
        std::string dataFile; // where its voxels go
        std::string ending;   // of our message; empty where the library itself reports the truncation
    } cases[] = {
        // Each of its own name: reading "x.nii.gz" takes the voxels of an "x.nii" beside it.
        {"a.mhd", "a.raw", raw},         {"b.mha", "b.mha", raw},         {"c.nii", "c.nii", raw},
        {"d.hdr", "d.img", raw},         {"e.nii.gz", "e.nii.gz", gz},    {"f.img.gz", "f.img.gz", gz},
        {"g.vtk", "g.vtk", raw},         {"h.gipl", "h.gipl", raw},       {"i.gipl.gz", "i.gipl.gz", gz},
        {"j.mrc", "j.mrc", raw},         {"k.nrrd", "k.nrrd", ""},        {"l.nhdr", "l.raw", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const ProgramRun written = Run({"in.mhd", c.file});
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(ValuesOf(c.file), Widened(voxels));
        Truncate(c.dataFile, 40);
        const ProgramRun run = Run({c.file, "cut.nii"});
        if (c.ending.empty())
            ExpectFailureReportedByTheLibrary(run);
        else
            ExpectTruncated(run, c.file, c.dataFile, c.ending);
        EXPECT_FALSE(FileExists(Path("cut.nii")));
    }
}

// Voxel data that are not where the header says: a data file that is no
// regular file, an offset that is not finite, lies inside the header or
// beyond the file. The library would read nothing, whatever a device gives,
// or the wrong bytes.
TEST_F(SorvaneHostileInputTest, VoxelDataNotWhereTheHeaderSaysAreRefused)
{
    const std::vector<int16_t> six = {1, -2, 3, -4, 5, -6};
    const std::string fields = "ObjectType = Image\nNDims = 3\nDimSize = 3 2 1\nElementType = MET_SHORT\n";
    std::filesystem::create_directory(Path("sub"));
    Write("six.raw", Bytes(six));
    // Files in the formats whose offsets come from their headers, written
    // whole, then given an offset.
    const std::vector<int16_t> voxels = Voxels();
    WriteShortHeader("in.mhd", "NDims = 3\nDimSize = 16 16 4\n", Bytes(voxels));
    ASSERT_EQ(Run({"in.mhd", "pair.hdr"}).status, 0);
    ASSERT_EQ(Run({"in.mhd", "m.mrc"}).status, 0);
    auto patch = [&](const std::string& name, std::size_t at, const void* value, std::size_t size) {
        std::string content = ReadFile(Path(name));
        content.replace(at, size, static_cast<const char*>(value), size);
        Write(name, content);
    };
    const float negative = -16;
    patch("pair.hdr", 108, &negative, sizeof negative);
    const int32_t extended = -8;
    patch("m.mrc", 92, &extended, sizeof extended);
    WriteNifti("huge.nii", {3, 2, 1}, Bytes(six), 1e30f);
    // (Without a "zipped.nii" beside it, which would be read in its place.)
    WriteNifti("zipped.nii", {3, 2, 1}, Bytes(six), 1e30f);
    const std::string unpacked = ReadFile(Path("zipped.nii"));
    std::filesystem::remove(Path("zipped.nii"));
    gzFile gz = gzopen(Path("zipped.nii.gz").c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, unpacked.data(), static_cast<unsigned>(unpacked.size())),
              static_cast<int>(unpacked.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
    WriteNifti("infinite.nii", {3, 2, 1}, Bytes(six), INFINITY);
    WriteNifti("nan.nii", {3, 2, 1}, Bytes(six), NAN);
    WriteNifti("inside.nii", {3, 2, 1}, Bytes(six), 100);
    WriteNifti("below.nii", {3, 2, 1}, Bytes(six), -5);
    WriteNifti("far.nii", {3, 2, 1}, Bytes(six), 10000);
    // The image library's orientation code never returns on these (half the float limit and more).
    WriteNifti("sform.nii", {3, 2, 2}, Bytes(six) + Bytes(six), 352, 1.7014118e38f);
    WriteNifti("sform-below.nii", {3, 2, 2}, Bytes(six) + Bytes(six), 352, -3e38f);
    Write("dot.mhd", fields + "ElementDataFile = .\n");
    Write("dir.mhd", fields + "ElementDataFile = sub\n");
    Write("device.mhd", fields + "ElementDataFile = /dev/zero\n");
    Write("early.mha", fields + "HeaderSize = 10\nElementDataFile = LOCAL\n" + Bytes(six));
    Write("late.mhd", fields + "HeaderSize = 5000\nElementDataFile = six.raw\n");
    const struct
    {
        std::string input;
        std::string reason;
    } cases[] = {
        {"dot.mhd", "the voxel data file . is not a regular file"},
        {"dir.mhd", "the voxel data file sub is not a regular file"},
        {"device.mhd", "the voxel data file /dev/zero is not a regular file"},
        {"early.mha", "HeaderSize = 10 puts the inline voxel data inside the header, which ends at byte 109"},
        {"late.mhd", "the voxel data begin at byte 5000, beyond the end of six.raw (12 bytes)"},
        {"huge.nii", "vox_offset = 1e+30 lies beyond the end of the 364-byte data file"},
        {"zipped.nii.gz", "vox_offset = 1e+30 is more than the 2147483647 bytes the image library can skip"},
        {"infinite.nii", "vox_offset = inf is not a finite number"},
        {"nan.nii", "vox_offset = nan is not a finite number"},
        {"inside.nii", "vox_offset = 100 lies before the end of the 348-byte header"},
        {"below.nii", "vox_offset = -5 lies before the end of the 348-byte header"},
        {"far.nii", "vox_offset = 10000 lies beyond the end of the 364-byte data file"},
        {"sform.nii", "the s-form matrix holds 1.70141e+38, beyond the 1e+30 the image library's orientation code "
                      "can take"},
        {"sform-below.nii", "the s-form matrix holds -3e+38, beyond the 1e+30 the image library's orientation code "
                            "can take"},
        {"pair.hdr", "vox_offset = -16 is negative"},
        {"m.mrc", "an extended header of -8 bytes puts the voxel data inside the 1024-byte header"},
    };
    const std::vector<std::string> before = Entries();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        ExpectRefused(Run({c.input, "out.nii"}), c.input, c.reason);
        EXPECT_EQ(Entries(), before);
    }
    // The same headers with their voxels where they say convert.
    WriteNifti("right.nii", {3, 2, 1}, Bytes(six));
    EXPECT_EQ(ValuesOf("right.nii"), Widened(six));
    Write("right.mhd", fields + "ElementDataFile = six.raw\n");
    EXPECT_EQ(ValuesOf("right.mhd"), Widened(six));
}

TEST_F(SorvaneHostileInputTest, CompressedAndTextVoxelDataAreCountedToTheEnd)
{
    const std::vector<int16_t> voxels = Voxels();
    const std::string data = Bytes(voxels);
    const std::string fields = "ObjectType = Image\nNDims = 3\nDimSize = 16 16 4\nElementType = MET_SHORT\n";
    const std::string packed = ZlibCompressed(data);
    Write("z.mha", fields + "CompressedData = True\nCompressedDataSize = " + std::to_string(packed.size()) +
                       "\nElementDataFile = LOCAL\n" + packed);
    Write("z.mhd", fields + "CompressedData = True\nElementDataFile = z.zraw\n");
    Write("z.zraw", packed);
    // gzip-encoded NRRD, whose reader notices truncation itself.
    Write("z.nrrd", "NRRD0004\ntype: short\ndimension: 3\nsizes: 16 16 4\nendian: little\nencoding: gzip\n\n");
    gzFile gz = gzopen(Path("z.nrrd").c_str(), "ab");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
    // The voxels as text, eight to a line, the one at `replaced` (if any) as "x".
    auto text = [&](std::size_t replaced) {
        std::string numbers;
        for (std::size_t i = 0; i < voxels.size(); ++i)
            numbers += (i == replaced ? std::string("x") : std::to_string(voxels[i])) + (i % 8 == 7 ? "\n" : " ");
        return numbers;
    };
    const std::string vtkHeader = "# vtk DataFile Version 3.0\nx\nASCII\nDATASET STRUCTURED_POINTS\n"
                                  "DIMENSIONS 16 16 4\nSPACING 1 1 1\nORIGIN 0 0 0\nPOINT_DATA 1024\n"
                                  "SCALARS s short 1\nLOOKUP_TABLE default\n";
    Write("t.mha", fields + "BinaryData = False\nElementDataFile = LOCAL\n" + text(voxels.size()));
    Write("t.vtk", vtkHeader + text(voxels.size()));
    for (const std::string file : {"z.mha", "z.mhd", "z.nrrd", "t.mha", "t.vtk"})
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(ValuesOf(file), Widened(voxels));
    }

    const std::string declared = "of the 2048 bytes the header declares, once decompressed";
    Truncate("z.mha", 10);
    ExpectTruncated(Run({"z.mha", "out.nii"}), "z.mha", "z.mha", declared);
    Truncate("z.zraw", 10);
    ExpectTruncated(Run({"z.mhd", "out.nii"}), "z.mhd", "z.zraw", declared);
    // Without the size of inline compressed data the library decompresses nothing.
    Write("u.mha", fields + "CompressedData = True\nElementDataFile = LOCAL\n" + packed);
    ExpectRefused(Run({"u.mha", "out.nii"}), "u.mha",
                  "inline compressed voxel data without a CompressedDataSize, which the library cannot decompress");
    Truncate("z.nrrd", 10);
    ExpectFailureReportedByTheLibrary(Run({"z.nrrd", "out.nii"}));
    // The last number gone, and a word that is none in the middle.
    Truncate("t.mha", std::to_string(voxels.back()).size() + 1);
    ExpectRefused(Run({"t.mha", "out.nii"}), "t.mha",
                  "voxel data truncated: t.mha holds 1023 of the 1024 numbers the header declares");
    Write("t.vtk", vtkHeader + text(3));
    ExpectRefused(Run({"t.vtk", "out.nii"}), "t.vtk",
                  "voxel data truncated: t.vtk holds 3 of the 1024 numbers the header declares");
    EXPECT_FALSE(FileExists(Path("out.nii")));
}

TEST_F(SorvaneHostileInputTest, AFullDiskLeavesNoOutputAndKeepsAnOlderOne)
{
    WriteShortHeader("in.mhd", "NDims = 3\nDimSize = 16 16 4\n", Bytes(Voxels()));
    for (const std::string output :
         {"out.nii", "out.nii.gz", "out.hdr", "out.mha", "out.mhd", "out.nrrd", "out.nhdr", "out.vtk", "out.gipl"})
    {
        SCOPED_TRACE(output);
        Write(output, "an older output");
        // Files of at most 1 kB: the 2 kB of voxels do not fit.
        const ProgramRun run = Run({"in.mhd", output}, {120, 1024});
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(Entries(), (std::vector<std::string>{"data.raw", "in.mhd", output}));
        EXPECT_EQ(ReadFile(Path(output)), "an older output");
        std::filesystem::remove(Path(output));
    }
    // What the library does not notice, the reading back does.
    const ProgramRun run = Run({"in.mhd", "out.nii"}, {120, 1024});
    EXPECT_EQ(run.err, "out.nii: not written completely: voxel data truncated: out.nii holds 672 of the 2048 bytes "
                       "the header declares\n");
}

// An output that is a device through a link is written to the device, not
// replaced by a staged file: on /dev/full the run fails with one line and the
// link stays. On a full file system nothing is left.
TEST_F(SorvaneHostileInputTest, AnOutputLinkedToDevFullStaysALink)
{
    WriteShortHeader("in.mhd", "NDims = 3\nDimSize = 16 16 4\n", Bytes(Voxels()));
    zrn_test::LinkFile("/dev/full", Path("out.nii"), zrn_test::LinkKind::Symbolic);
    const std::string unreadable = ": not written completely: the image library cannot read it back\n";
    ProgramRun run = Run({"in.mhd", "out.nii"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "out.nii" + unreadable);
    EXPECT_EQ(zrn_test::LinkTarget(Path("out.nii")), "/dev/full");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"data.raw", "in.mhd", "out.nii"}));

    const zrn_test::FullFileSystem full(Path("full"));
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    run = Run({"in.mhd", "full/out.nii"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "full/out.nii" + unreadable);
    EXPECT_EQ(full.Files(), std::vector<std::string>{});
}

TEST_F(SorvaneHostileInputTest, OutputsWithDataFilesMoveIntoPlaceTogether)
{
    const std::vector<int16_t> voxels = Voxels();
    WriteShortHeader("in.mhd", "NDims = 3\nDimSize = 16 16 4\n", Bytes(voxels));
    std::filesystem::create_directory(Path("sub"));
    const struct
    {
        std::string output;
        std::vector<std::string> files;
    } cases[] = {{"out.mhd", {"out.mhd", "out.raw"}},
                 {"out.hdr", {"out.hdr", "out.img"}},
                 {"out.nhdr", {"out.nhdr", "out.raw"}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.output);
        for (int pass = 0; pass < 2; ++pass) // the second one replaces the first
        {
            const ProgramRun run = Run({"in.mhd", "sub/" + c.output});
            EXPECT_EQ(run.status, 0) << run.err;
        }
        std::vector<std::string> inSub;
        for (const auto& entry : std::filesystem::directory_iterator(Path("sub")))
            inSub.push_back(entry.path().filename().string());
        std::sort(inSub.begin(), inSub.end());
        EXPECT_EQ(inSub, c.files);
        EXPECT_EQ(ValuesOf("sub/" + c.output), Widened(voxels));
        std::filesystem::remove_all(Path("sub"));
        std::filesystem::create_directory(Path("sub"));
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"back.mha", "data.raw", "in.mhd", "sub"}));
}

// An output that is the input (under another spelling or through a link), or
// whose written files would replace it, is refused: the input stays as it
// was and nothing else is left behind.
TEST_F(SorvaneHostileInputTest, AnOutputThatIsTheInputIsRefused)
{
    const std::vector<int16_t> voxels = Voxels();
    WriteShortHeader("in.mha", "NDims = 3\nDimSize = 16 16 4\n", Bytes(voxels));
    ASSERT_EQ(Run({"in.mha", "pair.hdr"}).status, 0);
    Link("in.mha", "soft.nii", zrn_test::LinkKind::Symbolic);
    Link("in.mha", "hard.nrrd", zrn_test::LinkKind::Hard);
    const std::string sameFile = " is the same file as the input ";
    const struct
    {
        std::string input;
        std::string output;
        std::string message;
    } cases[] = {
        {"in.mha", "./in.mha", "the output ./in.mha" + sameFile + "in.mha, which it would overwrite"},
        {"in.mha", "soft.nii", "the output soft.nii" + sameFile + "in.mha, which it would overwrite"},
        {"in.mha", "hard.nrrd", "the output hard.nrrd" + sameFile + "in.mha, which it would overwrite"},
        // Converting to pair.img writes pair.hdr beside it.
        {"pair.hdr", "pair.img", "the output pair.img would overwrite pair.img, which the input pair.hdr reads"},
    };
    const std::vector<std::string> before = Entries();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.output);
        const std::string input = ReadFile(Path(c.input));
        const ProgramRun run = Run({c.input, c.output, "-t", "float"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_EQ(ReadFile(Path(c.input)), input);
        EXPECT_EQ(Entries(), before);
    }
}

TEST_F(SorvaneHostileInputTest, StimulateOutputsAreWrittenInPlace)
{
    // Their header names the data file by the path the writer was given.
    const std::vector<int16_t> voxels = Voxels();
    WriteShortHeader("in.mhd", "NDims = 3\nDimSize = 16 16 4\n", Bytes(voxels));
    const ProgramRun run = Run({"in.mhd", "out.spr"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadFile(Path("out.spr")).find("stimFileName: out.sdt\n"), std::string::npos);
    // (Its reader looks for the data of a header named without a directory in "/".)
    EXPECT_EQ(ValuesOf("./out.spr"), Widened(voxels));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"back.mha", "data.raw", "in.mhd", "out.sdt", "out.spr"}));
    // An incomplete one is removed, header and data.
    EXPECT_EQ(Run({"in.mhd", "out.spr"}, {120, 1024}).status, 1);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"back.mha", "data.raw", "in.mhd"}));
}

// Damaged files on which the image library ends the process instead of
// throwing: libpng and vnl abort (a PNG cut inside its header or with a
// damaged header chunk; a spacing that is not finite, as a Bio-Rad lens of 0
// gives), GDCM asserts, the TIFF, LSM and BMP readers write beyond their
// buffer, the JPEG reader crashes on damaged or cut data, and the HDF5
// reader lets the exceptions of its library through. Each is a reading
// failure reported as the library's, and nothing is written.
TEST_F(SorvaneHostileInputTest, DamagedFilesOnWhichTheLibraryEndsTheProcessAreReadingFailures)
{
    std::vector<unsigned char> plane(16 * 16);
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<unsigned char>(i * 37 % 251);
    Write("plane.mha", "ObjectType = Image\nNDims = 2\nDimSize = 16 16\nElementType = MET_UCHAR\n"
                       "ElementDataFile = LOCAL\n" +
                           std::string(plane.begin(), plane.end()));
    Write("stack.mha", "ObjectType = Image\nNDims = 3\nDimSize = 8 8 3\nElementType = MET_UCHAR\n"
                       "ElementDataFile = LOCAL\n" +
                           std::string(plane.begin(), plane.begin() + 192));
    for (const std::string file : {"ok.png", "ok.tif", "ok.lsm", "ok.pic", "ok.h5", "ok.dcm"})
        ASSERT_EQ(Run({file.substr(3) == "png" ? "plane.mha" : "stack.mha", file, "-t", "uchar"}).status, 0) << file;
    WriteGrayJpeg(Path("ok.jpg"), plane, 16, 16);
    WriteGrayBmp(Path("ok.bmp"), plane, 16, 16);
    // Any reader's spacing that is not finite makes vnl abort.
    Write("spacing.vtk", "# vtk DataFile Version 3.0\nx\nBINARY\nDATASET STRUCTURED_POINTS\nDIMENSIONS 2 2 1\n"
                         "SPACING nan 1 1\nORIGIN 0 0 0\nPOINT_DATA 4\nSCALARS s unsigned_char 1\n"
                         "LOOKUP_TABLE default\nabcd");
    const std::string tiff = ReadFile(Path("ok.tif"));
    const std::string lsm = ReadFile(Path("ok.lsm"));
    const std::string jpeg = ReadFile(Path("ok.jpg"));
    const std::string hdf5 = ReadFile(Path("ok.h5"));
    const struct
    {
        std::string file;
        std::string source;
        std::size_t length;             // of the source kept
        std::vector<std::size_t> xored; // bytes of it changed, with `mask`
        unsigned char mask;
    } cases[] = {
        {"spacing.vtk", "spacing.vtk", std::string::npos, {}, 0},
        {"cut-after-signature.png", "ok.png", 8, {}, 0},
        {"cut-in-header.png", "ok.png", 20, {}, 0},
        {"header-type.png", "ok.png", std::string::npos, {12}, 0xff},
        {"header-width.png", "ok.png", std::string::npos, {16}, 0xff},
        {"header-length.png", "ok.png", std::string::npos, {8}, 0x01},
        // The first page's NewSubfileType made a reduced-resolution image.
        {"page-type.tif", "ok.tif", std::string::npos, {SubfileTypeValueAt(tiff)}, 0x01},
        {"page-type.lsm", "ok.lsm", std::string::npos, {SubfileTypeValueAt(lsm)}, 0x01},
        {"lens.pic", "ok.pic", std::string::npos, {64}, 0x01},
        {"cut-scan.jpg", "ok.jpg", jpeg.size() / 2, {}, 0},
        {"marker.jpg", "ok.jpg", std::string::npos, {20}, 0xff},
        // Run-length compression declared over plain pixels.
        {"compression.bmp", "ok.bmp", std::string::npos, {30}, 0x01},
        // Inside the first compressed chunk of voxels.
        {"chunk.h5", "ok.h5", std::string::npos, {hdf5.find("\x78\x5e") + 40}, 0xff},
        {"cut-after-preamble.dcm", "ok.dcm", 132, {}, 0},
        {"element.dcm", "ok.dcm", std::string::npos, {136}, 0xff},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string content = ReadFile(Path(c.source)).substr(0, c.length);
        for (std::size_t at : c.xored)
        {
            ASSERT_LT(at, content.size());
            content[at] = static_cast<char>(content[at] ^ c.mask);
        }
        Write(c.file, content);
        const std::vector<std::string> before = Entries();
        // (After what the library's own libraries print.)
        const ProgramRun run = Run({c.file, "out.nii"}, {30, -1});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        const std::size_t report = run.err.find("ExceptionObject caught !\n");
        EXPECT_NE(report, std::string::npos) << run.err;
        if (report != std::string::npos)
        {
            EXPECT_NE(run.err.find("Description:", report), std::string::npos) << run.err;
        }
        EXPECT_EQ(Entries(), before);
    }
    // The sources themselves convert, the guarded readers to the same voxels.
    for (const std::string file : {"ok.png", "ok.bmp"})
        EXPECT_EQ(ValuesOf(file), ValuesOf("plane.mha")) << file;
    EXPECT_EQ(ValuesOf("ok.jpg"), ReadGrayJpeg(Path("ok.jpg")));
    for (const std::string file : {"ok.tif", "ok.lsm", "ok.pic", "ok.h5", "ok.dcm"})
        EXPECT_EQ(ValuesOf(file), ValuesOf("stack.mha")) << file;
}

// A volume kept in slice files: a list ("LIST" and a name on each line after
// it) or a numbered series ("name%d.raw first last step"). The library goes
// on without the files it cannot find, with voxels it never filled.
TEST_F(SorvaneHostileInputTest, SliceFilesThatAreMissingOrNotAllNamedAreRefused)
{
    const std::vector<int16_t> six = {1, -2, 3, -4, 5, -6};
    const std::string fields = "ObjectType = Image\nNDims = 3\nDimSize = 3 1 2\nElementType = MET_SHORT\n";
    Write("s1.raw", Bytes({1, -2, 3}));
    Write("s2.raw", Bytes({-4, 5, -6}));
    Write("short.raw", Bytes({7, 8}));
    std::filesystem::create_directory(Path("sub"));
    const struct
    {
        std::string dataFile;
        std::string reason; // empty: converts to `six`
    } cases[] = {
        {"LIST\ns1.raw\ns2.raw\n", ""},
        {"LIST 2\ns1.raw\ns2.raw\n", ""},
        {"s%d.raw\n", ""},
        {"s%01d.raw 1 2 1\n", ""},
        {"LIST\n", "ElementDataFile = LIST names 0 of the 2 slice files the volume needs"},
        {"LIST\ns1.raw\n", "ElementDataFile = LIST names 1 of the 2 slice files the volume needs"},
        {"LIST\ns1.raw\nnone.raw\n", "the slice file none.raw does not exist"},
        {"LIST\n s1.raw\ns2.raw\n", "the slice file  s1.raw does not exist"}, // names are taken as they stand
        // The library crashes on an empty line.
        {"LIST\ns1.raw\n\ns2.raw\n", "line 2 after ElementDataFile = LIST names no slice file"},
        {"LIST\ns1.raw s2.raw\n", "ElementDataFile = LIST names 1 of the 2 slice files the volume needs"},
        {"LIST\ns1.raw\nsub\n", "the slice file sub is not a regular file"},
        {"LIST\ns1.raw\nshort.raw\n", "voxel data truncated: short.raw holds 4 of the 6 bytes of a slice file"},
        {"s%d.raw 0 1\n", "the slice file s0.raw does not exist"},
        {"s%d.raw 2\n", "the slice file s3.raw does not exist"},
        {"s%d.raw 1 3\n", "ElementDataFile = s%d.raw 1 3 does not number the 2 slice files the volume needs"},
        // The library divides by the step.
        {"s%d.raw 1 2 0\n", "ElementDataFile = s%d.raw 1 2 0 does not number the 2 slice files the volume needs"},
        {"s%d.raw 2 1\n", "ElementDataFile = s%d.raw 2 1 does not number the 2 slice files the volume needs"},
        // The library hands the name to printf.
        {"s%s%n.raw\n", "ElementDataFile = s%s%n.raw does not number the 2 slice files the volume needs"},
        {"s%d%d.raw\n", "ElementDataFile = s%d%d.raw does not number the 2 slice files the volume needs"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dataFile);
        Write("in.mhd", fields + "ElementDataFile = " + c.dataFile);
        if (c.reason.empty())
            EXPECT_EQ(ValuesOf("in.mhd"), Widened(six));
        else
            ExpectRefused(Run({"in.mhd", "out.nii"}, {30, -1}), "in.mhd", c.reason);
        EXPECT_FALSE(FileExists(Path("out.nii")));
    }
}

// An output whose header or data file is a file that the input reads (its
// data file, a slice file, under another name or through a link) is refused
// before anything is written.
TEST_F(SorvaneHostileInputTest, AnOutputThatWouldWriteAFileTheInputReadsIsRefused)
{
    const std::vector<int16_t> voxels = Voxels();
    const std::string fields = "ObjectType = Image\nNDims = 3\nDimSize = 16 16 4\nElementType = MET_SHORT\n";
    Write("b.raw", Bytes(voxels));
    Write("a.mhd", fields + "ElementDataFile = b.raw\n");
    Write("c.mhd", fields + "ElementDataFile = d.img\n");
    Write("d.img", Bytes(voxels));
    Write("list.mhd", "ObjectType = Image\nNDims = 3\nDimSize = 16 16 2\nElementType = MET_SHORT\n"
                      "ElementDataFile = LIST\nslice1.raw\nslice2.raw\n");
    Write("slice1.raw", Bytes(voxels).substr(0, 512));
    Write("slice2.raw", Bytes(voxels).substr(512, 512));
    ASSERT_EQ(Run({"a.mhd", "pair.hdr"}).status, 0);
    ASSERT_EQ(Run({"a.mhd", "zipped.hdr.gz"}).status, 0);
    ASSERT_EQ(Run({"a.mhd", "detached.nhdr"}).status, 0);
    Link("b.raw", "alias.raw", zrn_test::LinkKind::Symbolic);
    const std::string reads = ", which the input ";
    const struct
    {
        std::string input;
        std::string output;
        std::string message;
    } cases[] = {
        {"a.mhd", "b.mhd", "the output b.mhd would overwrite b.raw" + reads + "a.mhd reads"},
        {"a.mhd", "./b.mhd", "the output ./b.mhd would overwrite b.raw" + reads + "a.mhd reads"},
        {"a.mhd", "alias.mhd", "the output alias.mhd would overwrite b.raw" + reads + "a.mhd reads"},
        {"c.mhd", "d.hdr", "the output d.hdr would overwrite d.img" + reads + "c.mhd reads"},
        {"list.mhd", "slice2.mhd", "the output slice2.mhd would overwrite slice2.raw" + reads + "list.mhd reads"},
        {"pair.img", "pair.hdr", "the output pair.hdr would overwrite pair.hdr" + reads + "pair.img reads"},
        {"pair.hdr", "pair.mhd", ""}, // pair.raw is no file it reads
        {"zipped.hdr.gz", "zipped.img.gz",
         "the output zipped.img.gz would overwrite zipped.img.gz" + reads + "zipped.hdr.gz reads"},
        {"detached.nhdr", "detached.mhd", "the output detached.mhd would overwrite detached.raw" + reads +
                                              "detached.nhdr reads"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input + " " + c.output);
        const std::vector<std::string> before = Entries();
        std::vector<std::string> contents;
        for (const std::string& name : before)
            contents.push_back(std::filesystem::is_regular_file(Path(name)) ? ReadFile(Path(name)) : "");
        const ProgramRun run = Run({c.input, c.output, "-t", "float"}, {30, -1});
        if (c.message.empty())
        {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_EQ(Entries(), before);
        for (std::size_t i = 0; i < before.size(); ++i)
        {
            if (std::filesystem::is_regular_file(Path(before[i])))
            {
                EXPECT_EQ(ReadFile(Path(before[i])), contents[i]) << before[i];
            }
        }
    }
}

// Stimulate header fields that the library cannot read it leaves
// uninitialised: a spacing or a size from whatever the memory held.
TEST_F(SorvaneHostileInputTest, StimulateHeadersWithFieldsTheLibraryCannotReadAreRefused)
{
    const std::vector<int16_t> voxels = Voxels();
    WriteShortHeader("in.mhd", "NDims = 3\nDimSize = 16 16 4\n", Bytes(voxels));
    ASSERT_EQ(Run({"in.mhd", "s.spr"}).status, 0);
    const std::string header = ReadFile(Path("s.spr"));
    const struct
    {
        std::string line;    // of the header, replaced
        std::string by;
        std::string reason;  // empty: converts
    } cases[] = {
        {"interval: 1 1 1", "interval: 1 1 1", ""},
        {"interval: 1 1 1", "interval: \xce 1 1", "interval: \xce 1 1 does not hold numDim (3) finite numbers"},
        {"interval: 1 1 1", "interval: 1 nan 1", "interval: 1 nan 1 does not hold numDim (3) finite numbers"},
        {"fov: 16 16 4", "fov: 16 16", "fov: 16 16 does not hold numDim (3) finite numbers"},
        {"dim: 16 16 4", "dim: 16 x6 4", "dim: 16 x6 4 does not hold numDim (3) whole numbers from 1 to 2147483647"},
        {"numDim: 3", "numDim: -3", "numDim: -3 is not a whole number from 1 to 4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.by);
        std::string changed = header;
        const std::size_t at = changed.find(c.line + "\n");
        ASSERT_NE(at, std::string::npos) << header;
        Write("s.spr", changed.replace(at, c.line.size(), c.by));
        // (Its reader looks for the data of a header named without a directory in "/".)
        if (c.reason.empty())
            EXPECT_EQ(ValuesOf("./s.spr"), Widened(voxels));
        else
            ExpectRefused(Run({"./s.spr", "out.nii"}, {30, -1}), "./s.spr", c.reason);
        EXPECT_FALSE(FileExists(Path("out.nii")));
    }
}

// A run asked to end while the library waits (here on a FIFO given as the
// input) ends as asked and leaves nothing behind, not even the directory it
// stages the output in.
TEST_F(SorvaneHostileInputTest, ATerminatedRunLeavesNothingBehind)
{
    ASSERT_EQ(mkfifo(Path("in.mhd").c_str(), 0600), 0);
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        ExecProgram(SORVANE_PROGRAM, {"in.mhd", "out.nii"});
    }
    ASSERT_GT(pid, 0);
    // Until the directory the output is staged in is there, for at most two seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (Entries().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGTERM);
    int status = 0;
    pid_t waited = 0;
    const auto endDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((waited = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < endDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waited == 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "sorvane did not end";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(Entries(), std::vector<std::string>{"in.mhd"});
}

} // namespace
