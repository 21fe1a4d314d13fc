#ifndef ZRN_TRISURFACE_H
#define ZRN_TRISURFACE_H

// One subject's triangulated cortical surface: vertices and triangles read
// from a legacy VTK polydata file, per-vertex colours, normals, curvature and
// labels, per-triangle labels, named per-vertex and per-triangle arrays, the
// neighbour lists, breadth-first rings and the edge table.

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Vector3D.h"
#include "triSurfEdge.h"

class vtkPolyData;

namespace ZRN
{

typedef Vector3D<float> VectorType;
typedef Vector3D<int> CellType;
typedef std::list<int> PointIDsType;
typedef std::list<int> CellIDsType;

class CTriSurfacePrivacy;

class CTriSurface
{
  public:
    // Mode of SmoothPointDataScalar.
    enum SmoothType
    {
        Averaging = 0,
        Voting = 1
    };

    // Loads the file; a file that is missing, damaged or holds no points ends
    // the process with a message and status 1.
    CTriSurface(std::string filename);
    // Loads the polydata already read (and checked) from the file, which
    // stays the surface's file name.
    CTriSurface(std::string filename, vtkPolyData* fileData);
    CTriSurface(CTriSurface& mySurface);
    CTriSurface& operator=(const CTriSurface&) = delete;
    ~CTriSurface();

    // ---- saving
    // A file that cannot be created or written ends the process with status 1;
    // a file not written completely is removed.
    void SaveAs(std::string filename);
    void Save();
    void WriteLineBorders(std::vector<bool>& tag, std::string fileName);

    const std::string& GetFileName() const;
    int GetNumOfPoints() const;
    int GetNumOfCells() const;

    // ---- per-vertex and per-triangle data (ids are not tested)
    const VectorType& GetPointCoords(int pointId);
    const VectorType& GetPointNormal(int pointId) const;
    float GetPointCurvature(int pointId);
    const VectorType& GetPointColor(int pointId) const;
    void SetPointColor(int pointId, const VectorType& floatColor);
    std::vector<VectorType>& GetAllPointColor();
    std::vector<VectorType>& GetPointDataColor();
    int GetPointLabel(int pointId);
    void SetPointLabel(int pointId, int label);
    std::vector<int>& GetAllPointLabel();
    std::vector<int>& GetPointDataLabel();
    void GetPointsWithLabel(int label, std::list<int>& targetPoints);
    int GetCellLabel(int cellId);
    void SetCellLabel(int cellId, int label);
    std::vector<int>& GetAllCellLabel();
    std::vector<int>& GetCellDataLable();
    void GetCellsWithLabel(int label, std::list<int>& targetCells);
    const CellType& GetCell(int cellId);
    float GetPointComponent(int pointId, int component);
    void SetPointComponent(int pointId, int component, float componentValue);

    // ---- output flags
    void NeedPointsColor(bool bColor);
    void NeedPointsLabel(bool bLabel);
    void NeedCellsLabel(bool bLabel);
    void NeedPointsNormal(bool bNormal);       // also recomputes the normals from the file
    void NeedPointsNormal(bool bNormal, vtkPolyData* fileData); // from the file's polydata already read
    void NeedPointsCurvature(bool bCurvature); // also recomputes the mean curvature from the file

    // ---- named data
    void AddPointDataScalar(std::vector<float>& src, std::string dataName);
    void AddPointDataVector(std::vector<Vector3D<float>>& src, std::string vectorName);
    void AddCellDataScalar(std::vector<float>& src, std::string dataName);
    void AddCellDataVector(std::vector<Vector3D<float>>& src, std::string vectorName);
    std::vector<float>& GetPointDataScalar(std::string dataName);
    std::vector<Vector3D<float>>& GetPointDataVector(std::string dataName);
    std::vector<float>& GetCellDataScalar(std::string dataName);
    std::vector<Vector3D<float>>& GetCellDataVector(std::string dataName);

    // Text scans of the surface file: skip skipLines lines (-1: one per vertex
    // and triangle), find the first line holding the name, read the values.
    void ReadPointDataScalar(std::string dataName, int skipLines);
    // The same scan over the file's bytes already read.
    void ReadPointDataScalar(std::string dataName, int skipLines, const std::string& fileBytes);
    void ReadCellDataScalar(std::string dataName, int skipLines);
    void ReadPointDataVector(std::string vectorName, int skipLines);
    void ReadCellDataVector(std::string vectorName, int skipLines);
    void ReadPointLabel(std::string dataName, int skipLines);
    void ReadCellLabel(std::string dataName, int skipLines);
    void ReadPointColor(std::string vectorName, int skipLines);

    // ---- topology
    void BuildNeighbors();
    const std::list<int>& GetNeighboringCellsOfPoint(int pointId);
    // Appends the range-ring of pointId: ring 1 in neighbour-list order, then
    // each further ring breadth first; the centre is excluded.
    void GetNeighboringPointsOfPoint(int pointId, std::list<int>& nbrs, int range);
    void GetNeighboringPointsOfPoint(int pointId, std::list<int>& nbrs, std::vector<float>& roiData,
                                     float interestedValue, int range);
    void GetNeighboringPointsOfPoint(int pointId, std::list<int>& nbrs, std::vector<int>& roiData,
                                     int interestedValue, int range);
    void GetNbrsOfPointOnRange(int pointId, std::list<int>& outerNbrs, int range);
    void GetNeighboringPoints(std::list<int>& srcPoints, std::list<int>& nbrs, std::vector<bool>& indicatorROI);
    void GetNeighboringCellsOfPoints(std::list<int>& nbrPoints, std::vector<int>& nbrCells);
    void GetNeighboringCellsOfPoints(std::list<int>& nbrPoints, std::set<int>& nbrCells);
    void GetNeighboringCellsOfPoint(int pointId, std::vector<int>& nbrCells, int range);
    void GetNeighboringCellsOfPoint(int pointId, std::set<int>& nbrCells, int range);

    void BuildEdge();
    int GetNumOfEdges() const;
    CEdgeInfoType& GetEdge(int lineId);
    std::set<int>& GetPointEdges(int pointId);
    std::vector<int>& GetCellEdges(int cellId);

    // ---- geometry
    VectorType GetCellNormal(int cellId);
    float GetCellArea(int cellId);
    float GetCellsTotalArea(const CellIDsType& cellIds);
    float GetCellsTotalArea(int startId, int numOfCells); // triangles startId .. numOfCells - 1
    void WarpPointLabel2CellLabel();
    int FindClosestSurfaceID(VectorType& coord);

    // ---- label and scalar algorithms (need BuildNeighbors)
    // Grows the connected region of roiData[pointId] ring by ring, appending
    // its vertices to groupMembers (pointId first) and each bordering vertex of
    // another value, once, to nbrLabels[its value]. Growth stops between rings
    // once groupMembers holds maxSize entries; a negative maxSize sets no limit.
    void Propagate2All(int pointId, std::list<int>& groupMembers, std::map<int, std::list<int>>& nbrLabels,
                       std::vector<int>& roiData, int maxSize);
    void Propagate2All(int pointId, std::list<int>& groupMembers, std::map<float, std::list<int>>& nbrLabels,
                       std::vector<float>& roiData, int maxSize);
    // Relabels every region of equal point label with fewer than sizeThresh
    // vertices by the label that borders it most.
    void RemoveSmallIsolatedLabeledRegion(int sizeThresh);
    // itN passes: each vertex takes the most frequent label on its outer ring
    // range (labels in 0 .. numBins - 1).
    void SmoothPointLabel(int range, int numBins, int itN);
    // itN passes: each triangle takes the label shared by at least two of its
    // three edge neighbours (builds the edge table).
    void SmoothCellLabelBySimpleMajority(int itN);
    // iterN passes over pattern (one value per vertex) by voting or averaging
    // over the range-ring.
    void SmoothPointDataScalar(std::vector<float>& pattern, int range, SmoothType mode, int iterN);

  private:
    CTriSurfacePrivacy* data;
};

} // namespace ZRN

#endif
