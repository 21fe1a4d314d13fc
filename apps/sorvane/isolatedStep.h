#ifndef SORVANE_ISOLATEDSTEP_H
#define SORVANE_ISOLATEDSTEP_H

// Some readers of the image library end the process on a damaged file
// instead of throwing: libpng and vnl abort, a damaged TIFF corrupts the
// heap, an uncaught HDF5 exception terminates. Such a step is tried first in
// a child process, whose end cannot end ours.

#include <functional>
#include <string>

// Runs `step` in a child process, its standard output and error kept apart.
// Empty when the child ended by itself (whether the step succeeded or
// threw); else one line: what the child wrote and the signal that ended it.
// When no child can be started, `step` is not run and the result is empty.
std::string FailureThatEndsTheProcess(const std::function<void()>& step);

#endif
