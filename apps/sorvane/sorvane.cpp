// sorvane: converts a 3-D volume from one image file format to another and,
// with "-t", to another voxel type.

#include <cstdlib>
#include <iostream>

#include "sorvaneOptions.h"
#include "volumeConversion.h"

int main(int argc, char** argv)
{
    ParseSorvaneCommandLine(argc, argv);
    if (!IsVoxelType(typeOpt.value()))
    {
        std::cout << "Invalid data type!" << std::endl;
        SorvaneParser().usage();
        return 1;
    }
    return ConvertVolume(typeOpt.value(), argv[1], argv[2]);
}
