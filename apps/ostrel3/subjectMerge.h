#ifndef OSTREL3_SUBJECTMERGE_H
#define OSTREL3_SUBJECTMERGE_H

// The merge of five prediction results that share the same ten model
// subjects: all subjects of the first result, then the predicted subject
// (position 10) of each of the other four.
//
// Every stop prints one line on the standard output and exits with status 1.

#include <cstddef>
#include <string>
#include <vector>

// Five results, one predicted subject each; the standard landmark set.
const int kMergedResults = 5;
const int kPredictedPosition = 10;
const int kMergedROIs = 358;

// Stops unless the list file listFileName named exactly five files.
void CheckFiveResults(const std::string& listFileName, const std::vector<std::string>& names);

// Appends to uniqueNames the names of the list file nameList[0], then name 10
// of each of the list files nameList[1] to nameList[4]. nameList holds five
// names; a later list with fewer than eleven names stops the run.
void GetUniqueNames(std::vector<std::string>& nameList, std::vector<std::string>& uniqueNames);

// Reads the first matrix named in matList into the empty roiIdx and appends,
// for the second to the fifth in order, the value at column 10 of rows 0 to
// 357 to the same rows. Stops when a matrix has fewer than 358 rows, when a
// later matrix has fewer than eleven values in one of those rows, or when one
// of those rows of the first matrix does not hold exactly firstListLength
// values (the subjects of the first surface and fibre lists).
void MergeROIMatrices(const std::vector<std::string>& matList, std::size_t firstListLength,
                      std::vector<std::vector<int>>& roiIdx);

#endif
