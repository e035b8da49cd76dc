// Decoding map blocks of a generated dense town: blocks per second, the
// bytes each decoded block commits and the share of the time spent in the
// kernel (committing and giving back pages of the block arenas).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/map_writer.h"
#include "mapbuild/memory_file.h"
#include "navcore/store2/decoded_map_block.h"
#include "navcore/store2/obj_id_translator.h"
#include "navcore/store2/path_record_reader.h"
#include "navcore/store2/store_pager.h"

namespace {

using namespace mapbuild;

// 64 blocks of 2 km-ish squares, each with named streets sharing their
// names and links, roads of the network and building outlines.
Map_content dense_town() {
    Map_content c;
    c.hier_objs.resize(8);
    for (auto& h : c.hier_objs) h.box = {0, 0, 1, 1};
    for (int b = 0; b < 64; ++b) {
        Block_spec block;
        int32_t x0 = (b % 8) * 40000, y0 = (b / 8) * 40000;
        block.rect = {x0, y0, x0 + 40000, y0 + 40000};
        Layer_list_spec streets{3, {}}, roads{7, {}}, buildings{9, {}};
        for (int i = 0; i < 40; ++i) {
            Path_spec p;
            p.entries = {Name_spec{0, 0, 0, 1, "Street " + std::to_string(i / 4)},
                         Hier_link_entry{1, 5, i % 8, {uint32_t(i % 3)}}};
            for (int k = 0; k < 6; ++k)
                p.parts.push_back({0, {}});
            p.parts.resize(1);
            for (int k = 0; k < 6; ++k) p.parts[0].points.push_back({x0 + 500 + i * 900 + k * 37, y0 + 300 + k * 800});
            streets.paths.push_back(p);
        }
        for (int i = 0; i < 20; ++i) {
            Path_spec r;
            r.kind = navcore::path_kind_network;
            r.network = {uint64_t(i), i, i + 1, 50, 50, uint64_t(i)};
            r.parts = {{0, {{x0 + 100 + i * 1500, y0 + 100}, {x0 + 200 + i * 1500, y0 + 20000}, {x0 + 300 + i * 1500, y0 + 39000}}}};
            roads.paths.push_back(r);
        }
        for (int i = 0; i < 30; ++i) {
            Path_spec h;
            int32_t bx = x0 + 1000 + (i % 6) * 6000, by = y0 + 1000 + (i / 6) * 6000;
            h.parts = {{3, {{bx, by}, {bx + 400, by}, {bx + 400, by + 300}, {bx, by + 300}}}};
            buildings.paths.push_back(h);
        }
        block.lists = {streets, roads, buildings};
        c.blocks.push_back(block);
    }
    return c;
}

void BM_decode_map_block(benchmark::State& state) {
    Db_image image = make_metadata_db("{}");
    Written_map written = write_map(image, dense_town());
    auto bytes = std::make_shared<std::string>(image.bytes());
    navcore::Store2_pager pager(navcore::Store2_pager::Options{memory_file_factory(bytes), nullptr});
    uint32_t slot = pager.open("town.ndb", false);
    std::vector<navcore::Page_id> pages;
    for (const auto& chain : written.block_pages)
        for (uint32_t index : chain) pages.push_back(navcore::make_page_id(slot, index));
    std::vector<const uint8_t*> data;
    for (navcore::Page_id p : pages) data.push_back(pager.pin_page(p));
    navcore::Shared_ptr<navcore::Map_block_arena_pool> pool(new navcore::Map_block_arena_pool);
    size_t blocks = 0, committed = 0, used = 0;
    rusage usage_before{};
    getrusage(RUSAGE_THREAD, &usage_before);
    auto started = std::chrono::steady_clock::now();
    // The blocks decoded last stay alive, as in the map block cache, and die
    // in the order they were decoded; with a window of 1 each dies at once.
    const size_t window = size_t(state.range(0));
    std::deque<navcore::Shared_ptr<navcore::Map_block>> live;
    for (auto _ : state) {
        for (size_t i = 0; i < pages.size(); ++i) {
            navcore::Shared_ptr<navcore::Map_block> block = navcore::decode_map_block(
                pager, pages[i], data[i], pool, navcore::Identity_obj_id_translator::instance());
            live.push_back(block);
            if (live.size() >= window) live.pop_front();
            // Each region starts on a page of its own: what it spans, page
            // rounded, is what it keeps committed.
            size_t size = block->region->size();
            used += size;
            committed += (size + 4095) / 4096 * 4096;
            benchmark::DoNotOptimize(block->paths);
            ++blocks;
        }
    }
    live.clear();
    double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage_after{};
    getrusage(RUSAGE_THREAD, &usage_after);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    double kernel_s = seconds(usage_after.ru_stime) - seconds(usage_before.ru_stime);
    double user_s = seconds(usage_after.ru_utime) - seconds(usage_before.ru_utime);
    for (navcore::Page_id p : pages) pager.unpin_page(p, false, 0);
    // Of the thread's processor time while decoding, the part the kernel
    // spent (page commits and give-backs, page faults).
    state.counters["kernel_share"] = kernel_s + user_s > 0 ? kernel_s / (kernel_s + user_s) : 0;
    state.counters["ms_per_block"] = blocks ? wall_s * 1e3 / double(blocks) : 0;
    state.SetItemsProcessed(int64_t(blocks));
    state.counters["blocks_per_s"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsRate);
    state.counters["committed_bytes_per_block"] = double(committed) / double(blocks);
    state.counters["record_bytes_per_block"] = double(used) / double(blocks);
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(BM_decode_map_block)->ArgName("live_blocks")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
