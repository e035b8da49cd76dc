#include "navcore/render/map_path_sink.h"

#include "navcore/env.h"
#include "navcore/render/point_flush.h"
#include "navcore/render/render_parts.h"
#include "navcore/store2/map_block_cache.h"
#include "platform/log.h"

namespace navcore {

Ng_render_path_sink::Ng_render_path_sink(Render_manager& r, Render_state& s, Map_block_cache* c)
    : dataset(Env_ref::get().dataset.get()), rm(&r), state(&s), cache(c), chain(s), flush(flush_map_points) {
    buffer_attributes.reserve(16);
    current_attributes.reserve(16);
}

Ng_render_path_sink::~Ng_render_path_sink() {
    if (current_block.held())
        platform::log_printf("~ng_render_path_sink(): releasing current block %08x", current_block.page);
    release_current_block();
    if (buffer_block.held())
        platform::log_printf("~ng_render_path_sink(): releasing buffer block %08x", buffer_block.page);
    release_buffer_block();
}

void Ng_render_path_sink::hold_current_block(Page_id page) {
    // The sorted reading holds the block before the path set's reading asks
    // for it again: the reference held serves both, since every get and
    // release takes the cache's mutex, which all drawing threads share.
    if (current_block.held() && current_block.page == page) return;
    Map_block_ref fresh{page, &cache->get_block_ptr(page)};
    release_current_block();
    current_block = fresh;
}

void Ng_render_path_sink::release_current_block() {
    if (!current_block.held()) return;
    const Page_id page = current_block.page;
    current_block = Map_block_ref{};
    cache->release_block_ptr(page);
}

void Ng_render_path_sink::take_current_as_buffer_block() {
    // Most lines are flushed while their block is still the current one,
    // which the buffer then holds already.
    if (buffer_block.page == current_block.page && buffer_block.held() == current_block.held()) return;
    Map_block_ref fresh;
    if (current_block.held()) fresh = Map_block_ref{current_block.page, &cache->get_block_ptr(current_block.page)};
    release_buffer_block();
    buffer_block = fresh;
}

void Ng_render_path_sink::release_buffer_block() {
    if (!buffer_block.held()) return;
    const Page_id page = buffer_block.page;
    buffer_block = Map_block_ref{};
    cache->release_block_ptr(page);
}

}  // namespace navcore
