// The main of the test binaries. VTK runs its parallel loops on the calling
// thread only: a process forked after VTK has started its thread pool (a
// death test, a subprocess run) can hang in the child on pool threads that did
// not come along. The backend is chosen before VTK runs anything.

#include <cstdio>

#include <gtest/gtest.h>
#include <vtkSMPTools.h>

// Under the sanitizers a report must not look like the status 1 of a fatal
// input error: reports end the process with status 86 instead.
extern "C" const char* __asan_default_options()
{
    return "exitcode=86";
}
extern "C" const char* __ubsan_default_options()
{
    return "exitcode=86:print_stacktrace=1";
}

int main(int argc, char** argv)
{
    if (!vtkSMPTools::SetBackend("Sequential"))
    {
        std::fprintf(stderr, "VTK has no sequential SMP backend\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
