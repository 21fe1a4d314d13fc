#include "newran.h"

#include <cmath>
#include <cstdint>
#include <iostream>

#include "fatalExit.h"

namespace NEWRAN
{

namespace
{

// SplitMix64: a Weyl sequence scrambled by two multiply-xorshift rounds.
std::uint64_t generatorState = 0x2545F4914F6CDD1DULL;

std::uint64_t NextBits()
{
    generatorState += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = generatorState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

void Random::Set(double seed)
{
    if (!(seed > 0 && seed < 1))
    {
        Platform::ExitWithMessage(std::cerr, "NEWRAN::Random::Set: the seed ", seed,
                                  " does not lie strictly between 0 and 1");
    }
    // Seeds that differ by 2^-53 or more start different sequences.
    generatorState = static_cast<std::uint64_t>(std::ldexp(seed, 53));
}

double Random::Raw()
{
    // 52 random bits centred in their interval: the smallest value is 2^-53
    // and the largest 1 - 2^-53, both exact, so neither end is reached.
    return (static_cast<double>(NextBits() >> 12) + 0.5) * 0x1p-52;
}

double Uniform::Next()
{
    return Raw();
}

} // namespace NEWRAN
