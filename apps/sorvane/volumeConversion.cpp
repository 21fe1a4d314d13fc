#include "volumeConversion.h"

#include <exception>
#include <filesystem>
#include <iostream>

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkImageFileWriter.h>
#include <itkMacro.h>

namespace
{

template <class Voxel> int Convert(const std::string& inputFile, const std::string& outputFile)
{
    using ImageType = itk::Image<Voxel, 3>;
    try
    {
        auto reader = itk::ImageFileReader<ImageType>::New();
        auto writer = itk::ImageFileWriter<ImageType>::New();
        reader->SetFileName(inputFile);
        writer->SetFileName(outputFile);
        writer->SetInput(reader->GetOutput());
        writer->Update();
    }
    catch (const itk::ExceptionObject& error)
    {
        std::cerr << "ExceptionObject caught !" << std::endl;
        std::cerr << error << std::endl;
        return 1;
    }
    catch (const std::exception& error)
    {
        // Failures below the image library (memory, streams) end the same way.
        std::cerr << "error while converting " << inputFile << " to " << outputFile << ": " << error.what()
                  << std::endl;
        return 1;
    }
    // The NIfTI writer reports an output it cannot create on the error stream
    // and returns as if it had written it.
    std::error_code error;
    if (!std::filesystem::exists(outputFile, error))
    {
        std::cerr << "Can not create file :" << outputFile << std::endl;
        return 1;
    }
    return 0;
}

} // namespace

bool IsVoxelType(const std::string& name)
{
    for (const char* type : {"char", "uchar", "short", "int", "float", "double"})
        if (name == type)
            return true;
    return false;
}

int ConvertVolume(const std::string& voxelType, const std::string& inputFile, const std::string& outputFile)
{
    if (voxelType == "char")
        return Convert<signed char>(inputFile, outputFile);
    if (voxelType == "uchar")
        return Convert<unsigned char>(inputFile, outputFile);
    if (voxelType == "short")
        return Convert<short>(inputFile, outputFile);
    if (voxelType == "int")
        return Convert<int>(inputFile, outputFile);
    if (voxelType == "float")
        return Convert<float>(inputFile, outputFile);
    return Convert<double>(inputFile, outputFile);
}
