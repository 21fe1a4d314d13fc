/*
 * Carries polydata through a shift by the input offset, an affine transform and a shift by the
 * reference offset, then writes the result as binary legacy text. The caller tests the matrix
 * entries before the move and the moved values after it, because an overflow to infinity shows
 * only in the result. Both ways of writing first format the whole text in memory through one
 * shared helper and touch the target only once VTK has succeeded.
 */
#include "polydataTransform.h"

#include <cmath>
#include <fstream>
#include <limits>

#include <vtkAlgorithm.h>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkPointData.h>
#include <vtkDataWriter.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyDataWriter.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "velmorCommon.h"

namespace
{

// Adds the shift in double precision, but SetPoint stores it back in the type of the points, so
// float points round here.
void AddToPoints(vtkPoints* points, double dx, double dy, double dz)
{
    const vtkIdType count = points->GetNumberOfPoints();
    for (vtkIdType j = 0; j < count; ++j)
    {
        double p[3];
        points->GetPoint(j, p);
        p[0] += dx;
        p[1] += dy;
        p[2] += dz;
        points->SetPoint(j, p);
    }
    // SetPoint does not mark the points as changed; without this call, cached bounds and later
    // pipeline updates could rely on the old coordinates.
    points->Modified();
}

// The binary legacy text of polyData, held by the writer; false when VTK
// reports a failure.
bool FormatBinaryPolyData(vtkPolyData* polyData, vtkPolyDataWriter* writer)
{
    writer->SetInputData(polyData);
    writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
    writer->SetFileTypeToBinary();
    // Written in memory first: on a failed write VTK's writer unlinks the
    // output's name, even when it is a link or a device.
    writer->WriteToOutputStringOn();
    return writer->Write() == 1 && writer->GetErrorCode() == 0;
}

template <typename T>
bool AllFinite(const T* values, vtkIdType count)
{
    for (vtkIdType k = 0; k < count; ++k)
        if (!std::isfinite(values[k]))
            return false;
    return true;
}

// Integer arrays are finite whatever they hold.
bool HasFiniteValues(vtkDataArray* values)
{
    // The number of values counts components, not tuples: 10 points give 30 values to test. An
    // empty array passes.
    if (vtkFloatArray* floats = vtkFloatArray::SafeDownCast(values))
        return AllFinite(floats->GetPointer(0), floats->GetNumberOfValues());
    if (vtkDoubleArray* doubles = vtkDoubleArray::SafeDownCast(values))
        return AllFinite(doubles->GetPointer(0), doubles->GetNumberOfValues());
    return true;
}

} // namespace

bool HasSinglePrecisionEntries(vtkMatrix4x4* matrix)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const double v = matrix->GetElement(i, j);
            // Written as a negated <= so that NaN, for which every comparison is false, is refused
            // along with infinity and values such as 1e39.
            if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
                return false;
        }
    return true;
}

bool HasFiniteMovedValues(vtkPolyData* polyData)
{
    // Any of these may be null, when the data has no points or no active array of that kind; the
    // loop skips those.
    vtkDataArray* moved[] = {polyData->GetPoints() == nullptr ? nullptr : polyData->GetPoints()->GetData(),
                             polyData->GetPointData()->GetVectors(), polyData->GetPointData()->GetNormals(),
                             polyData->GetCellData()->GetVectors(), polyData->GetCellData()->GetNormals()};
    for (vtkDataArray* values : moved)
        if (values != nullptr && !HasFiniteValues(values))
            return false;
    return true;
}

// With the identity matrix, offsetIn.x = 4 and offsetRef.x = 1, an x of 10 becomes 6, stays 6 and
// ends as 7. A second call on the same input would subtract offsetIn again.
vtkSmartPointer<vtkPolyData> MovePolyData(vtkPolyData* input, vtkMatrix4x4* matrix,
                                          const ZRN::Vector3D<float>& offsetIn,
                                          const ZRN::Vector3D<float>& offsetRef)
{
    if (input->GetPoints() != nullptr)
        AddToPoints(input->GetPoints(), -static_cast<double>(offsetIn.x), -static_cast<double>(offsetIn.y),
                    -static_cast<double>(offsetIn.z));

    vtkNew<vtkTransform> myTransform;
    myTransform->SetMatrix(matrix);
    vtkNew<vtkTransformPolyDataFilter> plyTransform;
    plyTransform->SetInputData(input);
    plyTransform->SetTransform(myTransform);
    plyTransform->SetOutputPointsPrecision(vtkAlgorithm::SINGLE_PRECISION);
    plyTransform->Update();

    // A copy detached from the filter, so that writing cannot run it again
    // and undo the reference offset.
    auto outData = vtkSmartPointer<vtkPolyData>::New();
    outData->DeepCopy(plyTransform->GetOutput());
    if (outData->GetPoints() != nullptr)
        AddToPoints(outData->GetPoints(), offsetRef.x, offsetRef.y, offsetRef.z);
    return outData;
}

bool WriteBinaryPolyData(vtkPolyData* polyData, const std::string& fileName)
{
    vtkNew<vtkPolyDataWriter> writer;
    if (!FormatBinaryPolyData(polyData, writer))
        return false;
    // Opening truncates an existing file, so from here on its old content is lost even if the
    // write fails.
    std::ofstream out(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out)
        return false;
    out.write(writer->GetOutputString(), static_cast<std::streamsize>(writer->GetOutputStringLength()));
    // Closing flushes what is still buffered, so the test of the stream has to follow it to see a
    // late failure such as a full disk.
    out.close();
    if (out.fail())
    {
        ZRN::DiscardFailedOutput(fileName);
        return false;
    }
    return true;
}

bool ReplaceWithBinaryPolyData(vtkPolyData* polyData, const std::string& fileName)
{
    vtkNew<vtkPolyDataWriter> writer;
    if (!FormatBinaryPolyData(polyData, writer))
        return false;
    // The lambda borrows the writer, which owns the text, so the writer must live until the
    // replacement is done.
    return ZRN::ReplaceFileByWriting(fileName, [&writer](std::ostream& out) {
        out.write(writer->GetOutputString(), static_cast<std::streamsize>(writer->GetOutputStringLength()));
    });
}
