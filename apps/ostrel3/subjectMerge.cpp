/*
 * Merges five prediction results into one set of subject names and one ROI matrix. The first
 * result is taken whole, and each of the other four adds only its entry at kPredictedPosition.
 * Names and matrix columns are appended in the same order, so column s of the matrix belongs to
 * name s of the lists. CheckFiveResults has to pass for each list before the merging functions
 * run, because they index five entries without testing.
 */
#include "subjectMerge.h"

#include <iostream>

#include "profileWriter.h"
#include "velmorCommon.h"

using namespace ZRN;

void CheckFiveResults(const std::string& listFileName, const std::vector<std::string>& names)
{
    if (names.size() != static_cast<std::size_t>(kMergedResults))
    {
        ExitWithMessage(std::cout, listFileName, " names ", names.size(), " files, but exactly ", kMergedResults,
                        " are needed, i'll quit");
    }
}

void GetUniqueNames(std::vector<std::string>& nameList, std::vector<std::string>& uniqueNames)
{
    // With 11 names in the first list the result holds 15. Names are picked by position and not
    // compared, so equal names stay.
    ReadNameList(nameList[0], uniqueNames);
    for (int i = 1; i < kMergedResults; ++i)
    {
        std::vector<std::string> names;
        ReadNameList(nameList[i], names);
        if (names.size() <= static_cast<std::size_t>(kPredictedPosition))
            ExitWithMessage(std::cout, nameList[i], " names ", names.size(), " subjects, but at least ",
                            kPredictedPosition + 1, " are needed, i'll quit");
        uniqueNames.push_back(names[kPredictedPosition]);
    }
}

namespace
{

// Guards the loops over kMergedROIs, which index the rows directly; extra rows are accepted.
void CheckMergedRowCount(const std::string& matrixName, const std::vector<std::vector<int>>& mat)
{
    if (mat.size() < static_cast<std::size_t>(kMergedROIs))
        ExitWithMessage(std::cout, matrixName, " holds ", mat.size(), " rows, but at least ", kMergedROIs,
                        " are needed, i'll quit");
}

} // namespace

void MergeROIMatrices(const std::vector<std::string>& matList, std::size_t firstListLength,
                      std::vector<std::vector<int>>& roiIdx)
{
    // An exact width is demanded because values are appended at the row's end: with 11 names but
    // 12 values, the second result's value would land in column 12 while its name is number 11.
    ReadIntMatrix(matList[0], roiIdx);
    CheckMergedRowCount(matList[0], roiIdx);
    // Column s of the merged matrix must stay subject s of the merged lists.
    for (int r = 0; r < kMergedROIs; ++r)
        if (roiIdx[r].size() != firstListLength)
            ExitWithMessage(std::cout, "row ", r, " of ", matList[0], " holds ", roiIdx[r].size(),
                            " values, but the first surface and fibre lists name ", firstListLength,
                            " subjects, i'll quit");

    for (int i = 1; i < kMergedResults; ++i)
    {
        std::vector<std::vector<int>> mat;
        ReadIntMatrix(matList[i], mat);
        CheckMergedRowCount(matList[i], mat);
        for (int r = 0; r < kMergedROIs; ++r)
            if (mat[r].size() <= static_cast<std::size_t>(kPredictedPosition))
                ExitWithMessage(std::cout, "row ", r, " of ", matList[i], " holds ", mat[r].size(),
                                " values, but at least ", kPredictedPosition + 1, " are needed, i'll quit");
        // With 11 first subjects, matrix i fills column 10 + i, so i = 4 ends at column 14.
        for (int r = 0; r < kMergedROIs; ++r)
            roiIdx[r].push_back(mat[r][kPredictedPosition]);
    }
}
