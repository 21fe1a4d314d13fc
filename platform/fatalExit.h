#ifndef PLATFORM_FATALEXIT_H
#define PLATFORM_FATALEXIT_H

// The fatal-error exit of the platform layers, which do not link the ZRN
// library: writes the parts and a line end on the error stream, flushes it
// and exits with status 1.

#include <cstdlib>
#include <iostream>

namespace Platform
{

template <typename... Parts>
[[noreturn]] void ExitWithMessage(const Parts&... parts)
{
    (std::cerr << ... << parts) << std::endl;
    std::exit(1);
}

} // namespace Platform

#endif
