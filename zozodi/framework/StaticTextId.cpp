/*
 * Binds the text-id handle on its first request and caches it atomically for every later caller.
 */
#include "zozodi/framework/StaticTextId.h"

namespace zozodi {

TextId CStaticTextId::handle() const {
    TextId handle = m_Handle.load(std::memory_order_acquire);
    if (!handle) {
        make_text_id(handle, m_Id);
        m_Handle.store(handle, std::memory_order_release);
    }
    return handle;
}

}  // namespace zozodi
