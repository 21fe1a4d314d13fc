// libFuzzer target: the fibre reader on arbitrary bytes. It must end every
// input with a result (read, or a message), never crash, hang or allocate
// beyond what the input can hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "fibers.h"

namespace
{
// The reader takes a file name: the input goes into an in-memory file.
const std::string& InputFile()
{
    static const std::string name = [] {
        const int fd = memfd_create("fibre-input", 0);
        if (fd < 0)
            std::abort();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& name = InputFile();
    const int fd = std::stoi(name.substr(name.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    std::string problem;
    ZRN::CheckFiberFile(name, problem);
    return 0;
}
