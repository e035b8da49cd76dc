#pragma once
// The counted base that every counted object of the application side has
// exactly once. A new object has count 0; the first counted reference
// (CRefPtr) raises it to 1, and the release that takes it below 1 calls
// destroy(), which deletes the object unless a class says otherwise.
#include <atomic>
#include <cstdint>

namespace zozodi {

class CObjectBase {
public:
    CObjectBase() = default;
    CObjectBase(const CObjectBase&) : m_RefCount(0) {}
    CObjectBase& operator=(const CObjectBase&) { return *this; }
    virtual ~CObjectBase() = default;

    // Called once the last counted reference has gone.
    virtual void destroy() { delete this; }

    void addRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1) destroy();
    }
    int32_t refCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_RefCount{0};
};

}  // namespace zozodi
