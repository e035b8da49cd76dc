#pragma once
// CListenerCalls: the listener calls in progress of one listener list that
// calls its listeners outside its own lock. Outside the lock a listener may
// add or remove listeners, itself included, during its call without a
// deadlock; this record keeps the list's promise that a listener removed is
// not called afterwards and may be destroyed once its removal returned.
//
// The list, for each listener of a snapshot taken under its lock:
//   under its lock: skip the listener when it is no longer listed, else
//   enter() it; then, outside the lock, call it while the Call lives.
// Removal: under the list's lock unlink the listener; then, outside it,
// waitUntilIdle(listener) returns once no other thread is inside a call of
// it. A call that passed the listing test entered before the unlink (both
// under the list's lock), so the wait sees it; a later call finds the
// listener gone.
//
// A listener that removes itself during its own call is not waited for on
// that thread (it would wait for itself): it is still inside its call and
// must not be destroyed before the call returns. A listener's call must not
// wait for a thread that is removing that same listener.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zozodi {

class CListenerCalls {
public:
    // One call in progress; ends when it goes.
    class Call {
    public:
        Call() = default;
        Call(Call&& other) noexcept
            : m_Calls(std::exchange(other.m_Calls, nullptr)), m_Listener(other.m_Listener) {}
        Call& operator=(Call&& other) noexcept {
            if (this != &other) {
                end();
                m_Calls = std::exchange(other.m_Calls, nullptr);
                m_Listener = other.m_Listener;
            }
            return *this;
        }
        ~Call() { end(); }

    private:
        friend class CListenerCalls;
        Call(CListenerCalls* calls, const void* listener) : m_Calls(calls), m_Listener(listener) {}
        void end();
        CListenerCalls* m_Calls = nullptr;
        const void* m_Listener = nullptr;
    };

    // A call of `listener` on this thread begins; the list's lock is held.
    Call enter(const void* listener);
    // Returns once no thread but this one is inside a call of `listener`;
    // the list's lock is not held.
    void waitUntilIdle(const void* listener);

private:
    void leave(const void* listener);

    std::mutex m_Lock;
    std::condition_variable m_Left;
    std::vector<std::pair<const void*, std::thread::id>> m_InCall;
};

}  // namespace zozodi
