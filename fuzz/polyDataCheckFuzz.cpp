// libFuzzer target: the legacy polydata check on arbitrary bytes, and VTK's
// own reader on every input the check lets through. An accepted input must
// read completely and safely: cells walk without a fault and name existing
// points, and, where every line has 2 ids, cell access by id works.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <vtkCell.h>
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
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
    // Every cell walks and names existing points. Cell access by id builds
    // VTK's cell map, which needs 2 ids a line: only then is it tried too.
    bool shortLine = false;
    vtkCellArray* cellArrays[] = {polyData->GetVerts(), polyData->GetLines(), polyData->GetPolys(),
                                  polyData->GetStrips()};
    for (vtkCellArray* cells : cellArrays)
    {
        if (!cells)
            continue;
        auto cell = vtk::TakeSmartPointer(cells->NewIterator());
        for (cell->GoToFirstCell(); !cell->IsDoneWithTraversal(); cell->GoToNextCell())
        {
            vtkIdType count;
            const vtkIdType* ids;
            cell->GetCurrentCell(count, ids);
            shortLine = shortLine || (cells == polyData->GetLines() && count < 2);
            for (vtkIdType k = 0; k < count; ++k)
                if (ids[k] < 0 || ids[k] >= polyData->GetNumberOfPoints())
                    std::abort();
        }
    }
    if (shortLine)
        return 0;
    vtkNew<vtkIdList> ids;
    for (vtkIdType c = 0; c < polyData->GetNumberOfCells(); ++c)
    {
        polyData->GetCellPoints(c, ids);
        polyData->GetCell(c)->GetBounds();
    }
    return 0;
}
