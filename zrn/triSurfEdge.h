#ifndef ZRN_TRISURFEDGE_H
#define ZRN_TRISURFEDGE_H

namespace ZRN
{

// One undirected edge of a triangulated surface: its two vertex ids (smaller
// first once sorted) and the first two triangles that share it. A triangle id
// of -1 means no such triangle: an edge on the border has cellId2 == -1.
class CEdgeInfoType
{
  public:
    int pointId1;
    int pointId2;
    int cellId1;
    int cellId2;

    CEdgeInfoType() : pointId1(0), pointId2(0), cellId1(-1), cellId2(-1) {}
    CEdgeInfoType(int x, int y) : pointId1(x), pointId2(y), cellId1(-1), cellId2(-1) {}
    ~CEdgeInfoType() {}

    void Sort()
    {
        if (pointId1 > pointId2)
        {
            const int t = pointId1;
            pointId1 = pointId2;
            pointId2 = t;
        }
    }

    int& GetPoint1() { return pointId1; }
    int& GetPoint2() { return pointId2; }
    int& GetCellId1() { return cellId1; }
    int& GetCellId2() { return cellId2; }

    // Order and equality on (pointId2, pointId1); the triangle ids take no part.
    bool operator>(const CEdgeInfoType& oth) const
    {
        return pointId2 > oth.pointId2 || (pointId2 == oth.pointId2 && pointId1 > oth.pointId1);
    }
    bool operator<(const CEdgeInfoType& oth) const { return oth > *this; }
    bool operator==(const CEdgeInfoType& oth) const { return pointId1 == oth.pointId1 && pointId2 == oth.pointId2; }
    bool operator!=(const CEdgeInfoType& oth) const { return !(*this == oth); }
    bool operator>=(const CEdgeInfoType& oth) const { return !(*this < oth); }
    bool operator<=(const CEdgeInfoType& oth) const { return !(*this > oth); }
};

} // namespace ZRN

#endif
