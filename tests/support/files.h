#ifndef ZRN_TESTS_SUPPORT_FILES_H
#define ZRN_TESTS_SUPPORT_FILES_H

// Whole files as strings.

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zrn_test
{

inline std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened is not reported: the result is an empty string, as for an empty
    // file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Throws std::runtime_error when the file cannot be written.
inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Makes `alias` a second name of the existing file `target` (a symbolic link
// holds `target` as given); throws std::runtime_error when it cannot.
enum class LinkKind
{
    Symbolic,
    Hard
};
inline void LinkFile(const std::string& target, const std::string& alias, LinkKind kind)
{
    if ((kind == LinkKind::Symbolic ? symlink(target.c_str(), alias.c_str()) : link(target.c_str(), alias.c_str())) !=
        0)
        throw std::runtime_error("cannot link " + alias + " to " + target);
}

// What the symbolic link `path` holds; empty when it is no such link.
inline std::string LinkTarget(const std::string& path)
{
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

} // namespace zrn_test

#endif
