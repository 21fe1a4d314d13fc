#ifndef SORVANE_SORVANEOPTIONS_H
#define SORVANE_SORVANEOPTIONS_H

// The options of sorvane, their usage text and the reading of its command
// line: the input and the output file, then options.

#include <cstdlib>
#include <iostream>
#include <string>

#include "utils/options.h"

inline const std::string appName = "Convert volume between different formats";
inline const std::string example = "sorvane <inputFile.ext> <outputFile.ext> [-t voxelType]";

inline Utilities::Option<std::string> typeOpt(
    "-t,--type", "short", "the data type, valid types: char, uchar, short, int,float,double, default: short", false,
    Utilities::requires_argument);
// Accepted after the two file names; no effect.
inline Utilities::Option<bool> help("-h,--help", false, "displays this help, then exits", false,
                                    Utilities::no_argument);
// Accepted after the two file names; no effect (volumes are always 3-D).
inline Utilities::Option<int> dimOpt("-d", 3, "the dimension of the data, default: 3", false,
                                     Utilities::requires_argument);

inline Utilities::OptionParser SorvaneParser()
{
    Utilities::OptionParser parser(appName, example);
    parser.add(typeOpt);
    parser.add(help);
    parser.add(dimOpt);
    return parser;
}

// No word: the usage. One word: the usage when it holds "-h" (so also
// "--help"), else "error: not enough arguments, use -h for help "; both with
// status 1. Two or more: the options from the third word on.
inline void ParseSorvaneCommandLine(int argc, char** argv)
{
    Utilities::OptionParser parser = SorvaneParser();
    if (argc <= 1)
    {
        parser.usage();
        std::exit(1);
    }
    if (argc == 2)
    {
        const std::string word = argv[1];
        if (word.find("-h") != std::string::npos) // "--help" holds it too
            parser.usage();
        else
            std::cerr << "error: not enough arguments, use -h for help " << std::endl;
        std::exit(1);
    }
    Utilities::ParseOptionsOrExit(parser, argc, argv, 2);
}

#endif
