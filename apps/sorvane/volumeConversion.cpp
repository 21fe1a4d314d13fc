#include "volumeConversion.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkImageFileWriter.h>
#include <itkImageIOFactory.h>
#include <itkMacro.h>
#include <itkStimulateImageIO.h>

#include "childProcess.h"
#include "guardedReadIO.h"
#include "stagedOutput.h"
#include "volumeChecks.h"

namespace
{

template <class ImageType> using ReaderPointer = typename itk::ImageFileReader<ImageType>::Pointer;

// A reader of `fileName` that has read the image information, after the
// checks of volumeChecks.h, which run before any voxel buffer is allocated:
// an empty pointer and the reason when one of them refuses the file.
// Failures of the library are thrown.
template <class ImageType> ReaderPointer<ImageType> CheckedReader(const std::string& fileName, std::string& problem)
{
    problem = CheckMetaImageHeader(fileName);
    if (problem.empty())
        problem = CheckNiftiHeader(fileName);
    if (problem.empty())
        problem = CheckMrcHeader(fileName);
    if (problem.empty())
        problem = CheckStimulateHeader(fileName);
    if (!problem.empty())
        return nullptr;
    auto reader = itk::ImageFileReader<ImageType>::New();
    reader->SetFileName(fileName);
    // The reader the library chooses, or the guarded one of its format.
    // (Without one, the reader itself reports what it tried.)
    if (const itk::ImageIOBase::Pointer io =
            itk::ImageIOFactory::CreateImageIO(fileName.c_str(), itk::ImageIOFactory::ReadMode))
    {
        const itk::ImageIOBase::Pointer guarded = GuardedReaderLike(*io);
        reader->SetImageIO(guarded ? guarded : io);
    }
    reader->UpdateOutputInformation();
    problem = CheckVolumeInformation(*reader->GetImageIO(), fileName);
    if (!problem.empty())
        return nullptr;
    return reader;
}

template <class ImageType> typename ImageType::Pointer ReadVoxels(itk::ImageFileReader<ImageType>& reader)
{
    reader.Update();
    typename ImageType::Pointer image = reader.GetOutput();
    image->DisconnectPipeline();
    return image;
}

template <class ImageType>
typename ImageType::Pointer ReadCheckedVolume(const std::string& fileName, std::string& problem)
{
    const ReaderPointer<ImageType> reader = CheckedReader<ImageType>(fileName, problem);
    return reader ? ReadVoxels(*reader) : nullptr;
}

template <class Voxel> int Convert(const std::string& inputFile, const std::string& outputFile, StagedOutput& output)
{
    using ImageType = itk::Image<Voxel, 3>;
    try
    {
        if (IsSameFile(outputFile, inputFile))
        {
            std::cerr << "the output " << outputFile << " is the same file as the input " << inputFile
                      << ", which it would overwrite" << std::endl;
            return 1;
        }
        std::string problem;
        const ReaderPointer<ImageType> reader = CheckedReader<ImageType>(inputFile, problem);
        if (!reader)
        {
            std::cerr << inputFile << ": " << problem << std::endl;
            return 1;
        }
        const std::vector<std::string> inputFiles = FilesRead(*reader->GetImageIO(), inputFile);
        const std::string clash = FindWrittenOverRead(FilesWritten(outputFile), inputFiles);
        if (!clash.empty())
        {
            std::cerr << clash << std::endl;
            return 1;
        }
        typename ImageType::Pointer image = ReadVoxels(*reader);
        const std::string writePath = output.WritePath();
        {
            auto writer = itk::ImageFileWriter<ImageType>::New();
            writer->SetFileName(writePath);
            writer->SetInput(image);
            writer->Update();
        }
        image = nullptr;
        // The NIfTI writer reports an output it cannot create on the error
        // stream and returns as if it had written it.
        std::error_code error;
        if (!std::filesystem::exists(writePath, error))
        {
            std::cerr << "Can not create file :" << outputFile << std::endl;
            return 1;
        }
        // Most writers do not notice a failed write (a full disk): the output
        // counts as written once it reads back whole.
        // (As "./" + name: the Stimulate reader looks for the data file of a
        // header named without a directory in the root directory.)
        const std::filesystem::path written(writePath);
        bool readBack = false;
        try
        {
            readBack = ReadCheckedVolume<ImageType>(written.has_parent_path() ? writePath : "./" + writePath,
                                                    problem) != nullptr;
        }
        catch (const itk::ExceptionObject&)
        {
            problem = "the image library cannot read it back"; // its own text lists every reader it tried
        }
        if (!readBack)
        {
            std::cerr << outputFile << ": not written completely: " << problem << std::endl;
            return 1;
        }
        problem = output.Commit(inputFiles);
        if (!problem.empty())
        {
            std::cerr << outputFile << ": " << problem << std::endl;
            return 1;
        }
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
    catch (...)
    {
        // The HDF5 reader lets the exceptions of its library through; that
        // library has described the failure on the error stream already.
        std::cerr << "ExceptionObject caught !" << std::endl;
        std::cerr << itk::ExceptionObject(__FILE__, __LINE__, "the image library failed on " + inputFile +
                                                                  " with an exception of its own libraries",
                                          ITK_LOCATION)
                  << std::endl;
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

namespace
{

int ConvertTo(const std::string& voxelType, const std::string& inputFile, const std::string& outputFile,
              StagedOutput& output)
{
    if (voxelType == "char")
        return Convert<signed char>(inputFile, outputFile, output);
    if (voxelType == "uchar")
        return Convert<unsigned char>(inputFile, outputFile, output);
    if (voxelType == "short")
        return Convert<short>(inputFile, outputFile, output);
    if (voxelType == "int")
        return Convert<int>(inputFile, outputFile, output);
    if (voxelType == "float")
        return Convert<float>(inputFile, outputFile, output);
    return Convert<double>(inputFile, outputFile, output);
}

} // namespace

int ConvertVolume(const std::string& voxelType, const std::string& inputFile, const std::string& outputFile)
{
    // An output name of no known format goes to the writer as it is, for the
    // library to report. Stimulate headers name their data file by the path
    // the writer is given, so that one must be the final one.
    bool inPlace = false;
    bool stimulate = false;
    {
        const itk::ImageIOBase::Pointer format =
            itk::ImageIOFactory::CreateImageIO(outputFile.c_str(), itk::ImageIOFactory::WriteMode);
        stimulate = dynamic_cast<itk::StimulateImageIO*>(format.GetPointer()) != nullptr;
        inPlace = format.IsNull() || stimulate;
    }
    int signal = 0;
    int status = 0;
    {
        // Made here, so that what a conversion that ends on a signal leaves
        // is removed all the same; a request to end waits until it is.
        const EndingRequestsHeld held;
        StagedOutput output(outputFile, inPlace);
        if (stimulate)
            output.RemoveUnlessCommitted(
                {outputFile, std::filesystem::path(outputFile).replace_extension(".sdt").string()});
        status = RunInChildProcess([&]() { return ConvertTo(voxelType, inputFile, outputFile, output); }, signal);
        if (status == 0)
            output.MarkCommitted();
    }
    if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT)
    {
        // We were asked to end: we do, as the signal would have ended us
        // (a second request, held meanwhile, may already have).
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    if (signal != 0)
    {
        std::cerr << "ExceptionObject caught !" << std::endl;
        std::cerr << itk::ExceptionObject(__FILE__, __LINE__,
                                          "the image library ended the conversion of " + inputFile + " to " +
                                              outputFile + " on signal " + std::to_string(signal) + " (" +
                                              strsignal(signal) + ")",
                                          ITK_LOCATION)
                  << std::endl;
        return 1;
    }
    return status;
}
