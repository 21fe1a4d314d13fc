#ifndef ZRN_COLORSCHEMERGB_H
#define ZRN_COLORSCHEMERGB_H

// A fixed table of 255 distinct RGB colours, picked by index or at random.

#include <list>
#include <vector>

#include "Vector3D.h"
#include "newran/newran.h"

namespace ZRN
{

// An RGB colour with components in 0..1.
typedef Vector3D<float> RGBTYPE;

class CColorSchemeRGB
{
public:
    // Fills the table and reseeds both the standard generator (with the
    // current time in seconds) and the generator shared by all newran
    // variables of the process.
    CColorSchemeRGB();
    ~CColorSchemeRGB();

    // How many leading entries the random picks draw from: 1 to
    // GetMaxNumOfColors(); any other number ends the process with status 1.
    void SetColorNums(int numOfColors);
    unsigned int GetMaxNumOfColors() const;
    // Entry index, 0 to GetMaxNumOfColors() - 1; any other index ends the
    // process with status 1.
    const RGBTYPE& GetColorByIndex(int index);

    unsigned int GetRandomIndex();
    const RGBTYPE& GetRandomColor();
    // Draw until the entry differs from every excluded colour (exact
    // comparison). When all the leading entries are excluded, the process
    // ends with status 1 instead of drawing forever.
    const RGBTYPE& GetRandomColorWithExclusion(const RGBTYPE& exclusionColor);
    const RGBTYPE& GetRandomColorWithExclusionS(const std::list<RGBTYPE>& exclusions);

private:
    void InitializeData();

    std::vector<RGBTYPE> m_colors;
    unsigned int m_maxNumOfColors;
    unsigned int m_numOfColorsNeeded;
    NEWRAN::Uniform m_uniVariable;
};

} // namespace ZRN

#endif
