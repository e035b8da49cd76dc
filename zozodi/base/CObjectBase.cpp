/*
 * Interlocked reference counting; the release that drops the count below 1 destroys the object.
 */
#include "zozodi/base/CObjectBase.h"

#include "platform/interlocked.h"

namespace zozodi {

void CObjectBase::destroy() { delete this; }

int32_t CObjectBase::addRef() { return platform::interlocked_increment(m_RefCount); }

int32_t CObjectBase::release() {
    const int32_t count = platform::interlocked_decrement(m_RefCount);
    if (count < 1) destroy();
    return count;
}

}  // namespace zozodi
