/*
 * Reads a text file of whitespace-separated numbers into a NEWMAT matrix, one row per non-blank
 * line. Rows are collected first, since the matrix needs its size up front, and the first row sets
 * the width. Failures print a message to stderr and give an empty matrix.
 */
#include "miscmaths/miscmaths.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include <newmat.h>

#include <sys/stat.h>

namespace MISCMATHS
{

namespace
{

bool ReadNumber(const std::string& word, double& number)
{
    // strtod sets errno on a range error but never clears it, so an old ERANGE would reject a good
    // word.
    errno = 0;
    char* end = nullptr;
    number = std::strtod(word.c_str(), &end);
    // The whole word must be used up: "1.5" passes, "1.5x" stops at the x and fails, as do "nan"
    // and "1e999".
    return end != word.c_str() && *end == '\0' && errno != ERANGE && std::isfinite(number);
}

} // namespace

NEWMAT::Matrix read_ascii_matrix(const std::string& fileName, bool* unreadable)
{
    // Set before any early return; only a complete read clears it, which tells an empty file from
    // a failed one.
    if (unreadable != nullptr)
        *unreadable = true;
    // A FIFO would block the open, a device such as /dev/zero never end.
    struct stat info;
    if (stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    {
        std::cerr << "Could not open matrix file " << fileName << ": not a regular file" << std::endl;
        return NEWMAT::Matrix();
    }
    std::ifstream in(fileName);
    if (!in.is_open())
    {
        std::cerr << "Could not open matrix file " << fileName << std::endl;
        return NEWMAT::Matrix();
    }

    std::vector<std::vector<double>> rows;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber)
    {
        std::istringstream words(line);
        std::vector<double> row;
        std::string word;
        while (words >> word)
        {
            double number = 0;
            if (!ReadNumber(word, number))
            {
                std::cerr << "Not a number in matrix file " << fileName << ", line " << lineNumber << ": \""
                          << word << "\"" << std::endl;
                return NEWMAT::Matrix();
            }
            row.push_back(number);
        }
        if (row.empty())
            continue;
        // Longer rows pass, but the copy below takes only the first row's width: after "1 2", a
        // row "3 4 5" gives 3 and 4.
        if (!rows.empty() && row.size() < rows[0].size())
        {
            std::cerr << "Row of " << row.size() << " values, fewer than the " << rows[0].size()
                      << " of the first row, in matrix file " << fileName << ", line " << lineNumber << std::endl;
            return NEWMAT::Matrix();
        }
        rows.push_back(row);
    }
    // End of file also ends the loop; only badbit marks a read error.
    if (in.bad())
    {
        std::cerr << "Could not read matrix file " << fileName << std::endl;
        return NEWMAT::Matrix();
    }
    if (unreadable != nullptr)
        *unreadable = false;
    if (rows.empty())
        return NEWMAT::Matrix();

    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    NEWMAT::Matrix matrix(height, width);
    // NEWMAT counts from 1, the vectors from 0.
    for (int i = 1; i <= height; ++i)
        for (int j = 1; j <= width; ++j)
            matrix(i, j) = rows[i - 1][j - 1];
    return matrix;
}

} // namespace MISCMATHS
