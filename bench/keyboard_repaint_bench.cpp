// The on-screen keyboard's paint on a 480 x 272 RGB565 surface at 96 dpi
// (a 127 x 72 mm screen, the keyboard over its lower part): the keys
// repainted when the typing screen changes the characters allowed next on
// the Russian layout (34 keys), and a whole keyboard.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/search/CKeyboardDrawer.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace {

using namespace zozodi;

struct Keyboard {
    Keyboard() {
        folder = std::filesystem::temp_directory_path() / ("keyboard-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        platform::set_app_directory(folder.string());
        layouts.load(CString("default.layout"), 1);  // "Ru"
        gc = CRefPtr<CGraphContext_WinCE_GDI_AGG_565>(new CGraphContext_WinCE_GDI_AGG_565());
        gc->init(480, 272);
        gc->setDPI(96, 96);
        drawer = CRefPtr<CKeyboardDrawer>(new CKeyboardDrawer(layouts, nullptr));
        drawer->draw(rect, *gc);
    }
    ~Keyboard() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    KeyboardLayouts layouts;
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc;
    CRefPtr<CKeyboardDrawer> drawer;
    const CRectF rect{0, 17.28f, 127, 45.36f};
};

// Two sets of next characters taken in turn, as typing a name offers them:
// each change repaints only the keys whose state changed.
void BM_KeyboardRepaintAfterAllowedChars(benchmark::State& state) {
    Keyboard k;
    const std::vector<uint32_t> sets[2] = {{0x0430, 0x0431, 0x0432, 0x0433}, {0x0434, 0x0435, 0x0436, 0x0430}};
    uint64_t previous = k.layouts.activeKeyMask(false);
    size_t repainted = 0, turn = 0;
    for (auto _ : state) {
        k.layouts.setAllowedChars(sets[turn++ % 2]);
        const uint64_t mask = k.layouts.activeKeyMask(true);
        for (int32_t key = 0; key < k.layouts.keyCount(k.layouts.currentIndex()) && key < 64; ++key)
            if (((mask ^ previous) >> key) & 1) {
                k.gc->setClipRect(k.drawer->keyRect(key));
                k.drawer->draw(k.rect, *k.gc);
                ++repainted;
            }
        previous = mask;
    }
    k.gc->resetClip();
    state.counters["keys per change"] = benchmark::Counter(double(repainted) / double(state.iterations()));
}
BENCHMARK(BM_KeyboardRepaintAfterAllowedChars)->Unit(benchmark::kMicrosecond);

void BM_KeyboardFullPaint(benchmark::State& state) {
    Keyboard k;
    for (auto _ : state) k.drawer->draw(k.rect, *k.gc);
}
BENCHMARK(BM_KeyboardFullPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
