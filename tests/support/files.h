/*
 * Reads, writes and looks up files by path for the test helpers, byte for byte because the streams
 * are opened in binary mode.
 */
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

} // namespace zrn_test

#endif
