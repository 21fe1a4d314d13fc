#ifndef NEWIMAGE_NEWIMAGE_H
#define NEWIMAGE_NEWIMAGE_H

// Image containers and NIfTI-1 readers and writers over niftilib: what the
// joint model and the time-series objects need of a 3-D volume and a 4-D
// series. The system uses voxel sizes and grid offsets only; orientation
// matrices are neither applied nor written.

#include <cstddef>
#include <string>
#include <vector>

namespace NEWIMAGE
{

// Largest number of voxels a container accepts (4-D series included).
constexpr std::size_t kMaxVoxels = std::size_t(1) << 31;

// Ends the process with one line on the error stream when the sizes are
// negative or their product exceeds kMaxVoxels; returns the product.
std::size_t CheckedVoxelCount(long long x, long long y, long long z, long long t);

template <class T> class volume
{
  public:
    volume() = default;
    volume(int x, int y, int z) { reinitialize(x, y, z); }

    // New sizes, every voxel 0; voxel sizes and display range kept.
    void reinitialize(int x, int y, int z)
    {
        std::size_t n = CheckedVoxelCount(x, y, z, 1);
        nx = x;
        ny = y;
        nz = z;
        voxels.assign(n, T(0));
    }

    int xsize() const { return nx; }
    int ysize() const { return ny; }
    int zsize() const { return nz; }
    std::size_t nvoxels() const { return voxels.size(); }

    float xdim() const { return dx; }
    float ydim() const { return dy; }
    float zdim() const { return dz; }
    void setdims(float x, float y, float z)
    {
        dx = x;
        dy = y;
        dz = z;
    }

    void setDisplayMaximumMinimum(float maximum, float minimum)
    {
        displayMax = maximum;
        displayMin = minimum;
    }
    float getDisplayMaximum() const { return displayMax; }
    float getDisplayMinimum() const { return displayMin; }

    bool in_bounds(int x, int y, int z) const
    {
        return x >= 0 && y >= 0 && z >= 0 && x < nx && y < ny && z < nz;
    }

    // Outside the grid a read gives 0 and a write is lost.
    T operator()(int x, int y, int z) const
    {
        return in_bounds(x, y, z) ? voxels[Offset(x, y, z)] : T(0);
    }
    T& operator()(int x, int y, int z)
    {
        if (!in_bounds(x, y, z)) {
            padding = T(0);
            return padding;
        }
        return voxels[Offset(x, y, z)];
    }

    // Every voxel set to value.
    volume& operator=(T value)
    {
        voxels.assign(voxels.size(), value);
        return *this;
    }

    const std::vector<T>& raw() const { return voxels; }
    std::vector<T>& raw() { return voxels; }

  private:
    std::size_t Offset(int x, int y, int z) const
    {
        return std::size_t(x) + std::size_t(nx) * (std::size_t(y) + std::size_t(ny) * std::size_t(z));
    }

    int nx = 0, ny = 0, nz = 0;
    float dx = 1.0f, dy = 1.0f, dz = 1.0f;
    float displayMax = 0.0f, displayMin = 0.0f;
    std::vector<T> voxels;
    T padding = T(0);
};

template <class T> class volume4D
{
  public:
    volume4D() = default;
    volume4D(int x, int y, int z, int t) { reinitialize(x, y, z, t); }

    void reinitialize(int x, int y, int z, int t)
    {
        std::size_t n = CheckedVoxelCount(x, y, z, t);
        nx = x;
        ny = y;
        nz = z;
        nt = t;
        voxels.assign(n, T(0));
    }

    int xsize() const { return nx; }
    int ysize() const { return ny; }
    int zsize() const { return nz; }
    int tsize() const { return nt; }

    float xdim() const { return dx; }
    float ydim() const { return dy; }
    float zdim() const { return dz; }
    float tdim() const { return dt; }
    void setdims(float x, float y, float z, float t)
    {
        dx = x;
        dy = y;
        dz = z;
        dt = t;
    }

    bool in_bounds(int x, int y, int z, int t) const
    {
        return x >= 0 && y >= 0 && z >= 0 && t >= 0 && x < nx && y < ny && z < nz && t < nt;
    }

    // Outside the series a read gives 0 and a write is lost.
    T operator()(int x, int y, int z, int t) const
    {
        return in_bounds(x, y, z, t) ? voxels[Offset(x, y, z, t)] : T(0);
    }
    T& operator()(int x, int y, int z, int t)
    {
        if (!in_bounds(x, y, z, t)) {
            padding = T(0);
            return padding;
        }
        return voxels[Offset(x, y, z, t)];
    }

    const std::vector<T>& raw() const { return voxels; }
    std::vector<T>& raw() { return voxels; }

  private:
    std::size_t Offset(int x, int y, int z, int t) const
    {
        return std::size_t(x) +
               std::size_t(nx) * (std::size_t(y) + std::size_t(ny) * (std::size_t(z) + std::size_t(nz) * std::size_t(t)));
    }

    int nx = 0, ny = 0, nz = 0, nt = 0;
    float dx = 1.0f, dy = 1.0f, dz = 1.0f, dt = 1.0f;
    std::vector<T> voxels;
    T padding = T(0);
};

// Reads a NIfTI-1 or ANALYZE volume (single or paired file, gzipped or not;
// a name without extension is completed as niftilib does). A file holding
// several frames gives its first. Voxel values are scaled by scl_slope and
// scl_inter when the slope is non-zero. Any failure, an unusable
// "FSLOUTPUTTYPE" included, prints one line on the error stream and ends the
// process with status 1. Returns 0.
template <class T> int read_volume(volume<T>& target, const std::string& fileName);
template <class T> int read_volume4D(volume4D<T>& target, const std::string& fileName);

// Writes the volume as NIfTI-1. A name ending in ".nii", ".nii.gz", ".hdr",
// ".img", ".hdr.gz" or ".img.gz" keeps its form; any other name gets the
// extension that "FSLOUTPUTTYPE" selects. Returns 0 on success; 1, after one
// line on the error stream, when the file cannot be written. An unusable
// "FSLOUTPUTTYPE" ends the process with status 1.
template <class T> int save_volume(const volume<T>& source, const std::string& fileName);

} // namespace NEWIMAGE

#endif
