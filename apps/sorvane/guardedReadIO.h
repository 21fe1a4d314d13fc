#ifndef SORVANE_GUARDEDREADIO_H
#define SORVANE_GUARDEDREADIO_H

// An image reader of the library that reads the voxels into memory that ends
// where a page begins that no one may touch, then copies them: the TIFF
// reader (an inconsistent set of page types) and the BMP reader (pixel data
// not in the declared compression) write beyond their buffer on some damaged
// files, which then crashes at once instead of corrupting the heap.

#include <cstddef>
#include <cstring>

#include <itkImageIOBase.h>
#include <itkMacro.h>

// Anonymous memory of `bytes` that end where an inaccessible page begins.
class GuardedMemory
{
  public:
    explicit GuardedMemory(std::size_t bytes);
    ~GuardedMemory();
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    char* Data() const { return data_; }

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
        const GuardedMemory memory(bytes);
        BaseIO::Read(memory.Data());
        std::memcpy(buffer, memory.Data(), bytes);
    }

  protected:
    GuardedReadIO() = default;
};

// For the readers that can write beyond their buffer (TIFF, LSM, BMP), a new
// one of the same format that reads as GuardedReadIO does; else none.
itk::ImageIOBase::Pointer GuardedReaderLike(itk::ImageIOBase& io);

#endif
