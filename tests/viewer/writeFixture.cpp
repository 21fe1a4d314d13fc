// Writes a fixture profile for the viewer's smoke test:
//   vandrel2-fixture <directory> <profile name> <subjects> <rois>
#include <cstdlib>
#include <iostream>
#include <string>

#include "fixtureData.h"

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: vandrel2-fixture <directory> <profile name> <subjects> <rois>" << std::endl;
        return 1;
    }
    std::string dir = argv[1];
    // The directory is handed on with a closing slash: "out" becomes "out/".
    if (dir.empty() || dir.back() != '/')
        dir += "/";
    // atoi gives 0 for text that is not a number, so such an argument is refused by the range
    // check.
    const int subjects = std::atoi(argv[3]);
    const int rois = std::atoi(argv[4]);
    if (subjects < 1 || subjects > 24 || rois < 1)
    {
        std::cerr << "vandrel2-fixture: 1 to 24 subjects and at least one ROI" << std::endl;
        return 1;
    }
    const zrn_test::FixtureProfile fixture = zrn_test::WriteFixtureProfile(dir, argv[2], subjects, rois);
    // Standard output carries only the profile path, so a calling script can capture it.
    std::cout << fixture.profilePath << std::endl;
    return 0;
}
