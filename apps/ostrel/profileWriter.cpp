/*
 * Builds the joint models of the subjects, checks the ROI matrix against them and writes the
 * viewer profile with its bundle files. Rows of the matrix are ROIs and columns are subjects, and
 * a column number also indexes the surface names, the ProfileColumns entries and the joint models.
 * The checks build on each other: a non-empty matrix first, then the row lengths, then the output
 * names, and the vertex ranges once the models exist. WriteProfile repeats none of them and
 * indexes directly. BundleFileName serves both the clash check and the writing, so the names
 * checked are the names written.
 */
#include "profileWriter.h"

#include <fstream>
#include <iostream>
#include <set>

#include "bundleRule.h"
#include "fibers.h"
#include "indexer.h"
#include "jointModel.h"
#include "velmorCommon.h"

using namespace ZRN;

// Models are appended, so jointModels has to arrive empty for model i to belong to subject i.
void BuildJointModels(const std::vector<std::string>& surfNames, const std::vector<std::string>& fiberNames,
                      const CIndexer* grid, std::vector<CJointModel*>& jointModels)
{
    for (std::size_t i = 0; i < fiberNames.size(); ++i)
    {
        std::cout << "**************************************" << std::endl;
        std::cout << "building joint model : " << i << std::endl;
        // The vector holds owning raw pointers; DeleteJointModels releases them.
        CJointModel* model = new CJointModel(surfNames[i], fiberNames[i]);
        model->FindFiberSurfIntersections();
        model->FindFibersOnCells();
        if (grid != nullptr)
        {
            // The grid has to be set before the fibres are filed into its cubes.
            model->SetIndexer(*grid);
            model->CalculateFibersInsideCubics();
        }
        jointModels.push_back(model);
    }
}

void DeleteJointModels(std::vector<CJointModel*>& jointModels)
{
    for (CJointModel* model : jointModels)
        delete model;
    // Clearing leaves no dangling pointers, so a second call does nothing.
    jointModels.clear();
}

void CheckROIMatrixNotEmpty(const std::vector<std::vector<int>>& roiIdx)
{
    // The order of the two tests matters: roiIdx[0] exists only once the matrix is known to have a
    // row.
    if (roiIdx.empty() || roiIdx[0].empty())
        ExitWithMessage(std::cout, "error input matrix, i'll quit");
}

void PrintROIMatrixCounts(const std::vector<std::vector<int>>& roiIdx)
{
    std::cout << "roi number : " << roiIdx.size() << std::endl;
    std::cout << "subject number :" << roiIdx[0].size() << std::endl;
}

// Reads row 0 unguarded, so CheckROIMatrixNotEmpty has to come first. Rows longer than row 0 pass,
// and their extra values are not used by the profile.
void CheckROIMatrixRows(const std::vector<std::vector<int>>& roiIdx, const std::vector<std::string>& surfNames)
{
    const std::size_t subNum = roiIdx[0].size();
    for (std::size_t k = 0; k < roiIdx.size(); ++k)
        if (roiIdx[k].size() < subNum)
            ExitWithMessage(std::cout, "row ", k, " of the ROI matrix holds ", roiIdx[k].size(),
                            " values, but row 0 holds ", subNum, ", i'll quit");
    if (surfNames.size() < subNum)
        ExitWithMessage(std::cout, "the surface list names ", surfNames.size(), " subjects, but the ROI matrix has ",
                        subNum, ", i'll quit");
}

void CheckProfileInputs(const std::vector<std::vector<int>>& roiIdx, const ProfileColumns& columns,
                        const std::vector<CJointModel*>& jointModels)
{
    // Columns that are not saved are skipped altogether: they need neither a joint model nor a
    // valid vertex, since the profile only lists their file names. A vertex of -1 therefore stops
    // the run only in a saved column.
    for (std::size_t s = 0; s < columns.saved.size(); ++s)
    {
        if (!columns.saved[s])
            continue;
        if (s >= jointModels.size())
            ExitWithMessage(std::cout, "the bundles of subject ", s, " cannot be saved: the fibre list names only ",
                            jointModels.size(), " subjects, i'll quit");
        const int numVertices = jointModels[s]->GetNumSurfacePoints();
        for (std::size_t k = 0; k < roiIdx.size(); ++k)
        {
            const int vertex = roiIdx[k][s];
            if (vertex < 0 || vertex >= numVertices)
                ExitWithMessage(std::cout, "ROI ", k, " of subject ", s, " is at vertex ", vertex,
                                ", but the surface has ", numVertices, " vertices, i'll quit");
        }
    }
}

void CheckProfileOutputsSpareInputs(const std::string& profileName, const std::vector<std::vector<int>>& roiIdx,
                                    const ProfileColumns& columns, const std::vector<std::string>& inputs)
{
    // One name per file: two ROIs on one vertex share their bundle file.
    std::set<std::string> bundles;
    // Only saved columns count, as the other names are listed in the profile but not written to.
    for (const std::vector<int>& row : roiIdx)
        for (std::size_t s = 0; s < columns.saved.size(); ++s)
            if (columns.saved[s])
                bundles.insert(BundleFileName(columns.prefixes[s], static_cast<int>(s), row[s]));
    std::vector<std::string> outputs = {profileName};
    outputs.insert(outputs.end(), bundles.begin(), bundles.end());
    // Both searches return an empty string when nothing clashes; the first clash found ends the
    // run.
    for (const std::string& clash : {FindOutputOverOutput(outputs), FindOutputOverInput(outputs, inputs)})
        if (!clash.empty())
            ExitWithMessage(std::cout, clash, ", i'll quit");
}

std::string BundleFileName(const std::string& prefix, int subject, int vertex)
{
    // The prefix is joined as it stands, so a directory needs its closing slash: "./", subject 10
    // and vertex 42 give "./fiber.roi.sub.10.sid.42.vtk".
    return prefix + "fiber.roi." + (std::string("sub.") + subject) + "." + (std::string("sid.") + vertex) + ".vtk";
}

void WriteProfile(const std::string& profileName, const std::vector<std::vector<int>>& roiIdx,
                  const std::vector<std::string>& surfNames, const ProfileColumns& columns,
                  const std::vector<CJointModel*>& jointModels, bool useGridCubes)
{
    const int subNum = static_cast<int>(roiIdx[0].size());
    const int roiNum = static_cast<int>(roiIdx.size());

    std::fstream profile;
    OpenWriteStrmAscii(profile, profileName);
    profile << "SURFACES " << subNum << std::endl;
    for (int s = 0; s < subNum; ++s)
        profile << surfNames[s] << std::endl;

    std::set<int> bundle;
    for (int k = 0; k < roiNum; ++k)
    {
        std::cout << "index: " << k << std::endl;
        profile << "ROI " << (std::string("roi.") + k) << std::endl;
        for (int s = 0; s < subNum; ++s)
        {
            const int vertex = roiIdx[k][s];
            const std::string name = BundleFileName(columns.prefixes[s], s, vertex);
            profile << name << std::endl;
            // Leaving here also keeps jointModels[s] from being read for a subject beyond the
            // fibre list.
            if (!columns.saved[s])
                continue;
            // A profile that no longer takes lines stops the run before more bundles are written.
            if (!profile)
                ExitAfterFailedWrite(profileName);
            CJointModel& model = *jointModels[s];
            GetVertexBundle(model, vertex, kBundleRings, useGridCubes, bundle);
            model.GetFibers().SaveFibers(bundle, name);
        }
    }
    // Closing is checked too, since a write error may show only when the last data is flushed.
    CloseWriteStrmOrExit(profile, profileName);
}
