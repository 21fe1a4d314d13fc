#ifndef TESKET_POLYDATATRANSFORM_H
#define TESKET_POLYDATATRANSFORM_H

// Moving polydata from the space of one image header to another by an affine
// matrix, and writing it as binary legacy polydata.

#include <string>

#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "Vector3D.h"

// Every point p of `input` becomes A (p - offsetIn) + t + offsetRef, A the
// upper left 3 x 3 block of `matrix` and t the first three entries of its
// fourth column; the bottom row takes no part. The input's points are moved
// by -offsetIn in place. Cells and arrays come over as VTK's polydata
// transform carries them (normals and vectors transformed, the rest as is);
// the points of the result are single precision.
vtkSmartPointer<vtkPolyData> MovePolyData(vtkPolyData* input, vtkMatrix4x4* matrix,
                                          const ZRN::Vector3D<float>& offsetIn,
                                          const ZRN::Vector3D<float>& offsetRef);

// True when every entry of the 4 x 4 matrix is finite in single precision,
// the precision of the points it moves.
bool HasSinglePrecisionEntries(vtkMatrix4x4* matrix);

// True when every value the transform moves is finite (none beyond single
// precision): the points, and the active vectors and normals of the point and
// cell data.
bool HasFiniteMovedValues(vtkPolyData* polyData);

// Writes binary legacy polydata in the classic (version 4.2) layout that the
// fibre reader reads. False when VTK reports a failure or the file cannot be
// created or written; a file not written completely is removed.
bool WriteBinaryPolyData(vtkPolyData* polyData, const std::string& fileName);

// The same as an in-place update of the existing file fileName
// (ZRN::ReplaceFileByWriting): false, with the file as it was, on failure.
bool ReplaceWithBinaryPolyData(vtkPolyData* polyData, const std::string& fileName);

#endif
