/*
 * Lends out the renderers of a fixed array of slots, each guarded by its own lock; slot 0 is also
 * the conversion commands' renderer. lease takes the first slot whose lock it gets without
 * waiting, and the Lease's destructor gives the slot back and wakes one waiter.
 */
#include "zozodi/mapscreen/CMapCommandRenderer.h"

#include <chrono>

#include "navcore/render/render_manager.h"

namespace zozodi {

CMapCommandRenderer& CMapCommandRenderer::instance() {
    static CMapCommandRenderer* renderer = new CMapCommandRenderer;
    return *renderer;
}

navcore::Render_manager& CMapCommandRenderer::ready(Slot& slot, navcore::Product_props* props) {
    // The renderer is made again when the props pointer changes, and the old one is destroyed
    // before the new one is made.
    if (!slot.renderer || slot.props != props) {
        slot.renderer.reset();
        slot.renderer = std::make_unique<navcore::Render_manager>(props);
        slot.props = props;
    }
    return *slot.renderer;
}

navcore::Render_manager& CMapCommandRenderer::renderer(navcore::Product_props* props) { return ready(m_Slots[0], props); }

CMapCommandRenderer::Lease CMapCommandRenderer::lease(navcore::Product_props* props) {
    std::unique_lock<std::mutex> wait(m_WaitLock);
    for (;;) {
        for (Slot& slot : m_Slots) {
            if (!slot.lock.try_lock()) continue;
            // The wait lock is released before ready so other draws can look for a slot while this
            // renderer is built. If building throws, the slot is given back.
            wait.unlock();
            try {
                ready(slot, props);
            } catch (...) {
                giveBack(slot);
                throw;
            }
            return Lease(*this, slot);
        }
        // Draws give their slot back under m_WaitLock and wake a waiter; the
        // conversion commands free the first without: look again now and then.
        m_SlotFreed.wait_for(wait, std::chrono::milliseconds(20));
    }
}

void CMapCommandRenderer::giveBack(Slot& slot) {
    {
        std::lock_guard<std::mutex> wait(m_WaitLock);
        slot.lock.unlock();
    }
    m_SlotFreed.notify_one();
}

CMapCommandRenderer::Lease::~Lease() {
    if (m_pSlot) m_pOwner->giveBack(*m_pSlot);
}

}  // namespace zozodi
