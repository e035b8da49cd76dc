#pragma once
// The renderers of the map commands, apart from the map screen's. The first
// is shared by the conversion commands under one lock that each holds from
// its start to its end, and it is the one a draw takes when it is free.
// Draws that find it busy take one of a few more, each its own for the
// whole draw, so that drawings asked for at the same time are drawn at the
// same time. A renderer is made by the first command that needs it and
// made again when the engine's product properties are another record than
// the one it was made from (a renderer keeps pointers into its record).
//
// The object is never destroyed: a renderer torn down among the static
// destructors at exit would reach into engine state already gone.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "navcore/mutex.h"

namespace navcore {
class Product_props;
class Render_manager;
}  // namespace navcore

namespace zozodi {

class CMapCommandRenderer {
    struct Slot {
        navcore::CMutex lock;
        std::unique_ptr<navcore::Render_manager> renderer;
        navcore::Product_props* props = nullptr;
    };

public:
    // Drawings at once: the remote control's workers.
    static constexpr size_t max_renderers = 8;

    static CMapCommandRenderer& instance();

    // The first renderer's lock.
    navcore::CMutex& lock() { return m_Slots[0].lock; }
    // The first renderer; the caller holds lock(); `props` is not null.
    navcore::Render_manager& renderer(navcore::Product_props* props);

    // A renderer for one draw, the caller's alone while the lease lives:
    // the first when it is free, else any free one, else the first to be
    // given back.
    class Lease {
    public:
        Lease(Lease&& other) noexcept : m_pOwner(other.m_pOwner), m_pSlot(other.m_pSlot) { other.m_pSlot = nullptr; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        navcore::Render_manager& renderer() const { return *m_pSlot->renderer; }

    private:
        friend class CMapCommandRenderer;
        Lease(CMapCommandRenderer& owner, Slot& slot) : m_pOwner(&owner), m_pSlot(&slot) {}
        CMapCommandRenderer* m_pOwner;
        Slot* m_pSlot;
    };
    // `props` is not null.
    Lease lease(navcore::Product_props* props);

private:
    CMapCommandRenderer() = default;
    ~CMapCommandRenderer() = default;

    static navcore::Render_manager& ready(Slot& slot, navcore::Product_props* props);
    void giveBack(Slot& slot);

    std::array<Slot, max_renderers> m_Slots;
    std::mutex m_WaitLock;
    std::condition_variable m_SlotFreed;
};

}  // namespace zozodi
