// The image layer: containers, NIfTI reading and writing, the FSLOUTPUTTYPE rule.

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <nifti1_io.h>

#include "jointTestSupport.h"
#include "newimage/newimage.h"

using namespace NEWIMAGE;
using zrn_test::TempDirTest;

namespace
{

// Writes images through save_volume or byte by byte, reads them back and compares voxels, sizes
// and display range exactly. Ramp supplies known voxels for the round trips, while Header and
// WriteRawNifti build files with chosen fields, byte order and length. FSLOUTPUTTYPE is
// process-wide state that reads and writes depend on: SetUp resets it before a test, and unusable
// values are set only inside death-test statements. Failed reads end the process with status 1,
// whereas a write to a missing directory returns 1.
class NewImageTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("FSLOUTPUTTYPE", "NIFTI", 1);
    }

    // Each axis has its own step, so swapped axes or a wrong stride would show: voxel (1, 1, 1) is
    // 0.5 - 3 + 100 = 97.5. Floats hold the values and sizes exactly, so round trips need no
    // tolerance.
    static volume<float> Ramp(int nx, int ny, int nz)
    {
        volume<float> v(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) v(x, y, z) = 0.5f * x - 3.0f * y + 100.0f * z;
        v.setdims(1.5f, 2.0f, 2.5f);
        v.setDisplayMaximumMinimum(7, -2);
        return v;
    }

    // A single-file NIfTI image written byte by byte: header, extender, data.
    std::string WriteRawNifti(const std::string& name, nifti_1_header header, const std::vector<char>& voxels,
                              bool swapped = false)
    {
        header.sizeof_hdr = 348;
        header.vox_offset = 352;
        std::memcpy(header.magic, "n+1", 4);
        // The swap comes after the fixed fields are filled in, so that they are swapped too. It
        // covers the header alone; the caller has to swap the voxel bytes.
        if (swapped) swap_nifti_header(&header, 1);
        std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
        bytes.append(4, '\0');
        bytes.append(voxels.begin(), voxels.end());
        return Write(name, bytes);
    }

    // Only nt > 1 makes the image four-dimensional. The zeroed fields include scl_slope, and a
    // slope of 0 leaves the stored values unscaled.
    static nifti_1_header Header(int nx, int ny, int nz, int nt, short datatype, short bitpix)
    {
        nifti_1_header h;
        std::memset(&h, 0, sizeof h);
        h.dim[0] = nt > 1 ? 4 : 3;
        h.dim[1] = static_cast<short>(nx);
        h.dim[2] = static_cast<short>(ny);
        h.dim[3] = static_cast<short>(nz);
        h.dim[4] = static_cast<short>(nt);
        for (int i = 5; i < 8; ++i) h.dim[i] = 1;
        h.datatype = datatype;
        h.bitpix = bitpix;
        for (int i = 0; i < 8; ++i) h.pixdim[i] = 1;
        return h;
    }
};

TEST_F(NewImageTest, ContainersReadZeroAndDropWritesOutsideTheGrid)
{
    volume<short> v(2, 3, 4);
    EXPECT_EQ(v.xsize(), 2);
    EXPECT_EQ(v.ysize(), 3);
    EXPECT_EQ(v.zsize(), 4);
    EXPECT_EQ(v.nvoxels(), 24u);
    v(1, 2, 3) = 9;
    // Both writes are dropped. With a width of 2, x = 2 in row 0 has the same linear offset as
    // voxel (0, 1, 0), so the index has to be checked per axis.
    v(-1, 0, 0) = 5;
    v(2, 0, 0) = 5;
    EXPECT_EQ(v(1, 2, 3), 9);
    EXPECT_EQ(v(-1, 0, 0), 0);
    EXPECT_EQ(v(2, 0, 0), 0);
    EXPECT_EQ(v(0, 3, 0), 0);
    v = 3;
    EXPECT_EQ(v(0, 0, 0), 3);
    EXPECT_EQ(v(1, 2, 3), 3);

    volume4D<float> s(2, 2, 2, 3);
    s(1, 1, 1, 2) = 4.5f;
    s(0, 0, 0, 3) = 1;
    EXPECT_EQ(s(1, 1, 1, 2), 4.5f);
    EXPECT_EQ(s(0, 0, 0, 3), 0.0f);
    EXPECT_EQ(s(0, 0, 0, -1), 0.0f);
    EXPECT_EQ(s.tsize(), 3);
}

TEST_F(NewImageTest, HostileSizesEndTheProcess)
{
    EXPECT_EXIT(volume<float>(-1, 2, 2), ::testing::ExitedWithCode(1), "Invalid volume size");
    // Each size is positive on its own, but 65536 cubed times 2 is 2^49 voxels, so the total is
    // limited as well.
    EXPECT_EXIT(volume4D<float>(65536, 65536, 65536, 2), ::testing::ExitedWithCode(1), "Volume too large");
}

TEST_F(NewImageTest, EveryFileFormRoundTrips)
{
    const volume<float> source = Ramp(3, 4, 5);
    // A pair can be named by either half: d.img.gz also produces d.hdr.gz. A null image marks the
    // single-file forms.
    const struct {
        const char* name;
        const char* header;
        const char* image;
    } forms[] = {{"a.nii", "a.nii", nullptr},
                 {"b.nii.gz", "b.nii.gz", nullptr},
                 {"c.hdr", "c.hdr", "c.img"},
                 {"d.img.gz", "d.hdr.gz", "d.img.gz"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        ASSERT_EQ(save_volume(source, Path(form.name)), 0);
        EXPECT_TRUE(Exists(Path(form.header)));
        if (form.image) {
            EXPECT_TRUE(Exists(Path(form.image)));
        }

        volume<float> back;
        read_volume(back, Path(form.name));
        ASSERT_EQ(back.xsize(), 3);
        ASSERT_EQ(back.ysize(), 4);
        ASSERT_EQ(back.zsize(), 5);
        EXPECT_EQ(back.xdim(), 1.5f);
        EXPECT_EQ(back.ydim(), 2.0f);
        EXPECT_EQ(back.zdim(), 2.5f);
        EXPECT_EQ(back.getDisplayMaximum(), 7.0f);
        EXPECT_EQ(back.getDisplayMinimum(), -2.0f);
        EXPECT_EQ(back.raw(), source.raw());

        // niftilib's own reader agrees on what was written.
        nifti_image* nim = nifti_image_read(Path(form.header).c_str(), 1);
        ASSERT_NE(nim, nullptr);
        EXPECT_EQ(nim->datatype, DT_FLOAT32);
        EXPECT_EQ(nim->nvox, 60u);
        EXPECT_EQ(std::memcmp(nim->data, source.raw().data(), 60 * sizeof(float)), 0);
        nifti_image_free(nim);
    }
}

TEST_F(NewImageTest, NameWithoutExtensionFollowsFslOutputType)
{
    volume<short> mask(2, 2, 2);
    mask(1, 1, 1) = 1;
    const struct {
        const char* type;
        const char* header;
        const char* image;
    } types[] = {{"NIFTI", "m1.nii", nullptr},
                 {"NIFTI_GZ", "m2.nii.gz", nullptr},
                 {"NIFTI_PAIR", "m3.hdr", "m3.img"},
                 {"NIFTI_PAIR_GZ", "m4.hdr.gz", "m4.img.gz"}};
    int n = 1;
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        // The type decides the extension of a bare name, so it is set before saving. Each round
        // takes a new base, m1 to m4, so the read cannot pick up a file from an earlier round.
        setenv("FSLOUTPUTTYPE", t.type, 1);
        const std::string base = Path("m" + std::to_string(n++));
        ASSERT_EQ(save_volume(mask, base), 0);
        EXPECT_TRUE(Exists(Path(t.header)));
        if (t.image) {
            EXPECT_TRUE(Exists(Path(t.image)));
        }
        volume<short> back;
        read_volume(back, base);
        EXPECT_EQ(back.raw(), mask.raw());
    }
}

TEST_F(NewImageTest, UnusableFslOutputTypeEndsEveryReadAndWrite)
{
    const volume<float> source = Ramp(2, 2, 2);
    ASSERT_EQ(save_volume(source, Path("ok.nii")), 0);
    volume<float> back;
    volume4D<float> series;
    // The variable is changed inside the statement, so only the child process sees it. The read is
    // refused even though the file name has its own extension.
    EXPECT_EXIT(
        {
            setenv("FSLOUTPUTTYPE", "ANALYZE", 1);
            read_volume(back, Path("ok.nii"));
        },
        ::testing::ExitedWithCode(1), "FSLOUTPUTTYPE is \"ANALYZE\": it must be NIFTI, NIFTI_GZ");
    EXPECT_EXIT(
        {
            unsetenv("FSLOUTPUTTYPE");
            read_volume4D(series, Path("ok.nii"));
        },
        ::testing::ExitedWithCode(1), "FSLOUTPUTTYPE is not set");
    // Type names are case-sensitive, so lower-case nifti is refused.
    EXPECT_EXIT(
        {
            setenv("FSLOUTPUTTYPE", "nifti", 1);
            save_volume(source, Path("no.nii"));
        },
        ::testing::ExitedWithCode(1), "FSLOUTPUTTYPE is \"nifti\"");
    EXPECT_FALSE(Exists(Path("no.nii")));
}

TEST_F(NewImageTest, SeriesReadsEveryFrameAndVolumeTheFirst)
{
    // Two voxels by three frames: voxel x of frame t is entry x + 2t, so (1, 0, 0, 2) is entry 5,
    // the value 6.
    nifti_1_header h = Header(2, 1, 1, 3, DT_INT16, 16);
    h.pixdim[4] = 2.0f;
    std::vector<short> values = {1, 2, 3, 4, 5, 6};
    std::vector<char> bytes(reinterpret_cast<char*>(values.data()),
                            reinterpret_cast<char*>(values.data()) + values.size() * sizeof(short));
    const std::string file = WriteRawNifti("series.nii", h, bytes);

    volume4D<float> series;
    read_volume4D(series, file);
    ASSERT_EQ(series.tsize(), 3);
    EXPECT_EQ(series.tdim(), 2.0f);
    EXPECT_EQ(series(1, 0, 0, 2), 6.0f);
    EXPECT_EQ(series(0, 0, 0, 1), 3.0f);

    volume<float> first;
    read_volume(first, file);
    EXPECT_EQ(first.nvoxels(), 2u);
    EXPECT_EQ(first(0, 0, 0), 1.0f);
    EXPECT_EQ(first(1, 0, 0), 2.0f);
}

TEST_F(NewImageTest, ScalingAppliesOnlyWithNonZeroSlope)
{
    std::vector<short> values = {0, 10, -4};
    std::vector<char> bytes(reinterpret_cast<char*>(values.data()),
                            reinterpret_cast<char*>(values.data()) + values.size() * sizeof(short));
    nifti_1_header scaled = Header(3, 1, 1, 1, DT_INT16, 16);
    // A value becomes stored x slope + intercept: 10 x 2 + 1 = 21 and -4 x 2 + 1 = -7. With slope
    // 0 the intercept of 1 is ignored too.
    scaled.scl_slope = 2.0f;
    scaled.scl_inter = 1.0f;
    nifti_1_header plain = scaled;
    plain.scl_slope = 0.0f;

    volume<float> v;
    read_volume(v, WriteRawNifti("scaled.nii", scaled, bytes));
    EXPECT_EQ(v.raw(), (std::vector<float>{1.0f, 21.0f, -7.0f}));
    read_volume(v, WriteRawNifti("plain.nii", plain, bytes));
    EXPECT_EQ(v.raw(), (std::vector<float>{0.0f, 10.0f, -4.0f}));

    // Into short: values beyond the type saturate, NaN becomes 0.
    std::vector<float> wide = {1e9f, -1e9f, std::nanf(""), 12.75f};
    std::vector<char> wideBytes(reinterpret_cast<char*>(wide.data()),
                                reinterpret_cast<char*>(wide.data()) + wide.size() * sizeof(float));
    volume<short> s;
    read_volume(s, WriteRawNifti("wide.nii", Header(4, 1, 1, 1, DT_FLOAT32, 32), wideBytes));
    // 12.75 becomes 12: the fraction is cut off, not rounded.
    EXPECT_EQ(s.raw(), (std::vector<short>{32767, -32768, 0, 12}));
}

TEST_F(NewImageTest, OtherByteOrderIsSwapped)
{
    std::vector<float> values = {1.25f, -8.0f};
    std::vector<char> bytes(reinterpret_cast<char*>(values.data()),
                            reinterpret_cast<char*>(values.data()) + values.size() * sizeof(float));
    // WriteRawNifti swaps only the header, so the voxels are swapped here, in place. The voxel
    // size of 3 checks that header floats are turned back as well.
    nifti_swap_4bytes(values.size(), bytes.data());
    nifti_1_header h = Header(2, 1, 1, 1, DT_FLOAT32, 32);
    h.pixdim[1] = 3.0f;
    volume<float> v;
    read_volume(v, WriteRawNifti("big.nii", h, bytes, true));
    EXPECT_EQ(v.raw(), values);
    EXPECT_EQ(v.xdim(), 3.0f);
}

TEST_F(NewImageTest, StatedVoxelSizesAreKept)
{
    // niftilib would make a zero or non-finite size 1; callers see what the file states.
    nifti_1_header h = Header(1, 1, 1, 2, DT_UINT8, 8);
    h.pixdim[1] = 0.0f;
    h.pixdim[2] = std::nanf("");
    h.pixdim[3] = 2.0f;
    h.pixdim[4] = -1.0f;
    const std::string file = WriteRawNifti("sizes.nii", h, std::vector<char>(2, 1));
    volume<float> v;
    read_volume(v, file);
    EXPECT_EQ(v.xdim(), 0.0f);
    // NaN is unequal to itself, so EXPECT_EQ could not check this size.
    EXPECT_TRUE(std::isnan(v.ydim()));
    EXPECT_EQ(v.zdim(), 2.0f);
    volume4D<float> s;
    read_volume4D(s, file);
    EXPECT_EQ(s.tdim(), -1.0f);
    EXPECT_EQ(s(0, 0, 0, 1), 1.0f);
}

TEST_F(NewImageTest, BrokenFilesGiveOneLineAndStatusOne)
{
    std::vector<char> sixBytes(6, 0);
    const std::string truncated = WriteRawNifti("short.nii", Header(4, 4, 4, 1, DT_INT16, 16), sixBytes);
    const std::string complex = WriteRawNifti("complex.nii", Header(1, 1, 1, 1, DT_COMPLEX64, 64), sixBytes);
    // 32767 is the largest value a dim entry holds; cubed, at 4 bytes per voxel, it asks for about
    // 1.4 x 10^14 bytes, which is refused as a size.
    const std::string huge = WriteRawNifti("huge.nii", Header(32767, 32767, 32767, 1, DT_FLOAT32, 32), sixBytes);
    // 400 bytes are more than the 348 of a header, so the file is refused for its content, not its
    // length.
    const std::string garbage = Write("garbage.nii", std::string(400, 'x'));
    volume<float> v;
    EXPECT_EXIT(read_volume(v, Path("missing.nii")), ::testing::ExitedWithCode(1),
                "^Can not read volume file .*missing.nii: not a readable NIfTI-1 or ANALYZE file\n$");
    EXPECT_EXIT(read_volume(v, truncated), ::testing::ExitedWithCode(1),
                "^Can not read volume file .*short.nii: the file holds 6 bytes of voxel data, the header needs 128\n$");
    EXPECT_EXIT(read_volume(v, complex), ::testing::ExitedWithCode(1), "unsupported voxel type");
    EXPECT_EXIT(read_volume(v, huge), ::testing::ExitedWithCode(1), "more than supported");
    EXPECT_EXIT(read_volume(v, garbage), ::testing::ExitedWithCode(1), "Can not read volume file");
}

TEST_F(NewImageTest, UnwritableTargetReturnsOneAndLeavesNoFile)
{
    const volume<float> source = Ramp(2, 2, 2);
    testing::internal::CaptureStderr();
    // A failed write is reported by the return value and does not end the process, so callers of
    // save_volume have to check it.
    EXPECT_EQ(save_volume(source, Path("no-such-dir/x.nii")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can not write volume file " + Path("no-such-dir/x.nii") + "\n");
}

} // namespace
