#ifndef SORVANE_VOLUMECHECKS_H
#define SORVANE_VOLUMECHECKS_H

// Checks of a volume file that the image library leaves out: it hangs on some
// broken MetaImage headers, crashes on some MRC headers, allocates whatever a
// header declares and reads truncated or misplaced voxel data as if they were
// complete. Each check returns an empty
// string when the file passes, else the reason in one line (without the file
// name, which the caller puts in front).

#include <string>
#include <vector>

namespace itk
{
class ImageIOBase;
}

// Voxel counts above this are refused before any voxel buffer is allocated.
constexpr unsigned long long kMaxVoxelCount = 1ULL << 31;

// For a name ending ".mhd" or ".mha", scans the header as the library reads
// it ("Key = value" or "Key : value" lines, keys compared exactly, the last
// of a key winning, up to the line of ElementDataFile) and refuses what the
// library would hang on or misread: an NDims that is not a whole number from
// 1 to INT_MAX (the library keeps these fields in an int); a DimSize that is
// not NDims such numbers, or that gives more than one volume of at most three
// dimensions or more than kMaxVoxelCount voxels; an ElementNumberOfChannels
// that is not such a number; a HeaderSize that is not one from -1 to INT_MAX.
// Keys that are missing are left to the library. Other names pass.
std::string CheckMetaImageHeader(const std::string& fileName);

// For a NIfTI or Analyze name (".nii", ".hdr", ".img", also gzipped),
// refuses an s-form or q-form whose 3 x 3 part holds a value beyond 1e30:
// the library's single-precision orientation code never returns on values
// near the float limit. Other names pass.
std::string CheckNiftiHeader(const std::string& fileName);

// For a name ending ".mrc" or ".rec", refuses a negative extended-header
// size, on which the library's reader crashes. Other names pass.
std::string CheckMrcHeader(const std::string& fileName);

// For a name ending ".spr", refuses a Stimulate header whose numDim is not
// a whole number from 1 to 4, or whose dim, origin, fov or interval line does
// not begin with numDim numbers (whole ones from 1 for dim, finite ones
// else): the library leaves the values it cannot read uninitialised.
// Other names, and headers without numDim, pass.
std::string CheckStimulateHeader(const std::string& fileName);

// After the library has read the image information of `fileName` into `io`:
// refuses an image with no axis, an axis of no voxel, more than one volume of
// at most three dimensions (axes beyond the third must be of size 1), or more
// than kMaxVoxelCount voxels; and, where the voxel data lie in a file we can
// locate (MetaImage data files and inline data, NIfTI and Analyze, VTK
// structured points, GIPL, MRC), refuses a data file that exists but is no
// regular file, an offset of the data that is not finite, lies inside the
// header or beyond the end of the file, data that end before the bytes (or,
// for text, the numbers) that the header declares, and inline compressed
// MetaImage data without a CompressedDataSize, which the library fails to
// decompress without a word. Compressed data (gzip, zlib) are counted as they
// decompress, without keeping them.
std::string CheckVolumeInformation(itk::ImageIOBase& io, const std::string& fileName);

// After the library has read the image information of `fileName` into `io`:
// the files that reading its voxels reads, `fileName` first, then the data
// files of MetaImage (one, or the slice files of a list or a numbered
// series), Analyze and NIfTI, detached NRRD and Stimulate headers.
std::vector<std::string> FilesRead(itk::ImageIOBase& io, const std::string& fileName);

#endif
