// The bookmark and track screens in the program's window, by taps through
// the X server at the places the screens' own layouts give: the map's
// bookmarks button, a bookmark on the map with its star, renamed on the
// rename page and another deleted; the list again from the main menu; the
// track list from the trip computer, two recordings of the demo drive, the
// first renamed, the second deleted while it records. After the close the
// bookmark file and the "tracks" folder hold what the walk left.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/demo_folder.h"
#include "e2e/window_run.h"
#include "framework/recording_graph_context.h"
#include "support/program_process.h"
#include "support/remote_control_client.h"
#include "support/wait_for.h"
#include "zozodi/app/AppLayout.h"
#include "zozodi/bookmarks/CBookmarkBrowseDrawer.h"
#include "zozodi/bookmarks/CBookmarkListDrawer.h"
#include "zozodi/bookmarks/CBookmarks.h"
#include "zozodi/bookmarks/CTrackerListDrawer.h"
#include "zozodi/bookmarks/ItemBrowseDrawer.h"
#include "zozodi/bookmarks/NameEditDrawer.h"
#include "zozodi/bookmarks/NameEditors.h"
#include "zozodi/bookmarks/TrackFile.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/framework/MainMenuItems.h"
#include "zozodi/settings/CListDrawer.h"

namespace demotest {
namespace {

using zozodi::CPointF;
using zozodi::CRectF;

// Waits until the log holds one more `text` than it held before `act`.
bool afterOneMore(const fs::path& log, const std::string& text, const std::function<bool()>& act) {
    const size_t before = logCount(log, text);
    if (!act()) return false;
    return navtest::wait_for([&] { return logCount(log, text) > before; }, std::chrono::seconds(60));
}

// Pixels inside a rectangle of millimetres that `pass` accepts.
template <class Pass>
int pixelsIn(const Picture& p, const CRectF& r, float pxX, float pxY, Pass pass) {
    int n = 0;
    for (int y = std::max(0, int(r.y * pxY)); y < std::min(p.height, int((r.y + r.height) * pxY)); ++y)
        for (int x = std::max(0, int(r.x * pxX)); x < std::min(p.width, int((r.x + r.width) * pxX)); ++x)
            n += pass(p.at(x, y));
    return n;
}

int differingIn(const Picture& a, const Picture& b, const CRectF& r, float pxX, float pxY) {
    int n = 0;
    for (int y = std::max(0, int(r.y * pxY)); y < std::min(a.height, int((r.y + r.height) * pxY)); ++y)
        for (int x = std::max(0, int(r.x * pxX)); x < std::min(a.width, int((r.x + r.width) * pxX)); ++x)
            n += channel_diff(a.at(x, y), b.at(x, y)) > 24;
    return n;
}

// The pages of the two screens, laid out here as the program lays them out
// over the whole screen.
struct ItemScreens {
    ItemScreens(float W, float H) : screen{0, 0, W, H}, app(W, H) {
        bookmarks->layout(screen);
        tracks->layout(screen);
        browse->layout(screen);
        edit->layout(screen);
    }
    CPointF row(zozodi::ListScreenDrawer& list, int index) { return list.listLayout().rowRect(index).center(); }
    CPointF listBar(int cell) { return bookmarks->buttonBar().cellRect(cell).center(); }
    CPointF record() { return tracks->buttonBar().cellRect(2).center(); }
    CPointF browseBar(int cell) { return browse->bar().cellRect(cell).center(); }
    // The name's part of the strip, left of Delete.
    CPointF name() {
        const CRectF info = browse->infoRect();
        return {info.x + 0.3f * info.width, info.y + info.height / 2};
    }
    // Where Delete stands in height; its place across follows the width of
    // the distance drawn right of it, so the picture gives that.
    CRectF deleteBand() { return browse->deleteRect(); }
    CPointF editBar(int cell) { return edit->bar().cellRect(cell).center(); }
    CRectF textBox() { return edit->area(zozodi::NameEditDrawer::textBox); }
    // The third key of the keyboard's first row of characters (below the
    // row of layout buttons, space and delete): a character in every layout.
    CPointF firstKey() {
        const CRectF k = app.keyboard();
        return {k.x + 0.17f * k.width, k.y + 0.38f * k.height};
    }
    // A button of the main menu's first page.
    CPointF menuButton(const char* textId) {
        zozodi::CRefPtr<zozodi::CListDrawer> menu(new zozodi::CListDrawer);
        // The first page: the range that the menu's own first entry opens.
        const auto* top = zozodi::queryAs<zozodi::CSettingsSubmenuEvent>(zozodi::s_MainMenuItems().at(0).event.get());
        if (!top) {
            ADD_FAILURE() << "the main menu's first entry opens no range";
            return {};
        }
        menu->setRange(top->m_First, top->m_Second);
        frametest::RecordingGraphContext gc;
        menu->draw(screen, gc);
        for (size_t i = 0; i < menu->buttons().size(); ++i)
            if (menu->items().at(menu->first() + i).textId.str() == textId) return menu->buttons()[i].getRect().center();
        ADD_FAILURE() << "no " << textId << " on the main menu's first page";
        return {};
    }

    CRectF screen;
    zozodi::AppLayout app;
    zozodi::CRefPtr<zozodi::CBookmarkListDrawer> bookmarks{new zozodi::CBookmarkListDrawer};
    zozodi::CRefPtr<zozodi::CTrackerListDrawer> tracks{new zozodi::CTrackerListDrawer};
    zozodi::CRefPtr<zozodi::CBookmarkBrowseDrawer> browse{new zozodi::CBookmarkBrowseDrawer};
    zozodi::CRefPtr<zozodi::CBookmarkEditDrawer> edit{new zozodi::CBookmarkEditDrawer};
};

bool light(uint32_t c) { return ((c >> 16) & 0xFF) > 225 && ((c >> 8) & 0xFF) > 225 && (c & 0xFF) > 225; }
bool dark(uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 150; }

// The centre of the widest light run across the lower part of `band` that a
// dark frame closes on both sides: the button drawn there, whatever its
// place across. Caption text stays out of that row.
std::optional<CPointF> buttonIn(const Picture& p, const CRectF& band, float pxX, float pxY) {
    const int y = int((band.y + 0.85f * band.height) * pxY);
    if (y < 0 || y >= p.height) return std::nullopt;
    const int minRun = int(0.6f * band.width * pxX);
    // A frame is a line upright beside the run, from well above the run's
    // row to it; a label's glyph beside a light road is not.
    auto framed = [&](int from, int step) {
        for (float at : {0.3f, 0.5f, 0.7f, 0.85f}) {
            const int row = int((band.y + at * band.height) * pxY);
            bool found = false;
            for (int k = 1; k <= 4 && !found; ++k) {
                const int x = from + k * step;
                found = x >= 0 && x < p.width && row < p.height && dark(p.at(x, row));
            }
            if (!found) return false;
        }
        return true;
    };
    std::optional<CPointF> best;
    int bestRun = 0;
    for (int x = 0; x < p.width;) {
        if (!light(p.at(x, y))) {
            ++x;
            continue;
        }
        int end = x;
        while (end < p.width && light(p.at(end, y))) ++end;
        const int run = end - x;
        if (run >= minRun && run > bestRun && framed(x, -1) && framed(end - 1, 1)) {
            bestRun = run;
            best = CPointF{(x + end) / 2.0f / pxX, band.y + 0.5f * band.height};
        }
        x = end;
    }
    return best;
}

std::vector<std::string> trackFiles(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder / "tracks")) return out;
    for (const auto& e : fs::directory_iterator(folder / "tracks")) out.push_back(e.path().filename().string());
    return out;
}

TEST(BookmarkScreensUnderXvfb, BookmarksAndTracksWalkedByTaps) {
    if (const std::string missing = windowTestMissing(); !missing.empty())
        GTEST_SKIP() << missing << " (ctest -R BookmarkScreens.UnderXvfb)";
    WindowRun run;
    {
        // Two bookmarks in the demo town.
        zozodi::CBookmarks store;
        store.open(zozodi::CString((run.folder / "bookmarks.db").c_str()));
        store.add(zozodi::RoutePoint{55.501f, 37.501f}, zozodi::CString("Alpha"));
        store.add(zozodi::RoutePoint{55.502f, 37.503f}, zozodi::CString("Beta"));
        ASSERT_TRUE(store.save());
    }
    ASSERT_NO_FATAL_FAILURE(run.start());
    const float W = run.W, H = run.H;
    const float pxX = run.pxX, pxY = run.pxY;
    ItemScreens at(W, H);
    auto tap = [&](CPointF p) { return run.pointer->tapCentre(CRectF{p.x, p.y, 0, 0}); };
    auto step = [&](const char* line, CPointF p) { return afterOneMore(run.log, line, [&] { return tap(p); }); };
    const char* const bookmarkList = "try enter zozodi.frame.state.bookmark.list";
    const char* const bookmarkMap = "try enter zozodi.state.bookmark.browse2D";
    // A map page takes taps once its first frame is shown.
    const char* const bookmarkShown = "zozodi.state.bookmark.browse2D: map shown";
    const char* const trackShown = "zozodi.state.tracker.browse2D: map shown";
    const char* const bookmarkEdit = "try enter zozodi.frame.state.bookmark.edit";
    const char* const trackList = "try enter zozodi.frame.state.tracker.list";
    const char* const trackMap = "try enter zozodi.state.tracker.browse2D";
    const char* const trackEdit = "try enter zozodi.frame.state.tracker.edit";
    const char* const backOnMap = "CBaseApp::unwindRoot(null) end";
    // A root entered from elsewhere comes back on the page it left.
    const char* const bookmarksRoot = "activate(zozodi.root.bookmarks,";
    const char* const trackerRoot = "activate(zozodi.root.tracker,";
    auto fail = [&] {
        return "screen " + std::to_string(W) + " x " + std::to_string(H) + " mm\n" + navtest::read_text(run.log);
    };

    // Delete on a map page, found in the window's picture.
    auto deleteButton = [&] {
        std::optional<CPointF> found;
        navtest::wait_for(
            [&] {
                std::optional<Picture> now = windowPicture(run.folder);
                return now && (found = buttonIn(*now, at.deleteBand(), pxX, pxY)).has_value();
            },
            20s);
        EXPECT_TRUE(found) << "no Delete button drawn";
        return found.value_or(CPointF{W / 2, H / 2});
    };

    // A key typed on the rename page changes its text box.
    auto typeOneKey = [&] {
        std::optional<Picture> before;
        if (!navtest::wait_for([&] { return (before = windowPicture(run.folder)).has_value(); }, 20s)) return false;
        if (!tap(at.firstKey())) return false;
        return navtest::wait_for(
            [&] {
                std::optional<Picture> now = windowPicture(run.folder);
                return now && now->rgb.size() == before->rgb.size() && differingIn(*before, *now, at.textBox(), pxX, pxY) > 0;
            },
            30s);
    };

    // The map's bookmarks button: the list; "Alpha" on the map.
    ASSERT_TRUE(step(bookmarksRoot, at.app.userFunctionsButton().center())) << fail();
    ASSERT_TRUE(step(bookmarkShown, at.row(*at.bookmarks, 0))) << fail();
    // The star's pale yellow just above the middle of the map area.
    const CRectF map = at.browse->mapRect();
    const CRectF aboveMiddle{map.x + map.width / 2 - 6, map.y + map.height / 2 - 12, 12, 12};
    int paleYellow = 0;
    navtest::wait_for(
        [&] {
            std::optional<Picture> now = windowPicture(run.folder);
            paleYellow = now ? pixelsIn(*now, aboveMiddle, pxX, pxY,
                                        [](uint32_t c) {
                                            return channel_diff(c, 0xFFFF99) <= 24;
                                        })
                             : 0;
            return paleYellow > 0;
        },
        30s);
    EXPECT_GT(paleYellow, 0) << "no star above the middle of the map";

    // Its name: the rename page with the keyboard; a key; Back, Back.
    ASSERT_TRUE(step(bookmarkEdit, at.name())) << fail();
    ASSERT_TRUE(typeOneKey()) << fail();
    ASSERT_TRUE(step(bookmarkMap, at.editBar(zozodi::NameEditDrawer::back))) << fail();
    ASSERT_TRUE(step(bookmarkList, at.browseBar(zozodi::MapBrowseDrawer::back))) << fail();
    // "Beta" shown and deleted; To map.
    ASSERT_TRUE(step(bookmarkShown, at.row(*at.bookmarks, 1))) << fail();
    ASSERT_TRUE(step(bookmarkList, deleteButton())) << fail();
    ASSERT_TRUE(step(backOnMap, at.listBar(1))) << fail();

    // MENU and "T_ID_BOOKMARKS": the list with one row; To map.
    ASSERT_TRUE(step("activate(zozodi.root.mainmenu", at.app.menuButton().center())) << fail();
    ASSERT_TRUE(step(bookmarksRoot, at.menuButton("T_ID_BOOKMARKS"))) << fail();
    {
        // Names are written in black; the map under the list has no black.
        auto black = [](uint32_t c) { return channel_diff(c, 0x000000) <= 40; };
        // The left of the rows, clear of the page arrows.
        auto names = [&](int row) {
            const CRectF r = at.bookmarks->listLayout().rowRect(row);
            return CRectF{r.x, r.y, 0.8f * r.width, r.height};
        };
        const CRectF first = names(0), second = names(1);
        // A picture taken while the list is still being painted may show
        // the first row named over what the menu left below it: pictures
        // are taken until one shows the whole list.
        int secondRow = -1;
        EXPECT_TRUE(navtest::wait_for(
            [&] {
                const std::optional<Picture> list = windowPicture(run.folder);
                if (!list || pixelsIn(*list, first, pxX, pxY, black) == 0) return false;
                secondRow = pixelsIn(*list, second, pxX, pxY, black);
                return secondRow == 0;
            },
            30s))
            << (secondRow < 0 ? "no name in the first row" : "a second bookmark is listed");
    }
    ASSERT_TRUE(step(backOnMap, at.listBar(1))) << fail();

    // MENU, "T_ID_TRIP_COMPUTER" and "T_ID_TRACKS": the track list.
    ASSERT_TRUE(step("activate(zozodi.root.mainmenu", at.app.menuButton().center())) << fail();
    ASSERT_TRUE(step("CRouteInfoState: shown", at.menuButton("T_ID_TRIP_COMPUTER"))) << fail();
    ASSERT_TRUE(step(trackerRoot, barCell(W, H, 3).center())) << fail();

    // RECORD, ten seconds of the drive, RECORD again: the first track is
    // written and a second one records.
    std::optional<Picture> empty = windowPicture(run.folder);
    ASSERT_TRUE(empty);
    ASSERT_TRUE(tap(at.record()));
    ASSERT_TRUE(navtest::wait_for(
        [&] {
            std::optional<Picture> now = windowPicture(run.folder);
            return now && now->rgb != empty->rgb;
        },
        30s))
        << "the list did not show the recording";
    std::this_thread::sleep_for(10s);
    ASSERT_TRUE(tap(at.record()));
    ASSERT_TRUE(navtest::wait_for([&] { return trackFiles(run.folder).size() == 1; }, 30s)) << fail();
    // The first track (the second row): on the map, renamed; Back, Back.
    ASSERT_TRUE(step(trackShown, at.row(*at.tracks, 1))) << fail();
    ASSERT_TRUE(step(trackEdit, at.name())) << fail();
    ASSERT_TRUE(typeOneKey()) << fail();
    ASSERT_TRUE(step(trackMap, at.editBar(zozodi::NameEditDrawer::back))) << fail();
    ASSERT_TRUE(step(trackList, at.browseBar(zozodi::MapBrowseDrawer::back))) << fail();
    // The recording track on the map and deleted; To map.
    ASSERT_TRUE(step(trackShown, at.row(*at.tracks, 0))) << fail();
    ASSERT_TRUE(step(trackList, deleteButton())) << fail();
    ASSERT_TRUE(step(backOnMap, at.listBar(1))) << fail();

    run.program->signal(SIGTERM);
    ASSERT_EQ(run.program->wait(60s), 0) << navtest::read_text(run.dir.path() / "out.txt");

    // One bookmark, "Alpha" and the typed character; one track file, whose
    // name ends with the same character.
    zozodi::CBookmarks store;
    store.open(zozodi::CString((run.folder / "bookmarks.db").c_str()));
    ASSERT_EQ(store.count(), 1u);
    const zozodi::CString alpha = store.first()->name();
    ASSERT_EQ(alpha.length(), 6u) << alpha.str();
    EXPECT_EQ(alpha.str().substr(0, 5), "Alpha");
    const std::vector<std::string> files = trackFiles(run.folder);
    ASSERT_EQ(files.size(), 1u);
    zozodi::CTrackInfo info;
    ASSERT_TRUE(zozodi::readTrackInfo(info, zozodi::CPath((run.folder / "tracks" / files[0]).c_str())));
    ASSERT_GT(info.name.length(), 1u);
    EXPECT_EQ(info.name.charAt(info.name.length() - 1), alpha.charAt(5)) << info.name.str();
}

}  // namespace
}  // namespace demotest
