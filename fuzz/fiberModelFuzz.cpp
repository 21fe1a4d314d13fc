// libFuzzer target: arbitrary bytes through the whole fibre model. An input
// the fibre reader takes is read into a fibre set, a trace map is computed on
// a bundle of its first fibres, and the set is written in ASCII and in
// BINARY; both files must read back to the same fibres (the BINARY one to
// the same coordinates, bit for bit). Every step must end with a result,
// never crash, hang or allocate beyond what the input can hold.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "fibers.h"
#include "traceMap.h"

namespace
{

// The reader and the writers take file names: the input and the written
// files are in-memory files, so that no input leaves a file behind.
std::string MemoryFile(const char* name)
{
    const int fd = memfd_create(name, 0);
    if (fd < 0)
        std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

// A bundle of the first fibres only keeps each run short.
const int kMaxBundle = 300;

void TraceFirstFibres(ZRN::CFibers& fibers)
{
    std::vector<int> bundle;
    for (int f = 0; f < fibers.GetNumFibers() && f < kMaxBundle; ++f)
        bundle.push_back(f);
    ZRN::Vector3D<float> seed(0, 0, 0);
    if (fibers.GetNumPoints() > 0)
        seed = fibers.GetPointCoords(fibers.GetNumPoints() / 2);
    ZRN::CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(seed);
    map.SetBundle(bundle);
    map.GetTraceMapFeatures();
}

[[noreturn]] void Fail(const std::string& fileName, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", fileName.c_str(), what.c_str());
    std::abort();
}

// Reads a file one of the writers wrote: it must read, with the fibres of
// the set it came from (the map may have reversed some of them).
void ExpectReadBack(const std::string& fileName, ZRN::CFibers& original, bool exactPoints)
{
    std::string problem;
    if (!ZRN::CheckFiberFile(fileName, problem))
        Fail(fileName, "does not read back: " + problem);
    ZRN::CFibers copy(fileName);
    if (copy.GetNumFibers() != original.GetNumFibers() || copy.GetNumPoints() != original.GetNumPoints())
        Fail(fileName, "reads back with other counts");
    for (int f = 0; f < copy.GetNumFibers(); ++f)
        if (copy.GetFiber(f) != original.GetFiber(f))
            Fail(fileName, "reads back with other ids in fibre " + std::to_string(f));
    if (exactPoints)
        for (int p = 0; p < copy.GetNumPoints(); ++p)
            if (std::memcmp(&copy.GetPointCoords(p), &original.GetPointCoords(p), sizeof(ZRN::PointCoordType)) != 0)
                Fail(fileName, "reads back with other coordinates of point " + std::to_string(p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string input = MemoryFile("fibre-input"), ascii = MemoryFile("fibres-ascii"),
                             binary = MemoryFile("fibres-binary");
    const int fd = std::stoi(input.substr(input.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    // The reading constructor ends the process on a file it cannot read: only
    // files the check accepts go on.
    std::string problem;
    if (!ZRN::CheckFiberFile(input, problem))
        return 0;
    ZRN::CFibers fibers(input);
    TraceFirstFibres(fibers);

    fibers.SaveAllFibers(ascii, true);
    fibers.SaveAllFibers(binary, false);
    ExpectReadBack(ascii, fibers, false);
    ExpectReadBack(binary, fibers, true);
    return 0;
}
