#ifndef ROIPREDICT_ROIPREDICTOPTIONS_H
#define ROIPREDICT_ROIPREDICTOPTIONS_H

// The options of roipredict, their usage text and the reading of its command
// line: five positional words (features, coords, surface, fibres, output
// prefix), then options.

#include <string>

#include "bundleRule.h"
#include "utils/options.h"

inline const std::string appName = "this app predicts the roi using MERIDAX";
inline const std::string appExample =
    "appName features.mdl coords.mdl surf.reg2.sub10.vtk fiber.reg2.sub10.vtk outPut [options] ";

inline Utilities::Option<bool> helpOpt("-h", false, "display this help information. ", false,
                                       Utilities::no_argument);
inline Utilities::Option<std::string> hvernFiberOpt(
    "-M", "",
    "the mhd file used to index the space, if set, halverns fiber extraction method will be used, ", false,
    Utilities::requires_argument);
inline Utilities::Option<std::string> roiFileOpt(
    "-r", "final.358.mat",
    "the final rois mat, default final.358.mat, if set the predicted rois will be added to the mat, and generate a "
    "new mat",
    false, Utilities::requires_argument);
inline Utilities::Option<int> scopeOpt("-s", 4, "the search scope for a canidate,default: 4 rings", false,
                                       Utilities::requires_argument);
inline Utilities::Option<int> nbrSizeOpt("-R", ZRN::kBundleRings, "the nbr size for fiber extraction, default: 3 rings",
                                         false, Utilities::requires_argument);

// The parser with the five options, in usage order.
inline Utilities::OptionParser RoipredictParser()
{
    Utilities::OptionParser parser(appName, appExample);
    parser.add(helpOpt);
    parser.add(hvernFiberOpt);
    parser.add(roiFileOpt);
    parser.add(scopeOpt);
    parser.add(nbrSizeOpt);
    return parser;
}

// Fewer than five positional words: the usage and status 1. An invalid option
// after them: its line and status 1.
inline void ParseRoipredictCommandLine(int argc, char** argv)
{
    Utilities::OptionParser parser = RoipredictParser();
    Utilities::ParseAfterWordsOrExit(parser, argc, argv, 5);
}

#endif
