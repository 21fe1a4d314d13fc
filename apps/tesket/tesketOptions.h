#ifndef TESKET_TESKETOPTIONS_H
#define TESKET_TESKETOPTIONS_H

// The option of tesket, its usage text and the reading of its command line:
// exactly five positional words (input polydata, matrix, input header,
// reference header, output polydata) and no option in use.

#include <cstdlib>
#include <string>

#include "utils/options.h"

inline const std::string appName = " apply an affine transformation to a polydata fibers  or surfaces";
inline const std::string appExample =
    "applicationName inputPolydata.vtk matrix.mat mhdFileIn  mhdFileRef output.vtk [optoins] ";

// Registered for the usage text; never read.
inline Utilities::Option<bool> helpOpt("-h,--help", false,
                                       "display this help information, default: false( don't display", false,
                                       Utilities::requires_argument);

inline Utilities::OptionParser TesketParser()
{
    Utilities::OptionParser parser(appName, appExample);
    parser.add(helpOpt);
    return parser;
}

// The options are read (from the fourth word on) before the count is tested:
// an invalid option there gives its line and status 1; any count other than
// five positional words gives the usage and status 1.
inline void ParseTesketCommandLine(int argc, char** argv)
{
    Utilities::OptionParser parser = TesketParser();
    Utilities::ParseOptionsOrExit(parser, argc, argv, 3);
    if (argc != 6)
    {
        parser.usage();
        std::exit(1);
    }
}

#endif
