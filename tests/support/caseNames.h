#ifndef ZRN_TESTS_SUPPORT_CASENAMES_H
#define ZRN_TESTS_SUPPORT_CASENAMES_H

// Readable names for parameterised cases.

#include <string>

#include <gtest/gtest.h>

namespace zrn_test
{

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a `name`
// field (letters, digits and underscores).
struct CaseName
{
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

} // namespace zrn_test

#endif
