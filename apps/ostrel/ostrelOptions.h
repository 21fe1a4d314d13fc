#ifndef OSTREL_OSTRELOPTIONS_H
#define OSTREL_OSTRELOPTIONS_H

// The options of ostrel, their usage text and the reading of its command
// line: four positional words (surface list, fibre list, ROI matrix, profile),
// then options.

#include <string>

#include "utils/options.h"

inline const std::string appName =
    "this app generates profile for vandrel2 after the prediction pipeline \n"
    " the profile contains 11 subjects, the first 10 are models, and the 11th one is the predicted subject.";
inline const std::string appExample = "appName allSurf allFibers allMat outputProfile [options] ";

inline Utilities::Option<bool> helpOpt("-h", false, "display this help information. ", false,
                                       Utilities::no_argument);
inline Utilities::Option<bool> verboseOpt("-v", false, "verbose mode, default: false", false,
                                          Utilities::no_argument);
inline Utilities::Option<bool> saveFibersOpt("-f", false, "whether or not to save the fibers, default false,", false,
                                             Utilities::no_argument);
inline Utilities::Option<bool> transposedMatOpt(
    "-T", false, "whether or not the matrix is transposed to nSub*nROI,default : false", false,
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
inline Utilities::Option<int> generateFiber4PredictedSubOpt(
    "-t", -1,
    "the index of sub whose fibers will be saved, if set, only this subject's fibers will be saved,no default value",
    false, Utilities::requires_argument);

// The parser with the eight options, in usage order.
inline Utilities::OptionParser OstrelParser()
{
    Utilities::OptionParser parser(appName, appExample);
    parser.add(helpOpt);
    parser.add(verboseOpt);
    parser.add(saveFibersOpt);
    parser.add(transposedMatOpt);
    parser.add(prefixMdlOpt);
    parser.add(prefixPredictOpt);
    parser.add(hvernFiberOpt);
    parser.add(generateFiber4PredictedSubOpt);
    return parser;
}

// Fewer than four positional words: the usage and status 1. An invalid option
// after them: its line and status 1.
inline void ParseOstrelCommandLine(int argc, char** argv)
{
    Utilities::OptionParser parser = OstrelParser();
    Utilities::ParseAfterWordsOrExit(parser, argc, argv, 4);
}

#endif
