#pragma once
// The counted base of the application side's objects. Every counted object
// has it exactly once (as a virtual base), so one count covers all the
// interfaces an object implements. Counting is interlocked: references may
// be taken and dropped on any thread, and destroy() runs exactly once, on the
// thread whose release takes the count below 1.
#include <atomic>
#include <cstdint>

namespace zozodi {

class CObjectBase {
public:
    CObjectBase() = default;
    // A copy is a new object: it starts uncounted.
    CObjectBase(const CObjectBase&) : m_RefCount(0) {}
    CObjectBase& operator=(const CObjectBase&) { return *this; }
    virtual ~CObjectBase() = default;

    // Called when the last reference goes; deletes the object unless a
    // derived class disposes of it otherwise.
    virtual void destroy();

    // Both return the new count. An object starts with count 0; its first
    // counted reference raises it to 1.
    int32_t addRef();
    int32_t release();

    int32_t refCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_RefCount{0};
};

}  // namespace zozodi
