#ifndef PLATFORM_FATALEXIT_H
#define PLATFORM_FATALEXIT_H

// The fatal-error exit of the platform layers and of the ZRN library: writes
// the parts (in the stream's own formatting) and a line end on `stream`,
// flushes it and exits with status 1.

#include <cstdlib>
#include <iostream>

namespace Platform
{

template <typename... Parts>
[[noreturn]] void ExitWithMessage(std::ostream& stream, const Parts&... parts)
{
    (stream << ... << parts) << std::endl;
    std::exit(1);
}

} // namespace Platform

#endif
