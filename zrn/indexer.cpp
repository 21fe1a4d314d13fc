/*
 * Converts between world positions, grid cells and linear cell numbers for a regular voxel grid. A
 * position becomes a cell by clamped division with the voxel size, and the cell becomes a number
 * through two strides; the way back leads from a cell to its centre. The state sits in one heap
 * block that each object owns alone, so copies are deep. The strides are derived from the counts,
 * so code that changes the counts has to refresh them before a linear number is asked for.
 */
#include "indexer.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "velmorCommon.h"

namespace ZRN
{

struct CIndexerPrivacy
{
    Vector3D<unsigned long> gridSize;
    Vector3D<float> dims;
    Vector3D<float> offSets;
    // Strides of the linear number: cells in one z layer and cells in one x row. For a 4 x 3 x 2
    // grid they are 12 and 4, so cell (1, 2, 1) gets 1 * 12 + 2 * 4 + 1 = 21 out of 0..23.
    size_t zOrder = 0;
    size_t yOrder = 0;
    // Set by ReadHeader alone; a grid built through the setters still reports false.
    bool isInitialzed = false;

    void UpdateStrides()
    {
        zOrder = gridSize.x * gridSize.y;
        yOrder = gridSize.x;
    }

    void ReadHeader(const char* mhdFile)
    {
        GetDimsFromMHD(mhdFile, dims);
        GetOffsetFromMHD(mhdFile, offSets);
        GetSizesFromMHD(mhdFile, gridSize);
        UpdateStrides();
        std::cout << "index size: " << gridSize << std::endl;
        std::cout << "index dims: " << dims << std::endl;
        isInitialzed = true;
    }
};

CIndexer::CIndexer() : data(new CIndexerPrivacy)
{
    data->gridSize = 1;
    data->dims = 1;
    data->offSets = 1;
}

CIndexer::CIndexer(const char* mhdFile) : data(new CIndexerPrivacy)
{
    data->ReadHeader(mhdFile);
}

CIndexer::CIndexer(std::string mhdFile) : data(new CIndexerPrivacy)
{
    data->ReadHeader(mhdFile.c_str());
}

CIndexer::CIndexer(const CIndexer& oth) : data(new CIndexerPrivacy(*oth.data)) {}

CIndexer& CIndexer::operator=(const CIndexer& oth)
{
    if (this != &oth)
        *data = *oth.data;
    return *this;
}

CIndexer::~CIndexer()
{
    delete data;
}

bool CIndexer::operator==(const CIndexer& oth) const
{
    // The strides follow from the counts and are not compared; nor is the initialised flag, so a
    // grid set by hand can equal one read from a header.
    return data->gridSize == oth.data->gridSize && data->dims == oth.data->dims
           && data->offSets == oth.data->offSets;
}

bool CIndexer::operator!=(const CIndexer& oth) const
{
    return !(*this == oth);
}

bool CIndexer::IsInitialized() const
{
    return data->isInitialzed;
}

void CIndexer::SetDims(const Vector3D<float>& dims)
{
    data->dims = dims;
}

void CIndexer::SetOffset(const Vector3D<float>& offSets)
{
    data->offSets = offSets;
}

void CIndexer::SetSize(const Vector3D<unsigned long>& size)
{
    data->gridSize = size;
    data->UpdateStrides();
}

void CIndexer::ResetDims(const Vector3D<float>& newDims)
{
    const float oldCounts[3] = {static_cast<float>(data->gridSize.x), static_cast<float>(data->gridSize.y),
                                static_cast<float>(data->gridSize.z)};
    const float oldDims[3] = {data->dims.x, data->dims.y, data->dims.z};
    const float wanted[3] = {newDims.x, newDims.y, newDims.z};
    const double maxCells = 2147483648.0;
    unsigned long counts[3];
    double total = 1;
    for (int a = 0; a < 3; ++a)
    {
        if (!std::isfinite(wanted[a]) || wanted[a] <= 0)
            ExitWithMessage(std::cerr, "ResetDims: voxel size ", newDims, " is not finite and positive");
        // The 0.5 and the later truncation round half up: 181 voxels of size 2 resampled to size 3
        // give 120.67 + 0.5 = 121.17, so 121.
        const double count = static_cast<double>(oldCounts[a] * oldDims[a] / wanted[a]) + 0.5;
        // Written so that NaN fails too. total is the running product of the counts, and nothing
        // in the grid is changed until all three axes have passed.
        if (!(count >= 1) || !((total *= std::floor(count)) <= maxCells))
            ExitWithMessage(std::cerr, "ResetDims: voxel size ", newDims,
                            " gives a grid count below 1 or more than 2147483648 cells");
        counts[a] = static_cast<unsigned long>(count);
    }
    data->gridSize = Vector3D<unsigned long>(counts[0], counts[1], counts[2]);
    data->dims = newDims;
    data->UpdateStrides();
}

void CIndexer::ResetDims(float newRes)
{
    ResetDims(Vector3D<float>(newRes, newRes, newRes));
}

const Vector3D<unsigned long>& CIndexer::GetSize() const
{
    return data->gridSize;
}

const Vector3D<float>& CIndexer::GetDims() const
{
    return data->dims;
}

const Vector3D<float>& CIndexer::GetOffset() const
{
    return data->offSets;
}

size_t CIndexer::GetNumGrids() const
{
    return data->gridSize.x * data->gridSize.y * data->gridSize.z;
}

namespace
{

// Floor of (pos - origin) / size, in single precision, clamped to [0, count - 1]
// before the conversion so that NaN, infinite and huge values stay defined.
inline unsigned long CellOnAxis(float pos, float origin, float size, unsigned long count)
{
    if (!(pos > origin))
        return 0;
    // With origin 0, size 2 and 5 cells, position 3.9 gives floor(1.95) = 1, and position 10 gives
    // 5, which is clamped to cell 4.
    const float cell = std::floor((pos - origin) / size);
    if (!(cell >= 1))
        return 0;
    if (cell >= static_cast<float>(count))
        return count - 1;
    const unsigned long c = static_cast<unsigned long>(cell);
    return c < count ? c : count - 1;
}

} // namespace

Vector3D<unsigned long> CIndexer::GetIndex(const Vector3D<float>& pos) const
{
    const CIndexerPrivacy& d = *data;
    return Vector3D<unsigned long>(CellOnAxis(pos.x, d.offSets.x, d.dims.x, d.gridSize.x),
                                   CellOnAxis(pos.y, d.offSets.y, d.dims.y, d.gridSize.y),
                                   CellOnAxis(pos.z, d.offSets.z, d.dims.z, d.gridSize.z));
}

Vector3D<unsigned long> CIndexer::GetIndex(float* pos) const
{
    return GetIndex(Vector3D<float>(pos[0], pos[1], pos[2]));
}

Vector3D<unsigned long> CIndexer::GetIndex(double* pos) const
{
    return GetIndex(Vector3D<float>(static_cast<float>(pos[0]), static_cast<float>(pos[1]),
                                    static_cast<float>(pos[2])));
}

size_t CIndexer::GetHistIndex(const Vector3D<unsigned long>& idx) const
{
    return idx.z * data->zOrder + idx.y * data->yOrder + idx.x;
}

size_t CIndexer::GetHistIndex(const Vector3D<float>& pos) const
{
    return GetHistIndex(GetIndex(pos));
}

Vector3D<float> CIndexer::GetWorldCood(const Vector3D<unsigned long>& grid) const
{
    const CIndexerPrivacy& d = *data;
    auto centre = [](float origin, float size, unsigned long cell) {
        // Worked in double and rounded once at the end. Origin 10, size 2 and cell 3 give 10 + 2 *
        // 3.5 = 17, which GetIndex maps back to cell 3.
        return static_cast<float>(static_cast<double>(origin)
                                  + static_cast<double>(size) * (static_cast<double>(cell) + 0.5));
    };
    return Vector3D<float>(centre(d.offSets.x, d.dims.x, grid.x), centre(d.offSets.y, d.dims.y, grid.y),
                           centre(d.offSets.z, d.dims.z, grid.z));
}

Vector3D<float> CIndexer::GetWorldCood(const Vector3D<int>& grid) const
{
    // Components must not be negative: the cast would wrap them to huge cell numbers.
    return GetWorldCood(Vector3D<unsigned long>(static_cast<unsigned long>(grid.x), static_cast<unsigned long>(grid.y),
                                                static_cast<unsigned long>(grid.z)));
}

void CIndexer::OutputIndexerAppend(std::string fileName) const
{
    // Taken before the open, which creates a missing file, and before the writes that grow it; a
    // failed write is undone to this size.
    const long long sizeBefore = RegularFileSize(fileName);
    std::ofstream strm(fileName.c_str(), std::ios::out | std::ios::app);
    if (!strm)
        ExitWithMessage(std::cout, "can not open output file :", fileName);
    strm << "################################" << std::endl;
    strm << "dims: " << data->dims << std::endl;
    strm << "sizes: " << data->gridSize << std::endl;
    strm << "offsets: " << data->offSets << std::endl;
    CloseWriteStrmOrExit(strm, fileName, sizeBefore);
}

} // namespace ZRN
