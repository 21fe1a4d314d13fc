// libFuzzer target: the legacy polydata check on arbitrary bytes, and VTK's
// own reader on every input the check lets through. An accepted input must
// read completely and safely: cells walk without a fault and name existing
// points.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vtkCell.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkObject.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>

#include "legacyPolyData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        vtkObject::GlobalWarningDisplayOff();
        return true;
    }();
    (void)quiet;
    std::string problem;
    if (!ZRN::CheckLegacyPolyDataBuffer(reinterpret_cast<const char*>(data), size, problem))
        return 0;
    vtkNew<vtkPolyDataReader> reader;
    reader->ReadFromInputStringOn();
    reader->SetBinaryInputString(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ZRN::ReadAllArrays(*reader);
    reader->Update();
    if (reader->GetErrorCode() != 0)
        std::abort(); // the check accepted what VTK cannot read
    vtkPolyData* polyData = reader->GetOutput();
    vtkNew<vtkIdList> ids;
    for (vtkIdType c = 0; c < polyData->GetNumberOfCells(); ++c)
    {
        polyData->GetCellPoints(c, ids);
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k)
            if (ids->GetId(k) < 0 || ids->GetId(k) >= polyData->GetNumberOfPoints())
                std::abort();
        polyData->GetCell(c)->GetBounds();
    }
    return 0;
}
