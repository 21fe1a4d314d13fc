#ifndef SORVANE_STAGEDOUTPUT_H
#define SORVANE_STAGEDOUTPUT_H

// An output written under its own name into a fresh directory beside it, so
// that a failed or incomplete write leaves nothing under the output's name.
// Files that a format writes beside its header (".img", ".raw", ...) keep the
// names the header gives them, and all of them move into place together.

#include <string>
#include <vector>

// Whether `output` exists and is the same file as `input`: device and inode
// agree, so links and other spellings of a path count.
bool IsSameFile(const std::string& output, const std::string& input);

// The files that writing `outputFile` makes: the file itself and the data
// file that the formats with a separate header write beside it ("x.mhd" and
// "x.raw", "x.hdr" and "x.img", "x.nhdr" and "x.raw", "x.spr" and "x.sdt",
// also as ".hdr.gz" and ".img.gz").
std::vector<std::string> FilesWritten(const std::string& outputFile);

// Empty when none of `written` (an output's files, FilesWritten) is one of
// `read` (an input's files, its own first); otherwise one line naming the
// output, the file and the input. Files that both exist are compared by
// device and inode, others by their absolute, normalised paths.
std::string FindWrittenOverRead(const std::vector<std::string>& written, const std::vector<std::string>& read);

class StagedOutput
{
  public:
    // Creates the directory beside `outputFile`. With `inPlace`, or when the
    // directory cannot be made (the output's directory is missing or not
    // writable, where the image library then reports why), the output is
    // written in place.
    StagedOutput(const std::string& outputFile, bool inPlace);
    // Removes the directory and whatever is still in it; for an output
    // written in place and not committed, the files named to
    // RemoveUnlessCommitted.
    ~StagedOutput();

    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Where to write: inside the directory, or the output itself.
    const std::string& WritePath() const { return writePath_; }

    // The files that an output written in place consists of.
    void RemoveUnlessCommitted(const std::vector<std::string>& files) { inPlaceFiles_ = files; }

    // Moves every file written into the output's directory, the output's own
    // file last, unless one of them would replace one of `inputFiles` (then
    // none moves). An empty string, or the reason it failed.
    std::string Commit(const std::vector<std::string>& inputFiles);

    // For a copy of this output in a child process that committed it.
    void MarkCommitted() { committed_ = true; }

  private:
    std::string outputFile_;
    std::string directory_; // empty when writing in place
    std::string writePath_;
    std::vector<std::string> inPlaceFiles_;
    bool committed_ = false;
};

#endif
