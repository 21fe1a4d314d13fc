#ifndef OSTREL3_OSTREL3OPTIONS_H
#define OSTREL3_OSTREL3OPTIONS_H

// The options of ostrel3, their usage text and the reading of its command
// line: four positional words (lists of five surface lists, five fibre lists
// and five matrices, then the profile), then options.

#include <string>

#include "utils/options.h"

inline const std::string appName =
    "this app generates profile for vandrel2 after the prediction pipeline. \n"
    " there are 15 subjects, the first 10 are models, and the rest are predicted subjects.";
inline const std::string appExample =
    "appName allSurfList allFibersList allMatList outputProfile [options] \n"
    " the allMatList contains five filenames of predicted *.allMat file. \n"
    " the allSurfList contains five filenames of predicted *.allSurf. \n"
    " the allFibersList contains five filenames of predicted *.allFibers. \n"
    "the five subjects should be in order for the three list";

inline Utilities::Option<bool> helpOpt("-h", false, "display this help information. ", false,
                                       Utilities::no_argument);
inline Utilities::Option<bool> verboseOpt("-v", false, "verbose mode, default: false", false,
                                          Utilities::no_argument);
inline Utilities::Option<bool> saveFibersOpt("-f", false, "whether or not to save the fibers, default false,", false,
                                             Utilities::no_argument);
inline Utilities::Option<std::string> prefixMdlOpt("-p", "./", "the fibers dir for models, default: ./", false,
                                                   Utilities::requires_argument);
inline Utilities::Option<std::string> prefixPredictOpt("-P", "./",
                                                       "the fibers dir for the predicted subject, default: ./", false,
                                                       Utilities::requires_argument);
inline Utilities::Option<std::string> hvernFiberOpt(
    "-M", "",
    "the mhd file used to index the space, if set, halverns fiber extraction method will be used, ", false,
    Utilities::requires_argument);
inline Utilities::Option<bool> generateFiber4PredictedSubOpt(
    "-s", false,
    "only save predicted subjects, if not set, all fiber bundles will be generated including models", false,
    Utilities::no_argument);

// The parser with the seven options, in usage order.
inline Utilities::OptionParser Ostrel3Parser()
{
    Utilities::OptionParser parser(appName, appExample);
    parser.add(helpOpt);
    parser.add(verboseOpt);
    parser.add(saveFibersOpt);
    parser.add(prefixMdlOpt);
    parser.add(prefixPredictOpt);
    parser.add(hvernFiberOpt);
    parser.add(generateFiber4PredictedSubOpt);
    return parser;
}

// Fewer than four positional words: the usage and status 1. An invalid option
// after them: its line and status 1.
inline void ParseOstrel3CommandLine(int argc, char** argv)
{
    Utilities::OptionParser parser = Ostrel3Parser();
    Utilities::ParseAfterWordsOrExit(parser, argc, argv, 4);
}

#endif
