/*
 * Turns a polydata file into a vtkPolyData only after its structure has been checked. A loading
 * call goes through ReadCheckedBytes, which reads the bytes, checks them, runs the VTK reader and
 * compares the result with the checked counts. A failure travels as a null pointer with a text in
 * `problem`, and the OrExit forms turn that into the end of the process. The two Check functions
 * stop after the structure check and create no VTK reader.
 */
#include "legacyPolyData.h"

#include <iostream>
#include <limits>

#include <vtkPolyDataReader.h>

#include "fatalExit.h"
#include "legacyStructure.h"

namespace ZRN
{
namespace
{

// Reads the file once, checks its bytes and has vtkPolyDataReader parse those
// same bytes from memory.
vtkSmartPointer<vtkPolyData> ReadCheckedBytes(const std::string& fileName, std::string& bytes, std::string& problem,
                                              bool readAllArrays)
{
    // The order matters: `counts` means something only once ReadLegacyStructure has returned true,
    // and both calls leave their reason in `problem` when they fail.
    CLegacyStructure counts;
    if (!ReadWholeFile(fileName, bytes, problem) || !ReadLegacyStructure(bytes.data(), bytes.size(), counts, problem))
        return nullptr;
    if (counts.points == 0)
        return vtkSmartPointer<vtkPolyData>::New(); // what VTK delivers, without its "No points read!"
    auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
    // VTK takes the length of an input string as int, so 2147483647 bytes is the largest file
    // parsed from memory.
    if (bytes.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        reader->ReadFromInputStringOn();
        reader->SetBinaryInputString(bytes.data(), static_cast<int>(bytes.size()));
    }
    else
        reader->SetFileName(fileName.c_str()); // beyond what VTK takes from memory
    if (readAllArrays)
        ReadAllArrays(*reader);
    reader->Update();
    // The smart pointer takes its own reference, so the data outlives the reader, which is
    // destroyed on return.
    vtkSmartPointer<vtkPolyData> output = reader->GetOutput();
    if (reader->GetErrorCode() != 0 || !output)
    {
        problem = "the VTK reader failed";
        return nullptr;
    }
    // An error code of 0 does not prove complete data. Comparing with the checked counts turns a
    // partial result into a failure.
    if (output->GetNumberOfPoints() != counts.points || output->GetNumberOfCells() != counts.cells)
    {
        problem = "the VTK reader delivered " + std::to_string(output->GetNumberOfPoints()) + " points and " +
                  std::to_string(output->GetNumberOfCells()) + " cells, the file holds " +
                  std::to_string(counts.points) + " and " + std::to_string(counts.cells);
        return nullptr;
    }
    return output;
}

} // namespace

void ReadAllArrays(vtkPolyDataReader& reader)
{
    reader.ReadAllScalarsOn();
    reader.ReadAllVectorsOn();
    reader.ReadAllNormalsOn();
    reader.ReadAllTensorsOn();
    reader.ReadAllColorScalarsOn();
    reader.ReadAllTCoordsOn();
    reader.ReadAllFieldsOn();
}

bool CheckLegacyPolyDataBuffer(const char* data, std::size_t size, std::string& problem)
{
    CLegacyStructure structure;
    return ReadLegacyStructure(data, size, structure, problem);
}

bool CheckLegacyPolyDataFile(const std::string& fileName, std::string& problem)
{
    std::string bytes;
    return ReadWholeFile(fileName, bytes, problem) && CheckLegacyPolyDataBuffer(bytes.data(), bytes.size(), problem);
}

vtkSmartPointer<vtkPolyData> ReadCheckedPolyData(const std::string& fileName, std::string& problem,
                                                 bool readAllArrays)
{
    std::string bytes;
    return ReadCheckedBytes(fileName, bytes, problem, readAllArrays);
}

vtkSmartPointer<vtkPolyData> ReadCheckedPolyDataOrExit(const std::string& fileName, bool readAllArrays)
{
    return ReadCheckedPolyDataFileOrExit(fileName, readAllArrays).polyData;
}

CPolyDataFile ReadCheckedPolyDataFileOrExit(const std::string& fileName, bool readAllArrays)
{
    CPolyDataFile file;
    std::string problem;
    // The bytes go straight into the returned struct, so the text a caller scans later is the text
    // that was checked.
    file.polyData = ReadCheckedBytes(fileName, file.bytes, problem, readAllArrays);
    if (!file.polyData)
        Platform::ExitWithMessage(std::cerr, "Can not read polydata file ", fileName, ": ", problem);
    return file;
}

} // namespace ZRN
