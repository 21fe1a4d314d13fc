#ifndef ZRN_INDEXER_H
#define ZRN_INDEXER_H

// A regular, axis-aligned voxel grid over world coordinates: maps a point to
// the cell that holds it, a cell to its linear number and to the world
// position of its centre. Defined by a voxel count, a voxel size and an
// origin per axis, normally read from a MetaImage header.

#include <cstddef>
#include <string>

#include "Vector3D.h"

namespace ZRN
{

struct CIndexerPrivacy;

class CIndexer
{
public:
    // Counts, voxel sizes and origin all 1; strides 0; not initialised.
    CIndexer();
    // Reads "ElementSpacing", "Offset" and "DimSize" from the header and
    // prints "index size: " and "index dims: " on the standard output.
    explicit CIndexer(const char* mhdFile);
    explicit CIndexer(std::string mhdFile);
    CIndexer(const CIndexer& oth);
    CIndexer& operator=(const CIndexer& oth);
    ~CIndexer();

    // Counts, voxel sizes and origin exactly equal.
    bool operator==(const CIndexer& oth) const;
    bool operator!=(const CIndexer& oth) const;
    bool IsInitialized() const;

    void SetDims(const Vector3D<float>& dims);
    void SetOffset(const Vector3D<float>& offSets);
    void SetSize(const Vector3D<unsigned long>& size);
    // Resamples the grid to a new voxel size, keeping its extent: new count =
    // count * size / new size, rounded half up. A new size that is not finite
    // and positive, or counts that leave the header's limits, end the process.
    void ResetDims(const Vector3D<float>& newDims);
    void ResetDims(float newRes);

    const Vector3D<unsigned long>& GetSize() const;
    const Vector3D<float>& GetDims() const;
    const Vector3D<float>& GetOffset() const;
    size_t GetNumGrids() const;

    // The cell holding pos: 0 on or below the origin (and for NaN), the last
    // cell at or beyond the far end; a point on an inner boundary belongs to
    // the upper cell.
    Vector3D<unsigned long> GetIndex(const Vector3D<float>& pos) const;
    Vector3D<unsigned long> GetIndex(float* pos) const;
    Vector3D<unsigned long> GetIndex(double* pos) const;
    // x + y * countX + z * countX * countY; no range check.
    size_t GetHistIndex(const Vector3D<unsigned long>& idx) const;
    size_t GetHistIndex(const Vector3D<float>& pos) const;
    // World position of the centre of a cell.
    Vector3D<float> GetWorldCood(const Vector3D<unsigned long>& grid) const;
    Vector3D<float> GetWorldCood(const Vector3D<int>& grid) const;

    // Appends "################################", "dims: ", "sizes: " and
    // "offsets: " lines; a file that cannot be opened ends the process, one
    // that cannot be written is cut back to what it held and ends it too.
    void OutputIndexerAppend(std::string fileName) const;

private:
    CIndexerPrivacy* data;
};

} // namespace ZRN

#endif
