#ifndef ZRN_PRAXPRIVATE_H
#define ZRN_PRAXPRIVATE_H

// What the sources of the PRAX matrix toolkit share beyond the public header.

#include "velmorCommon.h"

namespace ZRN
{

inline bool SameSize(const MatrixPrax* A, const MatrixPrax* B)
{
    return A->height == B->height && A->width == B->width;
}

} // namespace ZRN

#endif
