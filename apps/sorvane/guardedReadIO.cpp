/*
 * Lays out a buffer that ends exactly at an inaccessible page and picks, by a reader's exact
 * class, the wrapper that reads into such a buffer.
 */
#include "guardedReadIO.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <typeinfo>

#include <itkBMPImageIO.h>
#include <itkLSMImageIO.h>
#include <itkTIFFImageIO.h>

GuardedMemory::GuardedMemory(std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages: with 4096-byte pages, 5000 bytes give 8192 used, 12288 mapped and
    // data at offset 3192, so index 5000 is the first on the barred page.
    const std::size_t used = (bytes + page - 1) / page * page;
    length_ = used + page;
    void* memory = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    base_ = static_cast<char*>(memory);
    if (mprotect(base_ + used, page, PROT_NONE) != 0)
    {
        // A throwing constructor gets no destructor call, so the mapping is released here.
        munmap(base_, length_);
        throw std::bad_alloc();
    }
    data_ = base_ + used - bytes;
}

GuardedMemory::~GuardedMemory() { munmap(base_, length_); }

itk::ImageIOBase::Pointer GuardedReaderLike(itk::ImageIOBase& io)
{
    // The exact classes: their subclasses read in their own ways.
    if (typeid(io) == typeid(itk::TIFFImageIO))
        return GuardedReadIO<itk::TIFFImageIO>::New().GetPointer();
    if (typeid(io) == typeid(itk::LSMImageIO))
        return GuardedReadIO<itk::LSMImageIO>::New().GetPointer();
    if (typeid(io) == typeid(itk::BMPImageIO))
        return GuardedReadIO<itk::BMPImageIO>::New().GetPointer();
    return nullptr;
}
