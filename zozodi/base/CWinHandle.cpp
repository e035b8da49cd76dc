/*
 * Closes its one platform handle in the destructor. createEvent puts a new event in a counted
 * holder, so the event lives as long as any reference to it.
 */
#include "zozodi/base/CWinHandle.h"

#include "platform/event.h"

namespace zozodi {

CWinHandle::~CWinHandle() {
    if (m_Handle) platform::close_handle(m_Handle);
}

CRefPtr<CWinHandle> CWinHandle::createEvent(bool manualReset, bool initiallySignalled) {
    return CRefPtr<CWinHandle>(new CWinHandle(platform::event_create(manualReset, initiallySignalled)));
}

}  // namespace zozodi
