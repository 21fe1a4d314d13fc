#ifndef ZRN_TESTS_OPTIONS_OPTIONSTESTSUPPORT_H
#define ZRN_TESTS_OPTIONS_OPTIONSTESTSUPPORT_H

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/options.h"

namespace zrn_test
{

// An argv built from words; argv[argc] is null as in main.
class Args
{
  public:
    Args(std::initializer_list<std::string> words) : words_(words) { Point(); }
    Args(const Args& other) : words_(other.words_) { Point(); }
    Args& operator=(const Args&) = delete;
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

  private:
    void Point()
    {
        for (std::string& word : words_)
            pointers_.push_back(&word[0]);
        pointers_.push_back(nullptr);
    }

    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// What the parser's usage() writes on the error stream.
inline std::string UsageOnErrorStream(const Utilities::OptionParser& parser)
{
    std::ostringstream captured;
    std::streambuf* previous = std::cerr.rdbuf(captured.rdbuf());
    parser.usage();
    std::cerr.rdbuf(previous);
    return captured.str();
}

} // namespace zrn_test

#endif
