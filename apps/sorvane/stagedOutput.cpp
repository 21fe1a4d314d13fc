/*
 * Names the files an output will consist of, checks them against the files being read, and stages
 * the output in a temporary directory until it is committed. The caller writes to the staged path
 * and then commits, which renames the files into the final directory; destruction clears the
 * staging directory in either case. Without a staging directory the output is written directly,
 * and the commit only keeps the destructor from deleting the files registered for removal.
 */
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
    // A missing file sets the error and gives false instead of throwing.
    std::error_code error;
    return fs::equivalent(output, input, error);
}

std::vector<std::string> FilesWritten(const std::string& outputFile)
{
    static const struct
    {
        const char* header;
        const char* data;
    } pairs[] = {{".mhd", ".raw"},  {".hdr", ".img"},       {".img", ".hdr"},      {".nhdr", ".raw"},
                 {".spr", ".sdt"},  {".hdr.gz", ".img.gz"}, {".img.gz", ".hdr.gz"}};
    std::vector<std::string> files = {outputFile};
    for (const auto& pair : pairs)
    {
        const std::string ending = pair.header;
        // The ending must leave a stem: "a.hdr.gz" adds "a.img.gz", while a bare ".mhd" adds
        // nothing.
        if (outputFile.size() > ending.size() &&
            outputFile.compare(outputFile.size() - ending.size(), ending.size(), ending) == 0)
        {
            files.push_back(outputFile.substr(0, outputFile.size() - ending.size()) + pair.data);
            break;
        }
    }
    return files;
}

std::string FindWrittenOverRead(const std::vector<std::string>& written, const std::vector<std::string>& read)
{
    std::error_code error;
    auto normalised = [&error](const std::string& file) { return fs::absolute(file, error).lexically_normal(); };
    for (const std::string& output : written)
        for (const std::string& input : read)
        {
            const bool bothExist = fs::exists(output, error) && fs::exists(input, error);
            // A file not yet made has no inode to compare, so "./a.raw" and "b/../a.raw" match as
            // normalised text, without following links.
            if (bothExist ? IsSameFile(output, input) : normalised(output) == normalised(input))
                return "the output " + written.front() + " would overwrite " + input +
                       (input == read.front() ? ", the input" : ", which the input " + read.front() + " reads");
        }
    return "";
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
    // Beside the output, so the later rename normally stays within one file system; mkdtemp
    // replaces the X's in the string itself.
    std::string pattern = (DirectoryOf(outputFile) / ("." + name + ".sorvane-XXXXXX")).string();
    if (mkdtemp(&pattern[0]) == nullptr)
        return;
    directory_ = pattern;
    writePath_ = (fs::path(directory_) / name).string();
}

StagedOutput::~StagedOutput()
{
    std::error_code error;
    // A staging directory goes whether committed or not, since files moved into place have already
    // left it.
    if (!directory_.empty())
        fs::remove_all(directory_, error);
    else if (!committed_)
        for (const std::string& file : inPlaceFiles_)
            fs::remove(file, error);
}

std::string StagedOutput::Commit(const std::vector<std::string>& inputFiles)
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
    // Checked for every name before the first rename, so a clash leaves the destination untouched.
    for (const std::string& name : names)
        for (const std::string& inputFile : inputFiles)
            if (IsSameFile((DirectoryOf(outputFile_) / name).string(), inputFile))
                return "the written " + name + " would replace the input " + inputFile;
    for (const std::string& name : names)
    {
        // An existing file of that name is replaced; an output file that was never written fails
        // here and is reported.
        fs::rename(fs::path(directory_) / name, DirectoryOf(outputFile_) / name, error);
        if (error)
            return "cannot move the written " + name + " into place: " + error.message();
    }
    return "";
}
