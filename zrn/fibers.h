#ifndef ZRN_FIBERS_H
#define ZRN_FIBERS_H

// One subject's fibre tracts: the points, per fibre the ordered ids of its
// points (head first), per-point float and byte colours. Reads and writes
// legacy VTK polydata itself (ASCII, or BINARY with big-endian values; the
// classic cell layout and the OFFSETS / CONNECTIVITY one of current VTK).

#include <list>
#include <set>
#include <string>
#include <vector>

#include "Vector3D.h"

namespace ZRN
{

typedef Vector3D<float> PointCoordType;

class CFibersPrivacy;

class CFibers
{
  public:
    // Reads the file; a missing, truncated or inconsistent file ends the
    // process with a message and status 1.
    CFibers(std::string fileName);
    CFibers(const CFibers& other);
    CFibers& operator=(const CFibers& other);
    ~CFibers();

    // Reverses the 4 bytes of every coordinate and every point id in place.
    void SwapEndians();

    std::vector<int>& GetFiber(int fiberId); // a bad id ends the process
    float GetFiberLength(int fiberId) const;
    int GetFiberSize(int fiberId) const;
    const std::string& GetFiberName() const;
    PointCoordType& GetPointCoords(int pointId); // a bad id ends the process
    void SetPointCoords(int pointId, PointCoordType& coords);
    PointCoordType& GetPointColorAscii(int pointId);
    Vector3D<unsigned char>& GetPointColorBinary(int pointId);
    int GetNumFibers();
    int GetNumPoints();

    // Writes the listed fibres (in list order, repetitions kept) with their
    // points renumbered from 0.
    void SaveFibers(std::list<int>& fiberIds, std::string fileName, bool toAscii);
    void SaveAllFibers(std::string fileName, bool toAscii);
    void SaveFibersWithLabel(std::string fileName, int label);
    void IsSwapNeeded(bool swap);
    // BINARY subsets.
    void SaveFibers(std::set<int>& fiberIds, std::string fileName);
    void SaveFibers(const std::set<int>& fiberIds, std::string fileName);
    void SaveFibers(const std::vector<int>& fiberIds, std::string fileName);

    // Mean distance between consecutive points of fibre 0, cached.
    float GetResolution();

  private:
    CFibersPrivacy* m_data;
};

// What the reading constructor does, without ending the process: true when
// the file reads, else false with the message the constructor would print.
bool CheckFiberFile(const std::string& fileName, std::string& problem);

} // namespace ZRN

#endif
