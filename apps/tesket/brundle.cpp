// tesket: moves a surface or fibre polydata file from the space of one image
// header to that of a reference header by a 4 x 4 affine matrix, and writes
// it as binary legacy polydata.

#include <cstdlib>
#include <iostream>
#include <string>

#include <newmat.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>

#include "legacyPolyData.h"
#include "miscmaths/miscmaths.h"
#include "polydataTransform.h"
#include "tesketOptions.h"
#include "velmorCommon.h"

using namespace ZRN;

int main(int argc, char** argv)
{
    ParseTesketCommandLine(argc, argv);
    // The output may be the input polydata, which it then updates; never the matrix or a header.
    const std::string clash = FindOutputOverInput({argv[5]}, {argv + 2, argv + 5});
    if (!clash.empty())
        ExitWithMessage(std::cerr, clash);
    const bool updatesInput = !FindOutputOverInput({argv[5]}, {argv[1]}).empty();

    bool unreadable = false;
    const NEWMAT::Matrix mat = MISCMATHS::read_ascii_matrix(argv[2], &unreadable);
    if (unreadable) // the reader has said why
        std::exit(1);
    if (mat.Nrows() < 4 || mat.Ncols() < 4)
        ExitWithMessage(std::cerr, "The matrix file ", argv[2], " holds a ", mat.Nrows(), " x ", mat.Ncols(),
                        " matrix, not the 4 x 4 affine matrix needed");
    vtkNew<vtkMatrix4x4> vtkMat;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            vtkMat->SetElement(i, j, mat(i + 1, j + 1));
    if (!HasSinglePrecisionEntries(vtkMat))
        ExitWithMessage(std::cerr, "The matrix file ", argv[2], " holds a value beyond single precision");

    vtkSmartPointer<vtkPolyData> surfData1 = ReadCheckedPolyDataOrExit(argv[1], true);

    Vector3D<float> offsetIn;
    Vector3D<float> offsetRef;
    GetOffsetFromMHD(argv[3], offsetIn);
    GetOffsetFromMHD(argv[4], offsetRef);

    vtkSmartPointer<vtkPolyData> outData = MovePolyData(surfData1, vtkMat, offsetIn, offsetRef);
    if (!HasFiniteMovedValues(outData))
        ExitWithMessage(std::cerr, "The matrix file ", argv[2], " moves a point of ", argv[1],
                        " beyond single precision");
    if (!(updatesInput ? ReplaceWithBinaryPolyData(outData, argv[5]) : WriteBinaryPolyData(outData, argv[5])))
        ExitWithMessage(std::cerr, "Can not write polydata file ", argv[5]);
    return 0;
}
