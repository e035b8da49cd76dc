// Long names of bookmarks and tracks stay inside the boxes that show them:
// the rename box of the name editor and the rows of the two lists, at the
// screen sizes a driver meets. Judged on the pixels of a drawing over a
// plain background: no ink of the name outside its box.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bookmark_fixture.h"
#include "graphics/support/test_surfaces.h"
#include "zozodi/bookmarks/CBookmarkPagedList.h"
#include "zozodi/bookmarks/CTrack.h"
#include "zozodi/bookmarks/CTrackPagedList.h"
#include "zozodi/bookmarks/NameEditors.h"
#include "platform/paths.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"

namespace namestest {
namespace {

using namespace zozodi;

// A screen of a 4.3-inch diagonal, as the program takes one without a
// density of its own: its size in millimetres and its density.
struct Screen {
    int widthPx, heightPx;
    float W() const { return float(widthPx) * mmPerPixel(); }
    float H() const { return float(heightPx) * mmPerPixel(); }
    float mmPerPixel() const { return float(4.3 * 25.4 / std::hypot(double(widthPx), double(heightPx))); }
    float dpi() const { return 25.4f / mmPerPixel(); }
    std::string name() const { return std::to_string(widthPx) + "x" + std::to_string(heightPx); }
};
const Screen kScreens[] = {{800, 480}, {480, 800}, {1280, 720}};

// The longest names the editor takes, of wide letters.
CString longName() {
    CString name;
    for (int i = 0; i < int(NameEditDrawer::kMaxChars); ++i) name.appendChar(i % 6 == 5 ? ' ' : 'W');
    return name;
}

class NamesInBoxes : public bookmarktest::BookmarkTest {
protected:
    void SetUp() override {
        // The English texts, so that a row's other texts are as long as a
        // driver sees them.
        const std::filesystem::path folder(platform::app_directory());
        std::filesystem::create_directories(folder / "langres");
        std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                                   folder / "langres/en.lang", std::filesystem::copy_options::overwrite_existing);
        CStrResMgr::instance().init("strres.db");
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
    }
};

// The pixels of the surface that differ from the plain background and lie
// outside `box` (millimetres) within the band `band` (millimetres), each
// widened by a pixel for the antialiased edge.
int inkOutside(const graphtest::Surface565& s, const Screen& screen, const CRectF& box, const CRectF& band) {
    const graphtest::Rgb plain = s.at(s.width - 1, s.height - 1);
    const float px = 1.0f / screen.mmPerPixel();
    const int bx0 = int(std::floor(box.x * px)) - 1, bx1 = int(std::ceil((box.x + box.width) * px)) + 1;
    const int by0 = int(std::floor(box.y * px)) - 1, by1 = int(std::ceil((box.y + box.height) * px)) + 1;
    const int y0 = std::max(0, int(std::floor(band.y * px))), y1 = std::min(s.height, int(std::ceil((band.y + band.height) * px)));
    const int x0 = std::max(0, int(std::floor(band.x * px))), x1 = std::min(s.width, int(std::ceil((band.x + band.width) * px)));
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (x >= bx0 && x < bx1 && y >= by0 && y < by1) continue;
            n += graphtest::near(s.at(x, y), plain, 24) ? 0 : 1;
        }
    return n;
}

// The rename box of the editor: a name of the greatest length is drawn
// inside the box's frame, at every screen size.
TEST_F(NamesInBoxes, TheLongestNameStaysInTheRenameBox) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name());
        graphtest::Surface565 s(screen.widthPx, screen.heightPx, screen.dpi());
        graphtest::fillBackground(*s.gc, 0.9f, 0.9f, 0.9f);
        CBookmarkEditDrawer editor;
        editor.setText(longName());
        editor.draw({0, 0, screen.W(), screen.H()}, *s.gc);
        const CRectF box = editor.area(NameEditDrawer::textBox);
        // The rows of the box, across the whole screen: left of the box
        // and in the empty area right of it nothing is drawn.
        EXPECT_EQ(inkOutside(s, screen, box, {0, box.y, screen.W(), box.height}), 0)
            << "the name runs out of the box {" << box.x << ", " << box.y << ", " << box.width << ", " << box.height
            << "}";
        // The cursor after the last letter is in the box too.
        EXPECT_LT(box.x + editor.averageCharWidth() * float(NameEditDrawer::kMaxChars), box.x + box.width);
    }
}

// The rows of the bookmark and the track lists end their names inside the
// row, whatever the row's width.
TEST_F(NamesInBoxes, ALongNameStaysInItsListRow) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    store.add({47.1f, 9.5f}, longName());
    CRefPtr<CTrack> track = CTrack::create(longName(), {1, 0, 0, 1}, CDateTime{}, CPath());
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name());
        // The lists' own share of the screen: the whole width, four rows in
        // 0.79 of the height.
        const CRectF list{0.01f * screen.H(), 0.1f * screen.H(), screen.W() - 0.02f * screen.H(), 0.77f * screen.H()};
        {
            graphtest::Surface565 s(screen.widthPx, screen.heightPx, screen.dpi());
            graphtest::fillBackground(*s.gc, 0.9f, 0.9f, 0.9f);
            CBookmarkPagedList bookmarks;
            bookmarks.setRect(list);
            bookmarks.setPageStart(store.first());
            bookmarks.drawBookmarks(*s.gc);
            const CRectF row = bookmarks.rowRect(0);
            EXPECT_EQ(inkOutside(s, screen, row, {0, 0, screen.W(), screen.H()}), 0) << "bookmark";
        }
        {
            graphtest::Surface565 s(screen.widthPx, screen.heightPx, screen.dpi());
            graphtest::fillBackground(*s.gc, 0.9f, 0.9f, 0.9f);
            CTrackPagedList tracks;
            tracks.setRect(list);
            const CRectF row = tracks.rowRect(0);
            tracks.drawTrackRow(row, *track, *s.gc);
            EXPECT_EQ(inkOutside(s, screen, row, {0, 0, screen.W(), screen.H()}), 0) << "track";
        }
    }
}

}  // namespace
}  // namespace namestest
