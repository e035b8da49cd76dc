// The list screens: the paint of one page of the bookmark list and of the
// track list, each over 1000 items, on a 480 x 272 window at 96 dpi.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/bookmarks/CBookmarkListDrawer.h"
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/bookmarks/CTrackerListDrawer.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace {

using namespace zozodi;

// The numbers fit the whole 480 x 272 window measured in millimetres at 96 dpi: 480 / 96 × 25.4 =
// 127 and 272 / 96 × 25.4 ≈ 72.
const CRectF kScreen{0, 0, 127, 72};

// Points the program folder at a fresh temporary folder for one benchmark and puts the old one
// back when it goes out of scope. Each benchmark makes it first, before the store or profile opens
// its file.
class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "list-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string in place. Without a folder nothing after it
        // can run, so the process stops.
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        saved = platform::app_directory();
        platform::set_app_directory(path.string());
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        // The drawers paint text, so the font file is set before any paint.
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    }
    ~Folder() {
        platform::set_app_directory(saved);
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
    std::string saved;
};

CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window() {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> w(new CGraphContext_WinCE_GDI_AGG_565());
    w->init(480, 272);
    w->setDPI(96, 96);
    return w;
}

void BM_BookmarkListPage(benchmark::State& state) {
    Folder folder;
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    for (int i = 0; i < 1000; ++i) store.add({47.0f, 9.5f}, CString().format("Bookmark number %04d", i));
    CRefPtr<CBookmarkListDrawer> drawer(new CBookmarkListDrawer());
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc = window();
    // One paint outside the timed loop, so every measured paint repeats the same page.
    drawer->draw(kScreen, *gc);
    drawer->model().setPageStart(store.first());
    // A hundred pages forward from the first bookmark, so the measured page lies deep in the 1000
    // and is not the first.
    for (int i = 0; i < 100; ++i) drawer->model().nextPage();
    for (auto _ : state) drawer->draw(kScreen, *gc);
}
BENCHMARK(BM_BookmarkListPage)->Unit(benchmark::kMillisecond);

// The location manager and the recorder both read this clock, so every time they see is the same
// 0.
int64_t fixedClock() { return 0; }

void BM_TrackListPage(benchmark::State& state) {
    Folder folder;
    CProfile profile;
    profile.Init(CPath("settings.db"));
    LocationManagerSettings settings(profile);
    CLocationManager manager(settings, [](std::vector<CLocationProvider*>&) {}, &fixedClock);
    // The save hook writes nothing and reports success.
    CTrackRecorder recorder(&manager, &fixedClock, [](const CPath&, const CTrackInfo&, const std::vector<CTrackBox>&,
                                                      const TrackBlockSource&, CString*) { return true; });
    // The first stop has no track to close. Each start opens the next named track and the
    // following stop closes it, which leaves track 999 recording until the stop after the timed
    // loop.
    for (int i = 0; i < 1000; ++i) {
        recorder.stopRecording();
        recorder.startRecording(CString().format("Track number %04d", i), {1, 0, 0, 1});
    }
    CRefPtr<CTrackerListDrawer> drawer(new CTrackerListDrawer());
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc = window();
    drawer->draw(kScreen, *gc);
    drawer->model().setPageStart(recorder.first());
    for (int i = 0; i < 100; ++i) drawer->model().nextPage();
    for (auto _ : state) drawer->draw(kScreen, *gc);
    recorder.stopRecording();
}
BENCHMARK(BM_TrackListPage)->Unit(benchmark::kMillisecond);

}  // namespace
