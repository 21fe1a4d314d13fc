#ifndef ZRN_LEGACYPOLYDATA_H
#define ZRN_LEGACYPOLYDATA_H

// The one gate in front of VTK's legacy polydata reader. vtkPolyDataReader
// trusts the counts a file declares: truncated blocks, negative counts and
// point ids out of range crash it or come back as partial data reported as
// success. Every legacy file this system hands to VTK is checked here first.

#include <cstddef>
#include <string>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

class vtkPolyDataReader;

namespace ZRN
{

// Checks a legacy polydata file (ASCII or BINARY, classic or OFFSETS /
// CONNECTIVITY cell layout) against what the file really holds: header,
// dataset type POLYDATA, every declared count against the values (ASCII) or
// bytes (BINARY) present, counts that fit in int, finite point coordinates,
// cell sizes (polygons and strips at least 3 ids, vertices 1, lines any), point ids
// in range, the line end VTK reads after a BINARY header (also after an empty
// classic-layout cell block's), the cell layout VTK takes from the version
// line, and the POINT_DATA / CELL_DATA / FIELD arrays VTK would read.
// Returns true when VTK can read the file safely; otherwise false with a
// short description in `problem`.
bool CheckLegacyPolyDataFile(const std::string& fileName, std::string& problem);

// The same checks on a file's whole content held in memory.
bool CheckLegacyPolyDataBuffer(const char* data, std::size_t size, std::string& problem);

// Has the reader load every named attribute array, not only VTK's default of
// the first of each kind.
void ReadAllArrays(vtkPolyDataReader& reader);

// Checks the file, then reads it with vtkPolyDataReader (every named
// attribute array when readAllArrays is set, else VTK's default of the first
// of each kind). Returns null, with `problem` set, when the check fails.
vtkSmartPointer<vtkPolyData> ReadCheckedPolyData(const std::string& fileName, std::string& problem,
                                                 bool readAllArrays);

// ReadCheckedPolyData that ends the process on failure: one line on the error
// stream, "Can not read polydata file <name>: <problem>", and status 1.
vtkSmartPointer<vtkPolyData> ReadCheckedPolyDataOrExit(const std::string& fileName, bool readAllArrays);

// A legacy polydata file read once: its bytes, and the polydata that
// vtkPolyDataReader parsed from those bytes after they passed the check.
struct CPolyDataFile
{
    std::string bytes;
    vtkSmartPointer<vtkPolyData> polyData;
};

// ReadCheckedPolyDataOrExit that also keeps the file's bytes, for text scans
// of the same file.
CPolyDataFile ReadCheckedPolyDataFileOrExit(const std::string& fileName, bool readAllArrays);

} // namespace ZRN

#endif
