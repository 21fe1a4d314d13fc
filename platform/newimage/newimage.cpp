/*
 * Reads NIfTI-1 and ANALYZE images into the volume containers and writes volumes back as NIfTI-1.
 * A read passes through ReadRaw, which checks the header and loads the stored bytes into a
 * RawImage, then ConvertVoxels, which scales each value and fits it to the container's type. A
 * write picks its file names from the ending of the given name or from the environment, fills a
 * header in memory and writes it with the voxels. Failed reads end the process, while a failed
 * write gives status 1 to the caller. The target must be resized before conversion, because voxels
 * are stored by index.
 */
#include "newimage/newimage.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <type_traits>

#include <nifti1_io.h>
#include <znzlib.h>

#include "fatalExit.h"

namespace NEWIMAGE
{
namespace
{

// save_volume writes this struct byte for byte, so padding would shift the fields in the file.
static_assert(sizeof(nifti_1_header) == 348, "NIfTI-1 header must be 348 bytes");

enum class OutputType { Nifti, NiftiGz, NiftiPair, NiftiPairGz };

// The "FSLOUTPUTTYPE" rule: every read or write needs one of the four NIfTI values.
OutputType RequiredOutputType()
{
    // The match below is exact and case-sensitive: "nifti_gz" ends the process just as an unset
    // variable does.
    const char* value = std::getenv("FSLOUTPUTTYPE");
    if (value == nullptr)
        Platform::ExitWithMessage(std::cerr,
                                  "FSLOUTPUTTYPE is not set: it must be NIFTI, NIFTI_GZ, NIFTI_PAIR or NIFTI_PAIR_GZ");
    std::string type(value);
    if (type == "NIFTI") return OutputType::Nifti;
    if (type == "NIFTI_GZ") return OutputType::NiftiGz;
    if (type == "NIFTI_PAIR") return OutputType::NiftiPair;
    if (type == "NIFTI_PAIR_GZ") return OutputType::NiftiPairGz;
    Platform::ExitWithMessage(std::cerr, "FSLOUTPUTTYPE is \"", type,
                              "\": it must be NIFTI, NIFTI_GZ, NIFTI_PAIR or NIFTI_PAIR_GZ");
}

struct QuietNiftiLibrary {
    QuietNiftiLibrary() { nifti_set_debug_level(0); }
};

// The function-local static runs the constructor on the first call only, so repeated reads set the
// library's debug level once. The quietest level keeps its status messages out of the error
// stream, where callers expect a single line.
void SilenceNiftiLibrary()
{
    static QuietNiftiLibrary quiet;
    (void)quiet;
}

// Voxel data of a file as stored, before conversion to the container's type.
struct RawImage {
    // frames is the product of dimensions 4 to 7, or 1 when just the first frame was asked for.
    int nx = 0, ny = 0, nz = 0, frames = 0;
    float dx = 1, dy = 1, dz = 1, dt = 1;
    float calMin = 0, calMax = 0;
    // A slope of 0 means that the stored values are used unscaled.
    float slope = 0, inter = 0;
    int datatype = 0;
    int bytesPerVoxel = 0;
    // After a successful ReadRaw this holds exactly nx * ny * nz * frames * bytesPerVoxel bytes,
    // in the machine's byte order.
    std::vector<unsigned char> bytes;
};

// 0 marks a type that the reader refuses, such as complex or RGB. A type added here needs its own
// case in RawValue, whose default reads unsigned 64-bit integers.
int BytesPerVoxel(int datatype)
{
    switch (datatype) {
    case DT_UINT8:
    case DT_INT8: return 1;
    case DT_INT16:
    case DT_UINT16: return 2;
    case DT_INT32:
    case DT_UINT32:
    case DT_FLOAT32: return 4;
    case DT_FLOAT64:
    case DT_INT64:
    case DT_UINT64: return 8;
    default: return 0;
    }
}

// Frees the niftilib image on every return path of ReadRaw. It must not be copied, since both
// copies would free the same image.
struct NiftiImageOwner {
    nifti_image* image = nullptr;
    ~NiftiImageOwner()
    {
        if (image != nullptr) nifti_image_free(image);
    }
};

// Reads the header through niftilib, checks its sizes, then reads the voxel
// data in chunks, so that memory grows only with what the file really holds.
bool ReadRaw(const std::string& fileName, bool firstFrameOnly, RawImage& raw, std::string& problem)
{
    SilenceNiftiLibrary();
    NiftiImageOwner owner;
    // The 0 asks for the header without the voxel data, so nothing large is allocated before the
    // sizes are checked.
    owner.image = nifti_image_read(fileName.c_str(), 0);
    nifti_image* nim = owner.image;
    if (nim == nullptr) {
        problem = "not a readable NIfTI-1 or ANALYZE file";
        return false;
    }
    if (nim->nifti_type == NIFTI_FTYPE_ASCII) {
        problem = "ASCII NIfTI files are not supported";
        return false;
    }
    raw.bytesPerVoxel = BytesPerVoxel(nim->datatype);
    if (raw.bytesPerVoxel == 0) {
        problem = std::string("unsupported voxel type ") + nifti_datatype_string(nim->datatype);
        return false;
    }
    const int sizes[7] = {nim->nx, nim->ny, nim->nz, nim->nt, nim->nu, nim->nv, nim->nw};
    unsigned long long frames = 1;
    // Dimensions 4 to 7 fold into one frame count: 10 time points by 3 components give 30 frames.
    // Testing the limit after each factor keeps the product within 64 bits, as both factors of the
    // next step are then at most 2^31.
    for (int axis = 0; axis < 7; ++axis) {
        if (sizes[axis] < 1) {
            problem = "dimension " + std::to_string(axis + 1) + " is " + std::to_string(sizes[axis]);
            return false;
        }
        if (axis >= 3) {
            frames *= static_cast<unsigned long long>(sizes[axis]);
            if (frames > kMaxVoxels) {
                problem = "too many frames";
                return false;
            }
        }
    }
    unsigned long long voxels3 = static_cast<unsigned long long>(nim->nx) * nim->ny * nim->nz;
    // The first frame comes first in the file, so reading one frame's worth of bytes is enough.
    // The limit on the frame count has already been applied to the whole file.
    if (firstFrameOnly) frames = 1;
    // The order matters: the second product is formed only when voxels3 is at most 2^31, so it
    // stays within 2^62 and cannot wrap round to a small, acceptable number.
    if (voxels3 > kMaxVoxels || voxels3 * frames > kMaxVoxels) {
        problem = "the header declares " + std::to_string(nim->nx) + " x " + std::to_string(nim->ny) + " x " +
                  std::to_string(nim->nz) + " x " + std::to_string(frames) + " voxels, more than supported";
        return false;
    }
    if (nim->iname == nullptr || nim->iname_offset < 0) {
        problem = "no voxel data file";
        return false;
    }
    // For example, 64 x 64 x 30 voxels of 16 bits in one frame need 122880 * 2 = 245760 bytes.
    const std::size_t needed = static_cast<std::size_t>(voxels3 * frames) * raw.bytesPerVoxel;

    znzFile file = znzopen(nim->iname, "rb", nifti_is_gzfile(nim->iname));
    if (znz_isnull(file)) {
        problem = std::string("can not open voxel data file ") + nim->iname;
        return false;
    }
    // The test is for a negative result because a successful seek in a gzipped file returns the
    // new position, not 0. The offset counts uncompressed bytes.
    if (znzseek(file, nim->iname_offset, SEEK_SET) < 0) {
        znzclose(file);
        problem = "voxel data offset beyond the file";
        return false;
    }
    // 16 MiB a step: 40 MiB of data are read as 16, 16 and 8. A header that declares far more than
    // the file holds costs at most one chunk beyond the real data.
    const std::size_t chunk = std::size_t(1) << 24;
    std::size_t got = 0;
    raw.bytes.clear();
    while (got < needed) {
        std::size_t want = std::min(chunk, needed - got);
        raw.bytes.resize(got + want);
        std::size_t read = znzread(raw.bytes.data() + got, 1, want, file);
        got += read;
        // A short read means the end of the data or an error. Without this exit the loop would
        // repeat forever once reads return 0.
        if (read < want) break;
    }
    znzclose(file);
    if (got < needed) {
        problem = "the file holds " + std::to_string(got) + " bytes of voxel data, the header needs " +
                  std::to_string(needed);
        raw.bytes.clear();
        return false;
    }
    // Swapping waits until the data are complete, so that no value is cut in two. One-byte values
    // have no byte order.
    if (nim->byteorder != nifti_short_order() && raw.bytesPerVoxel > 1)
        nifti_swap_Nbytes(needed / raw.bytesPerVoxel, raw.bytesPerVoxel, raw.bytes.data());

    raw.nx = nim->nx;
    raw.ny = nim->ny;
    raw.nz = nim->nz;
    raw.frames = static_cast<int>(frames);
    // niftilib replaces a zero or non-finite voxel size by 1; the sizes the
    // file states are kept, so that callers can refuse unusable ones.
    float stated[5] = {0, nim->dx, nim->dy, nim->dz, nim->dt};
    int swapped = 0;
    if (nifti_1_header* header = nifti_read_header(nim->fname, &swapped, 0)) {
        for (int axis = 1; axis <= 4 && axis <= header->dim[0]; ++axis) stated[axis] = header->pixdim[axis];
        // The header comes from niftilib's malloc and belongs to the caller.
        std::free(header);
    }
    raw.dx = stated[1];
    raw.dy = stated[2];
    raw.dz = stated[3];
    raw.dt = stated[4];
    raw.calMin = nim->cal_min;
    raw.calMax = nim->cal_max;
    raw.slope = nim->scl_slope;
    raw.inter = nim->scl_inter;
    raw.datatype = nim->datatype;
    return true;
}

// Converting an out-of-range double is undefined in C++, so the limits are tested first. For
// short, 40000 becomes 32767, -2.9 becomes -2 and NaN becomes 0. For float, values beyond the
// range become infinities, and NaN fails both comparisons and passes through.
template <class T> T SaturatingCast(double value)
{
    if constexpr (std::is_floating_point<T>::value) {
        if (value > static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::infinity();
        // The lower bound is the negated max, because min() of a floating-point type is its
        // smallest positive normal value.
        if (value < -static_cast<double>(std::numeric_limits<T>::max())) return -std::numeric_limits<T>::infinity();
        return static_cast<T>(value);
    } else {
        if (std::isnan(value)) return T(0);
        if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        return static_cast<T>(value);
    }
}

// memcpy avoids the alignment and aliasing rules that a cast of the byte pointer would break.
// index counts values, not bytes.
template <class Stored> double StoredValue(const unsigned char* bytes, std::size_t index)
{
    Stored value;
    std::memcpy(&value, bytes + index * sizeof(Stored), sizeof(Stored));
    return static_cast<double>(value);
}

// A double holds each of these types exactly except 64-bit integers beyond 2^53, which are
// rounded. The default case is reached for DT_UINT64, as ReadRaw has refused every type that
// BytesPerVoxel does not list.
double RawValue(const RawImage& raw, std::size_t index)
{
    const unsigned char* b = raw.bytes.data();
    switch (raw.datatype) {
    case DT_UINT8: return StoredValue<unsigned char>(b, index);
    case DT_INT8: return StoredValue<signed char>(b, index);
    case DT_INT16: return StoredValue<short>(b, index);
    case DT_UINT16: return StoredValue<unsigned short>(b, index);
    case DT_INT32: return StoredValue<int>(b, index);
    case DT_UINT32: return StoredValue<unsigned int>(b, index);
    case DT_FLOAT32: return StoredValue<float>(b, index);
    case DT_FLOAT64: return StoredValue<double>(b, index);
    case DT_INT64: return StoredValue<long long>(b, index);
    default: return StoredValue<unsigned long long>(b, index);
    }
}

// out must already have at least as many elements as raw has values, because it is written by
// index and not grown.
template <class T> void ConvertVoxels(const RawImage& raw, std::vector<T>& out)
{
    const std::size_t count = raw.bytes.size() / raw.bytesPerVoxel;
    const bool scaled = raw.slope != 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        double value = RawValue(raw, i);
        // Scaling is done in double and before the cast, so saturation applies to the final value:
        // a stored 100 with slope 0.5 and intercept 10 gives 60. With slope 0 the intercept is
        // ignored too.
        if (scaled) value = value * raw.slope + raw.inter;
        out[i] = SaturatingCast<T>(value);
    }
}

// The general template has no definition, so saving a volume of another voxel type fails at link
// time until a specialization is added.
template <class T> int DataTypeOf();
template <> int DataTypeOf<float>() { return DT_FLOAT32; }
template <> int DataTypeOf<short>() { return DT_INT16; }

bool EndsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

struct OutputNames {
    std::string header;
    std::string image; // empty for a single file
    bool compressed = false;
};

// A known ending overrides the type from the environment, and either half of a pair names both:
// "a.img" gives "a.hdr" and "a.img". Any other name is kept whole, so "a.b" with NIFTI_GZ becomes
// "a.b.nii.gz".
OutputNames ChooseOutputNames(const std::string& fileName, OutputType type)
{
    static const struct {
        const char* ending;
        bool pair;
        bool compressed;
    } kKnown[] = {{".nii.gz", false, true}, {".hdr.gz", true, true}, {".img.gz", true, true},
                  {".nii", false, false},   {".hdr", true, false},   {".img", true, false}};
    std::string base = fileName;
    bool pair = type == OutputType::NiftiPair || type == OutputType::NiftiPairGz;
    bool compressed = type == OutputType::NiftiGz || type == OutputType::NiftiPairGz;
    for (const auto& known : kKnown) {
        if (EndsWith(fileName, known.ending)) {
            base = fileName.substr(0, fileName.size() - std::strlen(known.ending));
            pair = known.pair;
            compressed = known.compressed;
            break;
        }
    }
    OutputNames names;
    names.compressed = compressed;
    const std::string gz = compressed ? ".gz" : "";
    if (pair) {
        names.header = base + ".hdr" + gz;
        names.image = base + ".img" + gz;
    } else {
        names.header = base + ".nii" + gz;
    }
    return names;
}

// An empty volume has no data to write and counts as success. The item size of 1 makes the
// returned count a number of bytes.
bool WriteAll(znzFile file, const void* data, std::size_t size)
{
    return size == 0 || znzwrite(data, 1, size, file) == size;
}

} // namespace

std::size_t CheckedVoxelCount(long long x, long long y, long long z, long long t)
{
    if (x < 0 || y < 0 || z < 0 || t < 0)
        Platform::ExitWithMessage(std::cerr, "Invalid volume size ", x, " x ", y, " x ", z, " x ", t);
    unsigned long long product = 1;
    for (long long size : {x, y, z, t}) {
        // A zero size settles the result at once, and also keeps the division below from meeting a
        // zero product.
        if (size == 0) return 0;
        // Dividing the limit avoids an overflow in the product. For 2048 x 2048 x z, the product
        // so far is 2^22 and the quotient 512, so z = 512 is accepted and 513 refused.
        if (static_cast<unsigned long long>(size) > kMaxVoxels / product)
            Platform::ExitWithMessage(std::cerr, "Volume too large: ", x, " x ", y, " x ", z, " x ", t,
                                      " voxels");
        product *= static_cast<unsigned long long>(size);
    }
    return static_cast<std::size_t>(product);
}

template <class T> int read_volume(volume<T>& target, const std::string& fileName)
{
    // The value does not affect reading; the call is made for its check, which ends the process
    // when the variable is unusable.
    RequiredOutputType();
    RawImage raw;
    std::string problem;
    if (!ReadRaw(fileName, true, raw, problem))
        Platform::ExitWithMessage(std::cerr, "Can not read volume file ", fileName, ": ", problem);
    // This gives the voxel vector its final length, which ConvertVoxels relies on.
    target.reinitialize(raw.nx, raw.ny, raw.nz);
    target.setdims(raw.dx, raw.dy, raw.dz);
    target.setDisplayMaximumMinimum(raw.calMax, raw.calMin);
    ConvertVoxels(raw, target.raw());
    return 0;
}

// Works like read_volume but keeps every frame, with dimensions 5 to 7 folded into the time axis.
// The display range is not carried over, as volume4D has no place for it.
template <class T> int read_volume4D(volume4D<T>& target, const std::string& fileName)
{
    RequiredOutputType();
    RawImage raw;
    std::string problem;
    if (!ReadRaw(fileName, false, raw, problem))
        Platform::ExitWithMessage(std::cerr, "Can not read volume file ", fileName, ": ", problem);
    target.reinitialize(raw.nx, raw.ny, raw.nz, raw.frames);
    target.setdims(raw.dx, raw.dy, raw.dz, raw.dt);
    ConvertVoxels(raw, target.raw());
    return 0;
}

template <class T> int save_volume(const volume<T>& source, const std::string& fileName)
{
    // The environment variable is checked even when the name's ending decides the form.
    OutputNames names = ChooseOutputNames(fileName, RequiredOutputType());
    const bool pair = !names.image.empty();

    nifti_1_header header;
    // Zeroed fields carry meaning: orientation codes of 0 state no orientation, and a slope of 0
    // makes a reader take the values unscaled.
    std::memset(&header, 0, sizeof header);
    header.sizeof_hdr = 348;
    header.regular = 'r';
    header.dim[0] = 3;
    // Clamping keeps the conversion to short in range. A clamped header is never written, because
    // the size test below returns before any file is opened.
    header.dim[1] = static_cast<short>(std::min(source.xsize(), SHRT_MAX));
    header.dim[2] = static_cast<short>(std::min(source.ysize(), SHRT_MAX));
    header.dim[3] = static_cast<short>(std::min(source.zsize(), SHRT_MAX));
    for (int axis = 4; axis < 8; ++axis) header.dim[axis] = 1;
    header.datatype = static_cast<short>(DataTypeOf<T>());
    header.bitpix = static_cast<short>(8 * sizeof(T));
    header.pixdim[0] = 1.0f;
    header.pixdim[1] = source.xdim();
    header.pixdim[2] = source.ydim();
    header.pixdim[3] = source.zdim();
    for (int axis = 4; axis < 8; ++axis) header.pixdim[axis] = 1.0f;
    // In a single file the voxels follow the 348-byte header and the 4 extender bytes; in a pair
    // they start the image file.
    header.vox_offset = pair ? 0.0f : 352.0f;
    header.cal_max = source.getDisplayMaximum();
    header.cal_min = source.getDisplayMinimum();
    header.xyzt_units = NIFTI_UNITS_MM;
    std::memcpy(header.magic, pair ? "ni1" : "n+1", 4);

    if (source.xsize() > SHRT_MAX || source.ysize() > SHRT_MAX || source.zsize() > SHRT_MAX) {
        std::cerr << "Can not write volume file " << names.header << ": sizes beyond the NIfTI-1 limit" << std::endl;
        return 1;
    }

    // A first byte of 0 says that no header extensions follow.
    const char extender[4] = {0, 0, 0, 0};
    const std::vector<T>& voxels = source.raw();
    const std::size_t dataBytes = voxels.size() * sizeof(T);
    bool ok = false;
    znzFile headerFile = znzopen(names.header.c_str(), "wb", names.compressed);
    if (!znz_isnull(headerFile)) {
        ok = WriteAll(headerFile, &header, sizeof header) && WriteAll(headerFile, extender, sizeof extender);
        if (ok && !pair) ok = WriteAll(headerFile, voxels.data(), dataBytes);
        // Closing flushes buffered data, so a full disk may show up only here. The close stands
        // left of && so that it also runs after a failed write.
        ok = (Xznzclose(&headerFile) == 0) && ok;
    }
    if (ok && pair) {
        ok = false;
        znzFile imageFile = znzopen(names.image.c_str(), "wb", names.compressed);
        if (!znz_isnull(imageFile)) {
            ok = WriteAll(imageFile, voxels.data(), dataBytes);
            ok = (Xznzclose(&imageFile) == 0) && ok;
        }
    }
    // A partial result is removed, so that a later read does not pick up a header without its
    // voxels.
    if (!ok) {
        std::remove(names.header.c_str());
        if (pair) std::remove(names.image.c_str());
        std::cerr << "Can not write volume file " << names.header << std::endl;
        return 1;
    }
    return 0;
}

// The template bodies are in this source file, so other sources can link only to the types
// instantiated here. A 4-D series can be read as float alone.
template int read_volume<float>(volume<float>&, const std::string&);
template int read_volume<short>(volume<short>&, const std::string&);
template int read_volume4D<float>(volume4D<float>&, const std::string&);
template int save_volume<float>(const volume<float>&, const std::string&);
template int save_volume<short>(const volume<short>&, const std::string&);

} // namespace NEWIMAGE
