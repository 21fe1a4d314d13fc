#ifndef SORVANE_VOLUMECONVERSION_H
#define SORVANE_VOLUMECONVERSION_H

// Conversion of a 3-D volume between the image library's file formats, with
// its voxels converted to a chosen type.

#include <string>

// Whether `name` is one of the voxel types "char", "uchar", "short", "int",
// "float", "double" (compared exactly).
bool IsVoxelType(const std::string& name);

// Reads `inputFile` as a 3-D image of `voxelType` (one that IsVoxelType
// accepts) and writes it to `outputFile`, in the formats the library chooses
// from the names (and the input's content). Returns 0 on success; on a
// failure of the library prints "ExceptionObject caught !" and its
// description on the error stream and returns 1; an input that the checks of
// volumeChecks.h refuse gives one line, the input's name, ": " and the
// reason, and 1; an output the library did not create gives "Can not create
// file :" and the name, and 1; an output that is the input file, or whose
// files (FilesWritten) would replace one that the input reads (FilesRead),
// one line naming them, and 1. The output is written beside its place
// (StagedOutput), read back through the same checks and only then moved
// into place, so that a failure leaves no output behind. The conversion
// runs in a child process: when the library ends it (an abort, a crash),
// that is reported as a failure of the library, with the signal.
int ConvertVolume(const std::string& voxelType, const std::string& inputFile, const std::string& outputFile);

#endif
