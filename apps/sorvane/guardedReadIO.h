#ifndef SORVANE_GUARDEDREADIO_H
#define SORVANE_GUARDEDREADIO_H

// An image reader of the library whose reading of the voxels runs in a child
// process, into memory shared with ours that ends at a page no one may
// touch: the TIFF reader writes beyond its buffer on some damaged files (an
// inconsistent set of page types), the BMP reader beyond its buffer on pixel
// data that are not in the declared compression, the JPEG reader crashes on
// damaged or cut scan data; that then ends the child, not us.

#include <cstddef>
#include <cstring>
#include <string>

#include <itkImageIOBase.h>
#include <itkMacro.h>

#include "isolatedStep.h"

// Anonymous memory shared with child processes: `bytes` of data that end
// where an inaccessible page begins, and a mark before them.
class GuardedSharedMemory
{
  public:
    explicit GuardedSharedMemory(std::size_t bytes);
    ~GuardedSharedMemory();
    GuardedSharedMemory(const GuardedSharedMemory&) = delete;
    GuardedSharedMemory& operator=(const GuardedSharedMemory&) = delete;

    char* Data() const { return data_; }
    void Mark() { *base_ = 1; }
    bool Marked() const { return *base_ == 1; }

  private:
    char* base_;
    std::size_t length_;
    char* data_;
};

template <class BaseIO> class GuardedReadIO : public BaseIO
{
  public:
    using Self = GuardedReadIO;
    using Pointer = itk::SmartPointer<Self>;
    itkNewMacro(Self);

    void Read(void* buffer) override
    {
        const std::size_t bytes =
            this->GetIORegion().GetNumberOfPixels() * this->GetComponentSize() * this->GetNumberOfComponents();
        GuardedSharedMemory memory(bytes);
        const std::string failure = FailureThatEndsTheProcess([this, &memory]() {
            BaseIO::Read(memory.Data());
            memory.Mark();
        });
        if (!failure.empty())
            throw itk::ExceptionObject(__FILE__, __LINE__, failure, ITK_LOCATION);
        if (!memory.Marked()) // the reader threw, as it does here
            BaseIO::Read(buffer);
        else
            std::memcpy(buffer, memory.Data(), bytes);
    }

  protected:
    GuardedReadIO() = default;
};

// For the readers whose reading of the voxels can end the process (TIFF,
// LSM, BMP, JPEG), a new one of the same format that reads them as
// GuardedReadIO does; else none.
itk::ImageIOBase::Pointer GuardedReaderLike(itk::ImageIOBase& io);

#endif
