#ifndef ZRN_TESTS_SUPPORT_FULLFILESYSTEM_H
#define ZRN_TESTS_SUPPORT_FULLFILESYSTEM_H

// A small file system with no space left, for writes that must fail as on a
// full disk: a tmpfs mounted on a directory it makes, given the files a test
// needs there, then filled up by one more file. Mounting needs root; where it
// fails, Mounted() is false and the test skips.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files.h"

namespace zrn_test
{

class FullFileSystem
{
  public:
    // newDir: made here, throwing std::runtime_error when it cannot be; files:
    // names in it and their contents.
    explicit FullFileSystem(const std::string& newDir,
                            const std::vector<std::pair<std::string, std::string>>& files = {})
        : dir(newDir)
    {
        if (mkdir(dir.c_str(), 0755) != 0)
            throw std::runtime_error("cannot create the directory " + dir);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0)
            return;
        mounted = true;
        for (const auto& file : files)
            WriteFile(Path(file.first), file.second);
        const int fd = open((dir + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::vector<char> block(4096, 'f');
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0)
        {
        }
        if (fd >= 0)
            close(fd);
    }
    ~FullFileSystem()
    {
        if (mounted)
            umount2(dir.c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool Mounted() const { return mounted; }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // The names in it besides the filler, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename() != ".filler")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string dir;
    bool mounted = false;
};

} // namespace zrn_test

#endif
