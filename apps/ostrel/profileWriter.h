#ifndef OSTREL_PROFILEWRITER_H
#define OSTREL_PROFILEWRITER_H

// What ostrel and ostrel3 share: the "-M" grid, one joint model per subject,
// the checks of the ROI vertex-index matrix against the subject lists, and the
// viewer profile with its fibre-bundle files.
//
// Every stop of the run prints one line on the standard output and ends the
// process with status 1 (ZRN::ExitWithMessage).

#include <string>
#include <vector>

namespace ZRN
{
class CIndexer;
class CJointModel;
}

// One joint model per entry of fiberNames, paired with the surface of the same
// index, built in list order with its progress lines; with a grid each model
// gets its own copy and files its fibre points into the grid cubes.
// surfNames must hold at least as many names as fiberNames.
void BuildJointModels(const std::vector<std::string>& surfNames, const std::vector<std::string>& fiberNames,
                      const ZRN::CIndexer* grid, std::vector<ZRN::CJointModel*>& jointModels);
void DeleteJointModels(std::vector<ZRN::CJointModel*>& jointModels);

// "error input matrix, i'll quit" and status 1 for a matrix without rows or
// with an empty row 0.
void CheckROIMatrixNotEmpty(const std::vector<std::vector<int>>& roiIdx);

// Prints "roi number : " and "subject number :" lines.
void PrintROIMatrixCounts(const std::vector<std::vector<int>>& roiIdx);

// Per subject column of the profile: the prefix of its bundle-file names and
// whether its bundles are saved.
struct ProfileColumns
{
    std::vector<std::string> prefixes;
    std::vector<bool> saved;
};

// The limits the bundle-file names rely on, checked before any joint model
// is built: every row holds a value for every subject (the length of row 0)
// and the surface list names every subject.
void CheckROIMatrixRows(const std::vector<std::vector<int>>& roiIdx, const std::vector<std::string>& surfNames);

// The limits the saved bundles rely on, checked before the profile is opened:
// every subject whose bundles are saved has a joint model, and each of its
// ROI values is a vertex of that model's surface.
void CheckProfileInputs(const std::vector<std::vector<int>>& roiIdx, const ProfileColumns& columns,
                        const std::vector<ZRN::CJointModel*>& jointModels);

// Stops the run when the profile and a bundle file that will be saved are one
// file, or one of them is the same file as one of the inputs (list files, the
// files they name, matrices, the "-M" header). The matrix must have passed
// CheckROIMatrixRows.
void CheckProfileOutputsSpareInputs(const std::string& profileName, const std::vector<std::vector<int>>& roiIdx,
                                    const ProfileColumns& columns, const std::vector<std::string>& inputs);

// prefix + "fiber.roi." + "sub." + subject + "." + "sid." + vertex + ".vtk"
std::string BundleFileName(const std::string& prefix, int subject, int vertex);

// Writes the profile: the surface lines, then per ROI its "ROI roi.k" line and
// one bundle-file name per subject, each line flushed; prints "index: k" per
// ROI. Each saved bundle is the 3-ring bundle of the ROI vertex (by grid cubes
// when useGridCubes), written as a BINARY fibre file under the name just
// written. The inputs must have passed CheckProfileInputs. A profile that
// cannot be written completely is removed and ends the run with the write
// check's message (the bundles saved until then stay).
void WriteProfile(const std::string& profileName, const std::vector<std::vector<int>>& roiIdx,
                  const std::vector<std::string>& surfNames, const ProfileColumns& columns,
                  const std::vector<ZRN::CJointModel*>& jointModels, bool useGridCubes);

#endif
