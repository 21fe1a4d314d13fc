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

    // Changes with every edit made by the set's own operations:
    // SetPointCoords, SwapEndians, Translate, ShortenFibers, the resampling and
    // pruning operations and assignment. No two sets, and no two states of
    // one set, share a revision. Writing through the references that GetFiber
    // and GetPointCoords return leaves it as it is: a new revision tells that
    // the set changed, an equal one does not tell that it did not.
    unsigned long long GetRevision() const;

    std::vector<int>& GetFiber(int fiberId); // a bad id ends the process
    float GetFiberLength(int fiberId) const;
    int GetFiberSize(int fiberId) const;
    const std::string& GetFiberName() const;
    // A bad id ends the process. The points lie in one array, in id order:
    // &GetPointCoords(0) + i is &GetPointCoords(i).
    PointCoordType& GetPointCoords(int pointId);
    void SetPointCoords(int pointId, PointCoordType& coords);
    PointCoordType& GetPointColorAscii(int pointId);
    Vector3D<unsigned char>& GetPointColorBinary(int pointId);
    int GetNumFibers();
    int GetNumPoints();

    // Every writer: an output that cannot be opened or written ends the
    // process with status 1; a file not written completely is removed.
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

    // ---- labels, one int per fibre
    // Reads numFibers ints from the block of this set's own ASCII file that
    // follows the first line holding labelName and one more line.
    void ReadFiberLabel(std::string labelName);
    std::vector<int>& GetALLFiberLabel();
    int& GetFiberLabel(int fiberId);
    void SetFiberLabel(int fiberId, int label);
    void SetFiberLabel(std::vector<int>& allLabels); // as many labels as now held

    // ---- editing
    void Translate(float dx, float dy, float dz);
    // Removes n points from each end of every fibre of more than 2n points;
    // the removed points stay in the point list, unused.
    void ShortenFibers(int n);
    void NeedLineColor();
    void SetLineColor(int fiberId, PointCoordType& color);
    // The operations below rebuild the point list from the kept points, in
    // fibre order; labels and line colours keep their old fibre order.
    void ResamplePoints(int resampelDegree); // positions 0, d, ..., (k/d - 1) d of each fibre
    void ResampleLines(int resampelDegree);  // fibres 0, d, 2d, ...
    void RemoveShortFibers(float minFiberLength);

  private:
    CFibersPrivacy* m_data;
};

// What the reading constructor does, without ending the process: true when
// the file reads, else false with the message the constructor would print.
bool CheckFiberFile(const std::string& fileName, std::string& problem);

} // namespace ZRN

#endif
