#ifndef ZRN_TESTS_SUPPORT_TEMPDIR_H
#define ZRN_TESTS_SUPPORT_TEMPDIR_H

// Temporary directories, so that tests run in parallel and never write into
// the working directory.

#include <ftw.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"

namespace zrn_test
{

// A fresh directory "<stem>XXXXXX" under the test temp dir; throws
// std::runtime_error when none can be made.
inline std::string MakeTempDir(const std::string& stem = "zrn-test-")
{
    const std::string pattern = ::testing::TempDir() + stem + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot create a directory from " + pattern);
    return name.data();
}

// Removes a directory and everything below it; links are removed, never followed.
inline void RemoveTree(const std::string& dir)
{
    nftw(
        dir.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// A fresh directory for the lifetime of the object.
class TempDir
{
  public:
    TempDir() : dir(MakeTempDir()) {}
    ~TempDir() { RemoveTree(dir); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Dir() const { return dir; }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

  private:
    std::string dir;
};

// A fresh directory per test, removed afterwards.
class TempDirTest : public ::testing::Test
{
  protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override
    {
        if (dir.empty())
            return;
        RemoveTree(dir);
        ASSERT_FALSE(FileExists(dir)) << "cannot remove " << dir;
        dir.clear();
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Writes `content` to the file `name` in the directory; returns its path.
    std::string Write(const std::string& name, const std::string& content) const
    {
        WriteFile(Path(name), content);
        return Path(name);
    }
    // Makes `alias` in the directory a second name of its file `target`; a
    // symbolic link holds the name relative to the directory.
    void Link(const std::string& target, const std::string& alias, LinkKind kind) const
    {
        LinkFile(kind == LinkKind::Hard ? Path(target) : target, Path(alias), kind);
    }
    static std::string Read(const std::string& path) { return ReadFile(path); }
    static bool Exists(const std::string& path) { return FileExists(path); }

    std::string dir;
};

} // namespace zrn_test

#endif
