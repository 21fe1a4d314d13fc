// zrn-make-samples: writes a deterministic sample set (ten model subjects and
// one new subject) into a directory.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "sampleData.h"

namespace
{

const char* const kProgram = "zrn-make-samples";

void PrintUsage(std::ostream& out)
{
    using namespace ZRN::Samples;
    const Params defaults;
    out << "usage: " << kProgram << " [--vertices N] [--fibers N] [--seed N] OUTDIR\n"
        << "Writes ten model subjects and one new subject (surf.sub<i>.vtk, fiber.sub<i>.vtk, i = 0.."
        << kNewSubject << ", the new subject last),\n"
        << "their landmark matrix final.358.mat, the new subject's true landmarks true.sub" << kNewSubject
        << ".mat, the grid header grid.mhd\n"
        << "and the lists surfaces.list and fibers.list into OUTDIR (created when missing).\n"
        << "  --vertices N  surface vertices, " << kMinVertices << " to " << kMaxVertices << " (default "
        << defaults.vertices << ")\n"
        << "  --fibers N    fibres per subject, " << kMinFibers << " to " << kMaxFibers << " (default "
        << defaults.fibers << ")\n"
        << "  --seed N      random seed, 0 to 18446744073709551615 (default " << defaults.seed << ")\n"
        << "The same options always write the same bytes.\n";
}

// Hands back the exit status 1, so that main can report a problem and leave in one statement.
int Fail(const std::string& message)
{
    std::cerr << kProgram << ": " << message << std::endl;
    return 1;
}

enum class Parsed
{
    number,
    notANumber,
    outOfRange
};

// Leaves value as it was unless the result is number, and accepts only text that is a number from
// end to end: 12x stops before the x and gives notANumber. from_chars takes no leading space or
// plus sign, and a minus sign only for signed types, so a seed of -1 is notANumber while a vertex
// count of -1 parses and is left to CheckParams.
template <typename T>
Parsed ParseNumber(const char* text, T& value)
{
    const char* end = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, end, value);
    // Tested before the range, so a number that is too long and also has trailing letters counts
    // as notANumber.
    if (result.ptr != end || result.ec == std::errc::invalid_argument)
        return Parsed::notANumber;
    return result.ec == std::errc() ? Parsed::number : Parsed::outOfRange;
}

} // namespace

int main(int argc, char** argv)
{
    ZRN::Samples::Params params;
    std::string directory;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help") {
            PrintUsage(std::cout);
            return 0;
        }
        if (word == "--vertices" || word == "--fibers" || word == "--seed") {
            if (i + 1 >= argc)
                return Fail("option " + word + " needs a value");
            // Stepping i here takes the value out of the loop, so a value such as -5 is not
            // mistaken for an option.
            const char* value = argv[++i];
            const Parsed parsed = word == "--seed"       ? ParseNumber(value, params.seed)
                                  : word == "--vertices" ? ParseNumber(value, params.vertices)
                                                         : ParseNumber(value, params.fibers);
            if (parsed == Parsed::notANumber)
                return Fail("option " + word + " needs a whole number, not \"" + value + "\"");
            if (parsed == Parsed::outOfRange)
                return Fail("option " + word + ": " + value + " is out of range (see --help)");
            continue;
        }
        // A lone dash passes this test and is taken as the directory name.
        if (word.size() > 1 && word[0] == '-')
            return Fail("unknown option " + word + " (see --help)");
        if (!directory.empty())
            return Fail("only one output directory may be given, not also " + word);
        directory = word;
    }
    if (directory.empty()) {
        PrintUsage(std::cerr);
        return 1;
    }
    // Checked after the whole command line is read and before the directory is created, so a bad
    // count leaves nothing on disk.
    const std::string problem = ZRN::Samples::CheckParams(params);
    if (!problem.empty())
        return Fail(problem);

    std::error_code error;
    // The error_code form reports failure without throwing. The outcome is judged by whether a
    // directory is there afterwards, since an existing one will do; error only adds the reason to
    // the message.
    std::filesystem::create_directories(directory, error);
    if (!std::filesystem::is_directory(directory))
        return Fail("can not create the output directory " + directory +
                    (error ? ": " + error.message() : std::string()));

    ZRN::Samples::WriteSampleSet(params, directory, std::cout);
    return 0;
}
