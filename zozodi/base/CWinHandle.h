#pragma once
// A counted holder of one system handle, closed when the last reference
// goes. Events shared between a thread and its owner are held this way, so
// that neither side can close the event under the other.
#include "platform/handle.h"
#include "zozodi/base/CObjectBase.h"
#include "zozodi/base/CRefPtr.h"

namespace zozodi {

class CWinHandle : public virtual CObjectBase {
public:
    explicit CWinHandle(platform::Handle handle) : m_Handle(handle) {}
    ~CWinHandle() override;
    CWinHandle(const CWinHandle&) = delete;
    CWinHandle& operator=(const CWinHandle&) = delete;

    platform::Handle handle() const { return m_Handle; }

    // A new unnamed event in a fresh holder.
    static CRefPtr<CWinHandle> createEvent(bool manualReset, bool initiallySignalled);

private:
    platform::Handle m_Handle;
};

}  // namespace zozodi
