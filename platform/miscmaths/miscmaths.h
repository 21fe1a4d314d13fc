#ifndef MISCMATHS_MISCMATHS_H
#define MISCMATHS_MISCMATHS_H

// The ASCII matrix reader of the transform tool.

#include <string>

namespace NEWMAT
{
class Matrix;
}

namespace MISCMATHS
{

// The matrix held in a text file of white-space-separated numbers, one row per
// non-empty line, as many columns as the first row has numbers (1-based
// access, as newmat's Matrix gives). A file that is not a regular file or
// cannot be opened or read, a word that is not a finite number, or a row
// shorter than the first gives one line on the error stream and an empty
// (0 x 0) matrix, and sets *unreadable when given (a readable file of no
// numbers gives the empty matrix alone); values beyond the first row's length
// are ignored.
NEWMAT::Matrix read_ascii_matrix(const std::string& fileName, bool* unreadable = nullptr);

} // namespace MISCMATHS

#endif
