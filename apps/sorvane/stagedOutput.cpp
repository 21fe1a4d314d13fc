#include "stagedOutput.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

fs::path DirectoryOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

} // namespace

bool IsSameFile(const std::string& output, const std::string& input)
{
    std::error_code error;
    return fs::equivalent(output, input, error);
}

StagedOutput::StagedOutput(const std::string& outputFile, bool inPlace)
    : outputFile_(outputFile), writePath_(outputFile)
{
    const std::string name = fs::path(outputFile).filename().string();
    if (inPlace || name.empty() || name == "." || name == "..")
        return;
    // A device or a pipe (also through a link, as to /dev/full) takes the
    // bytes itself: a staged file moved over it would replace it.
    std::error_code error;
    if (fs::is_other(fs::status(outputFile, error)))
        return;
    std::string pattern = (DirectoryOf(outputFile) / ("." + name + ".sorvane-XXXXXX")).string();
    if (mkdtemp(&pattern[0]) == nullptr)
        return;
    directory_ = pattern;
    writePath_ = (fs::path(directory_) / name).string();
}

StagedOutput::~StagedOutput()
{
    std::error_code error;
    if (!directory_.empty())
        fs::remove_all(directory_, error);
    else if (!committed_)
        for (const std::string& file : inPlaceFiles_)
            fs::remove(file, error);
}

std::string StagedOutput::Commit(const std::string& inputFile)
{
    committed_ = true;
    if (directory_.empty())
        return "";
    const std::string outputName = fs::path(outputFile_).filename().string();
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_, error))
        if (entry.path().filename() != outputName)
            names.push_back(entry.path().filename().string());
    if (error)
        return "cannot list the written files: " + error.message();
    // The header last, so that it never names data that are not yet there.
    names.push_back(outputName);
    for (const std::string& name : names)
        if (IsSameFile((DirectoryOf(outputFile_) / name).string(), inputFile))
            return "the written " + name + " would replace the input " + inputFile;
    for (const std::string& name : names)
    {
        fs::rename(fs::path(directory_) / name, DirectoryOf(outputFile_) / name, error);
        if (error)
            return "cannot move the written " + name + " into place: " + error.message();
    }
    return "";
}
