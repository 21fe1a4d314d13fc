/*
 * Checks the colour table, its index and count limits, and the random picks. SetColorNums
 * restricts only the random draws to the leading entries; lookup by index still reaches all 255.
 * The count belongs to the object, so the tests set it before they draw. Arguments out of range,
 * or exclusions that leave no colour, end the process with a message.
 */
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ColorSchemeRGB.h"
#include "support/streams.h"

using zrn_test::Exactly;
using zrn_test::OnlyErrorStream;

using namespace ZRN;

namespace
{

TEST(ColorScheme, TableEntries)
{
    CColorSchemeRGB colors;
    EXPECT_EQ(colors.GetMaxNumOfColors(), 255u);
    struct Case
    {
        int index;
        RGBTYPE expected;
    };
    const Case cases[] = {
        {0, RGBTYPE(1, 0, 0)},
        {5, RGBTYPE(1, 0.5f, 0)},
        {8, RGBTYPE(0.5f, 0, 0)},
        {9, RGBTYPE(99, 90, 51) / 255},
        {18, RGBTYPE(200, 255, 255) / 255},
        {73, RGBTYPE(0, 255, 255) / 255},
        {128, RGBTYPE(170, 183, 96) / 255},
        {249, RGBTYPE(42, 140, 128) / 255},
        {254, RGBTYPE(230, 13, 149) / 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colors.GetColorByIndex(c.index), c.expected) << c.index;

    // Bytes divided by 255 through the reciprocal: 255 gives exactly 1 here.
    EXPECT_EQ(colors.GetColorByIndex(18).y, 255 * (1.0f / 255));

    // The byte triple 0 255 255 of entry 73 is the cyan of entry 3; every
    // other entry differs from all the rest.
    std::map<RGBTYPE, std::vector<int>> indicesOfColor;
    // Grouping the indices by colour finds duplicates: 255 entries with one shared colour leave
    // 254 keys. Entries 3 and 73 fall under one key only because 255 scales to exactly 1; a
    // rounding difference in the last bit would separate them.
    for (int i = 0; i < 255; ++i)
    {
        const RGBTYPE& c = colors.GetColorByIndex(i);
        for (float component : {c.x, c.y, c.z})
        {
            EXPECT_GE(component, 0.0f) << i;
            EXPECT_LE(component, 1.0f) << i;
        }
        indicesOfColor[c].push_back(i);
    }
    EXPECT_EQ(indicesOfColor.size(), 254u);
    EXPECT_EQ(indicesOfColor[RGBTYPE(0, 1, 1)], (std::vector<int>{3, 73}));
}

TEST(ColorSchemeDeathTest, OutOfRangeIndexAndCount)
{
    CColorSchemeRGB colors;
    // 255 is the first index past the end, as the table runs from 0 to 254.
    for (int index : {255, -1, 1000})
        EXPECT_EXIT({ OnlyErrorStream(); colors.GetColorByIndex(index); }, ::testing::ExitedWithCode(1),
                    Exactly("Invalid index: " + std::to_string(index) + "\n should be 0~255\n"));
    // 0 and 256 are the nearest counts outside the range on either side.
    for (int count : {0, 256, -3})
        EXPECT_EXIT({ OnlyErrorStream(); colors.SetColorNums(count); }, ::testing::ExitedWithCode(1),
                    Exactly("ERROR! Number of colors should be between the range: 1~255\n"));
}

TEST(ColorScheme, RandomPicksDrawFromTheLeadingEntries)
{
    CColorSchemeRGB colors;
    // The count can be lowered again after being raised. With 1, entry 0 is the only candidate, so
    // each draw is certain.
    colors.SetColorNums(255);
    colors.SetColorNums(1);
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_EQ(colors.GetRandomIndex(), 0u);
        EXPECT_EQ(colors.GetRandomColor(), RGBTYPE(1, 0, 0));
    }

    // Entries 0 and 1 are red and green. Without red only green is left, whatever the generator
    // gives.
    colors.SetColorNums(2);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(colors.GetRandomColorWithExclusion(RGBTYPE(1, 0, 0)), RGBTYPE(0, 1, 0));

    colors.SetColorNums(4);
    // RGBTYPE(9, 9, 9) is not in the table, so it must not affect the draw. Entries 1 and 3
    // remain, and 200 draws are ample to see both.
    const std::list<RGBTYPE> excluded = {colors.GetColorByIndex(0), colors.GetColorByIndex(2), RGBTYPE(9, 9, 9)};
    std::set<RGBTYPE> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(colors.GetRandomColorWithExclusionS(excluded));
    EXPECT_EQ(seen, (std::set<RGBTYPE>{colors.GetColorByIndex(1), colors.GetColorByIndex(3)}));

    // Every one of 10 leading entries is drawn about equally often.
    colors.SetColorNums(10);
    // Each entry is expected 2000 times. The sum below adds (count - 2000)^2 / 2000 over the
    // entries, and ten counts with a fixed total leave 9 degrees of freedom.
    std::vector<int> counts(10, 0);
    const int draws = 20000;
    for (int i = 0; i < draws; ++i)
    {
        const unsigned int index = colors.GetRandomIndex();
        // Must stop the test, not just report, because the index is used to write into counts.
        ASSERT_LT(index, 10u);
        ++counts[index];
    }
    double chiSquare = 0;
    for (int c : counts)
        chiSquare += (c - draws / 10.0) * (c - draws / 10.0) / (draws / 10.0);
    EXPECT_LT(chiSquare, 27.9) << "above the 0.001 quantile for 9 degrees of freedom";
}

TEST(ColorSchemeDeathTest, AllLeadingEntriesExcludedIsRefusedNotDrawnForever)
{
    CColorSchemeRGB colors;
    // The single candidate is excluded, so drawing again until an allowed colour turns up would
    // not end. The number in the message is the count set here, not the length of the exclusion
    // list.
    colors.SetColorNums(1);
    EXPECT_EXIT({ OnlyErrorStream(); colors.GetRandomColorWithExclusion(RGBTYPE(1, 0, 0)); },
                ::testing::ExitedWithCode(1),
                Exactly("ERROR! No color left to draw: all of the first 1 colors are excluded\n"));
    colors.SetColorNums(2);
    // Listed in the opposite order to the table; the order of the exclusions does not matter.
    const std::list<RGBTYPE> both = {RGBTYPE(0, 1, 0), RGBTYPE(1, 0, 0)};
    EXPECT_EXIT({ OnlyErrorStream(); colors.GetRandomColorWithExclusionS(both); }, ::testing::ExitedWithCode(1),
                Exactly("ERROR! No color left to draw: all of the first 2 colors are excluded\n"));
}

TEST(ColorScheme, CopiesKeepTheirOwnCount)
{
    CColorSchemeRGB colors;
    colors.SetColorNums(1);
    CColorSchemeRGB copy = colors;
    // If the two objects shared one count, this would widen the original's draws to all 255
    // entries.
    copy.SetColorNums(255);
    EXPECT_EQ(colors.GetRandomIndex(), 0u);
    // The original still has count 1, and entry 254 is readable all the same.
    EXPECT_EQ(copy.GetColorByIndex(254), colors.GetColorByIndex(254));
}

} // namespace
