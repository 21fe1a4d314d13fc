#ifndef PLATFORM_NEWRAN_H
#define PLATFORM_NEWRAN_H

// Random variables over one generator that every variable of the process
// shares. Only the uniform variable is provided.

namespace NEWRAN
{

class Random
{
public:
    // Restarts the shared generator from seed, which must lie strictly
    // between 0 and 1; any other seed ends the process with status 1.
    static void Set(double seed);

protected:
    // The next value of the shared generator, in the open interval (0, 1).
    static double Raw();
};

class Uniform : public Random
{
public:
    // Uniformly distributed in the open interval (0, 1).
    double Next();
};

} // namespace NEWRAN

#endif
