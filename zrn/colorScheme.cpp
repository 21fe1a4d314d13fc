/*
 * Fills one table of colours from two constant arrays and hands out references into it, by index
 * or by chance. The constructor sizes the table, seeds the generators and then loads the entries,
 * which also opens the whole table to random picks until SetColorNums narrows them. Random picks
 * go through GetRandomIndex, and the two exclusion methods share DrawExcept, which repeats
 * GetRandomColor until an entry passes their test. The table keeps its size after construction, so
 * a returned reference stays valid while the object lives.
 */
#include "ColorSchemeRGB.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "velmorCommon.h"

namespace ZRN
{

namespace
{

// Nine leading rows and kTableSize - 9 byte rows must add up to this size. When it grows without
// new byte rows, the language fills the gap with zeros and the added entries come out black.
const unsigned int kTableSize = 255;

// The first nine entries, as components in 0..1.
const float kLeadingColors[9][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 0}, {1, 0.5f, 0}, {1, 0, 1}, {0.5f, 0, 1}, {0.5f, 0, 0},
};

// Entries 9 to 254, as bytes.
const unsigned char kByteColors[kTableSize - 9][3] = {
    // 9-18
    {99, 90, 51}, {106, 118, 249}, {54, 244, 188}, {198, 193, 243}, {81, 193, 61},
    {0, 243, 0}, {112, 233, 145}, {145, 64, 126}, {121, 103, 222}, {200, 255, 255},
    // 19-28
    {133, 177, 24}, {197, 62, 87}, {75, 77, 226}, {166, 101, 172}, {239, 59, 213},
    {198, 110, 171}, {40, 71, 34}, {191, 153, 35}, {204, 55, 143}, {50, 252, 63},
    // 29-38
    {192, 219, 228}, {100, 110, 32}, {60, 251, 166}, {61, 115, 201}, {121, 38, 62},
    {156, 251, 121}, {189, 97, 122}, {25, 151, 88}, {198, 181, 113}, {24, 245, 140},
    // 39-48
    {147, 162, 199}, {180, 0, 0}, {144, 106, 78}, {144, 124, 154}, {33, 165, 9},
    {29, 96, 164}, {141, 91, 144}, {41, 156, 43}, {74, 222, 212}, {228, 151, 137},
    // 49-58
    {167, 176, 67}, {207, 48, 107}, {214, 35, 166}, {122, 96, 128}, {0, 0, 90},
    {154, 186, 142}, {204, 150, 68}, {140, 201, 226}, {17, 204, 231}, {42, 76, 42},
    // 59-68
    {214, 136, 9}, {51, 91, 158}, {139, 39, 209}, {6, 96, 157}, {109, 133, 95},
    {100, 250, 152}, {56, 203, 222}, {3, 188, 106}, {51, 46, 199}, {40, 201, 10},
    // 69-78
    {152, 102, 58}, {156, 84, 154}, {96, 47, 76}, {36, 2, 225}, {0, 255, 255},
    {89, 37, 27}, {21, 6, 241}, {231, 220, 37}, {17, 166, 187}, {40, 23, 31},
    // 79-88
    {194, 244, 7}, {27, 109, 78}, {225, 193, 129}, {194, 224, 127}, {187, 59, 13},
    {223, 128, 172}, {154, 126, 150}, {11, 225, 27}, {147, 2, 98}, {49, 129, 197},
    // 89-98
    {177, 232, 171}, {108, 5, 54}, {128, 49, 164}, {67, 85, 179}, {243, 192, 222},
    {62, 162, 216}, {183, 86, 12}, {228, 220, 0}, {218, 88, 31}, {29, 92, 52},
    // 99-108
    {211, 129, 208}, {222, 181, 164}, {243, 117, 132}, {83, 2, 249}, {44, 40, 136},
    {80, 87, 40}, {61, 51, 183}, {49, 107, 197}, {62, 1, 131}, {21, 179, 66},
    // 109-118
    {36, 221, 77}, {115, 96, 118}, {6, 230, 50}, {32, 60, 153}, {255, 151, 47},
    {159, 110, 145}, {97, 184, 130}, {225, 25, 168}, {185, 115, 214}, {98, 212, 159},
    // 119-128
    {112, 57, 62}, {158, 18, 33}, {183, 216, 248}, {244, 89, 147}, {244, 236, 110},
    {216, 104, 74}, {165, 229, 151}, {119, 48, 32}, {176, 253, 185}, {170, 183, 96},
    // 129-138
    {120, 6, 240}, {87, 215, 33}, {201, 24, 192}, {39, 217, 243}, {131, 30, 221},
    {166, 249, 246}, {36, 75, 134}, {187, 194, 76}, {22, 99, 31}, {131, 77, 231},
    // 139-148
    {200, 236, 200}, {142, 97, 198}, {160, 63, 207}, {119, 114, 126}, {63, 113, 99},
    {124, 128, 153}, {48, 45, 191}, {209, 213, 236}, {242, 86, 175}, {108, 166, 63},
    // 149-158
    {100, 159, 107}, {13, 144, 104}, {142, 247, 226}, {194, 246, 193}, {205, 216, 91},
    {45, 70, 141}, {96, 119, 115}, {178, 14, 47}, {78, 208, 135}, {32, 6, 189},
    // 159-168
    {182, 155, 114}, {161, 228, 240}, {120, 19, 179}, {28, 42, 126}, {65, 171, 238},
    {237, 176, 195}, {243, 157, 209}, {3, 57, 221}, {115, 84, 85}, {83, 192, 27},
    // 169-178
    {212, 192, 97}, {189, 196, 205}, {223, 133, 207}, {66, 95, 127}, {4, 40, 207},
    {230, 0, 0}, {155, 81, 167}, {72, 182, 237}, {155, 10, 215}, {197, 18, 222},
    // 179-188
    {156, 207, 160}, {107, 165, 60}, {70, 63, 224}, {118, 17, 192}, {26, 249, 93},
    {137, 172, 114}, {159, 36, 96}, {130, 199, 113}, {238, 141, 191}, {187, 196, 46},
    // 189-198
    {151, 191, 58}, {162, 31, 252}, {243, 235, 67}, {180, 66, 6}, {204, 186, 31},
    {217, 79, 152}, {104, 249, 101}, {32, 182, 224}, {240, 46, 234}, {212, 186, 250},
    // 199-208
    {71, 254, 253}, {3, 204, 96}, {38, 136, 12}, {73, 205, 193}, {176, 135, 163},
    {28, 45, 55}, {95, 107, 216}, {87, 227, 209}, {70, 66, 99}, {67, 89, 144},
    // 209-218
    {195, 138, 249}, {230, 32, 179}, {138, 225, 96}, {202, 145, 108}, {10, 143, 193},
    {12, 83, 244}, {63, 251, 184}, {220, 175, 254}, {218, 245, 147}, {96, 216, 137},
    // 219-228
    {204, 234, 93}, {223, 7, 19}, {48, 237, 61}, {107, 120, 44}, {151, 171, 57},
    {208, 75, 105}, {180, 56, 90}, {250, 68, 186}, {104, 189, 50}, {168, 103, 23},
    // 229-238
    {39, 13, 183}, {136, 122, 152}, {201, 7, 142}, {182, 99, 231}, {180, 244, 169},
    {148, 102, 18}, {102, 174, 79}, {60, 68, 187}, {94, 174, 119}, {12, 59, 180},
    // 239-248
    {108, 254, 148}, {188, 230, 232}, {86, 10, 178}, {162, 250, 181}, {231, 71, 251},
    {118, 230, 155}, {93, 203, 155}, {56, 81, 180}, {43, 185, 1}, {171, 122, 52},
    // 249-254
    {42, 140, 128}, {51, 118, 36}, {37, 75, 90}, {12, 82, 170}, {193, 149, 27},
    {230, 13, 149},
};

// Draws entries with draw() until one is not excluded. Refuses, rather than
// drawing forever, when all of the first `count` entries are excluded.
template <typename Draw, typename Excluded>
const RGBTYPE& DrawExcept(const std::vector<RGBTYPE>& colors, unsigned int count, Draw draw, Excluded excluded)
{
    // The scan reads the table directly and so uses up no random numbers. It stops at the first
    // usable entry: with entries 0 and 1 excluded it ends at i = 2.
    bool anyLeft = false;
    for (unsigned int i = 0; i < count && !anyLeft; ++i)
        anyLeft = !excluded(colors[i]);
    if (!anyLeft)
        ExitWithMessage(std::cerr, "ERROR! No color left to draw: all of the first ", count, " colors are excluded");
    // Rejected draws are simply repeated, so the remaining entries keep equal chances. With one of
    // 4 entries excluded this takes 4/3 draws on average. It relies on draw() picking from the
    // same first `count` entries that were scanned above.
    for (;;)
    {
        const RGBTYPE& color = draw();
        if (!excluded(color))
            return color;
    }
}

} // namespace

CColorSchemeRGB::CColorSchemeRGB() : m_colors(), m_maxNumOfColors(0), m_numOfColorsNeeded(0), m_uniVariable()
{
    // The table needs its full size before InitializeData, which assigns by index and does not
    // append.
    m_colors.resize(kTableSize, RGBTYPE(0, 0, 0));
    // The time counts whole seconds, so two objects built within the same second start from the
    // same sequence.
    std::srand(static_cast<unsigned int>(std::time(0)));
    // A seed of exactly 0 lies outside newran's range: draw again.
    int draw = std::rand();
    while (draw == 0)
        draw = std::rand();
    // The divisor is 2^31, one more than the largest 31-bit draw, so the seed stays below 1; a
    // draw of 1073741824 gives 0.5. The division is in double, since float would round the largest
    // draws up to 1.
    NEWRAN::Random::Set(draw / 2147483648.0);
    InitializeData();
}

CColorSchemeRGB::~CColorSchemeRGB() = default;

void CColorSchemeRGB::InitializeData()
{
    // These components already lie in 0..1 and are stored without scaling.
    for (unsigned int i = 0; i < 9; ++i)
        m_colors[i] = RGBTYPE(kLeadingColors[i][0], kLeadingColors[i][1], kLeadingColors[i][2]);
    for (unsigned int i = 9; i < kTableSize; ++i)
    {
        // The byte rows start at entry 9: entry 9 reads row 0 and entry 254 reads row 245.
        const unsigned char* bytes = kByteColors[i - 9];
        // The bytes become floats before the division, so 51 gives about 0.2 and not 0. The
        // division multiplies by a rounded reciprocal, so a colour computed in another way may
        // differ in the last bit and miss the exact comparison of the exclusion methods; pass
        // colours taken from this table.
        m_colors[i] = RGBTYPE(bytes[0], bytes[1], bytes[2]) / 255;
    }
    m_maxNumOfColors = static_cast<unsigned int>(m_colors.size());
    // Random picks cover the whole table until SetColorNums is called.
    m_numOfColorsNeeded = m_maxNumOfColors;
}

void CColorSchemeRGB::SetColorNums(int numOfColors)
{
    if (numOfColors < 1 || static_cast<unsigned int>(numOfColors) > m_maxNumOfColors)
        ExitWithMessage(std::cerr, "ERROR! Number of colors should be between the range: 1~", m_maxNumOfColors);
    // This limits later random picks only; GetColorByIndex still reaches the whole table. With 3,
    // the picks are entries 0 to 2: red, green and blue.
    m_numOfColorsNeeded = static_cast<unsigned int>(numOfColors);
}

unsigned int CColorSchemeRGB::GetMaxNumOfColors() const
{
    return m_maxNumOfColors;
}

const RGBTYPE& CColorSchemeRGB::GetColorByIndex(int index)
{
    // The bound is the table size and not the count set by SetColorNums, so entries closed to
    // random picks can still be read here.
    if (index < 0 || static_cast<unsigned int>(index) >= m_maxNumOfColors)
    {
        std::cerr << "Invalid index: " << index << std::endl;
        ExitWithMessage(std::cerr, " should be 0~", m_maxNumOfColors);
    }
    return m_colors[index];
}

unsigned int CColorSchemeRGB::GetRandomIndex()
{
    // Next() lies between 0 and 1, so rounding down gives 0 to m_numOfColorsNeeded - 1 with equal
    // chances: 255 * 0.5 = 127.5 gives 127. A value of 1 would index one past the range.
    return static_cast<unsigned int>(std::floor(m_numOfColorsNeeded * m_uniVariable.Next()));
}

const RGBTYPE& CColorSchemeRGB::GetRandomColor()
{
    return m_colors[GetRandomIndex()];
}

const RGBTYPE& CColorSchemeRGB::GetRandomColorWithExclusion(const RGBTYPE& exclusionColor)
{
    // The draw lambda spells out its reference return type. Without it the lambda would return a
    // copy, and DrawExcept would hand back a reference to a temporary that is already gone.
    return DrawExcept(
        m_colors, m_numOfColorsNeeded, [this]() -> const RGBTYPE& { return GetRandomColor(); },
        [&exclusionColor](const RGBTYPE& color) { return color == exclusionColor; });
}

const RGBTYPE& CColorSchemeRGB::GetRandomColorWithExclusionS(const std::list<RGBTYPE>& exclusions)
{
    return DrawExcept(
        m_colors, m_numOfColorsNeeded, [this]() -> const RGBTYPE& { return GetRandomColor(); },
        [&exclusions](const RGBTYPE& color) {
            // An empty list excludes nothing, so the first draw is returned. Repeated colours in
            // the list only cost time.
            for (const RGBTYPE& excluded : exclusions)
                if (color == excluded)
                    return true;
            return false;
        });
}

} // namespace ZRN
