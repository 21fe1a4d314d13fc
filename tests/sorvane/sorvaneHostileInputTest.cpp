// Broken and hostile inputs, and outputs that cannot be written whole: the
// converter must end with one line and status 1, never hang, allocate what a
// header claims or leave a partial output behind.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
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
                    float voxOffset = 352)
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
        // Converting pair.img writes pair.hdr beside it.
        {"pair.hdr", "pair.img", "pair.img: the written pair.hdr would replace the input pair.hdr"},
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

} // namespace
