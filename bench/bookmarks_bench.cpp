// The bookmark store: one add (which saves the whole store) into a store of
// 10, 100 and 1000 bookmarks, and opening a store of 1000.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/bookmarks/CBookmarks.h"

namespace {

using namespace zozodi;

// A temporary program folder for the benchmark's files.
class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bookmarks-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        saved = platform::app_directory();
        platform::set_app_directory(path.string());
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
    }
    ~Folder() {
        platform::set_app_directory(saved);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
    std::string saved;
};

CString nameOf(int i) { return CString().format("Bookmark %05d", (i * 7919) % 100000); }

void BM_AddToAStoreOf(benchmark::State& state) {
    Folder folder;
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) store.add({47.0f + float(i) * 1e-4f, 9.5f}, nameOf(i));
    int i = n;
    for (auto _ : state) {
        CRefPtr<CBookmark> added = store.add({47.1f, 9.52f}, nameOf(i++));
        // Keep the store at its size: the removal's save is not measured.
        state.PauseTiming();
        store.remove(added);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddToAStoreOf)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_OpenAStoreOf1000(benchmark::State& state) {
    Folder folder;
    {
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        for (int i = 0; i < 1000; ++i) store.add({47.0f + float(i) * 1e-4f, 9.5f}, nameOf(i));
    }
    for (auto _ : state) {
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        benchmark::DoNotOptimize(store.count());
    }
}
BENCHMARK(BM_OpenAStoreOf1000)->Unit(benchmark::kMillisecond);

}  // namespace
